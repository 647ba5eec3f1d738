// The standard controls: the window classes "EDIT" (single-line edit and memo)
// and "LISTBOX" of the window manager, answering the EM_ and LB_ messages, and
// the class library's controls over them (TCustomEdit, TEdit, TCustomMemo,
// TMemo, TCustomListBox, TListBox).
//
// Edit text is held as code points: indexes, lengths, selections and the
// maximum length count code points. A memo separates its lines with CR LF,
// which counts as two characters, as the EM_ messages expect.
#pragma once

#include <memory>

#include "Forms.h"
#include "platform/rtl/ResStrings.h"
#include "platform/rtl/StringList.h"

// Edit styles and notifications.
enum : DWORD {
  ES_LEFT = 0x0000, ES_CENTER = 0x0001, ES_RIGHT = 0x0002, ES_MULTILINE = 0x0004, ES_UPPERCASE = 0x0008,
  ES_LOWERCASE = 0x0010, ES_PASSWORD = 0x0020, ES_AUTOVSCROLL = 0x0040, ES_AUTOHSCROLL = 0x0080,
  ES_NOHIDESEL = 0x0100, ES_OEMCONVERT = 0x0400, ES_READONLY = 0x0800, ES_WANTRETURN = 0x1000,
  ES_NUMBER = 0x2000,
};
enum : Word {
  EN_SETFOCUS = 0x0100, EN_KILLFOCUS = 0x0200, EN_CHANGE = 0x0300, EN_UPDATE = 0x0400,
  EN_ERRSPACE = 0x0500, EN_MAXTEXT = 0x0501, EN_HSCROLL = 0x0601, EN_VSCROLL = 0x0602,
};

// List box styles and notifications.
enum : DWORD {
  LBS_NOTIFY = 0x0001, LBS_SORT = 0x0002, LBS_NOREDRAW = 0x0004, LBS_MULTIPLESEL = 0x0008,
  LBS_OWNERDRAWFIXED = 0x0010, LBS_OWNERDRAWVARIABLE = 0x0020, LBS_HASSTRINGS = 0x0040,
  LBS_USETABSTOPS = 0x0080, LBS_NOINTEGRALHEIGHT = 0x0100, LBS_MULTICOLUMN = 0x0200,
  LBS_WANTKEYBOARDINPUT = 0x0400, LBS_EXTENDEDSEL = 0x0800, LBS_DISABLENOSCROLL = 0x1000,
  LBS_NODATA = 0x2000, LBS_NOSEL = 0x4000,
};
enum : Word { LBN_ERRSPACE = Word(-2), LBN_SELCHANGE = 1, LBN_DBLCLK = 2, LBN_SELCANCEL = 3, LBN_SETFOCUS = 4,
              LBN_KILLFOCUS = 5 };

// Owner drawing.
enum : UINT { ODT_MENU = 1, ODT_LISTBOX = 2, ODT_COMBOBOX = 3, ODT_BUTTON = 4, ODT_STATIC = 5 };
enum : UINT { ODA_DRAWENTIRE = 1, ODA_SELECT = 2, ODA_FOCUS = 4 };
enum : UINT { ODS_SELECTED = 0x1, ODS_GRAYED = 0x2, ODS_DISABLED = 0x4, ODS_CHECKED = 0x8, ODS_FOCUS = 0x10,
              ODS_DEFAULT = 0x20, ODS_COMBOBOXEDIT = 0x1000, ODS_NOACCEL = 0x100, ODS_NOFOCUSRECT = 0x200 };
struct TMeasureItemStruct {
  UINT CtlType = 0, CtlID = 0, itemID = 0, itemWidth = 0, itemHeight = 0;
  uintptr_t itemData = 0;
};
struct TDrawItemStruct {
  UINT CtlType = 0, CtlID = 0, itemID = 0, itemAction = 0, itemState = 0;
  HWND hwndItem = nullptr;
  HDC hDC = nullptr;
  TRect rcItem;
  uintptr_t itemData = 0;
};
struct TDeleteItemStruct {
  UINT CtlType = 0, CtlID = 0, itemID = 0;
  HWND hwndItem = nullptr;
  uintptr_t itemData = 0;
};
struct TCompareItemStruct {
  UINT CtlType = 0, CtlID = 0;
  HWND hwndItem = nullptr;
  UINT itemID1 = 0;
  uintptr_t itemData1 = 0;
  UINT itemID2 = 0;
  uintptr_t itemData2 = 0;
  DWORD dwLocaleId = 0;
};
using MEASUREITEMSTRUCT = TMeasureItemStruct;
using DELETEITEMSTRUCT = TDeleteItemStruct;
using COMPAREITEMSTRUCT = TCompareItemStruct;
using DRAWITEMSTRUCT = TDrawItemStruct;

