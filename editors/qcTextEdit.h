// The single-line text editor: its properties (character case, password echo,
// maximum length, numeric bounds, lookup items that complete typed text), the
// lookup data that searches those items, the list box a drop-down shows them
// in, the text view that measures and paints the text without a window, the
// inner edit window that does the typing, and the editor control itself.
//
// Lengths, selections and lookup prefixes count code points, never bytes; case
// folds per code point. Text that is not valid UTF-8 is shown with
// replacement characters.
#pragma once

#include <functional>
#include <memory>

#include "controls/qcEditTextUtils.h"
#include "editors/qcEdit.h"
#include "editors/qcEditPaintUtils.h"
#include "platform/rtl/StringList.h"

class TqcCustomTextEdit;
class TqcCustomTextEditLookupData;
class TqcCustomEditListBox;

enum TqcEditEchoMode { eemNormal, eemPassword };
const TTypeInfo* TypeInfo_TqcEditEchoMode();
const TTypeInfo* TypeInfo_TEditCharCase();

// How far typed text is bound to the lookup items: free editing, editing
// completed from the list, only list items, no editing (the cursor hidden).
enum TqcEditEditingStyle { esEditing = 0, esEditList = 1, esFixedList = 2, esNoEdit = 3 };

// Where Go moves the current lookup item.
enum TqcEditLookupDataGoDirection { egdFirst, egdLast, egdNext, egdPrior, egdPageUp, egdPageDown };

using TqcNewLookupDisplayTextEvent = std::function<void(TObject* Sender, const String& AText)>;

// Text helpers shared by the text editor's parts.
namespace qcTextEditText {
// Invalid bytes become U+FFFD.
String Sanitize(const String& S);
String UpperCase(const String& S);
String LowerCase(const String& S);
// Compares without regard to case, code point by code point.
bool SameText(const String& A, const String& B);
// The byte length of S's first characters that match APrefix (upper-cased code
// points) without regard to case, or -1 when S does not begin with it.
int MatchPrefix(const String& S, const std::u32string& AUpperPrefix);
std::u32string UpperCodePoints(const String& S);
// The text with the character case applied.
String ApplyCharCase(const String& S, TEditCharCase ACase);
size_t Length(const String& S);
}  // namespace qcTextEditText

// ================================================================ properties

class TqcTextEditPropertiesValues : public TqcCustomEditPropertiesValues {
  QM_DECLARE_CLASSINFO()
public:
  void Assign(const TPersistent* Source) override;
  void RestoreDefaults() override;
  bool MaxLength = false;
  bool MaxValue = false;
  bool MinValue = false;
};

using TqcTextEditLookupDataClass = std::function<TqcCustomTextEditLookupData*(TPersistent* AOwner)>;

class TqcCustomTextEditProperties : public TqcCustomEditProperties {
  QM_DECLARE_CLASSINFO()
public:
  explicit TqcCustomTextEditProperties(TPersistent* AOwner = nullptr);
  ~TqcCustomTextEditProperties() override;

  static TqcCustomEditClass ContainerClass();

  // ---- overrides
  void Assign(const TPersistent* Source) override;
  void AlignmentChanged() override;
  void SetAlignment(const TqcEditAlignment* Value) override;
  bool CanValidate() const override { return true; }
  bool IsEditValueSeparate() const override { return true; }
  bool IsEditValueChangedOnEdit() const override { return true; }
  bool IsNavigationKeyWanted() const override { return true; }
  bool IsDisplayFormatApplicable(bool AEditFocused) const override {
    (void)AEditFocused;
    return true;
  }
  TqcEditDisplayFormatOptions GetDisplayFormatOptions() const override { return dfoSupports; }
  const TClassInfo* GetAssignedValuesClass() const override;
  TqcCustomEditViewDataClass GetViewDataClass() const override;
  TqcContainerViewInfoClass GetViewInfoClass() const override;
  TqcCustomEditClass GetContainerClass() const override { return ContainerClass(); }
  TqcEditSupportedOperations GetSupportedOperations() const override;
  bool IsResetEditValueSupported() const override { return GetEditingStyle() != esNoEdit; }
  String GetValidateErrorText(TqcEditValidateErrorKind AErrorKind) const override;
  void PrepareDisplayValue(const Variant& AEditValue, Variant& DisplayValue, bool AEditFocused) const override;
  void GetDisplayText(const Variant& AEditValue, String& DisplayText) const override;
  void ValidateDisplayValue(Variant& DisplayValue, String& ErrorText, bool& Error, TObject* AEdit) override;

