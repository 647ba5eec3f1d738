// The most-recently-used editor: the remembered list (newest first, trimmed
// to MaxItemCount), the ellipsis button, and when a text is remembered: on
// posting and after a validation that changed the text since the editor was
// entered.
#include "editors/qcMRUEdit.h"

#include <algorithm>

// ================================================================ properties

const TClassInfo& TqcCustomMRUEditProperties::StaticClassInfo() {
  // The lambda runs once, on the first call, and asks the ancestor for its class info while it
  // builds, so ancestors are complete before their descendants.
  static const TClassInfo AInfo = [] {
    TPublisher<TqcCustomMRUEditProperties> p;
    return p.Build("TqcCustomMRUEditProperties", &TqcCustomComboBoxProperties::StaticClassInfo());
  }();
  return AInfo;
}

const TClassInfo& TqcMRUEditProperties::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    using T = TqcMRUEditProperties;
    TPublisher<T> p;
    for (const char* AName :
         {"Alignment", "AutoSelect", "BeepOnError", "ButtonGlyph", "CaseInsensitive", "CharCase", "ClickKey", "EchoMode",
          "HideSelection", "IgnoreMaskBlank", "ImmediateDropDown", "ImmediatePost", "LookupItems", "MaskKind", "EditMask",
          "MaxLength", "OEMConvert", "PopupAlignment", "ReadOnly", "ImmediateUpdateText", "UseLeftAlignmentOnEditing"})
      TqcCustomDropDownEditProperties::PublishDropDown(p, AName);
    p.Bool("DropDownAutoWidth", &T::DropDownAutoWidth, &T::SetDropDownAutoWidth, 1);
    p.Enum("DropDownListStyle", TypeInfo_TqcEditDropDownListStyle(), &T::DropDownListStyle,
           [](T& A, int64_t V) {
             // The value arrives as a plain integer, so it goes through the enum check before it
             // is cast.
             A.SetDropDownListStyle(
                 TqcEditDropDownListStyle(qcEditCheckEnumValue(TypeInfo_TqcEditDropDownListStyle(), V)));
           },
           lsEditList);
    p.Int("DropDownRows", &T::DropDownRows, &T::SetDropDownRows, 8);
    p.Bool("DropDownSizeable", &T::DropDownSizeable, &T::SetDropDownSizeable, 0);
    p.Int("DropDownWidth", &T::DropDownWidth, &T::SetDropDownWidth, 0);
    p.Int("ItemHeight", &T::ItemHeight, &T::SetItemHeight, 0);
    p.Int("MaxItemCount", &T::MaxItemCount, &T::SetMaxItemCount, 0);
    p.Bool("Revertable", &T::Revertable, &T::SetRevertable, 0);
    p.Bool("ShowEllipsis", &T::ShowEllipsis, &T::SetShowEllipsis, 1);
    return p.Build("TqcMRUEditProperties", &TqcCustomMRUEditProperties::StaticClassInfo());
  }();
  return AInfo;
}

TqcCustomMRUEditProperties::TqcCustomMRUEditProperties(TPersistent* AOwner) : TqcCustomComboBoxProperties(AOwner) {
  TqcEditPropertiesChangedLock ALock(*this);
  // UpdateButtons and DoButtonClick find the ellipsis button by index 1. This relies on the
  // inherited constructor having already put the drop-down button at index 0.
  TqcEditButton* AButton = Buttons()->Add();
  AButton->SetKind(bkEllipsis);
  AButton->SetDefault(true);
  SetDropDownListStyle(lsEditList);
  UpdateButtons();
}

TqcCustomEditClass TqcCustomMRUEditProperties::ContainerClass() { return qcEditClass<TqcCustomMRUEdit>(); }