// Registers the standard window classes (done on first use by the controls).
void RegisterStdControlClasses();

enum TAlignment { taLeftJustify = 0, taRightJustify = 1, taCenter = 2 };

// The answer of a control to WM_CTLCOLOR...: the context takes the control's
// font and background colours, and the brush of its colour is made once per colour.
class TCtlColorBrush {
public:
  TCtlColorBrush() = default;
  TCtlColorBrush(const TCtlColorBrush&) = delete;
  TCtlColorBrush& operator=(const TCtlColorBrush&) = delete;
  ~TCtlColorBrush();
  LRESULT Answer(TControl* control, HDC dc);

private:
  HBRUSH FBrush = nullptr;
  COLORREF FColor = 0;
};
// A control's border: bsNone or bsSingle (the sunken client edge).
using TBorderStyle = TFormBorderStyle;
enum TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };
enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

// Scroll bars of the class library: their kind, the scroll codes in the order
// of SB_LINEUP..SB_ENDSCROLL, the scroll event (it may change ScrollPos) and
// the type of the small and large steps.
enum TScrollBarKind { sbHorizontal, sbVertical };
enum TScrollCode { scLineUp, scLineDown, scPageUp, scPageDown, scPosition, scTrack, scTop, scBottom, scEndScroll };
using TScrollEvent = std::function<void(TObject* Sender, TScrollCode ScrollCode, int& ScrollPos)>;
using TScrollBarInc = int16_t;
// Raised (EInvalidOperation) for a scroll-bar range that cannot hold its page.
extern const TResStringRec SScrollBarRange;

// ---------------------------------------------------------------- edit

class TCustomEdit : public TWinControl {
public:
  explicit TCustomEdit(TComponent* AOwner);
  ~TCustomEdit() override;
  String ClassName() const override { return "TCustomEdit"; }

  int MaxLength() const { return FMaxLength; }
  void SetMaxLength(int v);
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool v);
  char32_t PasswordChar() const { return FPasswordChar; }
  void SetPasswordChar(char32_t v);
  // Alignment, case, hide-selection and OEM conversion change the window's
  // style in place: the window (and a focused edit's editing) stays.
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment v);
  bool HideSelection() const { return FHideSelection; }
  void SetHideSelection(bool v);
  TEditCharCase CharCase() const { return FCharCase; }
  void SetCharCase(TEditCharCase v);
  // Kept as the ES_OEMCONVERT style; the text is Unicode either way.
  bool OEMConvert() const { return FOEMConvert; }
  void SetOEMConvert(bool v);
  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle v);
  bool AutoSelect = true;

  int SelStart();
  void SetSelStart(int v);
  int SelLength();
  void SetSelLength(int v);
  String SelText();
  void SetSelText(const String& v);
  bool Modified();
  void SetModified(bool v);
  bool CanUndo();

  void Clear() { SetText(String()); }
  void ClearSelection() { Perform(WM_CLEAR); }
  void CopyToClipboard() { Perform(WM_COPY); }
  void CutToClipboard() { Perform(WM_CUT); }
  void PasteFromClipboard() { Perform(WM_PASTE); }
  void Undo() { Perform(WM_UNDO); }
  void ClearUndo() { Perform(EM_EMPTYUNDOBUFFER); }
  void SelectAll() { Perform(EM_SETSEL, 0, -1); }

  TNotifyEvent OnChange;

protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void DestroyWnd() override;
  void Dispatch(TMessage& M) override;
  String GetText() const override;
  virtual void Change();
  void DoEnter() override;
  void CMFontChanged(TMessage& M) override;
  void CMColorChanged(TMessage& M) override;
  void CMEnabledChanged(TMessage& M) override;

private:
  void SyncText();
  void ChangeEditStyle(DWORD Mask, DWORD Bits);
  // The control's copy of the text matches the window's (kept at every change
  // the window reports), so reading the text sends no messages.
  bool FTextSynced = false;
  int FMaxLength = 0;
  TAlignment FAlignment = taLeftJustify;
  bool FReadOnly = false;
  char32_t FPasswordChar = 0;
  bool FHideSelection = true;
  TEditCharCase FCharCase = ecNormal;
  bool FOEMConvert = false;
  TBorderStyle FBorderStyle = bsSingle;
  bool FModified = false;
  int FSavedSelStart = 0, FSavedSelLength = 0;
  TCtlColorBrush FCtlBrush;
};

