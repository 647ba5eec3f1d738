// The drop-down editor: a masked text editor with a drop-down button that opens
// a popup window below (or above) it. It owns the popup, opens and closes it
// by keys and mouse, takes the popup's value on close and remembers a size the
// user dragged (per cell for an in-place editor).
//
// - TqcCustomEditPopupWindow: the popup: frame, optional bottom or top panel
//   with a close button and a sizing grip, resizing by the grip and by the two
//   edges that meet at it (an XOR frame on the screen while dragging).
// - qcEditPopupSize / qcEditPopupResizeDirection: the popup's size and resize
//   rules as plain functions, so that they can be checked without windows.
#pragma once

#include <cstdint>
#include <memory>

#include "editors/qcMaskEdit.h"

class TqcCustomDropDownEdit;
class TqcCustomEditPopupWindow;

// Private messages of the drop-down editor.
constexpr UINT QCM_DROPDOWN = WM_APP + 0x67;        // 32871: sent to the editor, opens its popup
constexpr UINT QCM_POPUPFORWARDCHAR = WM_APP + 0x6B;  // 32875: posted to the popup with a character

// ================================================================ geometry

// The edges a resize moves.
enum TqcEditPopupResizeEdge : uint8_t { eprLeft = 1, eprTop = 2, eprRight = 4, eprBottom = 8 };
using TqcEditPopupResizeDirection = uint8_t;

// What the popup's size is computed from (all sizes in pixels; borders as the
// four extents of the frame, shadow and panel).
struct TqcEditPopupSizeInput {
  bool AutoSize = true;
  bool Sizeable = false;
  bool SysPanelStyle = false;
  // The user resized the popup and its size was kept: it wins over AutoSize.
  bool UserSized = false;
  int PopupWidth = 0, PopupHeight = 0;  // 0: not set
  int MinWidth = 0, MinHeight = 0;
  TRect BorderExtents;          // left, top, right, bottom
  TSize CloseButtonSize{0, 0};  // with a panel
  TSize GripSize{0, 0};
  TSize ContentSize{0, 0};  // the editor's preferred client size
  int EditorWidth = 0;
};
TSize qcEditPopupMinimalSize(const TqcEditPopupSizeInput& AInput);
TSize qcEditPopupSize(const TqcEditPopupSizeInput& AInput);

// The resize direction at P (window coordinates) of a sizeable popup: inside
// the grip the grip corner's two edges; elsewhere in the window only the edges
// that meet at the grip's corner, where P lies outside the client rectangle.
TqcEditPopupResizeDirection qcEditPopupResizeDirection(const TRect& AWindow, const TRect& AClient, const TRect& AGrip,
                                                       int AGripCorner, const TPoint& P);
// The size cursor of a direction (crDefault for none).
TCursor qcEditPopupResizeCursor(TqcEditPopupResizeDirection ADirection);
// The grip corner of a popup placed at APopup for an owner at AOwner (screen
// coordinates): bottom when it opened below the owner, top when above; right
// when it extends right of the owner's left edge (left alignment, not pushed
// back by the screen edge), else left.
int qcEditPopupGripCorner(const TRect& APopup, const TRect& AOwner, TqcPopupAlignHorz AAlign);

// ================================================================ properties

class TqcCustomDropDownEditProperties : public TqcCustomMaskEditProperties {
  QM_DECLARE_CLASSINFO()
public:
  explicit TqcCustomDropDownEditProperties(TPersistent* AOwner = nullptr);
  ~TqcCustomDropDownEditProperties() override;

  static TqcCustomEditClass ContainerClass();

  void Assign(const TPersistent* Source) override;
  void Changed() override;
  TqcCustomEditClass GetContainerClass() const override { return ContainerClass(); }
  TqcCustomEditViewDataClass GetViewDataClass() const override;
  bool IsLookupDataVisual() const override { return false; }
  // The editor has a popup window.
  virtual bool HasPopup() const { return true; }

