// The filter builder control: a filter criteria shown as an indented list of
// rows (groups that join their children with AND, OR, NOT AND or NOT OR, and
// conditions of the form item, operator, values) that the user edits with the
// mouse and the keyboard.
//
// The control is bound to a link component that offers the filterable items
// (IqcFilterControl). It copies the link's criteria in, and writes the edited
// criteria back when the filter is applied; it saves and loads the criteria to
// and from streams and filter files (the criteria stream, nothing around it).
//
// Item links in the control's criteria are the link's item IDs carried as
// opaque pointers, never dereferenced; so the stream form of both criteria
// carries the same IDs. Every load builds the new rows aside and swaps them in
// only when all of it succeeded; building the criteria from rows that are not
// all complete raises and changes nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "controls/qcControls.h"
#include "controls/qcDataStorage.h"
#include "controls/qcFilter.h"
#include "editors/qcFormats.h"
#include "grid/qcFilterControlUtils.h"

class TFont;
class TPopupMenu;
class TCustomImageList;
class TqcCustomEdit;
class TqcComboBox;
class TqcCustomEditStyle;
class TqcFilterControlViewInfo;
class TqcGroupViewInfo;
class TqcInplaceEditList;
class TqcTextEditProperties;
class TqcCustomFilterControl;

QM_DECLARE_EXCEPTION(EqcFilterControlError, Exception);

// What the control needs of its link (queried with dynamic_cast).
class IqcFilterControl {
public:
  virtual ~IqcFilterControl() = default;
  virtual String GetCaption(int Index) = 0;
  virtual int GetCount() = 0;
  virtual TqcFilterCriteria* GetCriteria() = 0;
  // The item's stream ID as an opaque pointer: reinterpret_cast<TObject*>(intptr_t(ID)).
  virtual TObject* GetItemLink(int Index) = 0;
  virtual String GetFieldName(int Index) = 0;
  virtual TqcCustomEditProperties* GetProperties(int Index) = 0;  // may be null
  virtual TqcValueTypeClass GetValueType(int Index) = 0;          // may be null
};

// How a host sets the control's link.
class IqcFilterControlLinkSetter {
public:
  virtual ~IqcFilterControlLinkSetter() = default;
  virtual void SetFilterLinkComponent(TComponent* AComponent) = 0;
};

// ================================================================ criteria

class TqcFilterControlCriteriaItem : public TqcFilterCriteriaItem {
public:
  using TqcFilterCriteriaItem::TqcFilterCriteriaItem;
  String ClassName() const override { return "TqcFilterControlCriteriaItem"; }
  // The control's criteria is never evaluated against records.
  Variant GetDataValue(void* AData) override;
  String GetFieldCaption() override;
  String GetFieldName() override;

private:
  int LinkIndex();
};

class TqcFilterControlCriteria : public TqcFilterCriteria {
public:
  explicit TqcFilterControlCriteria(TqcCustomFilterControl* AControl) : FControl(AControl) {}
  String ClassName() const override { return "TqcFilterControlCriteria"; }
  int GetIDByItemLink(TObject* AItemLink) override { return int(reinterpret_cast<intptr_t>(AItemLink)); }
  TObject* GetItemLinkByID(int AID) override { return reinterpret_cast<TObject*>(intptr_t(AID)); }
  TqcFilterCriteriaItemClass GetItemClass() override;
  void AssignEvents(const TqcFilterCriteria* Source) override { (void)Source; }
  TqcCustomFilterControl* Control() const { return FControl; }

private:
  TqcCustomFilterControl* FControl;
};

// ================================================================ rows

enum TqcFilterControlHitTest : uint8_t {
  fhtNone, fhtButton, fhtBoolOperator, fhtItem, fhtOperator, fhtValue, fhtAddCondition, fhtAddValue,
};

class TqcCustomRowViewInfo;

struct TqcFilterControlHitTestInfo {
  TqcFilterControlHitTest HitTest = fhtNone;
  TPoint Point;
  TqcCustomRowViewInfo* Row = nullptr;
  TShiftState Shift = 0;
  int ValueIndex = -1;
};

