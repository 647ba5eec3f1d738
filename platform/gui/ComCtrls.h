// The common controls the windows use, drawn by us in the classic look and,
// while visual styles are on, through the theme's parts: tool bar and tool
// buttons, status bar, progress bar, notebook, tab control and page control.
#pragma once

#include <memory>
#include <vector>

#include "ActnList.h"
#include "ExtCtrls.h"
#include "ImgList.h"
#include "UxTheme.h"

// ---------------------------------------------------------------- tool bar

class TToolBar;
enum TToolButtonStyle { tbsButton, tbsCheck, tbsSeparator };

// A button of a tool bar: image above its caption (when the bar shows
// captions), flat until the mouse is over it. It follows a linked action's
// image index and check state as well.
class TToolButton : public TGraphicControl {
public:
  explicit TToolButton(TComponent* AOwner);
  ~TToolButton() override;
  String ClassName() const override { return "TToolButton"; }

  int ImageIndex() const { return FImageIndex; }
  void SetImageIndex(int v);
  TToolButtonStyle Style() const { return FStyle; }
  void SetStyle(TToolButtonStyle v);
  // Held down: a check button's state.
  bool Down() const { return FDown; }
  void SetDown(bool v);
  TToolBar* ToolBar() const;
  // The mouse is over the button (drawn raised while flat).
  bool Hot() const { return FHot; }
  void SetParent(TWinControl* AParent) override;

protected:
  void Paint() override;
  void Click() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void Dispatch(TMessage& M) override;
  void ActionChange(TBasicAction* Sender) override;

private:
  void SetHot(bool v);
  int FImageIndex = -1;
  TToolButtonStyle FStyle = tbsButton;
  bool FDown = false;
  bool FHot = false;
  bool FPressing = false;  // the left button went down here and is held
  bool FPressed = false;   // ... and the mouse is over the button
};

// Lays its buttons out left to right in the order they were put on it,
// wrapping to a new row when one does not fit; with AutoSize its height
// follows the rows.
class TToolBar : public TCustomControl {
public:
  explicit TToolBar(TComponent* AOwner);
  String ClassName() const override { return "TToolBar"; }

  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool v);
  int ButtonWidth() const { return FButtonWidth; }
  void SetButtonWidth(int v);
  int ButtonHeight() const { return FButtonHeight; }
  void SetButtonHeight(int v);
  bool ShowCaptions() const { return FShowCaptions; }
  void SetShowCaptions(bool v);
  bool Flat() const { return FFlat; }
  void SetFlat(bool v);
  TCustomImageList* Images() const { return FImages; }
  void SetImages(TCustomImageList* v);
  int ButtonCount() const { return int(FButtons.size()); }
  TToolButton* Buttons(int i) const { return FButtons.at(size_t(i)); }
  // The size a button takes: the button size, grown to hold the widest caption
  // and the images.
  TSize ButtonSize();
  // Places the buttons again (after a caption, style or visibility changed).
  void UpdateButtons();

protected:
  void Paint() override;
  void Resize() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  friend class TToolButton;
  void ButtonAdded(TToolButton* b);
  void ButtonRemoved(TToolButton* b);
  std::vector<TToolButton*> FButtons;
  bool FAutoSize = false;
  int FButtonWidth = 23, FButtonHeight = 22;
  bool FShowCaptions = false;
  bool FFlat = true;
  TCustomImageList* FImages = nullptr;
  bool FPlacing = false;
};

// ---------------------------------------------------------------- status bar

class TStatusBar;
enum TStatusPanelBevel { pbNone, pbLowered, pbRaised };

class TStatusPanel {
public:
  explicit TStatusPanel(TStatusBar* bar) : FBar(bar) {}
  const String& Text() const { return FText; }
  void SetText(const String& v);
  int Width() const { return FWidth; }
  void SetWidth(int v);
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment v);
  TStatusPanelBevel Bevel() const { return FBevel; }
  void SetBevel(TStatusPanelBevel v);

private:
  TStatusBar* FBar;
  String FText;
  int FWidth = 50;
  TAlignment FAlignment = taLeftJustify;
  TStatusPanelBevel FBevel = pbLowered;
};

