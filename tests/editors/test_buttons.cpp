// Look-and-feel buttons: glyph slices and the shared glyph cache, state
// colours, the layout of glyph and caption, system or own painting, and the
// two drop-down kinds with their menu.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "controls/qcThemeManager.h"
#include "controls/qcUxTheme.h"
#include "editors/qcButtons.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/UxTheme.h"
#include "platform/gui/Windows.h"

namespace {

// A glyph bitmap: olive background, each slice a differently coloured square.
std::unique_ptr<TBitmap> ButtonsTestGlyph(int AWidth, int AHeight) {
  // The bitmap is created even when a side is zero, so callers can hand over one without area;
  // painting is skipped then.
  auto ABitmap = std::make_unique<TBitmap>(AWidth, AHeight);
  if (AWidth > 0 && AHeight > 0) {
    ABitmap->Canvas().Brush().SetColor(clOlive);
    ABitmap->Canvas().FillRect(TRect(0, 0, AWidth, AHeight));
    const TColor AInks[] = {clBlack, clRed, clBlue, clGreen, clPurple};
    // A slice is a square as wide as the bitmap is high. For 48 x 16 the slices start at 0, 16 and
    // 32, and each ink square is inset by 3, so the first covers pixels 3 to 12 both ways. Tests
    // that read pixels rely on these numbers and on the ink order.
    for (int S = 0; AHeight > 0 && S * AHeight < AWidth && S < 5; ++S) {
      ABitmap->Canvas().Brush().SetColor(AInks[S]);
      ABitmap->Canvas().FillRect(TRect(S * AHeight + 3, 3, S * AHeight + AHeight - 3, AHeight - 3));
    }
  }
  return ABitmap;
}

// Fixture with a borderless form that stays hidden until Show, so a test can set its buttons up
// first. Buttons are owned by the form and go with it in TearDown unless a test deletes them
// earlier.
class ButtonsTest : public ::testing::Test {
protected:
  void SetUp() override {
    Application();
    ProcessPendingMessages();
    Form = new TForm(nullptr);
    Form->SetBounds(100, 100, 420, 200);
    Form->SetBorderStyle(bsNone);
  }
  void TearDown() override {
    delete Form;
    ProcessPendingMessages();
  }
  TqcButton* MakeButton(int X = 10, int Y = 10, int W = 100, int H = 25) {
    auto* AButton = new TqcButton(Form);
    AButton->SetParent(Form);
    AButton->SetBounds(X, Y, W, H);
    return AButton;
  }
  void Show() {
    Form->Show();
    ProcessPendingMessages();
  }
  // Sends the two mouse messages straight to the button in its own client coordinates. The real
  // mouse pointer and the input queue are not involved, so the result doesn't depend on what
  // covers the form.
  void ClickAt(TqcButton* AButton, int X, int Y) {
    AButton->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(X, Y));
    AButton->Perform(WM_LBUTTONUP, 0, MAKELPARAM(X, Y));
  }
  TForm* Form = nullptr;
};

}  // namespace

TEST(ButtonGlyph, NumGlyphsFollowsTheBitmapShape) {
  struct TCase {
    int Width, Height, Before, Expected;
  };
  const TCase ACases[] = {
      {64, 16, 1, 4},  // four slices
      {80, 16, 1, 1},  // five would be too many
      {32, 16, 3, 2},
      {17, 16, 2, 1},  // not a whole multiple
      {16, 16, 4, 1},
      {0, 16, 3, 3},   // no width: NumGlyphs kept
      {16, 0, 3, 3},   // no height: NumGlyphs kept, no division by zero
      {0, 0, 2, 2},
  };
  for (const TCase& C : ACases) {
    SCOPED_TRACE(testing::Message() << C.Width << " x " << C.Height);
    TqcButtonGlyph AGlyph;
    // Before differs from Expected wherever the bitmap should decide, and equals it where the old
    // value must survive. For 32 x 16 the count goes from 3 to 2, while 0 x 16 leaves 3 alone.
    AGlyph.SetNumGlyphs(C.Before);
    auto ABitmap = ButtonsTestGlyph(C.Width, C.Height);
    AGlyph.SetGlyph(ABitmap.get());
    EXPECT_EQ(AGlyph.NumGlyphs(), C.Expected);
    // A bitmap without area counts as no glyph at all: no image index, no list and a size of zero.
    if (C.Width == 0 || C.Height == 0) {
      EXPECT_FALSE(AGlyph.HasGlyph());
      EXPECT_EQ(AGlyph.ImageIndex(bgiUp), -1);
      EXPECT_EQ(AGlyph.GlyphList(), nullptr);
      EXPECT_EQ(AGlyph.GlyphSize().cx, 0);
    }
  }
}

