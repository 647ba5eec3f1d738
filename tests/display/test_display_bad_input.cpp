// Input the display layer must survive: keys it has no virtual key for, a
// flood of mouse moves, and a window closed by the X server while a modal
// loop runs. Nothing crashes and nothing is lost.
#include "display_fixture.h"
#include "display_probe.h"

#include <memory>

using namespace display;

namespace {

using DisplayBadInput = TProbeTest;

TEST_F(DisplayBadInput, KeysWithoutAVirtualKeyTypeTheirTextOrNothing) {
  ShowProbe();
  probe->edit->SetFocus();
  ASSERT_TRUE(WaitFor([&] { return probe->edit->Focused(); }));
  const unsigned long calculator = 0x1008FF1D, adiaeresis = 0xe4, eth = 0xf0;
  X().Type("a");
  X().Tap(calculator);  // types nothing
  X().Tap(adiaeresis);  // a key of its own in another layout
  X().Tap(eth);
  X().Type("b");
  EXPECT_TRUE(WaitFor([&] { return probe->edit->Text() == "a\xC3\xA4\xC3\xB0" "b"; })) << probe->edit->Text();
}

TEST_F(DisplayBadInput, TenThousandMouseMovesAreTakenAndTheClickAfterThemCounts) {
  ShowProbe();
  TRect fr = probe->BoundsRect();
  for (int i = 0; i < 10000; ++i) X().MoveTo(fr.Left + 20 + i % 400, fr.Top + 200 + (i / 400) % 150, false);
  TPoint other = probe->plainButton->ClientToScreen({20, 10});
  X().Click(other.X, other.Y);
  EXPECT_TRUE(WaitFor([&] { return probe->otherClicks == 1; }, 20000));
  TPoint at;
  GetCursorPos(at);
  EXPECT_EQ(at, other);
  EXPECT_TRUE(ScreenShows(probe->Handle()));
}

TEST_F(DisplayBadInput, TheServerClosingTheModalDialogEndsItsLoopAsCancel) {
  ShowProbe();
  TModalResult result = mrNone;
  probe->onModalShown = [&](TForm&) {
    auto found = X().WindowsTitled("Modal");
    ASSERT_EQ(found.size(), 1u);
    X().SendDeleteWindow(found.front());
  };
  probe->onModalResult = [&](TModalResult r) { result = r; };
  probe->modalButton->SetFocus();
  X().Tap('m', {ks::Alt_L});
  ASSERT_TRUE(WaitFor([&] { return result != mrNone; }));
  EXPECT_EQ(result, mrCancel);
  EXPECT_TRUE(ScreenShows(probe->Handle()));
}

TEST_F(DisplayBadInput, TheServerClosingTheMainFormDuringAModalLoopLosesNothing) {
  ShowProbe();
  TModalResult result = mrNone;
  auto formAlive = std::make_shared<bool>(true);  // the handler outlives the test's frame
  probe->OnDestroy = [formAlive](TObject*) { *formAlive = false; };
  probe->onModalShown = [&](TForm& dlg) {
    auto found = X().WindowsTitled("Probe");
    ASSERT_EQ(found.size(), 1u);
    X().SendDeleteWindow(found.front());
    Settle();
    // the dialog still works and keeps its place over the form
    EXPECT_TRUE(ScreenShows(dlg.Handle()));
    X().Tap(ks::Return);
  };
  probe->onModalResult = [&](TModalResult r) { result = r; };
  probe->modalButton->SetFocus();
  X().Tap('m', {ks::Alt_L});
  ASSERT_TRUE(WaitFor([&] { return result != mrNone; }));
  EXPECT_EQ(result, mrOk);
  Settle();
  EXPECT_TRUE(*formAlive);
  EXPECT_TRUE(probe->Visible()) << "a form disabled under a modal dialog takes no close request";
}

}  // namespace