class TEdit : public TCustomEdit {
public:
  using TCustomEdit::TCustomEdit;
  String ClassName() const override { return "TEdit"; }
};

// ---------------------------------------------------------------- memo

class TCustomMemo;

// The lines of a memo, read from and written to its text.
class TMemoStrings : public TStrings {
public:
  explicit TMemoStrings(TCustomMemo* memo) : FMemo(memo) {}
  String ClassName() const override { return "TMemoStrings"; }
  int Count() const override;
  String Get(int Index) const override;
  void Put(int Index, const String& S) override;
  void Insert(int Index, const String& S) override;
  void Delete(int Index) override;
  void Clear() override;
  void SetText(const String& v) override;

private:
  TCustomMemo* FMemo;
};

class TCustomMemo : public TCustomEdit {
public:
  explicit TCustomMemo(TComponent* AOwner);
  ~TCustomMemo() override;
  String ClassName() const override { return "TCustomMemo"; }

  TStrings& Lines() { return *FLines; }
  TScrollStyle ScrollBars() const { return FScrollBars; }
  void SetScrollBars(TScrollStyle v);
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool v);
  bool WantReturns = true;
  bool WantTabs = false;
  // The caret as (column, line).
  TPoint CaretPos();
  void SetCaretPos(TPoint p);

protected:
  void CreateParams(TCreateParams& Params) override;
  void Dispatch(TMessage& M) override;

private:
  std::unique_ptr<TMemoStrings> FLines;
  TScrollStyle FScrollBars = ssNone;
  bool FWordWrap = true;
};

class TMemo : public TCustomMemo {
public:
  using TCustomMemo::TCustomMemo;
  String ClassName() const override { return "TMemo"; }
};

// ---------------------------------------------------------------- list box

enum TListBoxStyle { lbStandard, lbOwnerDrawFixed, lbOwnerDrawVariable, lbVirtual, lbVirtualOwnerDraw };
enum : uint16_t {
  odSelected = 0x1, odGrayed = 0x2, odDisabled = 0x4, odChecked = 0x8, odFocused = 0x10, odDefault = 0x20,
  odHotLight = 0x40, odInactive = 0x80, odNoAccel = 0x100, odNoFocusRect = 0x200, odComboBoxEdit = 0x1000,
};
using TOwnerDrawState = uint16_t;
using TDrawItemEvent = std::function<void(TWinControl* Control, int Index, TRect Rect, TOwnerDrawState State)>;
using TMeasureItemEvent = std::function<void(TWinControl* Control, int Index, int& Height)>;

class TCustomListBox;

// The items of a list box: kept by the window while it exists, else here.
class TListBoxStrings : public TStrings {
public:
  explicit TListBoxStrings(TCustomListBox* box) : FBox(box) {}
  String ClassName() const override { return "TListBoxStrings"; }
  int Count() const override;
  String Get(int Index) const override;
  TObject* GetObject(int Index) const override;
  void Put(int Index, const String& S) override;
  void PutObject(int Index, TObject* Obj) override;
  int Add(const String& S) override;
  void Insert(int Index, const String& S) override;
  void Delete(int Index) override;
  void Clear() override;
  int IndexOf(const String& S) const override;

protected:
  void SetUpdateState(bool Updating) override;

private:
  friend class TCustomListBox;
  TCustomListBox* FBox;
  struct TItem {
    String text;
    TObject* obj = nullptr;
    bool sel = false;  // selected when the window went
  };
  std::vector<TItem> FSaved;  // while there is no window
};

class TCustomListBox : public TWinControl {
public:
  explicit TCustomListBox(TComponent* AOwner);
  ~TCustomListBox() override;
  String ClassName() const override { return "TCustomListBox"; }