TEST(ButtonGlyph, NumGlyphsSettingIsClampedAndIgnoresBelowOne) {
  TqcButtonGlyph AGlyph;
  // One glyph goes through the steps in order, so an ignored value shows the result of the step
  // before: 0 and -2 leave the 3, 7 is cut to 4, and 1 is taken as it is.
  const std::pair<int, int> ASteps[] = {{3, 3}, {0, 3}, {-2, 3}, {7, 4}, {1, 1}};
  for (auto [ASet, AExpected] : ASteps) {
    AGlyph.SetNumGlyphs(ASet);
    EXPECT_EQ(AGlyph.NumGlyphs(), AExpected) << "set " << ASet;
  }
}

TEST(ButtonGlyph, StatesPickTheirSlice) {
  struct TCase {
    TqcButtonState State;
    int NumGlyphs;
    TqcButtonGlyphImage Image;
  };
  // The down image needs a third slice, so a pressed button with two slices falls back to the up
  // image. Disabled gives the disabled image even with one slice; how that image is then made is
  // tested below.
  const TCase ACases[] = {
      {qcbsDefault, 4, bgiUp},         {qcbsNormal, 4, bgiUp},      {qcbsHot, 4, bgiUp},
      {qcbsPressed, 4, bgiDown},       {qcbsPressed, 3, bgiDown},   {qcbsPressed, 2, bgiUp},
      {qcbsDisabled, 1, bgiDisabled},  {qcbsDisabled, 2, bgiDisabled},
  };
  for (const TCase& C : ACases)
    EXPECT_EQ(TqcButtonGlyph::ImageOfState(C.State, C.NumGlyphs), C.Image) << C.State << " of " << C.NumGlyphs;
}

TEST(ButtonGlyph, ImagesComeFromTheirSlicesAndTheDisabledLookFromTheUpImage) {
  Application();
  ProcessPendingMessages();
  // Draws the glyph on a fresh white 16 x 16 bitmap and returns one pixel, so white in the result
  // means that the glyph left that pixel untouched.
  auto APixel = [](TqcButtonGlyph& AGlyph, TqcButtonState AState, int X, int Y) {
    TBitmap AOut(16, 16);
    AOut.Canvas().Brush().SetColor(clWhite);
    AOut.Canvas().FillRect(TRect(0, 0, 16, 16));
    AGlyph.Draw(AOut.Canvas(), 0, 0, AState);
    return GetPixel(AOut.Canvas().Handle(), X, Y);
  };
  TqcButtonGlyph AThree;
  auto ABitmap = ButtonsTestGlyph(48, 16);
  AThree.SetGlyph(ABitmap.get());
  // The slice order is up, disabled, down, which the inks show as black, red and blue.
  ASSERT_EQ(AThree.NumGlyphs(), 3);
  EXPECT_EQ(APixel(AThree, qcbsNormal, 8, 8), ColorToRGB(clBlack));
  EXPECT_EQ(APixel(AThree, qcbsDisabled, 8, 8), ColorToRGB(clRed));
  EXPECT_EQ(APixel(AThree, qcbsPressed, 8, 8), ColorToRGB(clBlue));
  EXPECT_EQ(APixel(AThree, qcbsNormal, 0, 0), ColorToRGB(clWhite)) << "olive is transparent";

  TqcButtonGlyph AOne;
  auto AOneBitmap = ButtonsTestGlyph(16, 16);
  AOne.SetGlyph(AOneBitmap.get());
  // the dark square: shadow in place, its highlight copy one pixel right and down
  EXPECT_EQ(APixel(AOne, qcbsDisabled, 8, 8), ColorToRGB(clBtnShadow));
  // The square covers pixels 3 to 12 and its shifted copy 4 to 13, so pixel 13, 13 belongs to the
  // copy alone. Pixel 1, 1 lies outside both and stays white.
  EXPECT_EQ(APixel(AOne, qcbsDisabled, 13, 13), ColorToRGB(clBtnHighlight));
  EXPECT_EQ(APixel(AOne, qcbsDisabled, 1, 1), ColorToRGB(clWhite));
}

