// The calculator edit on a real X server: the keypad drops down from F4 and
// from a click on the button; a sum typed on the keyboard goes into the edit
// and Enter keeps it as the value; a sum clicked on the keypad and then
// Escape leaves the value it had.
#include "display_fixture.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "editors/qcCalc.h"
#include "platform/gui/Forms.h"

using namespace display;

namespace {

constexpr unsigned long kReturn = 0xff0d, kEscape = 0xff1b, kF4 = 0xffc1;

class DisplayCalcEdit : public DisplayTest {
protected:
  void SetUp() override {
    DisplayTest::SetUp();
    if (::testing::Test::IsSkipped()) return;
    FFormats.emplace(true);
    Form = MakeForm("Calculator", Bounds(80, 120, 320, 260), bsNone);
    Edit = MakeChild<TqcCalcEdit>(Form, Bounds(20, 20, 180, 21));
    Edit->Style()->LookAndFeel()->SetKind(lfUltraFlat);
    Edit->SetEditValue(Variant(12.0));
  }
  void TearDown() override {
    FSteps.reset();
    delete Form;
    FFormats.reset();
    DisplayTest::TearDown();
  }
  HWND PopupHandle() { return Edit->PopupWindowIfMade() ? Edit->PopupWindowIfMade()->Handle() : nullptr; }
  bool Open() { return Edit->DroppedDown() && Edit->PopupWindowIfMade()->Visible(); }
  TRect ShotRect() {
    TRect R;
    GetWindowRect(PopupHandle(), R);
    return TRect(R.Left - 20, R.Top - 40, R.Right + 20, R.Bottom + 10);
  }
  TPoint KeyOnScreen(TqcCalcButtonKind AKind) {
    const TRect R = Edit->Calculator()->Button(AKind).Bounds;
    return Edit->Calculator()->ClientToScreen(TPoint{(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2});
  }
  // The open keypad runs its own modal loop, as in the program, until it
  // closes; this thread sends the input, so what happens while it is open runs
  // from a timer, which that loop runs too.
  void WhileOpen(std::function<void()> AStep) {
    FStep = std::move(AStep);
    FSteps = std::make_unique<TTimer>(nullptr);
    FSteps->SetInterval(20);
    FSteps->OnTimer = [this](TObject*) {
      if (!FStep || FBusy || !Open()) return;
      std::function<void()> AStep = std::move(FStep);
      FStep = nullptr;
      FBusy = true;
      AStep();
      FBusy = false;
    };
  }
  bool StepRan() const { return !FStep; }

  TForm* Form = nullptr;
  TqcCalcEdit* Edit = nullptr;

private:
  std::optional<TDefaultFormats> FFormats;
  std::unique_ptr<TTimer> FSteps;
  std::function<void()> FStep;
  bool FBusy = false;
};

}  // namespace

TEST_F(DisplayCalcEdit, KeyOpensASumIsTypedAndEnterKeepsIt) {
  Form->Show();
  ASSERT_TRUE(ScreenShows(Form->Handle()));
  Edit->SetFocus();
  ASSERT_TRUE(WaitFor([&] { return Edit->IsEditFocused(); }));
  WhileOpen([&] {
    EXPECT_TRUE(WaitFor([&] { return Edit->Calculator()->Focused(); }));
    EXPECT_TRUE(ScreenShows(PopupHandle()));
    Shot("calc-edit-open-by-key", ShotRect());
    X().Type("5+3");
    EXPECT_TRUE(WaitFor([&] { return Edit->Text() == "3"; })) << Edit->Text();
    EXPECT_TRUE(ScreenShows(PopupHandle()));
    Shot("calc-edit-sum-typed", ShotRect());
    X().Tap(kReturn);  // equals, and the keypad closes
  });
  X().Tap(kF4);
  ASSERT_TRUE(WaitFor([&] { return StepRan() && !Edit->DroppedDown(); }));
  EXPECT_EQ(Edit->Text(), "8");
  EXPECT_EQ(Edit->Value(), 8);
  EXPECT_TRUE(Edit->EditModified());
  EXPECT_TRUE(WaitFor([&] { return Edit->IsEditFocused(); }));
  EXPECT_TRUE(ScreenShows(Form->Handle()));
  Shot("calc-edit-after-enter", Form->BoundsRect());
}

TEST_F(DisplayCalcEdit, ButtonOpensASumIsClickedAndEscapeKeepsTheValue) {
  Form->Show();
  ASSERT_TRUE(ScreenShows(Form->Handle()));
  WhileOpen([&] {
    EXPECT_TRUE(ScreenShows(PopupHandle()));
    for (TqcCalcButtonKind AKind : {ckDigit7, ckMultiply, ckDigit6, ckEquals}) {
      const TPoint P = KeyOnScreen(AKind);
      X().Click(P.X, P.Y);
      Settle();
    }
    EXPECT_TRUE(WaitFor([&] { return Edit->Text() == "42"; })) << Edit->Text();
    EXPECT_TRUE(ScreenShows(PopupHandle()));
    Shot("calc-edit-sum-clicked", ShotRect());
    X().Tap(kEscape);
  });
  // (the first press on an editor without the focus only focuses it, in every
  // drop-down editor)
  Edit->SetFocus();
  ASSERT_TRUE(WaitFor([&] { return Edit->IsEditFocused(); }));
  const TPoint AButton = Edit->ClientToScreen(TPoint{Edit->Width() - 8, Edit->Height() / 2});
  X().Click(AButton.X, AButton.Y);
  ASSERT_TRUE(WaitFor([&] { return StepRan() && !Edit->DroppedDown(); }));
  EXPECT_EQ(Edit->Text(), "12");
  EXPECT_EQ(Edit->Value(), 12);
  EXPECT_FALSE(Edit->EditModified());
  EXPECT_TRUE(ScreenShows(Form->Handle()));
}
