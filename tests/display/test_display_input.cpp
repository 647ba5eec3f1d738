// Input that comes through the X server, as a user's does: the display layer's
// key and mouse translation between the server and our queue.
#include "display_fixture.h"
#include "display_probe.h"

using namespace display;

namespace {

class DisplayInput : public TProbeTest {
protected:
  void TearDown() override {
    if (FKeymapChanged) X().UseKeymap("pc+us+inet(evdev)");
    TProbeTest::TearDown();
  }
  bool UseKeymap(const char* symbols) {
    FKeymapChanged = true;
    bool ok = X().UseKeymap(symbols);
    Settle();
    return ok;
  }
  void Focus(TWinControl* c) {
    c->SetFocus();
    ASSERT_TRUE(WaitFor([&] { return c->Focused(); }));
  }
  // Waits until the edit holds the text.
  ::testing::AssertionResult EditShows(const String& text) {
    if (WaitFor([&] { return probe->edit->Text() == text; })) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the edit holds \"" << probe->edit->Text() << "\", not \"" << text << "\"";
  }

private:
  bool FKeymapChanged = false;
};

TEST_F(DisplayInput, TypingWithShiftAndAltGrAndEditingKeys) {
  ShowProbe();
  ClickOn(probe->edit);
  ASSERT_TRUE(WaitFor([&] { return probe->edit->Focused(); }));
  X().Type("Hello, World!");
  EXPECT_TRUE(EditShows("Hello, World!"));
  X().Tap(ks::BackSpace);
  EXPECT_TRUE(EditShows("Hello, World"));
  X().Tap('a', {ks::Control_L});  // select all, then typing replaces it
  X().Type("x");
  EXPECT_TRUE(EditShows("x"));
  // the third level of an international layout: AltGr+q, AltGr+5
  ASSERT_TRUE(UseKeymap("pc+us(intl)+inet(evdev)"));
  X().Tap('q', {ks::ISO_Level3_Shift});
  X().Tap('5', {ks::ISO_Level3_Shift});
  EXPECT_TRUE(EditShows("x\xC3\xA4\xE2\x82\xAC"));  // xä€
  EXPECT_TRUE(ScreenShows(probe->Handle()));
}

TEST_F(DisplayInput, DeadKeysAndComposeSequencesTypeTheirCharacter) {
  ShowProbe();
  Focus(probe->edit);
  ASSERT_TRUE(UseKeymap("pc+us(intl)+inet(evdev)"));
  X().Tap(ks::apostrophe);  // a dead acute in this layout
  X().Type("e");
  EXPECT_TRUE(EditShows("\xC3\xA9"));  // é
  X().Tap(ks::Multi_key);
  X().Type("o/");
  EXPECT_TRUE(EditShows("\xC3\xA9\xC3\xB8"));  // éø
  // a dead key followed by one it does not combine with loses neither
  X().Tap(ks::dead_diaeresis);
  X().Type("x");
  EXPECT_TRUE(WaitFor([&] { String t = probe->edit->Text(); return t.size() > 4 && t.back() == 'x'; }))
      << probe->edit->Text();
}

TEST_F(DisplayInput, AltAndAMnemonicClicksTheButtonFromAnyFocus) {
  ShowProbe();
  int dialogs = 0;
  probe->onModalShown = [&](TForm&) { X().Tap(ks::Return); };
  probe->onModalResult = [&](TModalResult) { ++dialogs; };
  struct {
    const char* name;
    TWinControl* control;
  } focuses[] = {{"edit", probe->edit}, {"list box", probe->list}, {"combo box", probe->combo},
                 {"button", probe->plainButton}};
  for (auto& f : focuses) {
    int before = dialogs;
    Focus(f.control);
    X().Tap('m', {ks::Alt_L});
    EXPECT_TRUE(WaitFor([&] { return dialogs == before + 1; })) << "Alt+M with the focus on the " << f.name;
    EXPECT_EQ(probe->edit->Text(), "") << f.name;
  }
  // the plain letter reaches the mnemonics only from a control that takes no characters
  Focus(probe->list);
  X().Type("o");
  Settle();
  EXPECT_EQ(probe->otherClicks, 0);
  EXPECT_EQ(probe->list->ItemIndex(), 0) << "the list box searched for the letter";
  Focus(probe->modalButton);
  X().Type("o");
  EXPECT_TRUE(WaitFor([&] { return probe->otherClicks == 1; }));
}

TEST_F(DisplayInput, DoubleClicksAndTheWheelReachTheListBox) {
  ShowProbe();
  for (int i = 0; i < 30; ++i) probe->list->Items().Add("More " + std::to_string(i));
  int doubles = 0, chosenOnDouble = -1;
  probe->list->OnDblClick = [&](TObject*) {
    ++doubles;
    chosenOnDouble = probe->list->ItemIndex();
  };
  TPoint third = probe->list->ClientToScreen({20, 2 * probe->list->ItemHeight() + 3});
  X().Click(third.X, third.Y);
  X().Click(third.X, third.Y);
  ASSERT_TRUE(WaitFor([&] { return doubles == 1; }));
  EXPECT_EQ(chosenOnDouble, 2);
  // two clicks far apart in time are two single clicks
  WaitFor([] { return false; }, GetDoubleClickTime() + 50);
  X().Click(third.X, third.Y);
  Settle();
  EXPECT_EQ(doubles, 1);

  // three lines a notch; every notch arrives, however fast they come
  EXPECT_EQ(probe->list->TopIndex(), 0);
  X().Wheel(third.X, third.Y, -2);  // towards the user: down the list
  EXPECT_TRUE(WaitFor([&] { return probe->list->TopIndex() == 6; })) << probe->list->TopIndex();
  X().Wheel(third.X, third.Y, 1);
  EXPECT_TRUE(WaitFor([&] { return probe->list->TopIndex() == 3; })) << probe->list->TopIndex();
  EXPECT_TRUE(ScreenShows(probe->Handle()));
}

TEST_F(DisplayInput, DraggingTheCaptionMovesTheForm) {
  ShowProbe();
  TPoint grip{probe->Left() + 150, probe->Top() + 10};
  X().MoveTo(grip.X, grip.Y);
  X().Button(1, true);
  for (int step = 1; step <= 10; ++step) X().MoveTo(grip.X + 6 * step, grip.Y + 4 * step);
  X().Button(1, false);
  ASSERT_TRUE(WaitFor([&] { return probe->Left() == 80 && probe->Top() == 60; }))
      << probe->Left() << "," << probe->Top();
  EXPECT_TRUE(ScreenShows(probe->Handle()));
}

}  // namespace