TEST(ButtonGlyph, CacheSharesOneListPerSizeAndGoesWithTheLastGlyph) {
  Application();
  {
    // The inner block ends the life of the three glyphs before the last check, which needs the
    // cache to be gone. Any other glyph still holding images at that point would make it fail.
    TqcButtonGlyph A, B, C;
    auto ASmall = ButtonsTestGlyph(16, 16), ALarge = ButtonsTestGlyph(24, 24);
    A.SetGlyph(ASmall.get());
    B.SetGlyph(ASmall.get());
    C.SetGlyph(ALarge.get());
    ASSERT_NE(qcButtonGlyphCache(), nullptr);
    // Images are made on the first request, so the order of these calls decides the indexes: A
    // gets 0 and B gets 1 in the shared 16 x 16 list, while C starts at 0 in its own 24 x 24 list.
    EXPECT_EQ(A.ImageIndex(bgiUp), 0);
    EXPECT_EQ(B.ImageIndex(bgiUp), 1);
    EXPECT_EQ(A.ImageIndex(bgiUp), 0) << "made once";
    EXPECT_EQ(C.ImageIndex(bgiUp), 0);
    EXPECT_EQ(A.GlyphList(), B.GlyphList());
    EXPECT_NE(A.GlyphList(), C.GlyphList());
    EXPECT_EQ(qcButtonGlyphCache()->ListCount(), 2);
    // The pointer is kept because A gives up its images below. B still holds index 1, which keeps
    // this list in the cache and the pointer valid.
    TqcGlyphList* AList = A.GlyphList();
    // a new glyph frees A's image; the lowest free index is handed out again
    A.SetGlyph(ASmall.get());
    EXPECT_FALSE(AList->IsUsed(0));
    EXPECT_EQ(A.ImageIndex(bgiDisabled), 0);
    // Index 0 went back to A and index 1 was with B throughout, so two are used again.
    EXPECT_EQ(AList->UsedCount(), 2);
    EXPECT_EQ(AList->Count(), 2) << "no growth while an index is free";
    // a list left empty leaves the cache
    C.SetGlyph(nullptr);
    EXPECT_EQ(qcButtonGlyphCache()->ListCount(), 1);
  }
  EXPECT_EQ(qcButtonGlyphCache(), nullptr);
}

TEST(ButtonColors, DefaultAndNoneColoursDropTheState) {
  TqcButtonColors AColors;
  AColors.SetHot(clRed);
  AColors.SetPressed(clBlue);
  // A colour set for a state also sets that state's bit, and this set of bits decides whether
  // there is anything to store.
  EXPECT_EQ(AColors.AssignedColors(), qcButtonStateBit(qcbsHot) | qcButtonStateBit(qcbsPressed));
  EXPECT_TRUE(AColors.IsStored());
  AColors.SetHot(clDefault);
  EXPECT_EQ(AColors.AssignedColors(), qcButtonStateBit(qcbsPressed));
  EXPECT_EQ(AColors.Hot(), clDefault);
  AColors.SetPressed(clNone);
  EXPECT_EQ(AColors.Pressed(), clDefault) << "none is kept as default";
  EXPECT_FALSE(AColors.IsStored());

  TqcButtonColors ACopy;
  AColors.SetDisabled(clGray);
  // Assign has to carry the set of assigned states along with the colours, otherwise the copy
  // would hold gray without counting it as assigned.
  ACopy.Assign(&AColors);
  EXPECT_EQ(ACopy.Disabled(), clGray);
  EXPECT_EQ(ACopy.AssignedColors(), qcButtonStateBit(qcbsDisabled));
  // the set itself is written only while designing
  ACopy.SetAssignedColors(0);
  EXPECT_EQ(ACopy.AssignedColors(), qcButtonStateBit(qcbsDisabled));
}

TEST(ButtonLayout, GlyphAndCaptionPlacement) {
  struct TCase {
    const char* Name;
    TButtonLayout Layout;
    // A value of -1 asks the layout to work the distance out from the free space; zero or more is
    // used as given, in pixels.
    int Margin, Spacing;
    TSize Glyph, Text;
    TPoint GlyphPos;
    TRect TextBounds;
  };
  // client 100 x 30 at (10, 20)
  const TCase ACases[] = {
      {"both computed", blGlyphLeft, -1, -1, {16, 16}, {40, 14}, {24, 27}, {54, 28, 94, 42}},
      {"margin computed", blGlyphLeft, -1, 4, {16, 16}, {40, 14}, {30, 27}, {50, 28, 90, 42}},
      {"spacing computed", blGlyphLeft, 5, -1, {16, 16}, {40, 14}, {15, 27}, {50, 28, 90, 42}},
      {"fixed left", blGlyphLeft, 2, 3, {16, 16}, {40, 14}, {12, 27}, {31, 28, 71, 42}},
      {"fixed right", blGlyphRight, 2, 3, {16, 16}, {40, 14}, {92, 27}, {49, 28, 89, 42}},
      {"no glyph: no spacing", blGlyphLeft, -1, 4, {0, 0}, {40, 14}, {40, 35}, {40, 28, 80, 42}},
      {"no caption: no spacing", blGlyphLeft, -1, 4, {16, 16}, {0, 0}, {52, 27}, {68, 35, 68, 35}},
      {"top", blGlyphTop, 1, 2, {16, 16}, {40, 14}, {52, 21}, {40, 39, 80, 53}},
      {"bottom", blGlyphBottom, 1, 2, {16, 16}, {40, 14}, {52, 33}, {40, 17, 80, 31}},
  };
  // With both computed, 100 - 16 - 40 leaves 44, a third of which is 14: the glyph goes to 10 + 14
  // = 24 and the text to 24 + 16 + 14 = 54. With only the spacing computed, 100 - 5 - 16 - 40
  // leaves 39, half of which is 19, so the text starts at 15 + 16 + 19 = 50. Across the other axis
  // both are centred. Nothing is clipped: in the bottom case the text starts at 17, above the
  // client top of 20.
  for (const TCase& C : ACases) {
    SCOPED_TRACE(C.Name);
    TqcButtonLayoutResult R =
        qcCalcButtonLayout(Bounds(10, 20, 100, 30), C.Glyph, C.Text, C.Layout, C.Margin, C.Spacing);
    EXPECT_EQ(R.GlyphPos, C.GlyphPos);
    EXPECT_EQ(R.TextBounds, C.TextBounds);
  }
  // The same input as the fixed left case, but mirrored by the last argument: the glyph lands
  // where the fixed right case puts it, at 110 - 2 - 16 = 92.
  TqcButtonLayoutResult AMirrored =
      qcCalcButtonLayout(Bounds(10, 20, 100, 30), {16, 16}, {40, 14}, blGlyphLeft, 2, 3, true);
  EXPECT_EQ(AMirrored.GlyphPos, TPoint(92, 27)) << "right to left puts the glyph right";
}

