// Radio buttons drawn in the control library's look and feel, and the radio
// group editor, whose edit value is chosen by one of its radio buttons.
//
// The radio glyph is taken apart once: the system's radio image gives a map of
// pixel classes (outer ring, inner ring, interior, dot), and each glyph of the
// shared 48-glyph list is coloured from that map on first use, for a checked
// state, look-and-feel kind, emphasis and paint state. A system colour change
// marks every glyph to be built again. The group's properties paint radio
// items in grid cells through the same list, without a window.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "editors/qcEdit.h"

class TqcCustomRadioGroup;
class TqcCustomRadioGroupProperties;

// ================================================================ radio glyphs

// Pixel classes of the radio glyph map.
enum TqcRadioPixelClass : uint8_t {
  rpcOutside = 0,
  rpcOuterUpperLeft = 1,
  rpcOuterLowerRight = 2,
  rpcInnerUpperLeft = 3,
  rpcInnerLowerRight = 4,
  rpcInterior = 5,
  rpcDot = 6,
};

// The glyph's measures and its pixel classes: the map has the size of the
// circle box, its (0, 0) at the circle box's top-left.
struct TqcRadioGlyphGeometry {
  TSize GlyphSize{0, 0};
  TRect CircleBox;
  TRect DotBox;
  std::vector<uint8_t> ClassMap;  // CircleBox.Width() per row
  uint8_t ClassAt(int X, int Y) const;  // glyph coordinates; outside the map: rpcOutside
};

// Fills the interior of a map whose ring pixels are classes 1 and 2 and all
// others 0: rows walked from the centre outward to the ring become interior,
// then the interior pixels just inside the ring become inner ring. Every walk
// stops at the map's edges; a row or column whose ring is not closed on both
// sides gets no interior.
void qcRadioClassifyInterior(std::vector<uint8_t>& AMap, int AWidth, int AHeight);
// The four passes over a circle box and dot box (the dot in glyph coordinates).
std::vector<uint8_t> qcBuildRadioClassMap(const TRect& ACircleBox, const TRect& ADotBox);
// Measured from the system's radio images once per start-up.
const TqcRadioGlyphGeometry& qcRadioGlyphGeometry();

// Paint states of a glyph.
enum TqcRadioPaintState { rpsDisabled = 0, rpsNormal = 1, rpsPressed = 2, rpsHot = 3 };

// The shared list of 48 radio glyphs, each built on first use.
class TqcRadioButtonImageList : public TObject {
public:
  TqcRadioButtonImageList();
  String ClassName() const override { return "TqcRadioButtonImageList"; }
  static constexpr int GlyphCount = 48;
  // checked × 24 + look-and-feel kind × 8 + emphasis × 4 + paint state.
  static int GlyphIndex(bool AChecked, TqcLookAndFeelKind AKind, bool AEmphasized, TqcRadioPaintState AState);
  // The glyph's colour for a pixel class.
  static TColor ClassColor(uint8_t AClass, bool AChecked, TqcLookAndFeelKind AKind, bool AEmphasized,
                           TqcRadioPaintState AState);
  // Draws the glyph with its top-left at (X, Y), building it first when needed.
  void Draw(TCanvas& ACanvas, int X, int Y, bool AChecked, TqcLookAndFeelKind AKind, bool AEmphasized,
            TqcRadioPaintState AState);
  bool IsBuilt(int AIndex) const { return FBuilt[size_t(AIndex)]; }
  // Marks every glyph to be built again (a system colour change).
  void Reset() { FBuilt.fill(false); }
  int BuildCount() const { return FBuildCount; }
  TSize GlyphSize() const { return TSize{FImages->Width(), FImages->Height()}; }

private:
  void Build(int AIndex, bool AChecked, TqcLookAndFeelKind AKind, bool AEmphasized, TqcRadioPaintState AState);
  std::unique_ptr<TImageList> FImages;
  std::array<bool, GlyphCount> FBuilt{};
  int FBuildCount = 0;
};

// Clears the glyph list's built flags on a system colour change and repaints
// the radio buttons.
class TqcRadioButtonColorChangeEventReceiver : public TObject {
public:
  TqcRadioButtonColorChangeEventReceiver();
  ~TqcRadioButtonColorChangeEventReceiver() override;
  String ClassName() const override { return "TqcRadioButtonColorChangeEventReceiver"; }
  HWND Handle() const { return FHandle; }

private:
  void WndProc(TMessage& AMessage);
  HWND FHandle = nullptr;
};

// The shared glyph list (made on first use when the unit was not started).
TqcRadioButtonImageList* qcRadioButtonImageList();
TqcRadioButtonColorChangeEventReceiver* qcRadioButtonColorChangeEventReceiver();

// ================================================================ radio button