  // ---- operations of the text properties
  virtual void ValidateBounds(Variant& DisplayValue, String& ErrorText, bool& Error, TObject* AEdit);
  virtual Variant GetEmptyDisplayValue() const { return Variant(String()); }
  // Password stars, then the character case.
  virtual void DisplayValueToDisplayText(String& Text) const;
  virtual void DoNewLookupDisplayText(const String& Text);
  // An item of LookupItems equal to Text without regard to case.
  virtual bool FindLookupText(const String& Text) const;
  virtual int GetDefaultMaxLength() const;
  // The items one page key moves in the lookup.
  virtual int GetDropDownPageRowCount() const { return 8; }
  virtual TqcEditEditingStyle GetEditingStyle() const { return FHideCursor ? esNoEdit : esEditing; }
  virtual TqcTextEditLookupDataClass GetLookupDataClass() const;
  virtual bool IsValueBoundsDefined() const { return false; }
  // Further queries of descendants (drop-down editors).
  virtual bool IsLookupDataVisual() const { return false; }
  virtual bool IsPopupKey(Word Key, TShiftState Shift) const {
    (void)Key, (void)Shift;
    return false;
  }
  virtual bool IsMultiLine() const { return false; }
  virtual void LookupItemsChanged(TObject* Sender);
  virtual void SetCharCase(TEditCharCase Value);
  virtual void SetMaxLength(int Value);
  bool UseLookupData() const { return static_cast<bool>(GetLookupDataClass()); }
  virtual bool IsDisplayValueValid(Variant& DisplayValue, bool AEditFocused) const;

  // ---- settings
  TEditCharCase CharCase() const { return FCharCase; }
  TqcEditEchoMode EchoMode() const { return FEchoMode; }
  void SetEchoMode(TqcEditEchoMode Value);
  bool IncrementalSearch() const { return FIncrementalSearch; }
  void SetIncrementalSearch(bool Value);
  bool HideCursor() const { return FHideCursor; }
  void SetHideCursor(bool Value);
  bool HideSelection() const { return FHideSelection; }
  void SetHideSelection(bool Value);
  bool ImmediateUpdateText() const { return FImmediateUpdateText; }
  void SetImmediateUpdateText(bool Value) { FImmediateUpdateText = Value; }
  TStrings* LookupItems() const { return FLookupItems.get(); }
  void SetLookupItems(TStrings* Value) { FLookupItems->Assign(Value); }
  bool LookupItemsSorted() const { return FLookupItems->Sorted(); }
  void SetLookupItemsSorted(bool Value) { FLookupItems->SetSorted(Value); }
  // The assigned value, else GetDefaultMaxLength; counts characters.
  int MaxLength() const;
  bool IsMaxLengthStored() const { return Values()->MaxLength; }
  double MaxValue() const;
  void SetMaxValue(double Value);
  double MinValue() const;
  void SetMinValue(double Value);
  bool OEMConvert() const { return FOEMConvert; }
  void SetOEMConvert(bool Value);
  // Characters the editor takes even when the provider's character test refuses them.
  std::vector<char32_t> ValidChars;
  bool IsValidCharAccepted(char32_t AChar) const;
  TqcNewLookupDisplayTextEvent OnNewLookupDisplayText;
  TqcTextEditPropertiesValues* Values() const { return static_cast<TqcTextEditPropertiesValues*>(AssignedValues()); }