TEST_F(ButtonsTest, SystemPaintOnlyForPlainStandardButtons) {
  TqcButton* AButton = MakeButton();
  auto AGlyph = ButtonsTestGlyph(16, 16);
  struct TCase {
    TqcButtonKind Kind;
    bool UseSystemPaint, Glyph;
    TqcLookAndFeelKind LookAndFeel;
    bool Expected;
  };
  // The first row meets the conditions for system painting; the rows after it each break one of
  // them: look, switch, glyph or kind.
  const TCase ACases[] = {
      {qcbkStandard, true, false, lfStandard, true},   {qcbkStandard, true, false, lfFlat, false},
      {qcbkStandard, true, false, lfUltraFlat, false}, {qcbkStandard, false, false, lfStandard, false},
      {qcbkStandard, true, true, lfStandard, false},   {qcbkDropDown, true, false, lfStandard, false},
      {qcbkDropDownButton, true, false, lfStandard, false},
  };
  Show();
  for (const TCase& C : ACases) {
    SCOPED_TRACE(testing::Message() << C.Kind << " " << C.UseSystemPaint << " " << C.Glyph << " " << C.LookAndFeel);
    // One button serves for the whole table, so each row sets all four properties and nothing is
    // left over from the row before.
    AButton->SetKind(C.Kind);
    AButton->SetUseSystemPaint(C.UseSystemPaint);
    AButton->SetGlyph(C.Glyph ? AGlyph.get() : nullptr);
    AButton->LookAndFeel()->SetKind(C.LookAndFeel);
    EXPECT_EQ(AButton->IsSystemPaint(), C.Expected);
    // The handle is asked for again in each row, since a style change may recreate the window. The
    // mask leaves just the button type, so unrelated style bits don't disturb the comparison.
    DWORD AStyle = DWORD(GetWindowLongPtr(AButton->Handle(), GWL_STYLE)) & BS_TYPEMASK;
    EXPECT_EQ(AStyle, C.Expected ? DWORD(BS_PUSHBUTTON) : DWORD(BS_OWNERDRAW)) << "the window follows";
  }
}

TEST_F(ButtonsTest, StateOrder) {
  TqcButton* AButton = MakeButton();
  TqcButton* AOther = MakeButton(10, 50);
  AButton->LookAndFeel()->SetKind(lfUltraFlat);
  Show();
  // The focus is parked on the other button, because a focused button reports the default state
  // and the first check wants normal.
  AOther->SetFocus();
  EXPECT_EQ(AButton->GetButtonState(), qcbsNormal);
  AButton->SetDefault(true);
  EXPECT_EQ(AButton->GetButtonState(), qcbsDefault);
  // From here each state is added while the earlier ones stay on, so the checks show the
  // precedence: default gives way to hot, hot to pressed and pressed to disabled.
  AButton->Perform(CM_MOUSEENTER, 0, 0);
  EXPECT_EQ(AButton->GetButtonState(), qcbsHot);
  AButton->Perform(BM_SETSTATE, 1, 0);
  EXPECT_EQ(AButton->GetButtonState(), qcbsPressed);
  AButton->SetEnabled(false);
  EXPECT_EQ(AButton->GetButtonState(), qcbsDisabled);
  AButton->SetEnabled(true);
  AButton->Perform(BM_SETSTATE, 0, 0);
  AButton->Perform(CM_MOUSELEAVE, 0, 0);
  EXPECT_FALSE(AButton->IsHot());
}

