// The window-system side of the display harness.
#include "display_fixture.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "editors/qcEditors.h"
#include "editors/qcFormats.h"
#include "grid/qcGrid.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/Menus.h"
#include "platform/gui/Pictures.h"

namespace display {
namespace {

// Stops the server when the tests are over.
class TXEnvironment : public ::testing::Environment {
public:
  void TearDown() override { TXServer::Get().Stop(); }
};
// googletest owns the environment and deletes it. The variable exists only so that the
// registration runs during static initialisation, before main.
[[maybe_unused]] const auto* g_displayEnvironment = ::testing::AddGlobalTestEnvironment(new TXEnvironment);

}  // namespace

// ---------------------------------------------------------------- pixels

TPixels Grab(const TRect& r) { return TXServer::Get().Grab(r.Left, r.Top, r.Width(), r.Height()); }

// Gives false for an empty image and writes nothing. Rows are copied one at a time through
// ScanLine, at four bytes a pixel, so the bitmap may store them in its own order.
bool SavePng(const TPixels& image, const std::string& file) {
  if (image.Empty()) return false;
  TBitmap bm(image.w, image.h);
  for (int y = 0; y < image.h; ++y)
    std::memcpy(bm.ScanLine(y), &image.px[size_t(y) * size_t(image.w)], size_t(image.w) * 4);
  return SaveBitmapImage(bm.Handle(), file);
}

// ---------------------------------------------------------------- waiting

namespace {
// The application's own loop, as the program runs it (idle work, hints and
// mouse tracking included), with a short timer so that it never waits long.
class TLoopTicker {
public:
  // The callback is empty because the timer message itself is the point: it wakes a loop that
  // would otherwise sleep in HandleMessage while the awaited condition or the deadline passes
  // unseen.
  TLoopTicker() : FTimer(SetTimer(nullptr, 0, 5, [](HWND, UINT, uintptr_t, DWORD) {})) {}
  ~TLoopTicker() { KillTimer(nullptr, FTimer); }
  TLoopTicker(const TLoopTicker&) = delete;
  TLoopTicker& operator=(const TLoopTicker&) = delete;

private:
  uintptr_t FTimer;
};
}  // namespace

// The loop turns at least once before cond is asked, even with a timeout of 0. cond is also asked
// before the deadline is checked, so a success in the last turn still counts. Both run on the
// calling thread, between messages.
bool WaitFor(const std::function<bool()>& cond, int timeoutMs) {
  TLoopTicker ticker;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    TXServer::Get().Sync();
    Application()->HandleMessage();
    if (cond()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
  }
}

void Settle() {
  // a round trip to the server, then the application takes what came
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(40);
  // The condition is the 40 ms itself, so the loop runs at least that long; the 1000 is just an
  // upper bound.
  WaitFor([&] { return std::chrono::steady_clock::now() >= until; }, 1000);
}

// ---------------------------------------------------------------- our images

TPixels Retained(HWND wnd) {
  TRect r;
  if (!GetWindowRect(wnd, r) || r.IsEmpty()) return {};
  TBitmap bm(r.Width(), r.Height());
  // The window DC covers the whole window with its frame, which matches the size taken from
  // GetWindowRect.
  HDC src = GetWindowDC(wnd);
  BitBlt(bm.Canvas().Handle(), 0, 0, r.Width(), r.Height(), src, 0, 0, SRCCOPY);
  ReleaseDC(wnd, src);
  TPixels out(r.Width(), r.Height());
  for (int y = 0; y < out.h; ++y) {
    const auto* line = static_cast<const uint32_t*>(bm.ScanLine(y));
    // Just the three colour bytes are kept, so that the unused top byte cannot make two equal
    // colours compare as different.
    for (int x = 0; x < out.w; ++x) out.At(x, y) = line[x] & 0xFFFFFF;
  }
  return out;
}

// ---------------------------------------------------------------- locale formats

TDefaultFormats::TDefaultFormats(bool AReadByEditors) : FSaved(FormatSettings()), FReadByEditors(AReadByEditors) {
  // FSaved is set in the initialiser list, so it is taken before this assignment replaces the
  // settings.
  FormatSettings() = TFormatSettings();
  if (FReadByEditors) qcFormatController()->GetFormats();
}

TDefaultFormats::~TDefaultFormats() {
  FormatSettings() = FSaved;
  // The controller reads the formats again after they are put back, under the same flag as in the
  // constructor, so that it does not go on with the test's formats.
  if (FReadByEditors) qcFormatController()->GetFormats();
}

// ---------------------------------------------------------------- the test base

void DisplayTest::SetUp() {
  // GTEST_SKIP leaves only this function. A derived SetUp has to ask IsSkipped before it goes on.
  if (!TXServer::Get().Running()) GTEST_SKIP() << "no X server for the display tests: " << TXServer::Get().Why();
  SetAntialiasing(false);
  FHintPause = Application()->HintPause;
}

void DisplayTest::TearDown() {
  // Without a server SetUp left before it stored FHintPause, so there is nothing to put back.
  if (!TXServer::Get().Running()) return;
  TPopupMenu::CloseMenus();
  Application()->CancelHint();
  Application()->HintPause = FHintPause;
  TXServer::Get().ReleaseAll();
  // Lets the application take the messages these calls caused now, and not in the next test.
  Settle();
}

::testing::AssertionResult DisplayTest::ScreenShows(HWND wnd, std::initializer_list<HWND> above, int timeoutMs) {
  TRect wr;
  if (!GetWindowRect(wnd, wr)) return ::testing::AssertionFailure() << "no window";
  HRGN shape = CreateRectRgn(0, 0, 0, 0);
  // GetWindowRgn gives 0 for a window without a region. The empty shape must then be ignored, or
  // every pixel would be skipped and any picture would pass.
  bool shaped = GetWindowRgn(wnd, shape) != 0;
  // The covering windows are measured once, before the wait, so they must already be in place.
  // Null and hidden ones are ignored.
  std::vector<TRect> covered;
  for (HWND a : above) {
    TRect ar;
    if (a && IsWindowVisible(a) && GetWindowRect(a, ar)) covered.push_back(ar);
  }
  auto compared = [&](const TPixels& screen, const TPixels& mine, int& bad, TPoint& first) {
    bad = 0;
    for (int y = 0; y < mine.h; ++y)
      for (int x = 0; x < mine.w; ++x) {
        if (shaped && !PtInRegion(shape, x, y)) continue;
        // Image pixels count from the window's corner and covers are in screen coordinates: pixel
        // 5,7 of a window at 60,60 is tested as 65,67.
        TPoint s{wr.Left + x, wr.Top + y};
        bool hidden = false;
        for (const TRect& c : covered) hidden = hidden || c.Contains(s);
        if (hidden || screen.At(x, y) == mine.At(x, y)) continue;
        if (!bad++) first = {x, y};
      }
  };
  int bad = 0;
  TPoint first;
  TPixels screen, mine;
  bool painting = false;
  bool same = WaitFor(
      [&] {
        // A window with painting still to come is not drawn yet: the screen may
        // already show all it has so far, a form whose controls have not
        // painted (paints wait behind the other messages on a slow machine).
        TMsg paint;
        painting = PeekMessage(paint, wnd, WM_PAINT, WM_PAINT, PM_NOREMOVE);
        if (painting) return false;
        mine = Retained(wnd);
        screen = Grab(wr);
        // The comparison reads the screen at the coordinates of our image, so the sizes have to
        // agree first.
        if (mine.Empty() || screen.w != mine.w || screen.h != mine.h) return false;
        compared(screen, mine, bad, first);
        return bad == 0;
      },
      timeoutMs);
  DeleteObject(shape);
  if (same) return ::testing::AssertionSuccess();
  // The last round ended before the images were taken, so there is no current pair to save or
  // compare.
  if (painting) return ::testing::AssertionFailure() << "the window (or a child) never finished painting";
  std::string base = ::testing::TempDir() + "display-" + std::to_string(reinterpret_cast<uintptr_t>(wnd));
  SavePng(screen, base + "-screen.png");
  SavePng(mine, base + "-retained.png");
  char colours[64] = "";
  // bad is still 0 when the two images never had the same size; first then marks no difference,
  // and no colours are read.
  if (bad) std::snprintf(colours, sizeof colours, "screen %06X, ours %06X", screen.At(first.X, first.Y), mine.At(first.X, first.Y));
  return ::testing::AssertionFailure() << bad << " pixels differ from the retained image of the window at " << wr.Left
                                       << "," << wr.Top << " " << wr.Width() << "x" << wr.Height()
                                       << "; first at " << first.X << "," << first.Y << ": " << colours << " (images in "
                                       << base << "-*.png)";
}

void DisplayTest::Shot(const std::string& name, const TRect& screen) {
  const char* dir = std::getenv("QM_DISPLAY_SHOTS");
  // Pictures are taken only when the variable names a directory; unset or empty turns them off.
  if (!dir || !*dir) return;
  mkdir(dir, 0755);
  Settle();
  SavePng(Grab(screen), std::string(dir) + "/" + name + ".png");
}

// ---------------------------------------------------------------- modal steps

bool DisplayTest::HoldsKeyboard(TCustomForm* f) {
  // Asks the server who has the focus, which can lag behind the form's own Active. Position and
  // size must both match exactly.
  TXServer::TArea a{};
  if (!X().FocusArea(a)) return false;
  TRect r = f->BoundsRect();
  return a.x == r.Left && a.y == r.Top && a.w == r.Width() && a.h == r.Height();
}

::testing::AssertionResult DisplayTest::ShowOnScreen(TCustomForm* AForm, bool AHoldingKeyboard) {
  // The waits go from the application's own state to the pixels on the screen and then, if asked
  // for, to the server's focus. The first to fail is the one reported.
  AForm->Show();
  if (!WaitFor([&] { return IsWindowVisible(AForm->Handle()) && AForm->Active(); }))
    return ::testing::AssertionFailure() << "the form never showed active";
  // on a loaded machine the server maps the window well after we show it:
  // a click sent before then lands on whatever lay there
  ::testing::AssertionResult shown = ScreenShows(AForm->Handle());
  if (!shown) return shown;
  if (AHoldingKeyboard && !WaitFor([&] { return HoldsKeyboard(AForm); }))
    return ::testing::AssertionFailure() << "the form never took the keyboard";
  return ::testing::AssertionSuccess();
}

TForm* DisplayTest::MakeForm(const String& ACaption, const TRect& ABounds, TFormBorderStyle ABorderStyle) {
  // The form has no owner, so the caller has to free it. It is not shown yet.
  auto* AForm = new TForm(nullptr);
  AForm->SetBorderStyle(ABorderStyle);
  AForm->SetText(ACaption);
  AForm->SetBounds(ABounds.Left, ABounds.Top, ABounds.Width(), ABounds.Height());
  return AForm;
}

// Leaves the button down at ATo, so that the caller can look at the drag in progress and then
// release it.
void DisplayTest::PressAndDrag(const TPoint& AFrom, const TPoint& ATo, int ASteps) {
  X().MoveTo(AFrom.X, AFrom.Y);
  Settle();
  X().Button(1, true);
  Settle();
  ASteps = std::max(ASteps, 1);
  for (int step = 1; step <= ASteps; ++step) {
    // Multiplying before dividing makes the last step land exactly on ATo: from 0 to 100 in 3
    // steps gives 33, 66, 100.
    X().MoveTo(AFrom.X + (ATo.X - AFrom.X) * step / ASteps, AFrom.Y + (ATo.Y - AFrom.Y) * step / ASteps);
    Settle();
  }
}

bool DisplayTest::Script(TComponent* AOwner, std::vector<TStep> steps, int timeoutMs) {
  size_t next = 0;
  bool late = false;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  auto* t = new TTimer(AOwner);
  t->SetInterval(20);
  // The steps run from a timer so that they go on inside a modal loop or menu that an earlier step
  // opened. The handler refers to locals of this function, so the timer must be gone before it
  // returns.
  t->OnTimer = [&](TObject*) {
    if (next == steps.size()) return;
    if (std::chrono::steady_clock::now() > deadline) {
      // Closing the menus and tapping Escape is meant to end a nested loop, which would otherwise
      // keep the WaitFor below from getting control back.
      late = true;
      next = steps.size();
      TPopupMenu::CloseMenus();
      X().Tap(ks::Escape);
      return;
    }
    // next moves on before act is called. If act blocks in a loop of its own, the next tick then
    // takes the following step and does not repeat this one.
    if (!steps[next].ready || steps[next].ready()) steps[next++].act();
  };
  // The extra 2000 ms let the handler's own deadline come first, with its clean-up.
  bool done = WaitFor([&] { return next == steps.size(); }, timeoutMs + 2000);
  delete t;
  return done && !late;
}

// ---------------------------------------------------------------- grids

void DisplayGridTest::SetUp() {
  DisplayTest::SetUp();
  if (IsSkipped()) return;
  qcGridInitialize();
  qcInitializeEditors();
}

void DisplayGridTest::TearDown() {
  // The form goes before the editors are finalised, since its grid may still use them.
  FreeForm(window);
  if (!IsSkipped()) qcFinalizeEditors();
  DisplayTest::TearDown();
}

TqcGrid* DisplayGridTest::MakeGridWindow(const String& ACaption, const TRect& AWindow, const TRect& AGrid) {
  // Kept in window, which TearDown frees. The form is not shown, so the grid can be set up first.
  window = new TForm(nullptr);
  window->SetCaption(ACaption);
  window->SetBounds(AWindow.Left, AWindow.Top, AWindow.Width(), AWindow.Height());
  return MakeChild<TqcGrid>(window, AGrid);
}

// ---------------------------------------------------------------- modal steps

void ModalDisplayTest::TearDown() {
  // The timer goes first, because the base TearDown runs the message loop and could otherwise
  // start another step.
  FPoll.reset();
  DisplayTest::TearDown();
}

// Only arms the timer and returns, so it is called before the code that opens the modal form and
// blocks. Each step serves one newly shown modal form, in order; a new call replaces the steps
// that are left.
void ModalDisplayTest::WhenModal(std::vector<std::function<void(TCustomForm*)>> ASteps) {
  FSteps = std::move(ASteps);
  FDone.clear();
  FPoll = std::make_unique<TTimer>(nullptr);
  FPoll->SetInterval(20);
  FPoll->OnTimer = [this](TObject*) {
    // A step may run the message loop, as Shows does, and the timer then fires inside it. FBusy
    // holds the next step back until this one returns, so a step must not wait for a form that a
    // later step is to close.
    if (FSteps.empty() || FBusy) return;
    TCustomForm* top = nullptr;
    for (int i = 0; i < Screen()->FormCount(); ++i) {
      TCustomForm* f = Screen()->Forms(i);
      // Forms already served are passed over by address, so a form that stays open does not use up
      // a second step. Among several new ones the last in the Screen list is taken.
      if (f->Modal() && f->Showing() && std::find(FDone.begin(), FDone.end(), f) == FDone.end()) top = f;
    }
    if (!top) return;
    FDone.push_back(top);
    auto step = FSteps.front();
    FSteps.erase(FSteps.begin());
    FBusy = true;
    step(top);
    FBusy = false;
  };
}

void ModalDisplayTest::Shows(TCustomForm* f, const std::string& shot) {
  // A failed expectation does not stop the function, so the shot is still taken.
  EXPECT_TRUE(ScreenShows(f->Handle())) << shot;
  Shot(shot, f->BoundsRect());
}

}  // namespace display
