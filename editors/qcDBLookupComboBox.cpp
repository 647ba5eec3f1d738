// The lookup combo box.
#include "editors/qcDBLookupComboBox.h"

#include "editors/qcEditDBRegisteredRepositoryItems.h"

// ================================================================ properties

const TClassInfo& TqcLookupComboBoxProperties::StaticClassInfo() {
  // Filled on the first call, which C++ lets only one thread do; later calls return the same
  // object.
  static const TClassInfo AInfo = [] {
    using T = TqcLookupComboBoxProperties;
    TPublisher<T> p;
    // The drop-down base knows how to publish these by name; a name left out of this list isn't
    // published by this loop.
    for (const char* AName : {"Alignment", "AutoSelect", "ButtonGlyph", "CharCase", "ClearKey", "HideSelection",
                              "ImmediateDropDown", "ImmediatePost", "MaxLength", "OEMConvert", "PopupAlignment",
                              "ReadOnly", "UseLeftAlignmentOnEditing"})
      TqcCustomDropDownEditProperties::PublishDropDown(p, AName);
    p.Bool("DropDownAutoSize", &T::DropDownAutoSize, &T::SetDropDownAutoSize, 0);
    p.Int("DropDownHeight", &T::DropDownHeight, &T::SetDropDownHeight, 0);
    p.Enum("DropDownListStyle", TypeInfo_TqcEditDropDownListStyle(), &T::DropDownListStyle,
           [](T& A, int64_t V) {
             // V arrives as a plain integer, so it passes qcEditCheckEnumValue before the cast
             // turns it into a style.
             A.SetDropDownListStyle(
                 TqcEditDropDownListStyle(qcEditCheckEnumValue(TypeInfo_TqcEditDropDownListStyle(), V)));
           },
           lsEditFixedList);
    p.Int("DropDownRows", &T::DropDownRows, &T::SetDropDownRows, 8);
    p.Bool("DropDownSizeable", &T::DropDownSizeable, &T::SetDropDownSizeable, 0);
    p.Int("DropDownWidth", &T::DropDownWidth, &T::SetDropDownWidth, 0);
    p.Bool("GridMode", &T::GridMode, &T::SetGridMode, 0);
    p.Bool("IncrementalFiltering", &T::IncrementalFiltering, &T::SetIncrementalFiltering, 1);
    p.Str("KeyFieldNames", &T::KeyFieldNames, &T::SetKeyFieldNames);
    // An object of another class becomes null in the dynamic_cast, and SetListColumns ignores
    // null, so the columns stay as they are.
    p.Obj("ListColumns", &T::ListColumns,
          [](T& A, TObject* V) { A.SetListColumns(dynamic_cast<TqcLookupDBGridColumns*>(V)); },
          &TqcLookupDBGridColumns::StaticClassInfo());
    p.Int("ListFieldIndex", &T::ListFieldIndex, &T::SetListFieldIndex, 0);
    p.Str("ListFieldNames", &T::ListFieldNames, &T::SetListFieldNames);
    p.StoredWhen([](const T&) { return false; });
    p.Obj("ListOptions", &T::ListOptions,
          [](T& A, TObject* V) { A.SetListOptions(dynamic_cast<TqcLookupGridOptions*>(V)); },
          &TqcLookupGridOptions::StaticClassInfo());
    // Here null has an effect, unlike for the columns above: it detaches the list. While a lookup
    // field defines the list, the setter raises an error instead.
    p.Obj("ListSource", &T::ListSource, [](T& A, TObject* V) { A.SetListSource(dynamic_cast<TDataSource*>(V)); },
          &TComponent::StaticClassInfo());
    p.Bool("Revertable", &T::Revertable, &T::SetRevertable, 0);
    return p.Build("TqcLookupComboBoxProperties", &TqcCustomDBLookupEditProperties::StaticClassInfo());
  }();
  return AInfo;
}