class TqcCustomRowViewInfo {
public:
  TqcCustomRowViewInfo(TqcCustomFilterControl* AControl, TqcGroupViewInfo* AParent);
  virtual ~TqcCustomRowViewInfo() = default;
  TqcCustomRowViewInfo(const TqcCustomRowViewInfo&) = delete;
  TqcCustomRowViewInfo& operator=(const TqcCustomRowViewInfo&) = delete;

  // The width the row needs.
  virtual int GetWidth();
  // Lays the row out from ALeft (before the indent) and ATop.
  virtual void Calc(int ALeft, int ATop);
  virtual void GetHitTest(const TPoint& P, TqcFilterControlHitTestInfo& AHitTest);
  virtual bool IsValid() { return true; }
  virtual bool IsGroup() const { return false; }
  // What the width depends on: the width is measured again only when it
  // changes (the row is laid out when asked).
  virtual String WidthKey() { return String(); }
  int CachedWidth(int AGeneration);

  TqcCustomFilterControl* Control() const { return FControl; }
  TqcGroupViewInfo* Parent() const { return FParent; }
  int Level() const { return FLevel; }
  String ButtonText() const;

  TRect RowRect;
  TRect ButtonRect;
  TRect TextRect;  // the first text's rectangle

protected:
  TqcCustomFilterControl* FControl;
  TqcGroupViewInfo* FParent;
  int FLevel;

private:
  String FWidthKey;
  int FWidth = -1;
  int FWidthGeneration = -1;
};

class TqcGroupViewInfo : public TqcCustomRowViewInfo {
public:
  using TqcCustomRowViewInfo::TqcCustomRowViewInfo;
  int GetWidth() override;
  void Calc(int ALeft, int ATop) override;
  void GetHitTest(const TPoint& P, TqcFilterControlHitTestInfo& AHitTest) override;
  bool IsGroup() const override { return true; }
  String WidthKey() override { return String(1, char('0' + BoolOperator)); }

  int Count() const { return int(FRows.size()); }
  TqcCustomRowViewInfo* Rows(int AIndex) const { return FRows.at(size_t(AIndex)).get(); }
  int IndexOf(const TqcCustomRowViewInfo* ARow) const;
  // Takes the row over at AIndex (the end for -1).
  TqcCustomRowViewInfo* Insert(std::unique_ptr<TqcCustomRowViewInfo> ARow, int AIndex = -1);
  void Remove(TqcCustomRowViewInfo* ARow);
  void Clear() { FRows.clear(); }

  TqcFilterBoolOperatorKind BoolOperator = fboAnd;
  TRect BoolOperatorRect;
  TRect CaptionRect;

private:
  std::vector<std::unique_ptr<TqcCustomRowViewInfo>> FRows;
};

struct TqcValueInfo {
  Variant Value = Variant::Null();
  String DisplayText;
  TRect Rect;
};

class TqcValuesViewInfo {
public:
  int Count() const { return int(Values.size()); }
  // Cuts to or fills up to ACount values.
  void SetCount(int ACount) { Values.resize(size_t(std::max(0, ACount))); }
  std::vector<TqcValueInfo> Values;
  TRect AddButtonRect;
};

class TqcConditionViewInfo : public TqcCustomRowViewInfo {
public:
  using TqcCustomRowViewInfo::TqcCustomRowViewInfo;
  int GetWidth() override;
  void Calc(int ALeft, int ATop) override;
  void GetHitTest(const TPoint& P, TqcFilterControlHitTestInfo& AHitTest) override;
  bool IsValid() override { return !ItemCaption.empty() && !OperatorText.empty(); }
  String WidthKey() override;
  virtual bool HasValues() { return qcFilterControlOperatorHasValues(Operator); }

  // Binds the condition to link item AIndex: its caption, helper, value
  // editor properties and operators; the operator and values start anew.
  void SetItem(int AIndex);
  // Keeps the values the new operator can use.
  void SetOperator(TqcFilterControlOperator AOperator);
  bool IsListOperator() const { return Operator == fopInList || Operator == fopNotInList; }
  bool IsBetweenOperator() const { return Operator == fopBetween || Operator == fopNotBetween; }
  // The text a value shows (NullString for none).
  String ValueText(int AIndex) const;
  // The item's own properties (the control's default ones when it has none).
  TqcCustomEditProperties* ItemProperties() const;
  // The value editor's properties, made on first use: a filter of many
  // conditions keeps none it does not edit.
  TqcCustomEditProperties* GetEditorProperties();