  // Publishes one text property (CharCase, EchoMode, HideCursor, HideSelection,
  // ImmediateUpdateText, LookupItems, LookupItemsSorted, MaxLength, MaxValue,
  // MinValue, OEMConvert), or hands the name to the base.
  template <class C>
  static void PublishText(TPublisher<C>& P, const String& AName);

private:
  TEditCharCase FCharCase = ecNormal;
  TqcEditEchoMode FEchoMode = eemNormal;
  bool FIncrementalSearch = true;
  bool FHideCursor = false;
  bool FHideSelection = true;
  bool FImmediateUpdateText = false;
  std::unique_ptr<TStringList> FLookupItems;
  int FMaxLength = 0;
  double FMaxValue = 0.0, FMinValue = 0.0;
  bool FOEMConvert = false;
};

template <class C>
void TqcCustomTextEditProperties::PublishText(TPublisher<C>& P, const String& AName) {
  using T = TqcCustomTextEditProperties;
  if (AName == "CharCase") {
    P.Enum("CharCase", TypeInfo_TEditCharCase(), &T::CharCase, [](C& A, int64_t V) {
      A.SetCharCase(TEditCharCase(qcEditCheckEnumValue(TypeInfo_TEditCharCase(), V)));
    }, ecNormal);
  } else if (AName == "EchoMode") {
    P.Enum("EchoMode", TypeInfo_TqcEditEchoMode(), &T::EchoMode, [](C& A, int64_t V) {
      A.SetEchoMode(TqcEditEchoMode(qcEditCheckEnumValue(TypeInfo_TqcEditEchoMode(), V)));
    }, eemNormal);
  } else if (AName == "HideCursor") {
    P.Bool("HideCursor", &T::HideCursor, &T::SetHideCursor, 0);
  } else if (AName == "HideSelection") {
    P.Bool("HideSelection", &T::HideSelection, &T::SetHideSelection, 1);
  } else if (AName == "ImmediateUpdateText") {
    P.Bool("ImmediateUpdateText", &T::ImmediateUpdateText, &T::SetImmediateUpdateText, 0);
  } else if (AName == "LookupItems") {
    P.Obj("LookupItems", &T::LookupItems, [](C& A, TObject* V) { A.SetLookupItems(dynamic_cast<TStrings*>(V)); },
          &TStrings::StaticClassInfo());
  } else if (AName == "LookupItemsSorted") {
    P.Bool("LookupItemsSorted", &T::LookupItemsSorted, &T::SetLookupItemsSorted, 0);
  } else if (AName == "MaxLength") {
    P.Int("MaxLength", &T::MaxLength, &T::SetMaxLength);
    P.StoredWhen(&T::IsMaxLengthStored);
  } else if (AName == "MaxValue") {
    P.Float("MaxValue", TypeInfoDouble(), &T::MaxValue, &T::SetMaxValue);
    P.StoredWhen([](const C& A) { return A.Values()->MaxValue; });
  } else if (AName == "MinValue") {
    P.Float("MinValue", TypeInfoDouble(), &T::MinValue, &T::SetMinValue);
    P.StoredWhen([](const C& A) { return A.Values()->MinValue; });
  } else if (AName == "OEMConvert") {
    P.Bool("OEMConvert", &T::OEMConvert, &T::SetOEMConvert, 0);
  } else {
    TqcCustomEditProperties::Publish(P, AName);
  }
}

// The published text properties: the properties of the text editor and of
// every grid column without another editor.
class TqcTextEditProperties : public TqcCustomTextEditProperties {
  QM_DECLARE_CLASSINFO()
public:
  using TqcCustomTextEditProperties::TqcCustomTextEditProperties;
};

// ================================================================ lookup data

