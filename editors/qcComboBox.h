// The combo box: the drop-down editor whose popup is a list of the lookup
// items. The list holds one empty entry per item (the list box's no-data
// mode), so filling, scrolling and drawing cost the visible rows only; the
// lookup data gives each row its text when it is drawn.
#pragma once

#include <functional>
#include <memory>

#include "editors/qcDropDownEdit.h"

class TqcCustomComboBox;
class TqcComboBoxLookupData;

enum TqcEditDropDownListStyle { lsEditFixedList, lsEditList, lsFixedList };
const TTypeInfo* TypeInfo_TqcEditDropDownListStyle();

using TqcEditDrawItemEvent = std::function<void(TqcCustomComboBox* AControl, TqcCanvas* ACanvas, int AIndex,
                                                const TRect& ARect, TOwnerDrawState AState)>;

// ================================================================ popup window

class TqcComboBoxPopupWindow : public TqcCustomEditPopupWindow {
public:
  using TqcCustomEditPopupWindow::TqcCustomEditPopupWindow;
  String ClassName() const override { return "TqcComboBoxPopupWindow"; }
  void CalculateSize() override;
};

// ================================================================ list box

class TqcComboBoxListBox : public TqcCustomEditListBox {
public:
  explicit TqcComboBoxListBox(TComponent* AOwner);
  String ClassName() const override { return "TqcComboBoxListBox"; }

  TqcCustomComboBox* Edit() const;
  // ItemHeight when at least 1, else the font's.
  int GetItemHeight() override;
  // The height of row AIndex (OnMeasureItem may change it).
  int GetRowHeight(int AIndex);
  // Counted entries (no data) for fixed rows; strings for measured rows.
  void SetItemCount(int ACount);
  // Re-measures after OnMeasureItem or the row height changed.
  void RecreateWindowForRows();
  bool IsVariableHeight() const;

protected:
  void CreateParams(TCreateParams& Params) override;
  void DrawItem(int Index, TRect Rect, TOwnerDrawState State) override;
  void MeasureItem(int Index, int& Height) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

private:
  bool FVariable = false;
};

// ================================================================ lookup data

class TqcComboBoxLookupData : public TqcCustomTextEditLookupData {
  QM_DECLARE_CLASSINFO()
public:
  explicit TqcComboBoxLookupData(TPersistent* AOwner = nullptr);
  ~TqcComboBoxLookupData() override;

  bool CanResizeVisualArea() override { return true; }
  void CloseUp() override;
  void DroppedDown(const String& AFindStr) override;
  void Initialize(TWinControl* AVisualControlsParent) override;
  bool IsListVisible() const override;
  bool IsMouseOverList(const TPoint& P) override;
  void PositionVisualArea(const TRect& AClientRect) override;
  void PropertiesChanged() override;
  // The list's size for the available height and a width limit (0: none).
  virtual TSize GetVisualAreaPreferredSize(int AMaxHeight, int AWidthLimit);
  // The list box class (the image combo box draws images).
  virtual TqcComboBoxListBox* CreateListBox(TComponent* AOwner);
  // The widest item text in the list's font, kept until the items or the font change.
  int GetMaxItemTextWidth();
  void ItemsChanged() { FWidthValid = false; }
  // Frees the list before the popup it lives in goes.
  void DestroyList();

  TqcComboBoxListBox* List() const { return static_cast<TqcComboBoxListBox*>(FList); }
  TqcCustomComboBox* ComboBox() const;

protected:
  // Owned; its window lives in the popup.
  std::unique_ptr<TqcComboBoxListBox> FListBox;

private:
  bool FWidthValid = false;
  int FMaxWidth = 0;
  String FWidthFont;
};

// ================================================================ view data

class TqcCustomComboBoxViewData : public TqcCustomDropDownEditViewData {
public:
  using TqcCustomDropDownEditViewData::TqcCustomDropDownEditViewData;
  String ClassName() const override { return "TqcCustomComboBoxViewData"; }
  bool IsComboBoxStyle() const override { return true; }
};

// ================================================================ properties

class TqcCustomComboBoxProperties : public TqcCustomDropDownEditProperties {
  QM_DECLARE_CLASSINFO()
public:
  explicit TqcCustomComboBoxProperties(TPersistent* AOwner = nullptr);

  static TqcCustomEditClass ContainerClass();
  void Assign(const TPersistent* Source) override;
  TqcCustomEditClass GetContainerClass() const override { return ContainerClass(); }
  TqcCustomEditViewDataClass GetViewDataClass() const override;
  TqcTextEditLookupDataClass GetLookupDataClass() const override;
  TqcCustomEditPopupWindow* CreatePopupWindowObject(TqcCustomDropDownEdit* AEdit) const override;
  bool DropDownOnClick() const override { return FDropDownListStyle == lsFixedList; }
  bool PopupSuppliesEditValue() const override { return true; }
  bool IsLookupDataVisual() const override { return true; }
  TqcEditEditingStyle GetEditingStyle() const override;
  int GetDropDownPageRowCount() const override { return FDropDownRows; }