TEST_F(ButtonsTest, DrawParamsEventColoursTheFace) {
  TqcButton* AButton = MakeButton(10, 10, 60, 25);
  AButton->LookAndFeel()->SetKind(lfFlat);
  AButton->Colors()->SetNormal(clRed);
  std::vector<TqcButtonState> AStates;
  // The colour arrives by reference, already filled from Colors, and what the handler leaves in it
  // is used for painting: red comes in, and the lime pixel below proves that the change took
  // effect.
  AButton->OnGetDrawParams = [&](TqcCustomButton*, TqcButtonState AState, TColor& AColor, TFont*) {
    AStates.push_back(AState);
    EXPECT_EQ(AColor, clRed);
    AColor = clLime;
  };
  Show();
  Form->Repaint();
  ProcessPendingMessages();
  // Without this a handler that never ran would let its own check on the colour pass unnoticed.
  ASSERT_FALSE(AStates.empty());
  EXPECT_EQ(GetWindowPixel(AButton->Handle(), 6, 12), ColorToRGB(clLime));
}

TEST_F(ButtonsTest, ArrowPartIsTheRightmostFifteenPixels) {
  TqcButton* AButton = MakeButton(10, 10, 100, 25);
  EXPECT_TRUE(AButton->GetArrowPartRect().IsEmpty());
  AButton->SetKind(qcbkDropDown);
  EXPECT_TRUE(AButton->GetArrowPartRect().IsEmpty());
  AButton->SetKind(qcbkDropDownButton);
  EXPECT_EQ(AButton->GetArrowPartRect(), TRect(85, 0, 100, 25));
  AButton->SetBounds(10, 10, 10, 25);
  // Ten pixels are fewer than the fifteen of the arrow part, so its left edge stops at 0 instead
  // of -5.
  EXPECT_EQ(AButton->GetArrowPartRect(), TRect(0, 0, 10, 25)) << "never wider than the button";
}

namespace {

// A menu that closes itself as soon as its loop runs, noting where it opened.
struct TButtonsTestMenu {
  // The menu belongs to AOwner, while the helper window belongs to this struct. Both callbacks
  // capture this, so the object must not be copied or moved, and the menu must not pop up after
  // the struct is gone.
  explicit TButtonsTestMenu(TComponent* AOwner) : Menu(new TPopupMenu(AOwner)) {
    for (const char* ACaption : {"One", "Two", "-", "Three"}) Menu->Items().Add(TMenuItem::Create(ACaption));
    Closer = AllocateHWnd([this](TMessage& M) {
      if (M.Msg != WM_USER + 1) return;
      // This runs inside the menu's own loop, so the popup window exists and its place can be
      // read. The rectangle must be taken before CloseMenus, which ends the loop.
      std::vector<HWND> AWindows = TPopupMenu::OpenMenuWindows();
      if (!AWindows.empty()) {
        TRect R;
        GetWindowRect(AWindows.front(), R);
        Opened.push_back(R);
      }
      TPopupMenu::CloseMenus();
    });
    // Posted, not sent: a sent message would be handled at once inside OnPopup, whereas a posted
    // one waits until a message loop fetches it.
    Menu->OnPopup = [this](TObject*) { PostMessage(Closer, WM_USER + 1, 0, 0); };
  }
  // Frees the window alone; the menu is left to its owner or to the test.
  ~TButtonsTestMenu() { DeallocateHWnd(Closer); }
  TPopupMenu* Menu;
  HWND Closer;
  std::vector<TRect> Opened;
};

}  // namespace

TEST_F(ButtonsTest, DropDownKinds) {
  struct TCase {
    const char* Name;
    TqcButtonKind Kind;
    bool WithMenu;
    // The arrow part of a 100 pixel button starts at 100 - 15 = 85, so 84 and 85 test the two
    // sides of that border.
    int ClickX;
    int Clicks, Menus;
  };
  const TCase ACases[] = {
      {"standard clicks", qcbkStandard, true, 50, 1, 0},
      {"drop-down opens instead of clicking", qcbkDropDown, true, 50, 0, 1},
      {"drop-down without a menu clicks", qcbkDropDown, false, 50, 1, 0},
      {"left of the arrow part clicks", qcbkDropDownButton, true, 84, 1, 0},
      {"the arrow part opens", qcbkDropDownButton, true, 85, 0, 1},
  };
  for (const TCase& C : ACases) {
    SCOPED_TRACE(C.Name);
    TButtonsTestMenu AMenu(Form);
    TqcButton* AButton = MakeButton(10, 10, 100, 25);
    AButton->SetKind(C.Kind);
    // Without the assignment the menu still exists but is not attached, so an empty Opened shows
    // that the button fell back to a plain click.
    if (C.WithMenu) AButton->SetDropDownMenu(AMenu.Menu);
    int AClicks = 0;
    AButton->OnClick = [&](TObject*) { ++AClicks; };
    Show();
    ClickAt(AButton, C.ClickX, 12);
    ProcessPendingMessages();
    EXPECT_EQ(AClicks, C.Clicks);
    EXPECT_EQ(int(AMenu.Opened.size()), C.Menus);
    EXPECT_FALSE(AButton->IsMenuOpen()) << "closed up afterwards";
    // Button and menu are deleted per row, or the next row's button would lie on top of the old
    // one at the same place. Their owner, the form, drops them from its list, so TearDown does not
    // free them twice.
    delete AButton;
    delete AMenu.Menu;
  }
}