  int ItemIndex = -1;
  TObject* ItemLink = nullptr;
  String ItemCaption;
  TRect ItemRect;
  TqcFilterControlOperator Operator = fopNone;
  String OperatorText;
  TRect OperatorRect;
  TqcFilterControlOperators SupportedOperators;
  TqcFilterEditHelperClass Helper = nullptr;
  TqcCustomEditPropertiesClass EditorPropertiesClass = nullptr;
  std::unique_ptr<TqcCustomEditProperties> EditorProperties;
  TqcValueTypeClass ValueType = nullptr;
  TqcValuesViewInfo Values;

private:
  // Fills the values to the operator's needs.
  void FitValues();
};

// ================================================================ view info

class TqcFilterControlPainter {
public:
  explicit TqcFilterControlPainter(TqcFilterControlViewInfo* AViewInfo) : FViewInfo(AViewInfo) {}
  virtual ~TqcFilterControlPainter() = default;
  virtual void DrawRow(TqcCanvas& ACanvas, TqcCustomRowViewInfo* ARow);

protected:
  void DrawButton(TqcCanvas& ACanvas, const TRect& R, const String& AText, TqcButtonState AState);
  void DrawText(TqcCanvas& ACanvas, const TRect& R, const String& AText, TFont* AFont);
  void DrawLevelLines(TqcCanvas& ACanvas, TqcCustomRowViewInfo* ARow);
  TqcFilterControlViewInfo* FViewInfo;
};

class TqcFilterControlViewInfo {
public:
  explicit TqcFilterControlViewInfo(TqcCustomFilterControl* AControl);
  virtual ~TqcFilterControlViewInfo();
  TqcFilterControlViewInfo(const TqcFilterControlViewInfo&) = delete;
  TqcFilterControlViewInfo& operator=(const TqcFilterControlViewInfo&) = delete;

  virtual void Calc();
  virtual void Paint(TqcCanvas& ACanvas);
  // The part under a point.
  void GetHitTest(const TPoint& P, TqcFilterControlHitTestInfo& AHitTest);
  // Measuring with a font.
  int TextWidth(TFont* AFont, const String& AText);
  int TextHeight(TFont* AFont);
  TqcButtonState ButtonState(TqcCustomRowViewInfo* ARow);
  TqcButtonState AddConditionState();
  // Fonts or looks changed: every row is measured again.
  void InvalidateWidths() {
    ++FWidthGeneration;
    MaxRowWidth = 0;
  }
  // The rows laid out: FirstVisibleRow up to (not including) VisibleRowEnd.
  int FirstVisibleRow = 0;
  int VisibleRowEnd = 0;

  TqcCustomFilterControl* Control() const { return FControl; }
  TqcFilterControlPainter* Painter() const { return FPainter.get(); }
  int RowHeight = 0;
  int ZeroWidth = 0;  // the width of twelve "0" in Font
  int MaxRowWidth = 0;
  TRect AddConditionRect;
  String AddConditionCaption = "press the button to add a new condition";
  TRect FocusRect;
  bool Enabled = false;  // enabled with link items

private:
  void CalcFocusRect();
  int FWidthGeneration = 0;
  TqcCustomFilterControl* FControl;
  std::unique_ptr<TBitmap> FBitmap;
  std::unique_ptr<TqcCanvas> FCanvas;
  std::unique_ptr<TqcFilterControlPainter> FPainter;
};

// ================================================================ control

class TqcCustomFilterControl : public TqcControl, public IqcFormatChangeListener, public IqcFilterControlLinkSetter {
public:
  explicit TqcCustomFilterControl(TComponent* AOwner);
  ~TqcCustomFilterControl() override;
  String ClassName() const override { return "TqcCustomFilterControl"; }