// Button states of a radio button window.
enum TqcRadioButtonState { rbsDisabled = 0, rbsHot = 1, rbsNormal = 2, rbsPressed = 3 };

// Text flags of the caption: one line, or word-wrapped.
constexpr int qcRadioCaptionFlags = 609;
constexpr int qcRadioCaptionWordWrapFlags = 1697;

// Insets of the caption rectangle (left, top, right, bottom) for own or
// themed painting.
TRect qcRadioTextInsets(bool AInplace, bool AWordWrap, bool ACaptionRight, bool ANative);
// The theme state of a radio button: unchecked 1-4, checked 5-8, for a
// button state of the window.
int qcRadioButtonThemeState(bool AChecked, TqcRadioButtonState AState);

class TqcRadioButton : public TRadioButton, public IqcMouseTrackingCaller {
public:
  explicit TqcRadioButton(TComponent* AOwner);
  ~TqcRadioButton() override;
  String ClassName() const override { return "TqcRadioButton"; }

  TqcLookAndFeel* LookAndFeel() const { return FLookAndFeel.get(); }
  void SetLookAndFeel(TqcLookAndFeel* AValue) { FLookAndFeel->Assign(AValue); }
  bool ParentBackground() const { return FParentBackground; }
  void SetParentBackground(bool AValue);
  void SetWordWrap(bool AValue);
  TqcRadioButtonState ButtonState() const { return FButtonState; }
  TRect GlyphRect() const { return FGlyphRect; }
  // Whether the button is drawn with visual styles now.
  bool IsNativePainting() const;

  // ---- virtual operations
  virtual TRect GetTextRectOffsets() const;
  virtual bool IsInplace() const { return false; }
  virtual void LookAndFeelChanged(TqcLookAndFeel* Sender, TqcLookAndFeelValues AChangedValues);
  // The state for a mouse position (client coordinates).
  virtual void UpdateState(const TPoint& P);

  // IqcMouseTrackingCaller
  void MouseTrackingLeave() override;

protected:
  void PaintButton(HDC dc, TRect r) override;
  void Dispatch(TMessage& M) override;
  void CMEnabledChanged(TMessage& M) override;
  void CMColorChanged(TMessage& M) override;
  void CMMouseEnter(TMessage& M) override;
  void CMMouseLeave(TMessage& M) override;
  void WMMouseMove(TWMMouse& M) override;
  void WMLButtonDown(TWMMouse& M) override;
  void WMLButtonUp(TWMMouse& M) override;
  // The caption rectangle for the glyph rectangle.
  TRect TextRect(const TRect& AClient, const TRect& AGlyph) const;

private:
  void SetButtonState(TqcRadioButtonState AValue);
  std::unique_ptr<TqcLookAndFeel> FLookAndFeel;
  TRect FGlyphRect;
  TqcRadioButtonState FButtonState = rbsNormal;
  bool FParentBackground = true;
};

// Repaints every radio button window (a system colour change).
void qcInvalidateRadioButtons();

// ================================================================ radio group

class TqcRadioGroupItem : public TCollectionItem {
  QM_DECLARE_CLASSINFO()
public:
  TqcRadioGroupItem();
  void Assign(const TPersistent* Source) override;
  const String& Caption() const { return FCaption; }
  void SetCaption(const String& AValue);
  const Variant& Value() const { return FValue; }
  void SetValue(const Variant& AValue);
  bool IsValueStored() const { return !FValue.IsNull(); }

private:
  String FCaption;
  Variant FValue;
};

class TqcRadioGroupItems : public TOwnedCollection {
  QM_DECLARE_CLASSINFO()
public:
  explicit TqcRadioGroupItems(TPersistent* AOwner = nullptr);
  TqcRadioGroupItem* Add() { return static_cast<TqcRadioGroupItem*>(TCollection::Add()); }
  TqcRadioGroupItem* Items(int AIndex) const { return static_cast<TqcRadioGroupItem*>(TCollection::Items(AIndex)); }

protected:
  void Update(TCollectionItem* Item) override;
};

class TqcRadioGroupStyle : public TqcCustomEditStyle {
public:
  using TqcCustomEditStyle::TqcCustomEditStyle;
  String ClassName() const override { return "TqcRadioGroupStyle"; }
  TColor GetColor() const override;
  void RestoreDefaults() override;
};

class TqcCustomRadioGroupProperties : public TqcCustomEditProperties {
  QM_DECLARE_CLASSINFO()
public:
  explicit TqcCustomRadioGroupProperties(TPersistent* AOwner = nullptr);
  ~TqcCustomRadioGroupProperties() override;
  static TqcCustomEditClass ContainerClass();