TEST_F(ButtonsTest, KeyboardOpensTheDropDownButtonsMenu) {
  TButtonsTestMenu AMenu(Form);
  TqcButton* AButton = MakeButton();
  AButton->SetKind(qcbkDropDownButton);
  AButton->SetDropDownMenu(AMenu.Menu);
  Show();
  // The key strokes go to the focused control, so the button needs the focus before the first one.
  AButton->SetFocus();
  InputKeyStroke(VK_DOWN);
  ProcessPendingMessages();
  EXPECT_TRUE(AMenu.Opened.empty()) << "a plain arrow does not open it";
  InputKeyStroke(VK_DOWN, {VK_MENU});
  ProcessPendingMessages();
  EXPECT_EQ(AMenu.Opened.size(), 1u);
  InputKeyStroke(VK_UP, {VK_SHIFT});
  ProcessPendingMessages();
  // Opened is not cleared in between, so the count of two means one opening by Alt+Down and one
  // more by Shift+Up.
  EXPECT_EQ(AMenu.Opened.size(), 2u);
}

TEST_F(ButtonsTest, MenuGoesBelowOrAboveAndNeverLeftOfZero) {
  TqcButton* AButton = MakeButton(10, 10, 100, 25);
  Show();
  TPoint ATop = AButton->ClientToScreen(TPoint{0, 0});
  // The argument is the height of the menu. With 60 pixels it fits below, so the position is the
  // lower left corner of the button.
  EXPECT_EQ(AButton->GetMenuPosition(60), TPoint(ATop.X, ATop.Y + 25));
  const int AScreen = GetSystemMetrics(SM_CYSCREEN);
  // A menu as high as the screen can't fit below the button, so its top is the button's top less
  // the full height, even though that is a negative coordinate here.
  EXPECT_EQ(AButton->GetMenuPosition(AScreen), TPoint(ATop.X, ATop.Y - AScreen)) << "no room below";
  // The button sits 10 pixels into the form, so its left edge is now at -40 on the screen, and the
  // menu position is held at 0.
  Form->SetBounds(-50, 100, 420, 200);
  ProcessPendingMessages();
  EXPECT_EQ(AButton->GetMenuPosition(60).X, 0);
  // the menu that opens lies right below the button, or right above it near
  // the bottom of the screen
  TButtonsTestMenu ARealMenu(Form);
  AButton->SetKind(qcbkDropDown);
  AButton->SetDropDownMenu(ARealMenu.Menu);
  // In the second round the button's top is at AScreen - 60 + 10 and its bottom at AScreen - 25,
  // which leaves 25 pixels below, too few for this menu.
  for (int AFormTop : {100, AScreen - 60}) {
    Form->SetBounds(100, AFormTop, 420, 50);
    ProcessPendingMessages();
    // Clears the previous round's rectangle so that front is the menu opened by this click.
    ARealMenu.Opened.clear();
    ClickAt(AButton, 20, 12);
    ProcessPendingMessages();
    ASSERT_EQ(ARealMenu.Opened.size(), 1u);
    const TRect& R = ARealMenu.Opened.front();
    TPoint AButtonTop = AButton->ClientToScreen(TPoint{0, 0});
    EXPECT_EQ(R.Height(), ARealMenu.Menu->PopupHeight());
    EXPECT_EQ(R.Left, AButtonTop.X);
    if (AFormTop == 100) EXPECT_EQ(R.Top, AButtonTop.Y + AButton->Height());
    else EXPECT_EQ(R.Bottom, AButtonTop.Y);
  }
  // a removed menu is forgotten
  auto* AMenu = new TPopupMenu(Form);
  AButton->SetDropDownMenu(AMenu);
  delete AMenu;
  EXPECT_EQ(AButton->DropDownMenu(), nullptr);
}