// What the text editor asks of its lookup data.
class IqcTextEditLookupData {
public:
  virtual ~IqcTextEditLookupData() = default;
  virtual bool CanResizeVisualArea() { return false; }
  virtual void CloseUp() = 0;
  virtual void DroppedDown(const String& AFindStr) = 0;
  virtual TqcCustomEditListBox* GetVisualArea() = 0;
  virtual int GetCurrentKey() const = 0;
  virtual void SetCurrentKey(int Value) = 0;
  virtual String GetDisplayText(int AKey) const = 0;
  virtual void Go(TqcEditLookupDataGoDirection ADirection, bool ACircular) = 0;
  virtual void Initialize(TWinControl* AVisualControlsParent) = 0;
  virtual bool IsEmpty() const = 0;
  virtual bool IsMouseOverList(const TPoint& P) = 0;
  // Finds the first item (after the current one with ANext) that begins with
  // AText: AText becomes the item's own beginning, ATail the rest.
  virtual bool Locate(String& AText, String& ATail, bool ANext, bool AResetKeyIfNotFound = false) = 0;
  virtual void PositionVisualArea(const TRect& AClientRect) = 0;
  virtual void PropertiesChanged() = 0;
  virtual void SelectItem() = 0;
  virtual void TextChanged() = 0;
};

class TqcCustomTextEditLookupData : public TqcInterfacedPersistent, public IqcTextEditLookupData {
  QM_DECLARE_CLASSINFO()
public:
  explicit TqcCustomTextEditLookupData(TPersistent* AOwner = nullptr);
  ~TqcCustomTextEditLookupData() override;

  void CloseUp() override {}
  void DroppedDown(const String& AFindStr) override { (void)AFindStr; }
  TqcCustomEditListBox* GetVisualArea() override { return FList; }
  int GetCurrentKey() const override { return FCurrentKey; }
  void SetCurrentKey(int Value) override;
  String GetDisplayText(int AKey) const override;
  void Go(TqcEditLookupDataGoDirection ADirection, bool ACircular) override;
  void Initialize(TWinControl* AVisualControlsParent) override { (void)AVisualControlsParent; }
  bool IsEmpty() const override { return ItemCount() == 0; }
  bool IsMouseOverList(const TPoint& P) override {
    (void)P;
    return false;
  }
  bool Locate(String& AText, String& ATail, bool ANext, bool AResetKeyIfNotFound = false) override;
  void PositionVisualArea(const TRect& AClientRect) override { (void)AClientRect; }
  void PropertiesChanged() override;
  void SelectItem() override;
  void TextChanged() override {}

  int ItemCount() const;
  // The item shown selected in the list, -1 none.
  int ItemIndex() const { return FItemIndex; }
  void SetItemIndex(int Value);
  TqcCustomTextEdit* Edit() const { return FEdit; }
  void SetEdit(TqcCustomTextEdit* Value) { FEdit = Value; }
  TqcCustomTextEditProperties* ActiveProperties() const;
  // Whether the list is shown (a drop-down editor's list only).
  virtual bool IsListVisible() const;
  // The item with the text, without regard to case; -1 none.
  int FindItem(const String& AText) const;

  TNotifyEvent OnCurrentKeyChanged;
  TNotifyEvent OnSelectItem;

protected:
  TStrings* Items() const;
  void DoCurrentKeyChanged();

  int FCurrentKey = -1;
  int FItemIndex = -1;
  TqcCustomEditListBox* FList = nullptr;
  TqcCustomTextEdit* FEdit = nullptr;
};

// ================================================================ list box

// The list a drop-down shows the lookup items in: owner-drawn rows of one
// height, hot-tracking; it holds one empty entry per item and asks the lookup
// data for each item's text when drawing.
class TqcCustomEditListBox : public TqcCustomInnerListBox {
public:
  explicit TqcCustomEditListBox(TComponent* AOwner);
  String ClassName() const override { return "TqcCustomEditListBox"; }

  TqcCustomTextEditLookupData* LookupData() const { return FLookupData; }
  void SetLookupData(TqcCustomTextEditLookupData* Value) { FLookupData = Value; }
  // The text height of "Wg" in the list's font.
  virtual int GetItemHeight();
  // N items' height.
  int GetHeight(int ARowCount);
  // Makes as many entries as the lookup data has items.
  void SetItemCount(int ACount);
  // Scrolls by line messages, one per row.
  void ScrollRows(int ACount);
  String GetItemText(int AIndex) const;
  void SetItemIndexHot(int AIndex);

protected:
  void CreateParams(TCreateParams& Params) override;
  void DrawItem(int Index, TRect Rect, TOwnerDrawState State) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void CMShowingChanged(TMessage& M) override;

private:
  TqcCustomTextEditLookupData* FLookupData = nullptr;
};