  // ---- operations of the drop-down properties
  virtual int DropDownButtonIndex() const { return FDropDownButtonIndex; }
  // A click into the text area opens the popup.
  virtual bool DropDownOnClick() const { return false; }
  // Consulted when the popup closes: the value is posted then.
  virtual bool PostOnClose() const { return false; }
  // Makes the popup window of an editor.
  virtual TqcCustomEditPopupWindow* CreatePopupWindowObject(TqcCustomDropDownEdit* AEdit) const;
  // The popup takes the focus; typed characters go on to its focused control.
  virtual bool PopupWindowCapturesFocus() const { return false; }
  // The editor takes its value from the popup when it closes accepting.
  virtual bool PopupSuppliesEditValue() const { return false; }

  // ---- settings
  TBitmap* ButtonGlyph() const { return FButtonGlyph.get(); }
  void SetButtonGlyph(TBitmap* Value);
  bool ImmediateDropDown() const { return FImmediateDropDown; }
  void SetImmediateDropDown(bool Value) { FImmediateDropDown = Value; }
  bool ImmediatePopup() const { return FImmediatePopup; }
  void SetImmediatePopup(bool Value) { FImmediatePopup = Value; }
  TAlignment PopupAlignment() const { return FPopupAlignment; }
  void SetPopupAlignment(TAlignment Value);
  bool PopupAutoSize() const { return FPopupAutoSize; }
  void SetPopupAutoSize(bool Value) { FPopupAutoSize = Value; }
  bool PopupClientEdge() const { return FPopupClientEdge; }
  void SetPopupClientEdge(bool Value);
  int PopupHeight() const { return FPopupHeight; }
  void SetPopupHeight(int Value);
  int PopupMinHeight() const { return FPopupMinHeight; }
  void SetPopupMinHeight(int Value);
  int PopupMinWidth() const { return FPopupMinWidth; }
  void SetPopupMinWidth(int Value);
  bool PopupSizeable() const { return FPopupSizeable; }
  void SetPopupSizeable(bool Value);
  bool PopupSysPanelStyle() const { return FPopupSysPanelStyle; }
  void SetPopupSysPanelStyle(bool Value);
  int PopupWidth() const { return FPopupWidth; }
  void SetPopupWidth(int Value);
  // Moves the drop-down role to another button: the old button's glyph goes to
  // the new one (whose kind becomes bkGlyph) and is cleared on the old one.
  void SetDropDownButtonIndex(int Value);

  TCloseQueryEvent OnCloseQuery;
  TNotifyEvent OnCloseUp;
  TNotifyEvent OnInitPopup;
  TNotifyEvent OnPopup;

  // Publishes one drop-down property, or hands the name to the mask editor's.
  template <class C>
  static void PublishDropDown(TPublisher<C>& P, const String& AName);

protected:
  // Sets a value that changes the look and tells the change.
  template <class V>
  void SetLookValue(V& AField, const V& Value) {
    if (AField == Value) return;
    AField = Value;
    Changed();
  }

private:
  std::unique_ptr<TBitmap> FButtonGlyph;
  int FDropDownButtonIndex = 0;
  bool FImmediateDropDown = true;
  bool FImmediatePopup = false;
  TAlignment FPopupAlignment = taLeftJustify;
  bool FPopupAutoSize = true;
  bool FPopupClientEdge = false;
  int FPopupHeight = 0;
  int FPopupMinHeight = 0;
  int FPopupMinWidth = 0;
  bool FPopupSizeable = false;
  bool FPopupSysPanelStyle = false;
  int FPopupWidth = 0;
  bool FChanging = false;
  bool FGlyphShown = false;  // the drop-down button shows ButtonGlyph
};