namespace {

// One way of painting per row block: a look-and-feel kind, with or without the native theme, or
// painting by the system.
struct TButtonsLook {
  const char* Name;
  TqcLookAndFeelKind Kind;
  bool Native, UseSystemPaint;
};
const TButtonsLook kButtonsLooks[] = {{"standard", lfStandard, false, false}, {"flat", lfFlat, false, false},
                                      {"ultraflat", lfUltraFlat, false, false}, {"native", lfStandard, true, false},
                                      {"system", lfStandard, false, true}};
// The values serve as column numbers and as indexes into the names below, so both lists must keep
// the same order. The paint test also counts on there being six.
enum TButtonsColumn { bcNormal, bcDefault, bcHot, bcPressed, bcFocused, bcDisabled };
const char* const kButtonsColumnNames[] = {"normal", "default", "hot", "pressed", "focused", "disabled"};

// Adds a fixed theme state to the fixture for tests that read pixels. Antialiasing is off so that
// exact colours can be compared, and the theme library is made present before the theme code is
// initialised and the theme switched on.
class ButtonsPaintTest : public ButtonsTest {
protected:
  void SetUp() override {
    ButtonsTest::SetUp();
    SetAntialiasing(false);
    SetThemeLibraryAbsent(false);
    qcInitializeUxTheme();
    qcInitializeThemeManager();
    SetThemeActive(true);
  }
};

}  // namespace

TEST_F(ButtonsPaintTest, EveryKindInEveryLookAndState) {
  auto AGlyph = ButtonsTestGlyph(32, 16);  // up and disabled slices
  const int kW = 96, kH = 25, kGap = 4;
  const TqcButtonKind AKinds[] = {qcbkStandard, qcbkDropDown, qcbkDropDownButton};
  const int ARowsPerLook = int(std::size(AKinds));
  // Six columns of 100 plus a gap give a width of 604; five looks of three kinds make 15 rows of
  // 29 plus a gap, a height of 439.
  Form->SetBounds(0, 0, 6 * (kW + kGap) + kGap, int(std::size(kButtonsLooks)) * ARowsPerLook * (kH + kGap) + kGap);
  Form->SetColor(clBtnFace);
  std::vector<std::pair<TqcButton*, TButtonsColumn>> AButtons;
  int ARow = 0;
  for (const TButtonsLook& ALook : kButtonsLooks) {
    for (TqcButtonKind AKind : AKinds) {
      for (int C = bcNormal; C <= bcDisabled; ++C) {
        TqcButton* AButton = MakeButton(kGap + C * (kW + kGap), kGap + ARow * (kH + kGap), kW, kH);
        AButton->SetCaption(kButtonsColumnNames[C]);
        AButton->SetKind(AKind);
        AButton->SetUseSystemPaint(ALook.UseSystemPaint);
        AButton->LookAndFeel()->SetKind(ALook.Kind);
        AButton->LookAndFeel()->SetNativeStyle(ALook.Native);
        // System painting is given up as soon as a button has a glyph, so the system look must go
        // without one to be tested at all.
        if (AKind == qcbkStandard && !ALook.UseSystemPaint) AButton->SetGlyph(AGlyph.get());
        if (C == bcDefault) AButton->SetDefault(true);
        if (C == bcDisabled) AButton->SetEnabled(false);
        AButtons.emplace_back(AButton, TButtonsColumn(C));
      }
      ++ARow;
    }
  }
  Show();
  for (auto& [AButton, AColumn] : AButtons) {
    // Hot and pressed have no property to set here; they are brought about by messages, and no
    // matching leave or release follows, so the states last for the picture.
    if (AColumn == bcHot) AButton->Perform(CM_MOUSEENTER, 0, 0);
    if (AColumn == bcPressed) AButton->Perform(BM_SETSTATE, 1, 0);
  }
  // one focused button per row
  for (auto& [AButton, AColumn] : AButtons)
    if (AColumn == bcFocused) {
      // The focus moves on with each round and just the last button keeps it, so this button is
      // repainted while it still has it.
      AButton->SetFocus();
      AButton->Repaint();
    }
  Form->Repaint();
  ProcessPendingMessages();
  for (auto& [AButton, AColumn] : AButtons) {
    SCOPED_TRACE(testing::Message() << AButton->LookAndFeel()->Kind() << " " << kButtonsColumnNames[AColumn]);
    // the face is drawn: the pixels differ from the form's colour somewhere
    bool AInk = false;
    // Samples every third pixel along the middle row. The reference pixel 1, 1 of the form lies in
    // the 4 pixel gap, so it shows the bare form colour.
    for (int X = 0; X < kW && !AInk; X += 3)
      AInk = GetWindowPixel(AButton->Handle(), X, kH / 2) != GetWindowPixel(Form->Handle(), 1, 1);
    EXPECT_TRUE(AInk);
  }
  const char* ADir = std::getenv("QM_EDIT_PNG_DIR");
  if (ADir) Form->SaveToPng(String(ADir) + "/qm-buttons.png");
  // the focus in each look: one picture per look, its focused buttons in turn
  size_t AFirst = 0;
  for (const TButtonsLook& ALook : kButtonsLooks) {
    // The buttons were added look by look, 3 x 6 = 18 at a time, so the first look has indexes 0
    // to 17 and the second 18 to 35. AFirst moves on by the same 18.
    for (size_t I = AFirst; I < AFirst + size_t(ARowsPerLook) * 6; ++I)
      if (AButtons[I].second == bcFocused && AButtons[I].first->Kind() == qcbkDropDownButton) {
        AButtons[I].first->SetFocus();
        ProcessPendingMessages();
        // None of these buttons had SetDefault called; the focus alone makes them report the
        // default state.
        EXPECT_EQ(AButtons[I].first->GetButtonState(), qcbsDefault) << ALook.Name;
      }
    AFirst += size_t(ARowsPerLook) * 6;
    if (ADir) Form->SaveToPng(String(ADir) + "/qm-buttons-focus-" + ALook.Name + ".png");
  }
}

