// What navigator buttons drive and who owns them: a record source answers the
// buttons' questions and runs their actions; the buttons' owner offers its
// buttons, its look and feel and a refresh; a notifier refreshes every owner
// that shows buttons for one source.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "controls/qcLookAndFeels.h"
#include "platform/gui/Controls.h"
#include "platform/rtl/Persistent.h"

class TCustomImageList;
class THintWindow;
class TTimer;
class TWinControl;
class TqcCanvas;
class TqcCustomNavigatorButtons;
class TqcNavigatorControlNotifier;

// The button indexes, in the order the buttons stand.
enum : int {
  NBDI_FIRST, NBDI_PRIORPAGE, NBDI_PRIOR, NBDI_NEXT, NBDI_NEXTPAGE, NBDI_LAST, NBDI_INSERT, NBDI_DELETE, NBDI_EDIT,
  NBDI_POST, NBDI_CANCEL, NBDI_REFRESH, NBDI_SAVEBOOKMARK, NBDI_GOTOBOOKMARK, NBDI_FILTER,
};
constexpr int qcNavigatorButtonCount = 15;

class IqcNavigatorOwner {
public:
  virtual ~IqcNavigatorOwner() = default;
  virtual TqcCustomNavigatorButtons* GetNavigatorButtons() = 0;
  virtual TqcLookAndFeel* GetNavigatorLookAndFeel() = 0;
  virtual void RefreshNavigator() = 0;
  // Whether the buttons may act at all (a disabled owner disables them all).
  virtual bool GetNavigatorActive() { return true; }
  // Whether the buttons show their hints.
  virtual bool GetNavigatorShowHint() { return false; }
  // The window the buttons are drawn on, for redrawing one button and placing
  // the hint; none: the owner is refreshed instead.
  virtual TWinControl* GetNavigatorControl() { return nullptr; }
};

// The record source the buttons drive.
class IqcNavigator {
public:
  virtual ~IqcNavigator() = default;
  virtual bool CanDelete() = 0;
  virtual bool CanEdit() = 0;
  virtual bool CanInsert() = 0;
  virtual bool IsBof() = 0;
  virtual bool IsBookmarkAvailable() = 0;
  virtual bool IsEditing() = 0;
  virtual bool IsEof() = 0;
  virtual void ClearBookmark() = 0;
  virtual void DoAction(int AButtonIndex) = 0;
  virtual TqcNavigatorControlNotifier* GetNotifier() = 0;
  virtual bool IsActionSupported(int AButtonIndex) = 0;
};

// Refreshes the owners of buttons that show one record source.
class TqcNavigatorControlNotifier : public TObject {
public:
  String ClassName() const override { return "TqcNavigatorControlNotifier"; }
  void AddNavigator(IqcNavigatorOwner* ANavigator);
  void RemoveNavigator(IqcNavigatorOwner* ANavigator);
  int NavigatorCount() const { return int(FNavigators.size()); }
  // Every owner's refresh; an owner may leave while it refreshes.
  void RefreshNavigatorButtons();

private:
  std::vector<IqcNavigatorOwner*> FNavigators;
};

// ================================================================ buttons

// One button: Enabled, Hint (empty: the default hint), ImageIndex (-1: the
// standard glyph), Visible. A change refreshes the owner.
class TqcNavigatorButton : public TPersistent {
  QM_DECLARE_CLASSINFO()
public:
  explicit TqcNavigatorButton(TqcCustomNavigatorButtons* AButtons = nullptr, int AIndex = 0)
      : FButtons(AButtons), FIndex(AIndex) {}
  void Assign(const TPersistent* Source) override;

  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  // The hint set, or the button's default hint while none is set.
  String Hint() const;
  void SetHint(const String& Value) { FHint = Value; }
  bool IsHintStored() const { return !FHint.empty(); }
  int ImageIndex() const { return FImageIndex; }
  void SetImageIndex(int Value);
  bool Visible() const { return FVisible; }
  void SetVisible(bool Value);
  int Index() const { return FIndex; }
  TqcCustomNavigatorButtons* Buttons() const { return FButtons; }

private:
  void Changed();
  TqcCustomNavigatorButtons* FButtons;
  bool FEnabled = true;
  String FHint;
  int FImageIndex = -1;
  int FIndex;
  bool FVisible = true;
};

// A button's own click handler: sets ADone to skip the button's action.
using TqcNavigatorButtonClickEvent = std::function<void(TObject* Sender, int AButtonIndex, bool& ADone)>;

class TqcCustomNavigatorButtons : public TPersistent {
public:
  explicit TqcCustomNavigatorButtons(IqcNavigatorOwner* AOwner);
  ~TqcCustomNavigatorButtons() override;
  TqcCustomNavigatorButtons(const TqcCustomNavigatorButtons&) = delete;
  TqcCustomNavigatorButtons& operator=(const TqcCustomNavigatorButtons&) = delete;
  String ClassName() const override { return "TqcCustomNavigatorButtons"; }
  // Copies the buttons, ConfirmDelete and Images.
  void Assign(const TPersistent* Source) override;