void TqcCustomMRUEditProperties::Assign(const TPersistent* Source) {
  auto* ASource = dynamic_cast<const TqcCustomMRUEditProperties*>(Source);
  if (!ASource) {
    TqcCustomComboBoxProperties::Assign(Source);
    return;
  }
  TUpdateGuard<TqcCustomMRUEditProperties> AUpdate(*this);
  // (the combo box's Assign copies the lookup items, the remembered texts)
  TqcCustomComboBoxProperties::Assign(Source);
  // Set after the items have been copied, so that trimming works on the new list and not on the
  // one being replaced.
  SetMaxItemCount(ASource->FMaxItemCount);
  SetShowEllipsis(ASource->FShowEllipsis);
  OnButtonClick = ASource->OnButtonClick;
}

void TqcCustomMRUEditProperties::Changed() {
  // UpdateButtons holds this flag while it alters the buttons, and their changes can come back
  // here. Calling UpdateButtons again from this point would recurse.
  if (FUpdatingButtons) {
    // the button changes made below are told once, by the outer change
    TqcCustomMaskEditProperties::Changed();
    return;
  }
  if (!FShowEllipsis) {
    // the drop-down button shows the glyph, as in any drop-down editor
    UpdateButtons();
    TqcCustomComboBoxProperties::Changed();
    return;
  }
  UpdateButtons();
  // the glyph is the ellipsis button's: the drop-down properties would put it
  // on the drop-down button
  TqcCustomMaskEditProperties::Changed();
}

void TqcCustomMRUEditProperties::UpdateButtons() {
  // Items(1) below needs the second button, which exists only once the constructor has added it.
  if (Buttons()->Count() < 2) return;
  TqcEditFlagScope AScope(FUpdatingButtons, true);
  TBitmap* AGlyph = ButtonGlyph();
  const bool AHasGlyph = AGlyph && !AGlyph->Empty();
  TqcEditButton* ADropDown = Buttons()->Items(0);
  TqcEditButton* AEllipsis = Buttons()->Items(1);
  AEllipsis->SetVisible(FShowEllipsis);
  if (FShowEllipsis) {
    // While the ellipsis is hidden the drop-down button may have been given the glyph. Once the
    // ellipsis is shown it takes the glyph over, and the drop-down button goes back to its plain
    // arrow.
    if (ADropDown->Kind() == bkGlyph) {
      ADropDown->SetGlyph(nullptr);
      ADropDown->SetKind(bkDown);
    }
    AEllipsis->SetGlyph(AHasGlyph ? AGlyph : nullptr);
    AEllipsis->SetKind(AHasGlyph ? bkGlyph : bkEllipsis);
  } else {
    AEllipsis->SetGlyph(nullptr);
    AEllipsis->SetKind(bkEllipsis);
  }
}

void TqcCustomMRUEditProperties::SetMaxItemCount(int Value) {
  // Clamping comes before the comparison, so setting -3 on a list without a limit changes nothing
  // and reports nothing.
  Value = std::max(Value, 0);
  if (FMaxItemCount == Value) return;
  FMaxItemCount = Value;
  // The list is cut before Changed runs, so whoever is told of the change sees the shortened list.
  TrimItems();
  Changed();
}

void TqcCustomMRUEditProperties::SetShowEllipsis(bool Value) {
  if (FShowEllipsis == Value) return;
  FShowEllipsis = Value;
  // The button changes are made inside one update, which has to be closed on the throwing path as
  // well or it would stay open.
  BeginUpdate();
  try {
    UpdateButtons();
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TqcCustomMRUEditProperties::TrimItems() {
  TStrings* AItems = LookupItems();
  // A limit of 0 keeps everything. Otherwise the oldest texts go first, from the end: with a limit
  // of 3 and five items, index 4 and then index 3 are deleted.
  if (FMaxItemCount <= 0 || AItems->Count() <= FMaxItemCount) return;
  AItems->BeginUpdate();
  while (AItems->Count() > FMaxItemCount) AItems->Delete(AItems->Count() - 1);
  AItems->EndUpdate();
}

// With a limit of 3 and the list a, b, c, adding d gives d, a, b, c and the trim then drops c. A
// text already listed is moved with its old spelling, so entering PARIS when Paris is listed keeps
// Paris. A move leaves the count alone and needs no trim.
void TqcCustomMRUEditProperties::AddItem(const String& AText) {
  if (AText.empty()) return;
  TStrings* AItems = LookupItems();
  const int AIndex = AItems->IndexOf(AText);
  if (AIndex == 0) return;
  if (AIndex > 0) {
    AItems->Move(AIndex, 0);
    return;
  }
  AItems->BeginUpdate();
  AItems->Insert(0, AText);
  TrimItems();
  AItems->EndUpdate();
}

void TqcCustomMRUEditProperties::ValidateDisplayValue(Variant& DisplayValue, String& ErrorText, bool& Error,
                                                      TObject* AEdit) {
  TqcCustomComboBoxProperties::ValidateDisplayValue(DisplayValue, ErrorText, Error, AEdit);
  if (Error) return;
  // What is remembered is the editor's own text, not DisplayValue. Other editors using these
  // properties fail the cast and leave the list alone.
  if (auto* AMRUEdit = dynamic_cast<TqcCustomMRUEdit*>(AEdit)) AMRUEdit->TextValidated();
}

// ================================================================ the editor

const TClassInfo& TqcCustomMRUEdit::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    TPublisher<TqcCustomMRUEdit> p;
    return p.Build("TqcCustomMRUEdit", &TqcCustomComboBox::StaticClassInfo());
  }();
  return AInfo;
}

