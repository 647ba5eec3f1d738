// Forms and the application: TCustomForm/TForm (show, modal loop, close,
// focus bookkeeping), TApplication (message loop, idle, exceptions, hints),
// TScreen, TMouse, TTimer and the message box.
#pragma once

#include <functional>
#include <map>
#include <memory>

#include "Controls.h"

class TMainMenu;
class TIcon;

enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum : uint8_t { biSystemMenu = 1, biMinimize = 2, biMaximize = 4, biHelp = 8 };
using TBorderIcons = uint8_t;
enum TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
enum TPosition { poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter, poDesktopCenter,
                 poMainFormCenter, poOwnerFormCenter };
enum TCloseAction { caNone, caHide, caFree, caMinimize };
using TModalResult = int;
enum : TModalResult { mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6,
                      mrNo = 7, mrAll = 8, mrNoToAll = 9, mrYesToAll = 10 };
// Message box flags and answers.
enum : UINT { MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_ABORTRETRYIGNORE = 0x2, MB_YESNOCANCEL = 0x3, MB_YESNO = 0x4,
              MB_RETRYCANCEL = 0x5, MB_ICONHAND = 0x10, MB_ICONERROR = 0x10,
              MB_ICONSTOP = 0x10, MB_ICONQUESTION = 0x20, MB_ICONEXCLAMATION = 0x30, MB_ICONWARNING = 0x30,
              MB_ICONINFORMATION = 0x40, MB_ICONASTERISK = 0x40, MB_DEFBUTTON1 = 0x0, MB_DEFBUTTON2 = 0x100,
              MB_DEFBUTTON3 = 0x200, MB_TYPEMASK = 0xF, MB_ICONMASK = 0xF0, MB_DEFMASK = 0xF00 };
enum : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;

class TCustomForm : public TWinControl {
public:
  explicit TCustomForm(TComponent* AOwner);
  ~TCustomForm() override;
  String ClassName() const override { return "TCustomForm"; }

  void Show();
  void Hide() { SetVisible(false); }
  virtual int ShowModal();
  void Close();
  virtual bool CloseQuery();
  // Destroys the form once the messages already queued for it are handled.
  void Release();

  TModalResult ModalResult() const { return FModalResult; }
  void SetModalResult(TModalResult v) { FModalResult = v; }
  bool Modal() const { return FModal; }
  bool Active() const { return FActive; }

  TFormBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TFormBorderStyle v);
  TBorderIcons BorderIcons() const { return FBorderIcons; }
  void SetBorderIcons(TBorderIcons v);
  TFormStyle FormStyle() const { return FFormStyle; }
  void SetFormStyle(TFormStyle v);
  TPosition Position = poDesigned;
  bool KeyPreview = false;

  TWinControl* ActiveControl() const { return FActiveControl; }
  void SetActiveControl(TWinControl* c);
  void FocusControl(TWinControl* c);
  bool SetFocusedControl(TWinControl* c);
  void DefocusControl(TWinControl* c);
  void ControlDestroyed(TWinControl* c);
  void SendCancelMode(TControl* Sender);
  void SetFocus() override;
  bool CanFocus() override { return Visible() && Enabled(); }
  bool Showing() const override;
  // With a parent the form is a child window of it; without one it is a
  // top-level window again (shown again when it is visible).
  void SetParent(TWinControl* AParent) override;
  // The menu bar shown in the form's non-client area (Menus.cpp); null: none.
  TMainMenu* Menu() const;
  void SetMenu(TMainMenu* Value);
  // The window that owns the form's top-level window: the main form's unless
  // the caller chooses another, or none (0), here before the form is shown.
  void SetOwnerWindow(HWND Wnd);

  TNotifyEvent OnCreate, OnDestroy, OnShow, OnHide, OnActivate, OnDeactivate;
  TCloseEvent OnClose;
  TCloseQueryEvent OnCloseQuery;

  // Calls OnCreate; a form class calls it at the end of its constructor.
  void DoCreate() {
    if (OnCreate) OnCreate(this);
  }
  // Saves the form's client area as a PNG (tests and diagnostics).
  bool SaveToPng(const String& file);

  // The picture the display shows for the form's window; empty: the
  // application's. SetIcon copies it (an empty or null icon clears it).
  const TIcon& Icon() const;
  void SetIcon(const TIcon* Value);

protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void Dispatch(TMessage& M) override;
  void CMVisibleChanged(TMessage& M) override;
  void CMDialogKey(TMessage& M) override;
  virtual void WMActivate(TWMActivate& M);
  void WMClose(TMessage& M);
  virtual void CMRelease(TMessage& M);
  virtual void DoClose(TCloseAction& Action);
  virtual void DoShow();
  void DoHide();
  void Activate();
  virtual void Deactivate();
  void PaintWindow(HDC DC) override;
  virtual void Paint() {}

public:
  TCanvas& Canvas() { return *FCanvas; }

private:
  void PlaceOnFirstShow();
  void ShowTopLevel();
  TWinControl* FActiveControl = nullptr;
  TWinControl* FFocusedControl = nullptr;
  TModalResult FModalResult = mrNone;
  bool FModal = false;
  bool FActive = false;
  bool FShownOnce = false;
  TFormBorderStyle FBorderStyle = bsSizeable;
  TBorderIcons FBorderIcons = biSystemMenu | biMinimize | biMaximize;
  TFormStyle FFormStyle = fsNormal;
  HWND FOwnerWindow = nullptr;
  bool FOwnerWindowChosen = false;
  std::unique_ptr<TIcon> FIcon;
  void SendIcon();
};

class TForm : public TCustomForm {
public:
  explicit TForm(TComponent* AOwner) : TCustomForm(AOwner) {}
  String ClassName() const override { return "TForm"; }
};

// ---------------------------------------------------------------- screen and mouse

struct TMonitor {
  HMONITOR Handle = nullptr;
  int MonitorNum = 0;
  TRect BoundsRect, WorkareaRect;
  bool Primary = false;
};

class TScreen : public TComponent {
public:
  TScreen();
  String ClassName() const override { return "TScreen"; }
  TCursor Cursor() const { return FCursor; }
  void SetCursor(TCursor v);
  HCURSOR Cursors(TCursor c) const;
  void SetCursors(TCursor c, HCURSOR h) { FCursors[c] = h; }
  int FormCount() const { return int(FForms.size()); }
  TCustomForm* Forms(int i) const { return FForms.at(size_t(i)); }
  TCustomForm* ActiveForm() const;
  TWinControl* ActiveControl() const;
  int Width() const { return GetSystemMetrics(SM_CXSCREEN); }
  int Height() const { return GetSystemMetrics(SM_CYSCREEN); }
  TRect WorkAreaRect() const;
  int MonitorCount() const { return GetMonitorCount(); }
  TMonitor Monitors(int i) const;
  TMonitor MonitorFromPoint(TPoint p) const;
  // Drawing on the screen in screen coordinates; works before any window
  // exists. The application gives its context back when idle, which shows the
  // drawing; the canvas takes a new one when next used.
  TCanvas* Canvas();
  void FreeCanvasHandle();

private:
  friend class TCustomForm;
  std::unique_ptr<TDesktopCanvas> FCanvas;
  TCursor FCursor = crDefault;
  std::map<TCursor, HCURSOR> FCursors;
  std::vector<TCustomForm*> FForms;
};

class TMouse {
public:
  TPoint CursorPos() const;
  void SetCursorPos(TPoint p);
  int DragThreshold = 5;
  bool DragImmediate = true;
  int WheelScrollLines() const;
  bool MousePresent() const { return true; }
};

// ---------------------------------------------------------------- hint window

class THintWindow : public TCustomControl {
public:
  explicit THintWindow(TComponent* AOwner);
  String ClassName() const override { return "THintWindow"; }
  virtual TRect CalcHintRect(int MaxWidth, const String& Hint);
  virtual void ActivateHint(TRect Rect, const String& Hint);
  void ReleaseHandle() { DestroyHandle(); }

protected:
  void CreateParams(TCreateParams& Params) override;
  void Paint() override;
};
using THintWindowClass = std::function<THintWindow*(TComponent* owner)>;

// What CM_HINTSHOW gives the control whose hint is about to show (LParam); the
// control may change it, or answer non-zero to show no hint.
struct THintInfo {
  TControl* HintControl = nullptr;
  TPoint HintPos;         // screen position of the hint window
  int HintMaxWidth = 0;
  TColor HintColor = clInfoBk;
  TRect CursorRect;       // control coordinates: leaving it ends the hint
  TPoint CursorPos;       // control coordinates
  int ReshowTimeout = 0;  // > 0: asked again after this many ms
  int HideTimeout = 0;    // > 0: hidden after this many ms
  String HintStr;
};

// ---------------------------------------------------------------- application