  TStrings& Items() { return *FItems; }
  TCanvas& Canvas() { return *FCanvas; }
  TListBoxStyle Style() const { return FStyle; }
  void SetStyle(TListBoxStyle v);
  int ItemHeight() const;
  void SetItemHeight(int v);
  int ItemIndex();
  void SetItemIndex(int v);
  int TopIndex();
  void SetTopIndex(int v);
  bool MultiSelect() const { return FMultiSelect; }
  void SetMultiSelect(bool v);
  bool ExtendedSelect() const { return FExtendedSelect; }
  void SetExtendedSelect(bool v);
  bool Sorted() const { return FSorted; }
  void SetSorted(bool v);
  int ScrollWidth();
  void SetScrollWidth(int v);
  // Tab stops every so many dialog units; 0: tabs are not expanded.
  // Items in this many columns side by side (scrolled sideways); 0: one list.
  int Columns() const { return FColumns; }
  void SetColumns(int v);
  int TabWidth() const { return FTabWidth; }
  void SetTabWidth(int v);
  bool IntegralHeight = false;
  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle v);
  int Count() { return Items().Count(); }
  bool Selected(int Index);
  void SetSelected(int Index, bool v);
  int SelCount();
  // The item under a client point; none: -1 when Existing, else the count.
  int ItemAtPos(TPoint Pos, bool Existing);
  TRect ItemRect(int Index);
  void Clear() { Items().Clear(); }
  void ClearSelection();
  void SelectAll();

  TDrawItemEvent OnDrawItem;
  TMeasureItemEvent OnMeasureItem;

protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void DestroyWnd() override;
  void Dispatch(TMessage& M) override;
  virtual void DrawItem(int Index, TRect Rect, TOwnerDrawState State);
  virtual void MeasureItem(int Index, int& Height);
  void CMFontChanged(TMessage& M) override;

private:
  friend class TListBoxStrings;
  void CNDrawItem(TMessage& M);
  void CNMeasureItem(TMessage& M);
  void ItemsInserted(int Index);
  void ItemDeleted(int Index);
  std::unique_ptr<TListBoxStrings> FItems;
  TListBoxStyle FStyle = lbStandard;
  int FItemHeight = 16;
  bool FMultiSelect = false, FExtendedSelect = true, FSorted = false;
  int FSavedIndex = -1, FSavedTop = 0, FScrollWidth = 0;
  int FTabWidth = 0, FColumns = 0;
  void SetColumnWidth();
  TBorderStyle FBorderStyle = bsSingle;
  TCtlColorBrush FCtlBrush;
};

class TListBox : public TCustomListBox {
public:
  using TCustomListBox::TCustomListBox;
  String ClassName() const override { return "TListBox"; }
};

// ---------------------------------------------------------------- buttons

enum : DWORD {
  BS_PUSHBUTTON = 0x0, BS_DEFPUSHBUTTON = 0x1, BS_CHECKBOX = 0x2, BS_AUTOCHECKBOX = 0x3, BS_RADIOBUTTON = 0x4,
  BS_3STATE = 0x5, BS_AUTO3STATE = 0x6, BS_GROUPBOX = 0x7, BS_AUTORADIOBUTTON = 0x9, BS_OWNERDRAW = 0xB,
  BS_TYPEMASK = 0xF, BS_LEFTTEXT = 0x20, BS_MULTILINE = 0x2000,
};
enum : Word { BN_CLICKED = 0, BN_DOUBLECLICKED = 5 };

// Draws a caption through a context with a font: the font's colour unless
// disabled (then engraved in the button highlight and shadow colours).
void DrawControlText(HDC dc, TFont& font, const String& text, TRect r, UINT format, bool enabled);

// A push button, check box or radio button: pressed state, focus, BM_
// messages and the click. BS_OWNERDRAW in the creation style hands the
// drawing to CN_DRAWITEM (a TDrawItemStruct of type ODT_BUTTON).
class TButtonControl : public TCustomControl {
public:
  explicit TButtonControl(TComponent* AOwner);
  String ClassName() const override { return "TButtonControl"; }
  bool Pressed() const { return FPressed; }
  bool WordWrap = false;

protected:
  void CreateParams(TCreateParams& Params) override;
  void Dispatch(TMessage& M) override;
  void Paint() override;
  virtual void PaintButton(HDC dc, TRect r) = 0;
  virtual LRESULT GetCheck() const { return BST_UNCHECKED; }
  virtual void SetCheck(LRESULT v) { (void)v; }
  // A click by the user or BM_CLICK: check boxes toggle, radio buttons check.
  virtual void UserClick() { Click(); }
  void WMLButtonDown(TWMMouse& M) override;
  void WMLButtonUp(TWMMouse& M) override;
  void WMLButtonDblClk(TWMMouse& M) override;
  void WMMouseMove(TWMMouse& M) override;
  void WMKeyDown(TWMKey& M) override;
  void WMKeyUp(TWMKey& M) override;
  void WMSetFocus(TWMSetFocus& M) override;
  void WMKillFocus(TWMKillFocus& M) override;
  void CMDialogChar(TMessage& M) override;
  void CMTextChanged(TMessage& M) override { (void)M; Invalidate(); }
  void SetPressed(bool v);
  DWORD FButtonStyle = BS_PUSHBUTTON;
  bool FTracking = false;

private:
  bool FPressed = false;
};

