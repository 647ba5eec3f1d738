// The button editor: the mask editor with one ellipsis button by default.
#include "editors/qcButtonEdit.h"

// ================================================================ properties

const TClassInfo& TqcCustomButtonEditProperties::StaticClassInfo() {
  // The class info is built once, on the first call. Build takes the parent's info, so asking for
  // this one builds the mask editor's first; the class publishes nothing of its own.
  static const TClassInfo AInfo = [] {
    TPublisher<TqcCustomButtonEditProperties> p;
    return p.Build("TqcCustomButtonEditProperties", &TqcCustomMaskEditProperties::StaticClassInfo());
  }();
  return AInfo;
}

const TClassInfo& TqcButtonEditProperties::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    TPublisher<TqcButtonEditProperties> p;
    // PublishMask declares a property by its name, so this list alone decides which mask
    // properties this class publishes; one left out stays reachable from code only.
    for (const char* AName :
         {"Alignment", "AutoSelect", "BeepOnError", "Buttons", "CaseInsensitive", "CharCase", "ClickKey", "EchoMode",
          "HideCursor", "HideSelection", "IgnoreMaskBlank", "LookupItems", "LookupItemsSorted", "MaskKind",
          "EditMask", "MaxLength", "ReadOnly", "UseLeftAlignmentOnEditing"})
      TqcCustomMaskEditProperties::PublishMask(p, AName);
    return p.Build("TqcButtonEditProperties", &TqcCustomButtonEditProperties::StaticClassInfo());
  }();
  return AInfo;
}

TqcCustomButtonEditProperties::TqcCustomButtonEditProperties(TPersistent* AOwner)
    : TqcCustomMaskEditProperties(AOwner) {
  // The button is added in the constructor, so it is already in Buttons when a caller adds others,
  // and theirs follow it.
  Buttons()->Add()->SetKind(bkEllipsis);
}

// ================================================================ the editor

const TClassInfo& TqcCustomButtonEdit::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    TPublisher<TqcCustomButtonEdit> p;
    return p.Build("TqcCustomButtonEdit", &TqcCustomMaskEdit::StaticClassInfo());
  }();
  return AInfo;
}

// Even the custom class creates TqcButtonEditProperties; a descendant with other properties goes
// through the protected constructor below.
TqcCustomButtonEdit::TqcCustomButtonEdit(TComponent* AOwner, bool AIsInplace)
    : TqcCustomMaskEdit(AOwner, AIsInplace, qcEditPropertiesClass<TqcButtonEditProperties>()) {}

// A descendant passes its own properties class here, and the editor is created with that from the
// start.
TqcCustomButtonEdit::TqcCustomButtonEdit(TComponent* AOwner, bool AIsInplace,
                                         TqcCustomEditPropertiesClass APropertiesClass)
    : TqcCustomMaskEdit(AOwner, AIsInplace, APropertiesClass) {}

const TClassInfo& TqcButtonEdit::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    TPublisher<TqcButtonEdit> p;
    qcPublishMaskEditControl<TqcButtonEdit, TqcButtonEditProperties>(p);
    return p.Build("TqcButtonEdit", &TqcCustomButtonEdit::StaticClassInfo());
  }();
  return AInfo;
}

// With a repository item set, or a null value, the call does nothing. Otherwise the values are
// copied and the caller keeps its object.
void TqcButtonEdit::SetProperties(TqcButtonEditProperties* Value) {
  if (!RepositoryItem() && Value) OwnProperties()->Assign(Value);
}

// ================================================================ registration

TqcCustomEditClass TqcCustomButtonEditProperties::ContainerClass() { return qcEditClass<TqcButtonEdit>(); }

void qcInitializeButtonEdit() {
  qcRegisterEditProperties<TqcButtonEditProperties>("TqcButtonEditProperties",
                           "ButtonEdit|Represents an edit control with embedded buttons");
}

void qcFinalizeButtonEdit() {
  // An exception while unregistering is swallowed here, so the rest of the shut-down goes on.
  try {
    qcUnregisterEditProperties(qcEditPropertiesClass<TqcButtonEditProperties>());
  } catch (...) {
  }
}