template <class C>
void TqcCustomDropDownEditProperties::PublishDropDown(TPublisher<C>& P, const String& AName) {
  using T = TqcCustomDropDownEditProperties;
  if (AName == "ButtonGlyph") {
    P.Obj("ButtonGlyph", &T::ButtonGlyph, [](C& A, TObject* V) { A.SetButtonGlyph(dynamic_cast<TBitmap*>(V)); },
          &TPersistent::StaticClassInfo());
  } else if (AName == "ImmediateDropDown") {
    P.Bool("ImmediateDropDown", &T::ImmediateDropDown, &T::SetImmediateDropDown, 1);
  } else if (AName == "ImmediatePopup") {
    P.Bool("ImmediatePopup", &T::ImmediatePopup, &T::SetImmediatePopup, 1);
  } else if (AName == "PopupAlignment") {
    P.Enum("PopupAlignment", TypeInfo_TAlignment(), &T::PopupAlignment,
           [](C& A, int64_t V) { A.SetPopupAlignment(TAlignment(qcEditCheckEnumValue(TypeInfo_TAlignment(), V))); },
           taLeftJustify);
  } else if (AName == "PopupAutoSize") {
    P.Bool("PopupAutoSize", &T::PopupAutoSize, &T::SetPopupAutoSize, 1);
  } else if (AName == "PopupClientEdge") {
    P.Bool("PopupClientEdge", &T::PopupClientEdge, &T::SetPopupClientEdge, 0);
  } else if (AName == "PopupHeight") {
    P.Int("PopupHeight", &T::PopupHeight, &T::SetPopupHeight, 200);
  } else if (AName == "PopupMinHeight") {
    P.Int("PopupMinHeight", &T::PopupMinHeight, &T::SetPopupMinHeight, 100);
  } else if (AName == "PopupMinWidth") {
    P.Int("PopupMinWidth", &T::PopupMinWidth, &T::SetPopupMinWidth, 100);
  } else if (AName == "PopupSizeable") {
    P.Bool("PopupSizeable", &T::PopupSizeable, &T::SetPopupSizeable, 1);
  } else if (AName == "PopupSysPanelStyle") {
    P.Bool("PopupSysPanelStyle", &T::PopupSysPanelStyle, &T::SetPopupSysPanelStyle, 0);
  } else if (AName == "PopupWidth") {
    P.Int("PopupWidth", &T::PopupWidth, &T::SetPopupWidth, 250);
  } else {
    TqcCustomMaskEditProperties::PublishMask(P, AName);
  }
}

// ================================================================ view data

class TqcCustomDropDownEditViewData : public TqcCustomTextEditViewData {
public:
  using TqcCustomTextEditViewData::TqcCustomTextEditViewData;
  String ClassName() const override { return "TqcCustomDropDownEditViewData"; }
  void Calculate(TqcCanvas* ACanvas, const TRect& ABounds, const TPoint& P, TMouseButton AButton,
                 TShiftState AShift, TqcCustomEditViewInfo* AViewInfo, bool AIsMouseEvent) override;
  // The combo box answers True.
  virtual bool IsComboBoxStyle() const { return false; }
  // The popup is open (the drop-down button shows pressed).
  bool DroppedDown = false;
};

// ================================================================ per-cell data

// The popup size the user dragged for one edited cell.
class TqcCustomDropDownEditData : public TqcCustomEditData {
public:
  using TqcCustomEditData::TqcCustomEditData;
  String ClassName() const override { return "TqcCustomDropDownEditData"; }
  bool Initialized = false;
  int Width = 0, Height = 0;
};

// ================================================================ popup look and feel

// The look and feel the controls inside the popup follow: an in-place editor's
// style kind, else the kind matching the first button's style.
class TqcEditPopupControlLookAndFeel : public TqcLookAndFeel {
public:
  explicit TqcEditPopupControlLookAndFeel(TqcCustomDropDownEdit* AEdit);
  String ClassName() const override { return "TqcEditPopupControlLookAndFeel"; }
  // Takes the kind and native style from the editor and tells the listeners.
  void Synchronize();
  TqcCustomDropDownEdit* Edit() const { return FEdit; }

private:
  TqcCustomDropDownEdit* FEdit;
};

// ================================================================ inner edit

class TqcCustomDropDownInnerEdit : public TqcCustomInnerTextEdit {
public:
  using TqcCustomInnerTextEdit::TqcCustomInnerTextEdit;
  String ClassName() const override { return "TqcCustomDropDownInnerEdit"; }
};

// ================================================================ popup window

// The geometry of the popup's frame, panel, grip and close button.
class TqcCustomEditPopupWindowViewInfo : public TqcContainerViewInfo {
public:
  String ClassName() const override { return "TqcCustomEditPopupWindowViewInfo"; }
  void Paint(TqcCanvas& ACanvas) override;
  // The frame, client edge, shadow and panel extents on each side.
  virtual TRect GetBorderExtents() const;
  // Frame and client edge width.
  int FrameWidth() const;
  // The system's panel height, or MinPanelHeight when that is more.
  int PanelHeight() const;
  // Lays out client, grip and close button in Bounds.
  virtual void Calculate();
  // The close button's and grip's sizes (empty without a panel).
  TSize CloseButtonSize() const;
  TSize GripSize() const;
  // The popup's frame (the popup edit draws its own).
  virtual void DrawFrame(TqcCanvas& ACanvas, TRect& R);