class TCustomButton : public TButtonControl {
public:
  explicit TCustomButton(TComponent* AOwner);
  String ClassName() const override { return "TCustomButton"; }
  bool Default() const { return FDefault; }
  void SetDefault(bool v);
  bool Cancel = false;
  TModalResult ModalResult = mrNone;
  void Click() override;

protected:
  void Dispatch(TMessage& M) override;
  void CMDialogKey(TMessage& M) override;
  void PaintButton(HDC dc, TRect r) override;

private:
  bool FDefault = false;
  bool FActive = false;  // the button Enter presses now
};

class TButton : public TCustomButton {
public:
  using TCustomButton::TCustomButton;
  String ClassName() const override { return "TButton"; }
};

enum TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };
enum TLeftRight { taLeftSide, taRightSide };

class TCustomCheckBox : public TButtonControl {
public:
  explicit TCustomCheckBox(TComponent* AOwner);
  String ClassName() const override { return "TCustomCheckBox"; }
  TCheckBoxState State() const { return FState; }
  void SetState(TCheckBoxState v);
  bool Checked() const { return FState == cbChecked; }
  void SetChecked(bool v) { SetState(v ? cbChecked : cbUnchecked); }
  bool AllowGrayed = false;
  // taRightSide: the caption right of the box (the usual look).
  TLeftRight Alignment = taRightSide;

protected:
  void PaintButton(HDC dc, TRect r) override;
  LRESULT GetCheck() const override;
  void SetCheck(LRESULT v) override;
  void UserClick() override;

private:
  TCheckBoxState FState = cbUnchecked;
};

class TCheckBox : public TCustomCheckBox {
public:
  using TCustomCheckBox::TCustomCheckBox;
  String ClassName() const override { return "TCheckBox"; }
};

class TRadioButton : public TButtonControl {
public:
  explicit TRadioButton(TComponent* AOwner);
  String ClassName() const override { return "TRadioButton"; }
  bool Checked() const { return FChecked; }
  // Checking one unchecks the other radio buttons of the same parent.
  void SetChecked(bool v);
  TLeftRight Alignment = taRightSide;

protected:
  void PaintButton(HDC dc, TRect r) override;
  LRESULT GetCheck() const override { return FChecked ? BST_CHECKED : BST_UNCHECKED; }
  void SetCheck(LRESULT v) override { SetChecked(v == BST_CHECKED); }
  void UserClick() override { SetChecked(true); }

private:
  bool FChecked = false;
};

// ---------------------------------------------------------------- label and group box

enum TTextLayout { tlTop, tlCenter, tlBottom };

class TCustomLabel : public TGraphicControl {
public:
  explicit TCustomLabel(TComponent* AOwner);
  String ClassName() const override { return "TCustomLabel"; }
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment v);
  TTextLayout Layout() const { return FLayout; }
  void SetLayout(TTextLayout v);
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool v);
  bool ShowAccelChar() const { return FShowAccelChar; }
  void SetShowAccelChar(bool v);
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool v);
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool v);
  TWinControl* FocusControl = nullptr;
  // The DT_ flags the label draws with.
  UINT DrawTextFlags() const;

protected:
  void Paint() override;
  void CMTextChanged(TMessage& M) override;
  void CMFontChanged(TMessage& M) override;
  void Dispatch(TMessage& M) override;
  void AdjustBounds();

private:
  TAlignment FAlignment = taLeftJustify;
  TTextLayout FLayout = tlTop;
  bool FWordWrap = false, FShowAccelChar = true, FTransparent = false, FAutoSize = true;
};

class TLabel : public TCustomLabel {
public:
  using TCustomLabel::TCustomLabel;
  String ClassName() const override { return "TLabel"; }
};

class TCustomGroupBox : public TCustomControl {
public:
  explicit TCustomGroupBox(TComponent* AOwner);
  String ClassName() const override { return "TCustomGroupBox"; }

protected:
  void AdjustClientRect(TRect& Rect) override;
  void Paint() override;
  void CMTextChanged(TMessage& M) override;
};

class TGroupBox : public TCustomGroupBox {
public:
  using TCustomGroupBox::TCustomGroupBox;
  String ClassName() const override { return "TGroupBox"; }
};