using TIdleEvent = std::function<void(TObject* Sender, bool& Done)>;
using TExceptionEvent = std::function<void(TObject* Sender, std::exception_ptr E)>;
// A hook on the application window; true answers the message.
using TWindowHook = std::function<bool(TMessage& Message)>;

class TApplication : public TComponent {
public:
  TApplication();
  ~TApplication() override;
  // Whether the locale formats are read again when the regional settings change.
  bool UpdateFormatSettings = true;
  String ClassName() const override { return "TApplication"; }

  void Initialize() {}
  // Creates the form; the first one becomes the main form.
  template <class F>
  F* CreateForm() {
    F* f = new F(this);
    if (!FMainForm) FMainForm = f;
    return f;
  }
  void Run();
  void HandleMessage();
  void ProcessMessages();
  void Terminate();
  bool Terminated() const { return FTerminated; }
  // Takes back a Terminate that has ended the loop, so that the next loop
  // (a modal one included) runs again: for tests that ran Run to its end.
  void ResetTerminated() { FTerminated = false; }
  void HandleException(TObject* Sender, std::exception_ptr E = std::current_exception());
  void ShowException(std::exception_ptr E);
  int MessageBox(const String& Text, const String& Caption, UINT Flags);
  void HookMainWindow(TWindowHook Hook);
  void UnhookMainWindow();
  // Shows the hint of the control under a screen point now.
  void ActivateHint(TPoint CursorPos);
  void CancelHint();
  // Processes one message when one waits; answers whether it did.
  bool ProcessMessage(TMsg& Msg);

  HWND Handle() const { return FHandle; }
  TCustomForm* MainForm() const { return FMainForm; }
  void SetMainForm(TCustomForm* f) { FMainForm = f; }
  bool Active() const { return FActive; }
  String Title;
  String Icon;
  bool ShowMainForm = true;
  bool ShowHint = true;
  TColor HintColor = clInfoBk;
  int HintPause = 500;
  // Moving on from a shown hint to another control's: this pause instead.
  int HintShortPause = 50;
  // A shown hint hides after this many ms (0 or less: stays).
  int HintHidePause = 2500;
  THintWindowClass HintWindowClass;
  THintWindow* HintWindow() const { return FHintWindow; }
  TIdleEvent OnIdle;
  TExceptionEvent OnException;
  TNotifyEvent OnActivate, OnDeactivate;
  // Idle-time updates (actions register here); each runs once per idle pass.
  std::vector<std::function<void()>> IdleUpdates;

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  void Idle(const TMsg& Msg);
  void DoMouseIdle();
  void StopWatching(TComponent* c);
  bool IsKeyMsg(TMsg& Msg);
  void WndProc(TMessage& M);
  HWND FHandle = nullptr;
  TCustomForm* FMainForm = nullptr;
  bool FTerminated = false;
  bool FActive = false;
  TControl* FMouseControl = nullptr;
  std::vector<TWindowHook> FHooks;
  THintWindow* FHintWindow = nullptr;
  TControl* FHintControl = nullptr;
  uintptr_t FHintTimer = 0;
  uintptr_t FHideTimer = 0;
  bool FHintActive = false;  // a hint showed since the last cancel
  TRect FHintCursorRect;     // screen coordinates
  void StartHintTimer(int ms);
  void StopHintTimers();
};

// The process-wide objects, made on first use.
TApplication* Application();
// The system's settings changed (Linux sends no such broadcast: the program or a
// test calls this). For the regional settings ("intl") the locale formats are
// read again when the application updates them; then every top-level and hidden
// window gets WM_SETTINGCHANGE with the section's name.
void SettingsChanged(const char* Section = "intl");
TScreen* Screen();
TMouse* Mouse();
// Where exceptions that reach the message loop are written (the client installs
// its log here); none: standard error, unless QM_LOG_DISABLED is set.
void SetExceptionLogger(std::function<void(const String& location, const TExceptionInfo& info)> logger);
// Answers message boxes instead of showing them (tests).
void SetMessageBoxHook(std::function<int(const String& text, const String& caption, UINT flags)> hook);

// ---------------------------------------------------------------- timer

class TTimer : public TComponent {
public:
  explicit TTimer(TComponent* AOwner);
  ~TTimer() override;
  String ClassName() const override { return "TTimer"; }
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool v);
  UINT Interval() const { return FInterval; }
  void SetInterval(UINT v);
  void SetOnTimer(TNotifyEvent e);
  TNotifyEvent OnTimer;

private:
  void UpdateTimer();
  bool FEnabled = true;
  UINT FInterval = 1000;
  HWND FWnd = nullptr;
};