TEST_F(ButtonsPaintTest, GlyphAndCaptionFollowTheLayout) {
  auto AGlyph = ButtonsTestGlyph(16, 16);
  const TButtonLayout ALayouts[] = {blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom};
  Form->SetBounds(0, 0, 4 * 104 + 4, 60);
  std::vector<TqcButton*> AButtons;
  for (int I = 0; I < 4; ++I) {
    TqcButton* AButton = MakeButton(4 + I * 104, 4, 100, 50);
    AButton->SetCaption("Layout");
    AButton->SetGlyph(AGlyph.get());
    AButton->SetLayout(ALayouts[I]);
    // With a fixed margin the glyph's distance from its side doesn't depend on the width of the
    // caption, so the pixels below can be worked out beforehand.
    AButton->SetMargin(4);
    AButton->LookAndFeel()->SetKind(lfFlat);
    AButtons.push_back(AButton);
  }
  Show();
  Form->Repaint();
  ProcessPendingMessages();
  // the glyph's black square: 4 pixels in from the margin edge of its side
  EXPECT_EQ(GetWindowPixel(AButtons[0]->Handle(), 4 + 8, 25), RGB(0, 0, 0));
  // The glyph is 16 wide and ends 4 before the right edge, so it starts at 80; 88 is its pixel 8,
  // inside the black square that covers 3 to 12.
  EXPECT_EQ(GetWindowPixel(AButtons[1]->Handle(), 100 - 4 - 8, 25), RGB(0, 0, 0));
  EXPECT_EQ(GetWindowPixel(AButtons[2]->Handle(), 50, 4 + 8), RGB(0, 0, 0));
  // The glyph starts at 50 - 4 - 16 = 30, so row 38 is again its pixel 8. Across, it is centred
  // from 42, which puts column 50 in the square too.
  EXPECT_EQ(GetWindowPixel(AButtons[3]->Handle(), 50, 50 - 4 - 8), RGB(0, 0, 0));
  const char* ADir = std::getenv("QM_EDIT_PNG_DIR");
  if (ADir) Form->SaveToPng(String(ADir) + "/qm-buttons-layout.png");
}

TEST(ButtonGlyph, ChangingTheBitmapItselfFreesTheImagesAndTells) {
  Application();
  TqcButtonGlyph AGlyph;
  int AChanges = 0;
  AGlyph.OnChange = [&](TObject*) { ++AChanges; };
  auto ABitmap = ButtonsTestGlyph(32, 16);
  AGlyph.SetGlyph(ABitmap.get());
  EXPECT_EQ(AChanges, 1);
  ASSERT_EQ(AGlyph.ImageIndex(bgiUp), 0);
  TqcGlyphList* AList = AGlyph.GlyphList();
  ASSERT_NE(AList, nullptr);
  // Resizes the bitmap held by the glyph, without going through SetGlyph. The glyph has to notice
  // by itself, since images cut for the old size no longer fit.
  AGlyph.Glyph()->SetSize(48, 16);
  EXPECT_EQ(AChanges, 2);
  EXPECT_EQ(AGlyph.GlyphList(), nullptr) << "the images made so far are gone";
  EXPECT_EQ(AGlyph.NumGlyphs(), 2) << "only a new glyph sets NumGlyphs";
  // The count of two is kept, so the new width of 48 is split into slices of 24, which are no
  // longer square.
  EXPECT_EQ(AGlyph.GlyphSize(), TSize(24, 16));
  // The image is made anew on request. Which index it gets doesn't matter here, only that there is
  // one.
  EXPECT_GE(AGlyph.ImageIndex(bgiUp), 0);
}