class TStatusPanels {
public:
  explicit TStatusPanels(TStatusBar* bar) : FBar(bar) {}
  int Count() const { return int(FItems.size()); }
  TStatusPanel* Items(int i) const { return FItems.at(size_t(i)).get(); }
  TStatusPanel* operator[](int i) const { return Items(i); }
  TStatusPanel* Add();
  void Delete(int i);
  void Clear();

private:
  TStatusBar* FBar;
  std::vector<std::unique_ptr<TStatusPanel>> FItems;
};

// One line at the bottom of a form: either one text (SimplePanel) or the
// panels side by side, the last one reaching the right edge; the size grip at
// the bottom right corner sizes a sizeable form.
class TStatusBar : public TCustomControl {
public:
  explicit TStatusBar(TComponent* AOwner);
  String ClassName() const override { return "TStatusBar"; }

  TStatusPanels& Panels() { return FPanels; }
  bool SimplePanel() const { return FSimplePanel; }
  void SetSimplePanel(bool v);
  const String& SimpleText() const { return FSimpleText; }
  void SetSimpleText(const String& v);
  bool SizeGrip() const { return FSizeGrip; }
  void SetSizeGrip(bool v);
  // Where a panel lies (client coordinates); the simple text's place for -1.
  TRect PanelRect(int index);
  // The grip's square; empty when no grip shows (the form cannot be sized).
  TRect GripRect();

protected:
  void Paint() override;
  void Dispatch(TMessage& M) override;

private:
  friend class TStatusPanel;
  friend class TStatusPanels;
  void DrawPanel(HDC dc, HTHEME theme, TRect r, const String& text, TAlignment alignment, TStatusPanelBevel bevel,
                 bool last);
  TStatusPanels FPanels{this};
  bool FSimplePanel = false;
  String FSimpleText;
  bool FSizeGrip = true;
};

// ---------------------------------------------------------------- progress bar

// Position within Min..Max, always kept inside the range; a range whose Max is
// not above Min shows an empty bar. Smooth fills one bar, otherwise blocks.
class TProgressBar : public TCustomControl {
public:
  explicit TProgressBar(TComponent* AOwner);
  String ClassName() const override { return "TProgressBar"; }

  int Min() const { return FMin; }
  void SetMin(int v);
  int Max() const { return FMax; }
  void SetMax(int v);
  int Position() const { return FPosition; }
  void SetPosition(int v);
  bool Smooth() const { return FSmooth; }
  void SetSmooth(bool v);
  // The part of the inside that is filled, in pixels from its left.
  int FilledWidth();

protected:
  void Paint() override;

private:
  TRect InnerRect(HTHEME theme);
  void Clamp();
  int FMin = 0, FMax = 100, FPosition = 0;
  bool FSmooth = false;
};

// ---------------------------------------------------------------- notebook

// A page of a notebook: holds the controls of that page.
class TPage : public TCustomControl {
public:
  explicit TPage(TComponent* AOwner);
  String ClassName() const override { return "TPage"; }

protected:
  void Paint() override;
};

class TNotebook;

// The page names; their objects are the TPage windows.
class TNotebookPages : public TStrings {
public:
  explicit TNotebookPages(TNotebook* notebook) : FNotebook(notebook) {}
  String ClassName() const override { return "TNotebookPages"; }
  int Count() const override;
  String Get(int Index) const override;
  TObject* GetObject(int Index) const override;
  void Put(int Index, const String& S) override;
  void Insert(int Index, const String& S) override;
  void Delete(int Index) override;
  void Clear() override;

private:
  TNotebook* FNotebook;
};

// Pages on top of one another of which only the active one shows: controls of
// the other pages neither show nor take the focus. A switch that hides the
// focused control gives the focus to the new page's first control.
class TNotebook : public TCustomControl {
public:
  explicit TNotebook(TComponent* AOwner);
  ~TNotebook() override;
  String ClassName() const override { return "TNotebook"; }

  TStrings& Pages() { return FPageNames; }
  int PageCount() const { return int(FPages.size()); }
  TPage* Page(int i) const { return FPages.at(size_t(i)); }
  int PageIndex() const { return FPageIndex; }
  // An index outside the pages changes nothing.
  void SetPageIndex(int v);
  String ActivePage() const;
  void SetActivePage(const String& name);
  TNotifyEvent OnPageChanged;

protected:
  void Paint() override;

private:
  friend class TNotebookPages;
  std::vector<TPage*> FPages;
  TNotebookPages FPageNames{this};
  int FPageIndex = -1;
};

// ---------------------------------------------------------------- tab control

using TTabChangingEvent = std::function<void(TObject* Sender, bool& AllowChange)>;

