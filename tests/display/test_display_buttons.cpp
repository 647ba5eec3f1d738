// Drop-down buttons on a real X server: a click on the arrow part opens the
// menu right below the button, or right above it near the bottom of the
// screen, the menu shows its items, Escape closes it; a click beside the
// arrow part clicks the button; Alt+Down opens the menu from the keyboard.
#include "display_fixture.h"

#include <string>
#include <vector>

#include "editors/qcButtons.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Menus.h"

using namespace display;

namespace {

class DisplayButtons : public DisplayTest {
protected:
  void SetUp() override {
    DisplayTest::SetUp();
    if (::testing::Test::IsSkipped()) return;
    Form = MakeForm("Buttons", Bounds(40, 40, 260, 60), bsNone);
    Button = MakeChild<TqcButton>(Form, Bounds(20, 15, 120, 26));
    Button->SetCaption("Choose");
    Button->SetKind(qcbkDropDownButton);
    Button->LookAndFeel()->SetKind(lfStandard);
    Menu = new TPopupMenu(Form);
    for (const char* ACaption : {"First", "Second", "-", "Third"}) Menu->Items().Add(TMenuItem::Create(ACaption));
    Button->SetDropDownMenu(Menu);
    Button->OnClick = [this](TObject*) { ++Clicks; };
    // the menu's windows exist once its loop runs: look from a timer
    Menu->OnPopup = [this](TObject*) {
      auto* ATimer = new TTimer(Form);
      ATimer->SetInterval(1);
      ATimer->OnTimer = [this, ATimer](TObject*) {
        ATimer->SetEnabled(false);
        std::vector<HWND> AOpen = TPopupMenu::OpenMenuWindows();
        if (AOpen.empty()) return;
        TRect R;
        GetWindowRect(AOpen.front(), R);
        Opened.push_back(R);
        EXPECT_TRUE(ScreenShows(AOpen.front()));
        Shot(ShotName, Bounds(0, 0, 400, GetSystemMetrics(SM_CYSCREEN)));
        X().Tap(ks::Escape);
      };
    };
  }
  void TearDown() override {
    delete Form;
    DisplayTest::TearDown();
  }
  void ShowAt(int ATop) {
    Form->SetBounds(40, ATop, 260, 60);
    Form->Show();
    ASSERT_TRUE(ScreenShows(Form->Handle()));
  }
  void ClickButtonAt(int X) {
    TPoint P = Button->ClientToScreen(TPoint{X, Button->Height() / 2});
    this->X().Click(P.X, P.Y);
  }
  TForm* Form = nullptr;
  TqcButton* Button = nullptr;
  TPopupMenu* Menu = nullptr;
  std::vector<TRect> Opened;
  int Clicks = 0;
  std::string ShotName = "button-menu";
};

TEST_F(DisplayButtons, TheArrowPartOpensTheMenuBelowTheButton) {
  ShowAt(40);
  ClickButtonAt(Button->Width() - 7);
  ASSERT_TRUE(WaitFor([&] { return Opened.size() == 1 && TPopupMenu::OpenMenuWindows().empty(); }));
  ASSERT_TRUE(WaitFor([&] { return !Button->IsMenuOpen(); }));
  TPoint ATop = Button->ClientToScreen(TPoint{0, 0});
  EXPECT_EQ(Opened[0].Left, ATop.X);
  EXPECT_EQ(Opened[0].Top, ATop.Y + Button->Height());
  EXPECT_EQ(Opened[0].Height(), Menu->PopupHeight());
  EXPECT_EQ(Clicks, 0);
  EXPECT_TRUE(ScreenShows(Form->Handle())) << "the arrow part is drawn up again";
}

TEST_F(DisplayButtons, NearTheBottomOfTheScreenTheMenuOpensAbove) {
  ShotName = "button-menu-above";
  ShowAt(GetSystemMetrics(SM_CYSCREEN) - 60);
  ClickButtonAt(Button->Width() - 7);
  ASSERT_TRUE(WaitFor([&] { return Opened.size() == 1 && TPopupMenu::OpenMenuWindows().empty(); }));
  TPoint ATop = Button->ClientToScreen(TPoint{0, 0});
  EXPECT_EQ(Opened[0].Bottom, ATop.Y);
  EXPECT_EQ(Opened[0].Left, ATop.X);
}

TEST_F(DisplayButtons, BesideTheArrowPartTheButtonClicksAndAltDownOpensTheMenu) {
  ShowAt(40);
  ClickButtonAt(20);
  ASSERT_TRUE(WaitFor([&] { return Clicks == 1; }));
  Settle();
  EXPECT_TRUE(Opened.empty());
  X().Tap(ks::Down, {ks::Alt_L});
  ASSERT_TRUE(WaitFor([&] { return Opened.size() == 1 && TPopupMenu::OpenMenuWindows().empty(); }));
  EXPECT_EQ(Clicks, 1);
}

}  // namespace