  void Assign(const TPersistent* Source) override;
  TqcCustomEditClass GetContainerClass() const override { return ContainerClass(); }
  void GetDisplayText(const Variant& AEditValue, String& DisplayText) const override;
  TqcContainerStyleClass GetStyleClass() const override;
  TqcEditSupportedOperations GetSupportedOperations() const override;
  TqcContainerViewInfoClass GetViewInfoClass() const override;
  TqcCustomEditViewDataClass GetViewDataClass() const override;
  // The display value of an edit value is its item index.
  void PrepareDisplayValue(const Variant& AEditValue, Variant& DisplayValue, bool AEditFocused) const override;

  // The first item whose Value is Null and whose caption is the value's text,
  // or whose Value equals it; -1 when none.
  int GetRadioGroupItemIndex(const Variant& AEditValue) const;
  // DefaultValue for -1, else the item's Value, or its caption when that is Null.
  Variant GetEditValueOfIndex(int AIndex) const;

  int Columns() const { return FColumns; }
  // Values below 1 are stored as 1.
  void SetColumns(int AValue);
  const String& DefaultCaption() const { return FDefaultCaption; }
  void SetDefaultCaption(const String& AValue);
  bool IsDefaultCaptionStored() const;
  const Variant& DefaultValue() const { return FDefaultValue; }
  void SetDefaultValue(const Variant& AValue);
  bool IsDefaultValueStored() const { return !FDefaultValue.IsNull(); }
  TqcRadioGroupItems* Items() const { return FItems.get(); }
  void SetItems(TqcRadioGroupItems* AValue) { FItems->Assign(AValue); }
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool AValue);

private:
  int FColumns = 1;
  String FDefaultCaption;
  Variant FDefaultValue;
  std::unique_ptr<TqcRadioGroupItems> FItems;
  bool FWordWrap = false;
};

class TqcRadioGroupProperties : public TqcCustomRadioGroupProperties {
  QM_DECLARE_CLASSINFO()
public:
  using TqcCustomRadioGroupProperties::TqcCustomRadioGroupProperties;
};

// One radio item as the view info lays it out.
struct TqcRadioGroupButtonViewInfo {
  TRect Bounds;
  TRect GlyphRect;
  TRect TextRect;
  int Column = 0, Row = 0;
  TqcEditButtonState State = ebstNormal;
  TqcEditButtonStyle Style = bts3D;
  bool Transparent = false;
  bool Checked = false;
  String Caption;
};

class TqcCustomRadioGroupViewInfo : public TqcCustomEditViewInfo {
public:
  String ClassName() const override { return "TqcCustomRadioGroupViewInfo"; }
  void Paint(TqcCanvas& ACanvas) override;
  void Assign(const TqcContainerViewInfo& Source) override;
  void Offset(int DX, int DY) override;
  bool Repaint(TWinControl* AControl, const TqcCustomEditViewInfo* AOld) override;
  // The glyph's look-and-feel kind for a button style.
  static TqcLookAndFeelKind GlyphKind(TqcEditButtonStyle AStyle);

  std::vector<TqcRadioGroupButtonViewInfo> RadioButtons;
  int ItemIndex = -1;
  int FocusedIndex = -1;
  int Columns = 1, Rows = 0;
  String Caption;
  TFont* Font = nullptr;  // the group's (not owned)
  TColor TextColor = clBtnText;
  bool WordWrap = false;
  bool NativeButtons = false;  // the items drawn with visual styles
  bool DrawItems = true;       // false when button windows draw the items
  bool Ctl3D = true;
  TRect CaptionRect;
  int CaptionHeight = 0;

private:
  void PaintFrame(TqcCanvas& ACanvas);
  void PaintItem(TqcCanvas& ACanvas, const TqcRadioGroupButtonViewInfo& AItem, int AIndex);
};

class TqcCustomRadioGroupViewData : public TqcCustomEditViewData {
public:
  using TqcCustomEditViewData::TqcCustomEditViewData;
  String ClassName() const override { return "TqcCustomRadioGroupViewData"; }
  void Calculate(TqcCanvas* ACanvas, const TRect& ABounds, const TPoint& P, TMouseButton AButton,
                 TShiftState AShift, TqcCustomEditViewInfo* AViewInfo, bool AIsMouseEvent) override;
  void GetClientExtent(TqcCustomEditViewInfo* AViewInfo, TRect& AExtent) override;
  TSize GetEditContentSize(TqcCanvas* ACanvas, const Variant& AEditValue,
                           const TqcEditSizeProperties& ASizeProperties) override;
  TqcCustomRadioGroupProperties* RadioProperties() const {
    return static_cast<TqcCustomRadioGroupProperties*>(Properties());
  }
  // The button style of the items: by look-and-feel kind in a cell, else by
  // border style; an ultra-flat style border always gives ultra-flat.
  TqcEditButtonStyle GetButtonStyle() const;