  virtual void CreateButtons();
  virtual void DestroyButtons();
  virtual void DoButtonClick(int AButtonIndex) { (void)AButtonIndex; }
  // Here: the owner is active.
  virtual bool IsButtonEnabled(int AButtonIndex);
  virtual String GetButtonHint(int AButtonIndex);
  virtual int GetButtonImageOffset() { return 2; }
  virtual void ReleaseBookmark() {}

  // The click of a button: its own handler first, then DoButtonClick unless
  // the handler marked it done.
  void ClickButton(int AButtonIndex);
  // Enabled by its own flag and by the rule.
  bool IsButtonShownEnabled(int AButtonIndex);
  TqcNavigatorButton* Buttons(int AIndex) const { return FButtons.at(size_t(AIndex)).get(); }
  int ButtonCount() const { return int(FButtons.size()); }
  IqcNavigatorOwner* Owner() const { return FOwner; }
  // Tells the owner to refresh.
  void Changed();

  TCustomImageList* Images() const { return FImages; }
  void SetImages(TCustomImageList* Value);
  bool ConfirmDelete() const { return FConfirmDelete; }
  void SetConfirmDelete(bool Value) { FConfirmDelete = Value; }
  TqcNavigatorButtonClickEvent OnButtonClick;

private:
  std::vector<std::unique_ptr<TqcNavigatorButton>> FButtons;
  bool FConfirmDelete = true;
  TCustomImageList* FImages = nullptr;
  IqcNavigatorOwner* FOwner;
};

// The buttons that drive an IqcNavigator: the owner's own unless one is set.
class TqcNavigatorControlButtons : public TqcCustomNavigatorButtons {
  QM_DECLARE_CLASSINFO()
public:
  explicit TqcNavigatorControlButtons(IqcNavigatorOwner* AOwner = nullptr) : TqcCustomNavigatorButtons(AOwner) {}
  void DoButtonClick(int AButtonIndex) override;
  bool IsButtonEnabled(int AButtonIndex) override;
  void ReleaseBookmark() override;

  IqcNavigator* Navigator() const;
  void SetNavigator(IqcNavigator* Value) { FNavigator = Value; }

private:
  IqcNavigator* FNavigator = nullptr;
};

// ================================================================ view info

enum TqcNavigatorButtonState { nbsDisabled, nbsNormal, nbsHot, nbsPressed };

struct TqcNavigatorButtonViewInfo {
  TqcNavigatorButton* Button = nullptr;
  TRect Bounds;
  bool Enabled = false;
  String Hint;
};

// The standard glyphs, 12 x 11, shared by every navigator; made on first use.
TCustomImageList* qcNavigatorStandardGlyphs();
// How far below the pointer the button hint goes: the part of the cursor's
// image under its hot spot (the system cursor height for an unknown cursor).
int qcNavigatorHintOffset(HCURSOR ACursor);
void qcFinalizeNavigator();

// Lays out the visible buttons, paints them, and takes the mouse: the hot and
// pressed button, the repeat timer of Prior and Next, the hint timer.
class TqcNavigatorViewInfo : public TObject {
public:
  explicit TqcNavigatorViewInfo(IqcNavigatorOwner* AOwner);
  ~TqcNavigatorViewInfo() override;
  String ClassName() const override { return "TqcNavigatorViewInfo"; }

  // Lays the buttons out in ABounds (left aligned, as high as the bounds or
  // the tallest button).
  void Calculate(const TRect& ABounds);
  // The width and height the visible buttons need.
  TSize GetMinSize();
  void Paint(TqcCanvas& ACanvas, const TRect& AUpdateRect);
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
  void MouseMove(TShiftState Shift, int X, int Y);
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
  void MouseLeave() { MouseMove({}, -1, -1); }

  int ButtonCount() const { return int(FButtons.size()); }
  const TqcNavigatorButtonViewInfo& Buttons(int AIndex) const { return FButtons.at(size_t(AIndex)); }
  // The layout entry at a point; -1 for none.
  int ButtonAt(int X, int Y) const;
  TqcNavigatorButtonState ButtonState(int AIndex) const;
  // Layout entries of the hot and pressed button; -1 for none.
  int HotIndex() const { return FHotIndex; }
  int PressedIndex() const { return FPressedIndex; }
  TTimer* RepeatTimer() const { return FRepeatTimer.get(); }
  TTimer* HintTimer() const { return FHintTimer.get(); }
  THintWindow* HintWindow() const { return FHintWindow.get(); }
  const TRect& Bounds() const { return FBounds; }

private:
  TqcCustomNavigatorButtons* NavigatorButtons() const { return FOwner->GetNavigatorButtons(); }
  TSize ButtonSize(TCustomImageList* AImages);
  void InvalidateButton(int AIndex);
  void SetHotIndex(int AIndex);
  void RepeatTimerHandler(TObject* Sender);
  void HintTimerHandler(TObject* Sender);
  void HideHint();

  TRect FBounds;
  std::vector<TqcNavigatorButtonViewInfo> FButtons;
  int FHotIndex = -1;
  std::unique_ptr<THintWindow> FHintWindow;
  std::unique_ptr<TTimer> FHintTimer;
  TPoint FMousePos{-1, -1};
  IqcNavigatorOwner* FOwner;
  int FPressedIndex = -1;
  std::unique_ptr<TTimer> FRepeatTimer;
};