  // ---- the virtual operations of the control
  virtual void CreateInternalControls();
  virtual void DestroyInternalControls();
  virtual void ApplyFilter();
  virtual TqcCustomEditProperties* GetDefaultProperties();
  virtual std::unique_ptr<TqcFilterControlCriteria> CreateFilterControlCriteria();
  virtual std::unique_ptr<TqcFilterControlViewInfo> CreateViewInfo();
  virtual void FillFieldsList(TStrings* AStrings);
  virtual void FillOperatorsList(TStrings* AStrings);
  virtual void CorrectOperatorClass() {}
  virtual void GetFilterText(String& Text);
  virtual void GetLink(IqcFilterControl*& ALink) { ALink = nullptr; }
  virtual void GetFilterCaption(String& Text);
  virtual void ButtonClick();
  virtual void BoolOperatorClick();
  virtual void OperatorClick();
  virtual void ItemClick();
  // AMode 0: Enter or Space, 1: a typed character (AKey), 2: the mouse.
  virtual void ValueClick(int AMode, char32_t AKey);
  virtual void Clear();
  virtual bool IsValid();

  // ---- files and streams
  void LoadFromFile(const String& AFileName);
  void LoadFromStream(TStream& AStream);
  // Writes beside the target and renames over it, so a failure leaves the old file.
  void SaveToFile(const String& AFileName);
  void SaveToStream(TStream& AStream);

  // ---- the link
  TComponent* LinkComponent() const { return FLinkComponent; }
  void SetLinkComponent(TComponent* Value);
  void SetFilterLinkComponent(TComponent* AComponent) override { SetLinkComponent(AComponent); }
  IqcFilterControl* Link() {
    IqcFilterControl* ALink;
    GetLink(ALink);
    return ALink;
  }
  int LinkCount();
  // The link item of an item link; -1 when the link has none.
  int LinkIndexOf(TObject* AItemLink);

  // ---- rows and focus
  TqcGroupViewInfo* Root() const { return FRoot.get(); }
  int RowCount() const { return int(FRows.size()); }
  TqcCustomRowViewInfo* Rows(int AIndex) const { return FRows.at(size_t(AIndex)); }
  int IndexOfRow(const TqcCustomRowViewInfo* ARow) const;
  TqcCustomRowViewInfo* FocusedRow() const { return FFocusedRow; }
  TqcFilterControlHitTest FocusedPart() const { return FFocusedPart; }
  int FocusedValue() const { return FFocusedValue; }
  void SetFocus(TqcCustomRowViewInfo* ARow, TqcFilterControlHitTest APart, int AValueIndex = -1);
  const TqcFilterControlHitTestInfo& HotTrack() const { return FHotTrack; }
  int TopVisibleRow() const { return FTopVisibleRow; }
  int LeftOffset() const { return FLeftOffset; }
  TqcFilterControlCriteria* Criteria() const { return FCriteria.get(); }
  TqcFilterControlViewInfo* ViewInfo() const { return FViewInfo.get(); }
  TqcCustomEdit* ValueEditor() const { return FValueEditor; }
  TPopupMenu* PopupMenuOfRows() const { return FRowMenu.get(); }

  // ---- editing operations (also what keys, clicks and the row menu do)
  TqcConditionViewInfo* AddCondition(TqcCustomRowViewInfo* ARow);
  TqcGroupViewInfo* AddGroup(TqcCustomRowViewInfo* ARow);
  void RemoveRow(TqcCustomRowViewInfo* ARow);
  void RemoveValue(TqcConditionViewInfo* ACondition, int AIndex);
  void AddValue(TqcConditionViewInfo* ACondition);
  // Opens the row menu of the focused row (its items' actions are the
  // operations above); the menu's items as they would show.
  void ShowRowMenu();
  std::vector<String> RowMenuCaptions(TqcCustomRowViewInfo* ARow);
  // Closes the value editor: with validation, its value goes to the condition
  // (false when the editor refused its text); without, it is dropped.
  bool CloseValueEditor(bool AValidate);
  // Choosing from a dropped list: sets the focused part's group operator,
  // item or operator (the list's item index).
  void ChooseFromList(int AIndex);
  // The list the focused part drops down (texts), and the chosen one.
  void GetDropDownList(std::vector<String>& ATexts, int& AIndex);
  // Drops the focused part's list down in the hidden combo box (at most 12
  // rows); closing it with a choice calls ChooseFromList.
  void DropDownList();
  TqcComboBox* ComboBox() const { return FComboBox; }
  // Which part's list is dropped down (fhtNone: none).
  TqcFilterControlHitTest PopupMode() const { return FPopupMode; }
  void LayoutChanged();
  void MakeFocusVisible();