  // What the window region is made from.
  TqcPopupPaintInfo GetPaintInfo() const;

  int GripCorner = 3;  // 0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right
  TqcEditPopupBorderStyle PopupBorderStyle = epbsDefault;
  bool ClientEdge = false;
  bool Sizeable = false;
  bool SysPanelStyle = false;
  TRect CloseButtonRect;
  int CloseButtonState = 1;  // 1 normal, 2 hot, 3 pressed
  TRect SizeGripRect;
  TRect PanelRect;
  // Content that puts buttons of its own in the panel asks for room for them.
  int MinPanelHeight = 0;
};

class TqcCustomEditPopupWindow : public TqcCustomPopupWindow {
public:
  explicit TqcCustomEditPopupWindow(TWinControl* AOwnerControl);
  ~TqcCustomEditPopupWindow() override;
  String ClassName() const override { return "TqcCustomEditPopupWindow"; }

  TqcCustomDropDownEdit* Edit() const { return FEdit; }
  TqcCustomEditPopupWindowViewInfo* PopupViewInfo() const { return FPopupViewInfo.get(); }

  // ---- settings the editor copies in
  bool AutoSize = true;
  bool ClientEdge = false;
  TqcEditPopupBorderStyle EditPopupBorderStyle = epbsDefault;
  bool Sizeable = false;
  bool SysPanelStyle = false;
  bool Shadow = false;
  bool NativeStyle = false;
  int MinHeight = 0, MinWidth = 0;
  int PopupHeight = 0, PopupWidth = 0;  // 0: not set
  // The popup keeps a size the user dragged (it wins over AutoSize).
  bool UserSized = false;
  // Resizing moves the window at once instead of an XOR frame.
  bool ResizeLive = false;
  // The owner's bounds in screen coordinates, taken when sizing.
  TRect OwnerScreenBounds;

  // The view info from the settings and the current size.
  void CalculateViewInfo();
  TqcEditPopupSizeInput GetSizeInput();
  // While the user drags the popup's size.
  bool IsResizing() const { return FResizeDirection != 0; }

  void CalculateSize() override;
  void CalculatePosition(TPoint& APosition) override;
  void Popup(TWinControl* AFocusedControl) override;
  // Keeps a size at least the minimal one and the minimums.
  bool CanResize(int& NewWidth, int& NewHeight) override;

protected:
  void Dispatch(TMessage& Message) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void Paint() override;
  void Resize() override;
  void DoClosed() override;
  void KeyDown(Word& Key, TShiftState Shift) override;

  // Keeps a size within the owner's work area.
  void ClampToWorkArea(int& AWidth, int& AHeight);
  // A descendant's constructor gives its own view info (owned).
  void SetPopupViewInfo(TqcCustomEditPopupWindowViewInfo* AViewInfo);

private:
  friend class TqcCustomDropDownEdit;
  std::unique_ptr<TqcCustomEditPopupWindowViewInfo> FPopupViewInfo;
  void DrawResizeFrame(const TRect& R);
  void SetCloseButtonState(int AState);
  void FinishResize(bool AApply);
  TqcCustomDropDownEdit* FEdit = nullptr;
  TqcEditPopupResizeDirection FResizeDirection = 0;
  TPoint FResizeOffset;  // the mouse from the moving corner
  TRect FResizeRect;     // screen
  TRect FResizeStart;    // screen: the window when the drag began
  TRect FResizeGrip;     // screen: the grip the drag began on (empty: an edge)
  bool FFrameShown = false;
  bool FCloseButtonDown = false;
};

// ================================================================ the editor

class TqcCustomDropDownEdit : public TqcCustomMaskEdit {
public:
  TqcCustomDropDownEdit(TComponent* AOwner, bool AIsInplace);
  ~TqcCustomDropDownEdit() override;
  String ClassName() const override { return "TqcCustomDropDownEdit"; }
  static const TClassInfo& StaticClassInfo();
  const TClassInfo* ClassInfo() const override { return &StaticClassInfo(); }
  void BeforeDestruction() override;