  bool DropDownAutoWidth() const { return PopupAutoSize(); }
  void SetDropDownAutoWidth(bool Value) { SetPopupAutoSize(Value); }
  TqcEditDropDownListStyle DropDownListStyle() const { return FDropDownListStyle; }
  void SetDropDownListStyle(TqcEditDropDownListStyle Value);
  int DropDownRows() const { return FDropDownRows; }
  void SetDropDownRows(int Value);
  bool DropDownSizeable() const { return PopupSizeable(); }
  void SetDropDownSizeable(bool Value) { SetPopupSizeable(Value); }
  int DropDownWidth() const { return PopupWidth(); }
  void SetDropDownWidth(int Value) { SetPopupWidth(Value); }
  int ItemHeight() const { return FItemHeight; }
  void SetItemHeight(int Value);
  TStrings* Items() const { return LookupItems(); }
  void SetItems(TStrings* Value) { SetLookupItems(Value); }
  bool Sorted() const { return LookupItemsSorted(); }
  void SetSorted(bool Value) { SetLookupItemsSorted(Value); }
  bool Revertable() const { return FRevertable; }
  void SetRevertable(bool Value) { FRevertable = Value; }
  TqcEditDrawItemEvent OnDrawItem;
  TMeasureItemEvent OnMeasureItem() const { return FOnMeasureItem; }
  // The list measures its rows again when the event comes or goes.
  void SetOnMeasureItem(TMeasureItemEvent Value);

private:
  TqcEditDropDownListStyle FDropDownListStyle = lsEditList;
  int FDropDownRows = 8;
  int FItemHeight = 0;
  bool FRevertable = false;
  TMeasureItemEvent FOnMeasureItem;
};

class TqcComboBoxProperties : public TqcCustomComboBoxProperties {
  QM_DECLARE_CLASSINFO()
public:
  using TqcCustomComboBoxProperties::TqcCustomComboBoxProperties;
};

// ================================================================ the editor

class TqcCustomComboBoxInnerEdit : public TqcCustomDropDownInnerEdit {
public:
  using TqcCustomDropDownInnerEdit::TqcCustomDropDownInnerEdit;
  String ClassName() const override { return "TqcCustomComboBoxInnerEdit"; }
};

class TqcCustomComboBox : public TqcCustomDropDownEdit {
public:
  TqcCustomComboBox(TComponent* AOwner = nullptr, bool AIsInplace = false);
  ~TqcCustomComboBox() override;
  String ClassName() const override { return "TqcCustomComboBox"; }
  static const TClassInfo& StaticClassInfo();
  const TClassInfo* ClassInfo() const override { return &StaticClassInfo(); }

  TqcCustomComboBoxProperties* ActiveProperties() const {
    return static_cast<TqcCustomComboBoxProperties*>(GetActiveProperties());
  }
  TqcComboBoxLookupData* ComboLookupData() const { return static_cast<TqcComboBoxLookupData*>(LookupData()); }
  TqcComboBoxListBox* ListBox() const;

  // The current item (-1 none); writing locks the change events and, when the
  // index changed, clears the modified-after-enter state and tells the change.
  int ItemIndex() const;
  void SetItemIndex(int Value);
  // The popup height is forgotten, so that DropDownRows decides again.
  void ResetPopupHeight();
  // The list box ignores the next mouse move (the popup opened under the
  // pointer, or an item was just chosen through the list).
  bool IgnoreNextMouseMove = false;
  // The list box's choice: the row becomes the item and the popup closes.
  void ListItemChosen(int AIndex);

  bool CanDropDown() override;
  TSize GetPopupWindowClientPreferredSize() override;
  void InitializePopupWindow() override;
  void PositionPopupWindowChildren(const TRect& AClientRect) override;
  void AdjustPopupSize(int& AWidth, int& AHeight) override;
  void SetEditValueFromPopup() override;
  bool HasPopupValueToAccept() override;
  TqcInnerEditClass GetInnerControlClass() const override;
  void Activate(TqcCustomEditData*& AEditData) override;
  void InternalSetEditValue(const Variant& Value, bool AValidateEditValue) override;
  void TextAreaDoubleClicked() override;

protected:
  TqcCustomComboBox(TComponent* AOwner, bool AIsInplace, TqcCustomEditPropertiesClass APropertiesClass);
  void MouseMove(TShiftState Shift, int X, int Y) override;
  // The text follows the current lookup item.
  void SynchronizeLookupWithText();
};

class TqcComboBox : public TqcCustomComboBox {
public:
  TqcComboBox(TComponent* AOwner = nullptr, bool AIsInplace = false) : TqcCustomComboBox(AOwner, AIsInplace) {}
  String ClassName() const override { return "TqcComboBox"; }
  static const TClassInfo& StaticClassInfo();
  const TClassInfo* ClassInfo() const override { return &StaticClassInfo(); }
  TqcComboBoxProperties* Properties() const { return static_cast<TqcComboBoxProperties*>(GetActiveProperties()); }
  TqcComboBoxProperties* OwnProperties() const {
    return static_cast<TqcComboBoxProperties*>(TqcCustomEdit::Properties());
  }
};

// Registers the combo box's and the popup edit's properties classes.
void qcInitializeDropDownEdit();
void qcFinalizeDropDownEdit();