// A row of tabs over a pane; the controls on it stay, and the program shows
// what the selected tab stands for. The user changes the tab with the mouse,
// Left and Right while it has the focus, and Ctrl+Tab (Ctrl+Shift+Tab back)
// while the focus is anywhere in it; OnChanging may refuse, OnChange follows.
// Setting TabIndex in code raises neither.
class TTabControl : public TCustomControl {
public:
  explicit TTabControl(TComponent* AOwner);
  ~TTabControl() override;
  String ClassName() const override { return "TTabControl"; }

  TStrings& Tabs() { return *FTabs; }
  int TabIndex() const { return FTabIndex; }
  // An index outside the tabs selects none (-1).
  void SetTabIndex(int v);
  // The pane inside its border, where the controls go (client coordinates).
  TRect DisplayRect();
  TRect TabRect(int index);
  int IndexOfTabAt(int X, int Y);
  TTabChangingEvent OnChanging;
  TNotifyEvent OnChange;

protected:
  void Paint() override;
  void Dispatch(TMessage& M) override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void CMDialogKey(TMessage& M) override;
  void AdjustClientRect(TRect& Rect) override;
  virtual bool CanChange();
  virtual void Change();

private:
  // The user's change: asks OnChanging, then selects and tells OnChange.
  void SelectTab(int index);
  int TabHeight();
  std::unique_ptr<TStringList> FTabs;
  int FTabIndex = -1;
};

// ---------------------------------------------------------------- page control

class TPageControl;

// A page of a page control, holding the controls of that page; its caption
// is its tab's text. A page whose tab is hidden never shows.
class TTabSheet : public TCustomControl {
public:
  explicit TTabSheet(TComponent* AOwner);
  ~TTabSheet() override;
  String ClassName() const override { return "TTabSheet"; }

  TPageControl* PageControl() const { return FPageControl; }
  // Puts the sheet last on another page control (null: on none).
  void SetPageControl(TPageControl* Value);
  void SetParent(TWinControl* AParent) override;
  // Place among the control's pages (-1 on none); setting moves it there.
  int PageIndex() const;
  void SetPageIndex(int Value);
  // Place among the tabs shown; -1 while the tab is hidden.
  int TabIndex() const;
  bool TabVisible() const { return FTabVisible; }
  void SetTabVisible(bool Value);

protected:
  void Paint() override;
  void TextChanged() override;

private:
  friend class TPageControl;
  TPageControl* FPageControl = nullptr;
  bool FTabVisible = true;
};

// Tabs on top of a pane holding one page per tab: the active page shows,
// the others neither show nor take the focus. The user changes the page as
// on a tab control (mouse, arrows, Ctrl+Tab; OnChanging may refuse, OnChange
// follows); setting ActivePage in code raises neither. The first page whose
// tab shows becomes active; hiding the active page's tab makes the page now
// at that tab (or the last one) active.
class TPageControl : public TTabControl {
public:
  explicit TPageControl(TComponent* AOwner);
  ~TPageControl() override;
  String ClassName() const override { return "TPageControl"; }

  int PageCount() const { return int(FPages.size()); }
  TTabSheet* Pages(int Index) const { return FPages.at(size_t(Index)); }
  TTabSheet* ActivePage() const { return FActivePage; }
  // A sheet of another control or with its tab hidden changes nothing; null
  // shows no page.
  void SetActivePage(TTabSheet* Value);
  int ActivePageIndex() const;
  void SetActivePageIndex(int Value);
  // The page after (or before) CurPage, wrapping round; with CheckTabVisible
  // only pages whose tab shows. Null when there is none.
  TTabSheet* FindNextPage(TTabSheet* CurPage, bool GoForward, bool CheckTabVisible) const;
  // The user's change to the next (or previous) page: OnChanging, OnChange.
  void SelectNextPage(bool GoForward, bool CheckTabVisible = true);

protected:
  void Change() override;

private:
  friend class TTabSheet;
  void InsertPage(TTabSheet* Page, int Index);
  void RemovePage(TTabSheet* Page);
  void MovePage(TTabSheet* Page, int Index);
  // Tabs again from the pages whose tab shows; keeps an active page that
  // still has its tab, else takes the page now at the active tab's place.
  void UpdateTabs();
  void ShowPage(TTabSheet* Page);
  std::vector<TTabSheet*> FPages;
  TTabSheet* FActivePage = nullptr;
};