// ================================================================ text view

// The text view's geometry and colours; it paints through the editors'
// painting routines, whose text fields it carries.
class TqcCustomTextEditViewInfo : public TqcCustomEditViewInfo, public TqcTextEditPaintInfo {
public:
  String ClassName() const override { return "TqcCustomTextEditViewInfo"; }
  void Paint(TqcCanvas& ACanvas) override;
  void Assign(const TqcContainerViewInfo& Source) override;
  void Offset(int DX, int DY) override;
  bool GetHintInfo(TqcCanvas& ACanvas, const TPoint& P, String& AText) override;
  std::unique_ptr<TqcRegion> GetUpdateRegion(const TqcCustomEditViewInfo& Other) const override;
  bool Repaint(TWinControl* AControl, const TqcCustomEditViewInfo* AOld) override;
  // Lays Text out in TextRect (again only when text, rectangle or flags changed).
  void CalculateTextRows(TqcCanvas& ACanvas);
  // Whether what the text area shows differs from Other's.
  bool IsTextDifferent(const TqcCustomTextEditViewInfo& Other) const;

  TqcTextRows TextRows;
  int TextRowCount = 0;
  bool IsTextRowsCalculated = false;

private:
  String FRowsText;
  TRect FRowsRect;
  int FRowsFlags = 0;
};

class TqcCustomTextEditViewData : public TqcCustomEditViewData {
public:
  using TqcCustomEditViewData::TqcCustomEditViewData;
  String ClassName() const override { return "TqcCustomTextEditViewData"; }

  void InitializeFromProperties() override;
  void Calculate(TqcCanvas* ACanvas, const TRect& ABounds, const TPoint& P, TMouseButton AButton,
                 TShiftState AShift, TqcCustomEditViewInfo* AViewInfo, bool AIsMouseEvent) override;
  TSize GetEditContentSize(TqcCanvas* ACanvas, const Variant& AEditValue,
                           const TqcEditSizeProperties& ASizeProperties) override;
  void GetClientExtent(TqcCustomEditViewInfo* AViewInfo, TRect& AExtent) override;
  // The text the view shows for a value (password stars, case).
  virtual String GetDisplayTextOf(const Variant& AEditValue);
  // The view info's text from a value (grid cells) or the editor's display text.
  virtual void DisplayValueToDrawValue(const Variant& ADisplayValue, TqcCustomTextEditViewInfo* AViewInfo);
  // A cell's content from a value; kinds that show more than text (an image,
  // an icon) put that in too, so a grid cell drawn through this base shows it.
  virtual void EditValueToDrawValue(TqcCanvas* ACanvas, const Variant& AEditValue, TqcCustomEditViewInfo* AViewInfo);
  // Draw flags from the alignment.
  virtual int GetDrawTextFlags() const;

  bool IsValueFormatted = false;
  // The cell is drawn as selected (grid).
  bool Selected = false;
  // Multi-line views break their text into rows.
  bool MultiLine = false;
  TqcEditEditingStyle EditingStyle = esEditing;

private:
  TqcCustomTextEditProperties* TextProperties() const {
    return static_cast<TqcCustomTextEditProperties*>(Properties());
  }
};

// ================================================================ inner edit

// What the text editor asks of its inner edit window.
class IqcInnerTextEdit : public IqcCustomInnerEdit {
public:
  virtual bool GetAutoSelect() = 0;
  virtual void SetAutoSelect(bool Value) = 0;
  virtual bool GetHideSelection() = 0;
  virtual void SetHideSelection(bool Value) = 0;
  virtual bool GetOEMConvert() = 0;
  virtual void SetOEMConvert(bool Value) = 0;
  virtual void SetCharCase(TEditCharCase Value) = 0;
  virtual void SetEchoMode(TqcEditEchoMode Value) = 0;
  virtual void SetAlignment(TAlignment Value) = 0;
  virtual int GetMaxLength() = 0;
  virtual void SetMaxLength(int Value) = 0;
  virtual int GetSelStart() = 0;
  virtual void SetSelStart(int Value) = 0;
  virtual int GetSelLength() = 0;
  virtual void SetSelLength(int Value) = 0;
  virtual String GetText() = 0;
  virtual void SetText(const String& Value) = 0;
  // Counted: while locked the inner edit's change notice does not reach the editor.
  virtual void LockInnerChange(bool ALock) = 0;
  virtual bool IsKeyHandled() = 0;
};