  int ItemIndex = -1;          // the checked item (set by the editor or from the value)
  int FocusedIndex = -1;
  bool NoTracking = false;     // no hot or pressed items
  TqcLookAndFeelKind LookAndFeelKind = lfStandard;
  bool NativeStyle = false;
  String Caption;
  TFont* Font = nullptr;
  // Takes the checked item from an edit value (painting a cell).
  void EditValueToDrawValue(const Variant& AEditValue);

private:
  int FCaptionHeight = 0;
};

// One button of the group, forwarding its mouse and keys to the group.
class TqcCustomRadioGroupButton : public TqcRadioButton {
public:
  TqcCustomRadioGroupButton(TqcCustomRadioGroup* AGroup, int AIndex);
  String ClassName() const override { return "TqcCustomRadioGroupButton"; }
  bool IsInplace() const override;
  int Index() const { return FIndex; }
  void Click() override;

protected:
  void Dispatch(TMessage& M) override;
  // The group's mouse events hear the button's, in the group's coordinates.
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void DblClick() override;

private:
  TqcCustomRadioGroup* FGroup;
  int FIndex;
};

// Posted by the group to itself with an item index: focus that item's button.
constexpr UINT QCM_RADIOGROUPFOCUSITEM = 32874;

class TqcCustomRadioGroup : public TqcCustomEdit {
public:
  TqcCustomRadioGroup(TComponent* AOwner, bool AIsInplace);
  explicit TqcCustomRadioGroup(TComponent* AOwner = nullptr) : TqcCustomRadioGroup(AOwner, false) {}
  ~TqcCustomRadioGroup() override;
  String ClassName() const override { return "TqcCustomRadioGroup"; }
  static const TClassInfo& StaticClassInfo();
  const TClassInfo* ClassInfo() const override { return &StaticClassInfo(); }

  TqcCustomRadioGroupProperties* ActiveProperties() const {
    return static_cast<TqcCustomRadioGroupProperties*>(GetActiveProperties());
  }
  TqcCustomRadioGroupProperties* RadioProperties() const {
    return static_cast<TqcCustomRadioGroupProperties*>(Properties());
  }
  int ItemIndex() const { return FItemIndex; }
  // -1 .. count - 1: at or past the count the last item, below -1 none.
  void SetItemIndex(int AValue);
  bool ParentBackground() const { return FParentBackground; }
  void SetParentBackground(bool AValue);
  int ButtonCount() const { return int(FButtons.size()); }
  TqcCustomRadioGroupButton* Buttons(int AIndex) const { return FButtons[size_t(AIndex)]; }
  TqcCustomRadioGroupViewInfo* RadioViewInfo() const {
    return dynamic_cast<TqcCustomRadioGroupViewInfo*>(ViewInfo());
  }

  void PropertiesChanged(TObject* Sender) override;
  void InitializeViewData(TqcCustomEditViewData* AViewData) override;
  bool RefreshContainer(const TPoint& P, int Button, TShiftState Shift, bool IsMouseEvent) override;
  void SynchronizeDisplayValue() override;
  bool IsEditFocused() override;
  // A click on a button: its index becomes the item index when the editor may
  // be edited, else the click is undone.
  void ButtonClicked(int AIndex);
  // The arrow keys on a focused button; answers whether the key was handled.
  bool HandleArrowKey(Word AKey, int AFromIndex);
  // A key of a button that it does not handle itself goes to the editor.
  void EditorKeyDown(Word& Key, TShiftState Shift);

protected:
  void Dispatch(TMessage& M) override;
  void Loaded() override;
  void EnabledChanged() override;
  void FontChanged() override;
  void CMTextChanged(TMessage& M) override;

private:
  void SynchronizeButtons();
  // Checks the button of the item index only; with none checked the first
  // button takes the Tab key, so the group can still be reached.
  void CheckButtons();
  void PlaceButtons();
  void FocusButton(int AIndex);
  std::vector<TqcCustomRadioGroupButton*> FButtons;
  int FItemIndex = -1;
  int FLoadedItemIndex = -1;
  bool FParentBackground = true;
  bool FInButtonClick = false;
  bool FSyncingButtons = false;  // buttons checked by the group, not clicked
  bool FSettingValue = false;    // the edit value follows the item index
};

class TqcRadioGroup : public TqcCustomRadioGroup {
public:
  using TqcCustomRadioGroup::TqcCustomRadioGroup;
  String ClassName() const override { return "TqcRadioGroup"; }
  static const TClassInfo& StaticClassInfo();
  const TClassInfo* ClassInfo() const override { return &StaticClassInfo(); }
  TqcRadioGroupProperties* Properties() const {
    return static_cast<TqcRadioGroupProperties*>(TqcCustomRadioGroup::Properties());
  }
};

// Start-up of the unit: the glyph geometry, the shared glyph list, the colour
// receiver and the registration of the group's properties; finalisation frees
// them and never raises.
void qcInitializeRadioGroup();
void qcFinalizeRadioGroup();