TqcLookupComboBoxProperties::TqcLookupComboBoxProperties(TPersistent* AOwner)
    : TqcCustomDBLookupEditProperties(AOwner), FGrid(std::make_unique<TqcLookupDBGrid>(nullptr)) {
  // The grid's event is passed on through this object's OnSortingChanged, read when the event
  // fires, so a handler set later still gets it.
  FGrid->OnSortingChanged = [this](TObject* Sender) {
    if (OnSortingChanged) OnSortingChanged(Sender);
  };
  // The lock lives to the end of the constructor and so spans the three settings below.
  TqcEditPropertiesChangedLock ALock(*this);
  SetDropDownListStyle(lsEditFixedList);
  SetImmediateDropDown(true);
  SetDropDownSizeable(false);
}

TqcLookupComboBoxProperties::~TqcLookupComboBoxProperties() {
  // the list may still sit in an editor's popup
  if (FGrid) FGrid->SetParent(nullptr);
  // The grid goes while the base's inner data source still exists, because a bound lookup field
  // leaves the grid pointing at it. From here on GetDBListGrid gives null.
  FGrid.reset();
}

void TqcLookupComboBoxProperties::Assign(const TPersistent* Source) {
  auto* ASource = dynamic_cast<const TqcLookupComboBoxProperties*>(Source);
  if (!ASource) {
    TqcCustomDBLookupEditProperties::Assign(Source);
    return;
  }
  // The base's Assign opens an update of its own; this outer one keeps the two settings below in
  // the same batch. Both the normal and the failing path must close it once.
  BeginUpdate();
  try {
    TqcCustomDBLookupEditProperties::Assign(Source);
    FDropDownAutoSize = ASource->FDropDownAutoSize;
    SetListOptions(ASource->ListOptions());
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

TqcCustomEditClass TqcLookupComboBoxProperties::ContainerClass() { return qcEditClass<TqcLookupComboBox>(); }

// ================================================================ the editor

const TClassInfo& TqcCustomLookupComboBox::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    TPublisher<TqcCustomLookupComboBox> p;
    return p.Build("TqcCustomLookupComboBox", &TqcCustomLookupEdit::StaticClassInfo());
  }();
  return AInfo;
}

// The properties class named here is what the static_casts in ActiveProperties and OwnProperties
// rely on.
TqcCustomLookupComboBox::TqcCustomLookupComboBox(TComponent* AOwner, bool AIsInplace)
    : TqcCustomDBLookupEdit(AOwner, AIsInplace, qcEditPropertiesClass<TqcLookupComboBoxProperties>()) {}

const TClassInfo& TqcLookupComboBox::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    TPublisher<TqcLookupComboBox> p;
    p.Obj("Properties", [](const TqcLookupComboBox& E) { return E.Properties(); },
          [](TqcLookupComboBox& E, TObject* V) {
            // While a repository item supplies the properties, the assignment is ignored, as is
            // null. Otherwise the settings are copied into the editor's own properties and the
            // pointer passed in isn't stored.
            if (!E.RepositoryItem() && V) E.OwnProperties()->Assign(dynamic_cast<TPersistent*>(V));
          },
          &TqcLookupComboBoxProperties::StaticClassInfo());
    p.Var("EditValue", [](const TqcLookupComboBox& E) { return E.EditValue(); },
          [](TqcLookupComboBox& E, const Variant& V) { E.SetEditValue(V); });
    return p.Build("TqcLookupComboBox", &TqcCustomLookupComboBox::StaticClassInfo());
  }();
  return AInfo;
}

// ================================================================ registration

void qcInitializeDBLookupComboBox() {
  qcRegisterEditProperties<TqcLookupComboBoxProperties>("TqcLookupComboBoxProperties",
                           "LookupComboBox|Represents a lookup combo box control");
}

void qcFinalizeDBLookupComboBox() {
  // An exception from unregistering ends here, so it can't interrupt the caller's shutdown.
  try {
    qcUnregisterEditProperties(qcEditPropertiesClass<TqcLookupComboBoxProperties>());
  } catch (...) {
  }
}