// Implements IqcInnerTextEdit over an inner edit window (the single-line edit,
// the memo); keeps the selection while the window does not exist and hands it
// over when it does. The window class gives the container, the lock counters
// and whether the editor handled the last key; the members that are more than
// a call are made for each window class in its own unit, from
// editors/qcTextEditInnerHelper.h.
template <class TInnerEdit>
class TqcInnerTextEditHelper : public IqcInnerTextEdit {
public:
  explicit TqcInnerTextEditHelper(TInnerEdit* AEdit) : FEdit(AEdit) {}
  TqcContainer* GetContainer() override { return FEdit->Container(); }
  TWinControl* GetControl() override { return FEdit; }
  Variant GetEditValue() override { return Variant(GetText()); }
  void SetEditValue(const Variant& Value) override;
  bool GetReadOnly() override { return FEdit->ReadOnly(); }
  void SetReadOnly(bool Value) override;
  void SetOnChange(TNotifyEvent Value) override { FEdit->OnChange = std::move(Value); }
  void SafelySetFocus() override;
  void LockBounds(bool ALock) override;
  bool GetAutoSelect() override { return FEdit->AutoSelect; }
  void SetAutoSelect(bool Value) override { FEdit->AutoSelect = Value; }
  bool GetHideSelection() override { return FEdit->HideSelection(); }
  void SetHideSelection(bool Value) override { FEdit->SetHideSelection(Value); }
  bool GetOEMConvert() override { return FEdit->OEMConvert(); }
  void SetOEMConvert(bool Value) override { FEdit->SetOEMConvert(Value); }
  void SetCharCase(TEditCharCase Value) override { FEdit->SetCharCase(Value); }
  void SetAlignment(TAlignment Value) override { FEdit->SetAlignment(Value); }
  int GetMaxLength() override { return FEdit->MaxLength(); }
  void SetMaxLength(int Value) override;
  int GetSelStart() override { return FEdit->HandleAllocated() ? FEdit->SelStart() : FSelStart; }
  void SetSelStart(int Value) override;
  int GetSelLength() override { return FEdit->HandleAllocated() ? FEdit->SelLength() : FSelLength; }
  void SetSelLength(int Value) override;
  String GetText() override { return FEdit->Text(); }
  void SetText(const String& Value) override;
  void LockInnerChange(bool ALock) override;
  bool IsKeyHandled() override { return FEdit->KeyHandled(); }
  // The kept selection goes to the new window.
  void HandleCreated();

protected:
  // The text as the window keeps it: invalid bytes replaced.
  virtual String WindowText(const String& Value) { return qcTextEditText::Sanitize(Value); }
  TInnerEdit* FEdit;

private:
  int FSelStart = 0, FSelLength = 0;
};

class TqcCustomInnerTextEdit;

class TqcCustomInnerTextEditHelper : public TqcInnerTextEditHelper<TqcCustomInnerTextEdit> {
public:
  using TqcInnerTextEditHelper::TqcInnerTextEditHelper;
  void SetEchoMode(TqcEditEchoMode Value) override;
};

// The standard single-line edit window inside the text editor: borderless and
// margin-less, it passes keys, focus and clipboard actions to its editor.
class TqcCustomInnerTextEdit : public TCustomEdit {
public:
  explicit TqcCustomInnerTextEdit(TqcCustomTextEdit* AContainer);
  ~TqcCustomInnerTextEdit() override;
  String ClassName() const override { return "TqcCustomInnerTextEdit"; }