  TqcCustomDropDownEditProperties* ActiveProperties() const {
    return static_cast<TqcCustomDropDownEditProperties*>(GetActiveProperties());
  }

  // ---- operations of the drop-down editor
  virtual bool CanDropDown() { return false; }
  virtual void CloseUp(bool Accept);
  void CreatePopupWindow();
  virtual void DoInitPopup();
  void DoPopup();
  void DropDown();
  void EditButtonClick() {}
  virtual TWinControl* GetPopupFocusedControl() { return nullptr; }
  virtual TSize GetPopupWindowClientPreferredSize() { return TSize{0, 0}; }
  virtual void InitializePopupWindow() {}
  void SetupPopupWindow();
  virtual void PositionPopupWindowChildren(const TRect& AClientRect) { (void)AClientRect; }
  virtual void PopupWindowShowing();
  // After the popup closed: keeps a dragged size, tells OnCloseUp, posts.
  virtual void PopupWindowClosed();
  // The popup's value becomes the edit value (editors whose popup supplies one).
  virtual void SetEditValueFromPopup() {}
  // The popup has a value Enter accepts.
  virtual bool HasPopupValueToAccept() { return true; }
  // The content can adjust a size the user drags (whole rows of a list).
  virtual void AdjustPopupSize(int& AWidth, int& AHeight) { (void)AWidth, (void)AHeight; }

  // A press into the text area: opens the popup when the properties ask so.
  void TextAreaPressed();
  // A double click into the text area (the combo box steps its item).
  virtual void TextAreaDoubleClicked() {}

  bool DroppedDown() const;
  void SetDroppedDown(bool Value);
  TqcCustomEditPopupWindow* PopupWindow();
  TqcCustomEditPopupWindow* PopupWindowIfMade() const { return FPopupWindow.get(); }
  TqcEditPopupControlLookAndFeel* PopupControlsLookAndFeel() const { return FPopupLookAndFeel.get(); }
  // The editor's bounds in its parent's coordinates (the popup's owner bounds).
  TRect GetOwnerBounds();
  bool PopupSizeChanged() const { return FPopupSizeChanged; }
  TqcCustomDropDownEditData* DropDownEditData() const { return dynamic_cast<TqcCustomDropDownEditData*>(EditData()); }

  // ---- overrides
  TqcCustomEditDataClass GetEditDataClass() const override;
  void InitializeEditData() override;
  TqcInnerEditClass GetInnerControlClass() const override;
  void DoEditKeyDown(Word& Key, TShiftState Shift) override;
  void DoEditKeyPress(char32_t& Key) override;
  void DoButtonDown(int AIndex) override;
  void DoButtonClick(int AIndex) override;
  void PropertiesChanged(TObject* Sender) override;
  void ContainerStyleChanged(TObject* Sender) override;
  void InitializeViewData(TqcCustomEditViewData* AViewData) override;
  void Activate(TqcCustomEditData*& AEditData) override;
  void InnerEditWndProc(TMessage& Message) override;
  void SetFocus() override;

protected:
  TqcCustomDropDownEdit(TComponent* AOwner, bool AIsInplace, TqcCustomEditPropertiesClass APropertiesClass);
  void Dispatch(TMessage& Message) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void DoExit() override;
  // Runs the closing work once the window says it closed.
  void PopupClosedByWindow();
  bool FButtonClosed = false;  // the popup was open when the button went down
  bool FClosingByKeyboard = false;
  bool FKeyInProgress = false;
  bool FPopupSizeChanged = false;
  // The user resized a standalone editor's popup once: its size is kept.
  bool FPopupSizeKept = false;
  bool FIgnorePopupClose = false;

private:
  friend class TqcCustomEditPopupWindow;
  void ConstructDropDown();
  bool IsDropDownButton(int AIndex) const;
  std::unique_ptr<TqcCustomEditPopupWindow> FPopupWindow;
  std::unique_ptr<TqcEditPopupControlLookAndFeel> FPopupLookAndFeel;
};