  // ---- settings
  TFont* FontBoolOperator() const { return FFonts[0].get(); }
  TFont* FontItem() const { return FFonts[1].get(); }
  TFont* FontCondition() const { return FFonts[2].get(); }
  TFont* FontValue() const { return FFonts[3].get(); }
  bool HotTrackOnUnfocused = true;
  String NullString = "<empty>";
  bool ShowLevelLines = true;
  bool WantTabs = false;
  TNotifyEvent OnApplyFilter;

  // IqcFormatChangeListener
  void FormatChanged() override { LayoutChanged(); }

  // ---- control hooks
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(char32_t& Key) override;
  void BoundsChanged() override;
  void FocusChanged() override;
  void FontChanged() override;
  void MouseLeave(TControl* AControl) override;
  void LookAndFeelChanged(TqcLookAndFeel* Sender, TqcLookAndFeelValues AChangedValues) override;
  void InitScrollBarsParameters() override;
  void Scroll(TScrollBarKind AScrollBarKind, TScrollCode AScrollCode, int& AScrollPos) override;
  TCursor GetCurrentCursor(int X, int Y) override;

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  // The rows of the criteria, built aside; raises for an item the link lacks.
  std::unique_ptr<TqcGroupViewInfo> BuildRows(TqcFilterCriteria* ACriteria);
  // Rebuilds the rows from the control's criteria; the rows stay when it fails.
  void RebuildRows();
  // The criteria from the rows, with the editor closed first.
  void BuildCriteria();
  void RebuildRowList();
  // The first link item that may be filtered; -1 for none.
  int FirstFilterableItem();
  bool IsLinkUsable() { return LinkCount() > 0; }
  void KeyInValueEditor(TObject* Sender, Word& Key, TShiftState Shift);
  void ValueEditorExit(TObject* Sender);
  // Moves the focus one part on (ADirection 1) or back (-1); AAcrossRows lets
  // it go on to the next or previous row.
  void MoveFocus(int ADirection, bool AAcrossRows);
  void MoveRow(int ADirection);
  void ActOnFocusedPart(int AMode, char32_t AKey);

private:
  friend class TqcFilterControlViewInfo;
  friend class TqcFilterControlCriteriaItem;
  std::unique_ptr<TqcFilterControlCriteria> FCriteria;
  std::unique_ptr<TqcGroupViewInfo> FRoot;
  std::vector<TqcCustomRowViewInfo*> FRows;
  TqcCustomRowViewInfo* FFocusedRow = nullptr;
  TqcFilterControlHitTest FFocusedPart = fhtBoolOperator;
  int FFocusedValue = -1;
  int FTopVisibleRow = 0;
  int FLeftOffset = 0;
  TqcFilterControlHitTestInfo FHotTrack;
  std::unique_ptr<TqcFilterControlViewInfo> FViewInfo;
  TqcCustomEdit* FValueEditor = nullptr;  // kept by the editor list
  std::unique_ptr<TqcInplaceEditList> FEditList;
  std::unique_ptr<TPopupMenu> FRowMenu;
  std::unique_ptr<TCustomImageList> FRowMenuImages;  // the row menu's glyphs
  TqcComboBox* FComboBox = nullptr;  // a child: freed with the control
  TqcFilterControlHitTest FPopupMode = fhtNone;
  int FPopupIndex = -1;
  void ComboCloseUp(TObject* Sender);
  std::unique_ptr<TFont> FFonts[4];
  std::unique_ptr<TqcTextEditProperties> FDefaultProperties;
  TComponent* FLinkComponent = nullptr;
  int FLockCount = 0;
  bool FInValueEditorClose = false;
};

class TqcFilterControl : public TqcCustomFilterControl {
public:
  using TqcCustomFilterControl::TqcCustomFilterControl;
  String ClassName() const override { return "TqcFilterControl"; }
  void GetLink(IqcFilterControl*& ALink) override;
};