  TqcCustomTextEdit* Container() const { return FContainer; }
  TqcCustomInnerTextEditHelper* Helper() const { return FHelper.get(); }
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
  bool EchoModePassword() const { return FEchoModePassword; }
  void SetEchoModePassword(bool Value);
  bool KeyHandled() const { return FKeyHandled; }
  int BoundsLockCount = 0;
  int ChangeLockCount = 0;
  // The character index under a client x (a binary search over the positions).
  int CharIndexAtX(int X);

protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void Dispatch(TMessage& Message) override;
  void Change() override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(char32_t& Key) override;
  void KeyUp(Word& Key, TShiftState Shift) override;
  void DoEnter() override;

private:
  void SetMargins();
  // Offers a key to the host of an in-place editor when the properties call
  // it the host's shortcut; True when the host took it.
  bool HostTakesShortCut(TMessage& Message, Word AKey, TShiftState AShift);
  void InnerKeyDownMessage(TMessage& Message);
  void InnerCharMessage(TMessage& Message);

  std::unique_ptr<TqcCustomInnerTextEditHelper> FHelper;
  TqcCustomTextEdit* FContainer;
  bool FEchoModePassword = false;
  bool FKeyHandled = false;
  bool FConstructing = true;
  int FImeCharsPending = 0;
  char32_t FImeLeadByte = 0;
};

extern template class TqcInnerTextEditHelper<TqcCustomInnerTextEdit>;

// ================================================================ the editor

class TqcCustomTextEdit : public TqcCustomEdit {
public:
  TqcCustomTextEdit(TComponent* AOwner, bool AIsInplace);
  ~TqcCustomTextEdit() override;
  String ClassName() const override { return "TqcCustomTextEdit"; }
  static const TClassInfo& StaticClassInfo();
  const TClassInfo* ClassInfo() const override { return &StaticClassInfo(); }

  // ---- operations of the text editor
  virtual void UpdateInnerEditAppearance();
  void CheckValueBounds();
  virtual void ValidateValueBounds() {}
  bool CanChangeSelText(const String& Value, String& NewText, int& NewSelStart) {
    (void)Value, (void)NewText, (void)NewSelStart;
    return false;
  }
  void LookupKeyChanged(TObject* Sender);
  virtual void GetDisplayText(String& Text) { GetDisplayValue(Text); }
  virtual bool SetDisplayText(const String& Text);
  void SelectLookupItem(int AIndex);
  void ResetLookupSelection() { SetTypedTextSelected(false); }
  virtual void SetSelLength(int Value);
  virtual void SetSelStart(int Value);
  virtual void PasteText(const String& Text);
  void ClearSelection() override;

  // ---- the grid's and descendants' view
  IqcInnerTextEdit* InnerTextEdit() const { return dynamic_cast<IqcInnerTextEdit*>(InnerEdit()); }
  IqcTextEditLookupData* ILookupData() const { return FLookupData.get(); }
  TqcCustomTextEditLookupData* LookupData() const { return FLookupData.get(); }
  int SelStart();
  int SelLength();
  String SelText();
  TqcCustomTextEditProperties* ActiveProperties() const {
    return static_cast<TqcCustomTextEditProperties*>(GetActiveProperties());
  }
  TqcCustomTextEditViewInfo* TextViewInfo() const { return dynamic_cast<TqcCustomTextEditViewInfo*>(ViewInfo()); }
  // The completion the lookup proposed is selected.
  bool TypedTextSelected() const { return FTypedTextSelected; }
  void SetTypedTextSelected(bool Value);
  String Text() const;
  void SetText(const String& Value) { SetDisplayText(Value); }
  bool BeepOnEnter = true;
  // The Enter that reached the inner edit was handled by the editor.
  bool EnterHandled = false;