TqcCustomMRUEdit::TqcCustomMRUEdit(TComponent* AOwner, bool AIsInplace)
    : TqcCustomComboBox(AOwner, AIsInplace, qcEditPropertiesClass<TqcMRUEditProperties>()) {}

TqcCustomMRUEdit::TqcCustomMRUEdit(TComponent* AOwner, bool AIsInplace, TqcCustomEditPropertiesClass APropertiesClass)
    : TqcCustomComboBox(AOwner, AIsInplace, APropertiesClass) {}

bool TqcCustomMRUEdit::AcceptsChanges() { return !ActiveProperties()->ReadOnly() && CanModify(); }

void TqcCustomMRUEdit::AddCurrentText() {
  if (AcceptsChanges()) ActiveProperties()->AddItem(Text());
}

void TqcCustomMRUEdit::TextValidated() {
  // Leaving the editor with the text it had on entry does not reorder the list, even when
  // validation succeeds.
  if (Text() == FTextAtEnter || !AcceptsChanges()) return;
  ActiveProperties()->AddItem(Text());
  FSkipPostRemember = true;
}

void TqcCustomMRUEdit::PostEditValue() {
  // Handlers run by the inherited post may destroy the editor, so the watch is asked before a
  // field is touched.
  TqcDestroyWatch AWatch(this);
  TqcCustomComboBox::PostEditValue();
  if (AWatch.Gone()) return;
  // The flag serves for one post. The next post without a validation before it remembers the text
  // again.
  if (FSkipPostRemember) {
    FSkipPostRemember = false;
    return;
  }
  AddCurrentText();
}

void TqcCustomMRUEdit::DoEnter() {
  TqcCustomComboBox::DoEnter();
  // Read after the inherited entry, so that a text changed during it counts as the starting text.
  // The flag is cleared because an earlier validation may not have been followed by a post.
  FTextAtEnter = Text();
  FSkipPostRemember = false;
}

void TqcCustomMRUEdit::DoButtonClick(int AIndex) {
  if (AIndex == 1) {
    // The event is copied before the call, so a handler may replace OnButtonClick while it runs.
    // Without a handler the click does nothing, since the inherited handling is for the other
    // buttons.
    if (TNotifyEvent AEvent = ActiveProperties()->OnButtonClick) AEvent(this);
    return;
  }
  TqcCustomComboBox::DoButtonClick(AIndex);
}

// ================================================================ start-up

void qcInitializeMRUEdit() {
  qcRegisterEditProperties<TqcMRUEditProperties>("TqcMRUEditProperties",
      "MRUEdit|Represents a text editor displaying the list of most recently used items (MRU) within a dropdown "
      "window");
}

void qcFinalizeMRUEdit() {
  // An exception is swallowed here so that the rest of the shut-down can go on.
  try {
    qcUnregisterEditProperties(qcEditPropertiesClass<TqcMRUEditProperties>());
  } catch (...) {
  }
}