  // ---- overrides of the editor control
  TqcCustomEditPropertiesClass GetPropertiesClass() const override;
  void Activate(TqcCustomEditData*& AEditData) override;
  bool CanKeyPressModifyEdit(char32_t Key) override;
  bool IsValidChar(char32_t Key) override;
  TqcInnerEditClass GetInnerControlClass() const override;
  bool CanEditing() override { return ActiveProperties()->GetEditingStyle() != esNoEdit; }
  void GetDisplayValue(String& Text) override;
  void InternalSetDisplayValue(const Variant& Value) override;
  void SetDisplayValue(const Variant& Value) override;
  void SynchronizeDisplayValue() override;
  void SynchronizeEditValue() override;
  void UpdateDrawValue() override;
  void PropertiesChanged(TObject* Sender) override;
  void DoEditKeyDown(Word& Key, TShiftState Shift) override;
  void DoEditKeyPress(char32_t& Key) override;
  void InitializeViewData(TqcCustomEditViewData* AViewData) override;
  bool RefreshContainer(const TPoint& P, int Button, TShiftState Shift, bool IsMouseEvent) override;
  void RestoreInnerEdit() override;
  void CopyToClipboard() override;
  void CutToClipboard() override;
  void PasteFromClipboard() override;
  void SelectAll() override;

protected:
  TqcCustomTextEdit(TComponent* AOwner, bool AIsInplace, TqcCustomEditPropertiesClass APropertiesClass);
  // For a descendant whose inner control is not the single-line edit: the base
  // constructor cannot reach the descendant's GetInnerControlClass, so the
  // descendant's constructor calls CreateTextInnerEdit itself.
  struct TDeferInnerEdit {};
  TqcCustomTextEdit(TComponent* AOwner, bool AIsInplace, TqcCustomEditPropertiesClass APropertiesClass,
                    TDeferInnerEdit);
  // Makes, places and colours the inner control (once).
  void CreateTextInnerEdit();
  void Dispatch(TMessage& Message) override;
  bool DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) override;
  String GetText() const override;
  // Moves the lookup without wrapping; a changed text is taken and, when
  // asked, posted. Answers whether the text changed.
  bool GoLookup(TqcEditLookupDataGoDirection ADirection);
  void TakeLookupText();
  // Takes the value the inner text reads as, without a display update (the
  // text already shows it), marks the editor modified by a user's edit, and
  // tells the change when AChanged.
  void TakeTextValue(const Variant& ANew, bool AChanged);

private:
  void ConstructText(bool ACreateInnerEdit = true);
  String CurrentText();
  // The text with the range [AStart, AStart + ALength) replaced (characters).
  static String ReplaceRange(const String& AText, int AStart, int ALength, const String& AWith);

  bool FTypedTextSelected = false;
  bool FInPost = false;
  bool FInSetText = false;
  bool FInAdjustInnerEdit = false;
  std::unique_ptr<TqcCustomTextEditLookupData> FLookupData;
  bool FLookupTextChanged = false;
};

// The input-method modes a form stores for an editor (kept, not acted on here).
enum TImeMode { imDisable, imClose, imOpen, imDontCare, imSAlpha, imAlpha, imHira, imSKata, imKata, imChinese,
                imSHanguel, imHanguel };

class TqcTextEdit : public TqcCustomTextEdit {
public:
  TqcTextEdit(TComponent* AOwner = nullptr, bool AIsInplace = false) : TqcCustomTextEdit(AOwner, AIsInplace) {}
  String ClassName() const override { return "TqcTextEdit"; }
  static const TClassInfo& StaticClassInfo();
  const TClassInfo* ClassInfo() const override { return &StaticClassInfo(); }
  // The properties in effect.
  TqcTextEditProperties* Properties() const { return static_cast<TqcTextEditProperties*>(GetActiveProperties()); }
  TqcTextEditProperties* OwnProperties() const {
    return static_cast<TqcTextEditProperties*>(TqcCustomEdit::Properties());
  }
  // Unless a repository item is set: assigns to the own properties.
  void SetProperties(TqcTextEditProperties* Value);
  // Stored with a form only; there is no input method to tell.
  TImeMode ImeMode = imDontCare;
  String ImeName;
  bool ParentShowHint = true;
};

// Registers the text properties under "TextEdit|Represents a single line text editor".
void qcInitializeTextEdit();
void qcFinalizeTextEdit();
