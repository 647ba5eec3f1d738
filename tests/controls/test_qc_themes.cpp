// The theme library bound by name, the theme-handle cache, theme changes and
// their notices, and the absent library.
#include <gtest/gtest.h>

#include <set>

#include "controls/qcThemeManager.h"
#include "platform/gui/Pictures.h"
#include "platform/gui/Windows.h"

namespace {

// Tests of the theme manager: they flip the simulated library and theme switches, then watch the
// effect through OpenTheme, the open counter, the stored class lists and the change notices. The
// switches and the manager's bindings are shared by the whole process, so the fixture puts them
// into the same state before and after each test.
class QcThemes : public ::testing::Test {
protected:
  void SetUp() override {
    SetAntialiasing(false);
    SetThemeLibraryAbsent(false);
    SetThemeActive(true);
    // Comes after the switches, because this call does the binding and the library must be present
    // by then.
    qcInitializeThemeManager();
  }
  void TearDown() override {
    SetThemeLibraryAbsent(false);
    SetThemeActive(true);
    // Binds again, so that a test ending with the library absent or the theme off leaves nothing
    // behind for the next one.
    qcInitializeThemeManager();
  }
};

// Counts the notices of one notificator.
struct TNoticeCounter {
  TqcThemeChangedNotificator Notificator;
  int Notices = 0;
  TNoticeCounter() {
    // The handler captures this, so a counter must stay where it was built: a copied handler would
    // still count into the original.
    Notificator.OnThemeChanged = [this] { ++Notices; };
  }
};

}  // namespace

TEST_F(QcThemes, BindsEveryFunctionByName) {
  const auto& names = qcUxThemeFunctionNames();
  EXPECT_EQ(names.size(), 46u);
  // A set drops duplicates, so the equal size shows that no name is listed twice; one repeated
  // name would give 45.
  EXPECT_EQ(std::set<String>(names.begin(), names.end()).size(), 46u);
  EXPECT_TRUE(qcIsThemeLibraryLoaded());
  EXPECT_EQ(qcBoundUxThemeFunctionCount(), 46);
  EXPECT_TRUE(qcThemesActive());
  EXPECT_TRUE(AreVisualStylesAvailable());
  EXPECT_STREQ(qcThemedObjectTypeClassList(totComboBox), "ComboBox");
  EXPECT_STREQ(qcThemedObjectTypeClassList(totWindow), "Window");
}

TEST_F(QcThemes, OpensEachTypeOnceAndAnswersTheCachedHandle) {
  // The counter runs on across opens, so the tests compare it with a starting value instead of a
  // fixed number.
  const int opens = qcThemeOpenCount();
  HTHEME button = OpenTheme(totButton);
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(OpenTheme(totButton), button);
  EXPECT_EQ(qcThemeOpenCount(), opens + 1);
  EXPECT_EQ(qcThemeClassList(totButton), "Button");
  // the same class list in other letters is the cached handle too
  EXPECT_EQ(OpenTheme(totButton, "BUTTON"), button);
  EXPECT_EQ(qcThemeOpenCount(), opens + 1);
  // a set of types opens the ones not open yet, once
  EXPECT_TRUE(AreVisualStylesAvailable(qcThemedTypes(totButton, totEdit, totHeader)));
  EXPECT_TRUE(AreVisualStylesAvailable(qcThemedTypes(totButton, totEdit, totHeader)));
  // The button was open already and accounts for the first; edit and header add two, and the
  // repeated query adds none: 1 + 2 = 3.
  EXPECT_EQ(qcThemeOpenCount(), opens + 3);
  // a type the theme has no class for: no handle, so the set is not available
  EXPECT_EQ(OpenTheme(totClock), nullptr);
  EXPECT_EQ(qcThemeClassList(totClock), "");
  // The button is open here, so one type without a handle is enough to fail the whole set.
  EXPECT_FALSE(AreVisualStylesAvailable(qcThemedTypes(totButton, totClock)));
}

TEST_F(QcThemes, ADifferentClassListClosesTheCachedHandleAndOpensAnew) {
  HTHEME edit = OpenTheme(totEdit);
  ASSERT_NE(edit, nullptr);
  const int opens = qcThemeOpenCount();
  HTHEME other = OpenTheme(totEdit, "NoSuchClass;ScrollBar");
  ASSERT_NE(other, nullptr);
  // The names in a list are tried in order within a single open: NoSuchClass finds nothing,
  // ScrollBar does, and the counter rises by one, not two.
  EXPECT_EQ(qcThemeOpenCount(), opens + 1);
  EXPECT_EQ(qcThemeClassList(totEdit), "NoSuchClass;ScrollBar");
  // A scroll bar part is defined only if the handle really belongs to the ScrollBar class, not to
  // the edit.
  EXPECT_TRUE(qcUxThemeFunctions().IsThemePartDefined(other, SBP_ARROWBTN, ABS_UPNORMAL));
  // the old handle was closed
  EXPECT_FALSE(qcUxThemeFunctions().IsThemePartDefined(edit, EP_EDITTEXT, ETS_NORMAL));
  // without a class list the stored one is kept
  EXPECT_EQ(OpenTheme(totEdit), other);
  // a list that opens nothing forgets the stored one; the next open takes the default again
  EXPECT_EQ(OpenTheme(totEdit, "NoSuchClass"), nullptr);
  EXPECT_EQ(qcThemeClassList(totEdit), "");
  HTHEME again = OpenTheme(totEdit);
  ASSERT_NE(again, nullptr);
  // An edit part shows that the default list was used, not the ScrollBar list stored earlier.
  EXPECT_TRUE(qcUxThemeFunctions().IsThemePartDefined(again, EP_EDITTEXT, ETS_NORMAL));
}

TEST_F(QcThemes, CloseThemeAnswersAsTheLibraryDoes) {
  ASSERT_NE(OpenTheme(totHeader, "Header"), nullptr);
  EXPECT_EQ(CloseTheme(totHeader), S_OK);
  EXPECT_EQ(qcThemeClassList(totHeader), "");
  EXPECT_EQ(CloseTheme(totHeader), S_OK);  // nothing open
  // Type numbers outside the enumeration, above or below, must be answered without a handle:
  // closing reports S_OK and opening gives null.
  EXPECT_EQ(CloseTheme(TqcThemedObjectType(99)), S_OK);
  EXPECT_EQ(OpenTheme(TqcThemedObjectType(99)), nullptr);
  EXPECT_EQ(OpenTheme(TqcThemedObjectType(-1)), nullptr);
  SetThemeActive(false);
  // With the theme off, closing answers S_FALSE, even for a valid type that has nothing open.
  EXPECT_EQ(CloseTheme(totHeader), S_FALSE);
}

TEST_F(QcThemes, ThemeChangeClosesEveryHandleAndTheyReopenLazilyWithTheirClassLists) {
  TNoticeCounter counter;
  // The class list is passed explicitly here, so that the reopening below can show it was
  // remembered.
  HTHEME spin = OpenTheme(totSpin, "ScrollBar");
  ASSERT_NE(spin, nullptr);
  ASSERT_NE(OpenTheme(totButton), nullptr);
  int opens = qcThemeOpenCount();

  SetThemeActive(false);
  EXPECT_EQ(counter.Notices, 1);
  EXPECT_FALSE(qcThemesActive());
  EXPECT_FALSE(AreVisualStylesAvailable());
  EXPECT_EQ(OpenTheme(totSpin), nullptr);
  EXPECT_FALSE(qcUxThemeFunctions().IsThemePartDefined(spin, SBP_ARROWBTN, ABS_UPNORMAL));  // closed
  // The refused open while the theme was off does not count.
  EXPECT_EQ(qcThemeOpenCount(), opens);

  SetThemeActive(true);
  EXPECT_EQ(counter.Notices, 2);
  EXPECT_TRUE(qcThemesActive());
  EXPECT_EQ(qcThemeOpenCount(), opens);  // nothing reopened before it is asked for
  HTHEME reopened = OpenTheme(totSpin);
  ASSERT_NE(reopened, nullptr);
  // No list was passed to the reopening, so this one was kept through the change; CloseTheme, in
  // contrast, forgets it.
  EXPECT_EQ(qcThemeClassList(totSpin), "ScrollBar");
  EXPECT_TRUE(qcUxThemeFunctions().IsThemePartDefined(reopened, SBP_ARROWBTN, ABS_UPNORMAL));
  // Only the spin was asked for, so the button stays closed and the count rises by one, not two.
  EXPECT_EQ(qcThemeOpenCount(), opens + 1);
}

TEST_F(QcThemes, ANoticeWalkTellsTheListedOnesOnceEvenWhenTheListChanges) {
  std::vector<String> told;
  auto first = std::make_unique<TqcThemeChangedNotificator>();
  auto second = std::make_unique<TqcThemeChangedNotificator>();
  auto third = std::make_unique<TqcThemeChangedNotificator>();
  std::unique_ptr<TqcThemeChangedNotificator> madeInNotice;
  // the first removes the second and makes a new one; the third destroys itself
  first->OnThemeChanged = [&] {
    told.push_back("first");
    // Destroys a listed notificator before its turn, so the walk must not reach it any more.
    second.reset();
    madeInNotice = std::make_unique<TqcThemeChangedNotificator>();
    madeInNotice->OnThemeChanged = [&] { told.push_back("new"); };
  };
  second->OnThemeChanged = [&] { told.push_back("second"); };
  third->OnThemeChanged = [&] {
    told.push_back("third");
    // Comes last, because destroying the notificator also destroys the handler that is running,
    // and its captures must not be used afterwards.
    third.reset();
  };
  SetThemeActive(false);
  EXPECT_EQ(told, (std::vector<String>{"first", "third"}));
  told.clear();
  // Replaced before the second change, because the old handler would assign madeInNotice again and
  // destroy the notificator whose notice is expected next.
  first->OnThemeChanged = [&] { told.push_back("first"); };
  SetThemeActive(true);
  EXPECT_EQ(told, (std::vector<String>{"first", "new"}));
}

TEST_F(QcThemes, AnAbsentLibraryMakesEveryChoiceNonNativeUntilItIsBoundAgain) {
  TNoticeCounter counter;
  // Opened first, so that there is a cached handle to lose when the library goes away.
  ASSERT_NE(OpenTheme(totButton), nullptr);
  SetThemeLibraryAbsent(true);
  qcInitializeThemeManager();
  EXPECT_FALSE(qcIsThemeLibraryLoaded());
  EXPECT_EQ(qcBoundUxThemeFunctionCount(), 0);
  EXPECT_FALSE(qcThemesActive());
  EXPECT_FALSE(AreVisualStylesAvailable());
  for (int t = 0; t < qcThemedObjectTypeCount; ++t) {
    EXPECT_EQ(OpenTheme(TqcThemedObjectType(t)), nullptr) << t;
    EXPECT_FALSE(AreVisualStylesAvailable(TqcThemedObjectType(t))) << t;
  }
  // Without the library the answer is S_FALSE, not the S_OK given for a type that merely has
  // nothing open.
  EXPECT_EQ(CloseTheme(totButton), S_FALSE);
  // the forwarders answer a failure instead of calling nowhere
  TBitmap bmp(10, 10);
  HDC dc = bmp.Canvas().Handle();
  TRect r(0, 0, 10, 10);
  TSize size;
  COLORREF color = 0;
  EXPECT_EQ(qcUxTheme::OpenThemeData(nullptr, "Button"), nullptr);
  EXPECT_EQ(qcUxTheme::DrawThemeBackground(nullptr, dc, BP_PUSHBUTTON, PBS_NORMAL, &r, nullptr), E_FAIL);
  EXPECT_EQ(qcUxTheme::GetThemePartSize(nullptr, dc, BP_CHECKBOX, 1, &r, TS_TRUE, &size), E_FAIL);
  EXPECT_EQ(qcUxTheme::GetThemeColor(nullptr, BP_PUSHBUTTON, 1, TMT_TEXTCOLOR, &color), E_FAIL);
  EXPECT_EQ(qcUxTheme::DrawThemeParentBackground(nullptr, dc, &r), E_FAIL);
  EXPECT_EQ(qcUxTheme::CloseThemeData(nullptr), E_FAIL);
  EXPECT_FALSE(qcUxTheme::IsThemeActive());
  EXPECT_FALSE(qcUxTheme::IsThemeBackgroundPartiallyTransparent(nullptr, BP_CHECKBOX, 1));
  // no receiver: a theme change goes unheard
  SetThemeActive(false);
  SetThemeActive(true);
  // With a receiver, switching off and on would have made two notices.
  EXPECT_EQ(counter.Notices, 0);

  SetThemeLibraryAbsent(false);
  qcInitializeThemeManager();
  EXPECT_TRUE(qcIsThemeLibraryLoaded());
  EXPECT_EQ(qcBoundUxThemeFunctionCount(), 46);
  EXPECT_TRUE(AreVisualStylesAvailable(qcThemedTypes(totButton, totScrollBar)));
  EXPECT_EQ(qcThemeClassList(totButton), "Button");
  // a notificator made before the library came back hears the changes again
  SetThemeActive(false);
  // Exactly one also shows that binding the library again sends no notice by itself.
  EXPECT_EQ(counter.Notices, 1);
}

TEST_F(QcThemes, ZeroClosedAndUnknownHandlesAndPartsGetDefinedAnswers) {
  TBitmap bmp(20, 20);
  HDC dc = bmp.Canvas().Handle();
  TRect r(0, 0, 20, 20), content;
  TSize size;
  COLORREF color = 0;
  HTHEME button = OpenTheme(totButton);
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(qcUxTheme::DrawThemeBackground(button, dc, 99, 1, &r, nullptr), E_FAIL);  // unknown part
  EXPECT_EQ(qcUxTheme::DrawThemeBackground(button, dc, BP_PUSHBUTTON, 99, &r, nullptr), E_FAIL);  // unknown state
  EXPECT_EQ(qcUxTheme::GetThemePartSize(button, dc, 99, 1, &r, TS_TRUE, &size), E_FAIL);
  EXPECT_EQ(qcUxTheme::GetThemeBackgroundContentRect(button, dc, 99, 1, &r, &content), E_FAIL);
  EXPECT_FALSE(qcUxTheme::IsThemeBackgroundPartiallyTransparent(button, 99, 1));
  // Neither null nor a number that was never handed out may be followed as a pointer; drawing
  // reports E_FAIL, the colour query and closing report E_INVALIDARG.
  for (HTHEME t : {HTHEME(nullptr), reinterpret_cast<HTHEME>(uintptr_t(0xdead))}) {
    EXPECT_EQ(qcUxTheme::DrawThemeBackground(t, dc, BP_PUSHBUTTON, PBS_NORMAL, &r, nullptr), E_FAIL);
    EXPECT_EQ(qcUxTheme::GetThemeColor(t, BP_PUSHBUTTON, 1, TMT_TEXTCOLOR, &color), E_INVALIDARG);
    EXPECT_EQ(qcUxTheme::CloseThemeData(t), E_INVALIDARG);
  }
  // a handle closed by a theme change is refused, not read
  SetThemeActive(false);
  // The theme is active again, so the refusals below come from the stale handle and not from a
  // theme that is off.
  SetThemeActive(true);
  EXPECT_EQ(qcUxTheme::DrawThemeBackground(button, dc, BP_PUSHBUTTON, PBS_NORMAL, &r, nullptr), E_FAIL);
  EXPECT_EQ(qcUxTheme::GetThemeColor(button, BP_PUSHBUTTON, 1, TMT_TEXTCOLOR, &color), E_INVALIDARG);
  EXPECT_EQ(qcUxTheme::CloseThemeData(button), E_INVALIDARG);
  EXPECT_NE(OpenTheme(totButton), button);  // handles are never given twice
}

TEST_F(QcThemes, TheListViewBorderIsAOnePixelFrameInTheBorderColour) {
  HTHEME list = OpenTheme(totListView);
  ASSERT_NE(list, nullptr);
  TBitmap bmp(30, 20);
  TCanvas& canvas = bmp.Canvas();
  // A known background lets the pixel check tell the frame from everything left untouched.
  canvas.Brush().SetColor(clWhite);
  canvas.FillRect(TRect(0, 0, 30, 20));
  HDC dc = canvas.Handle();
  const TRect r(2, 3, 27, 17);
  ASSERT_EQ(qcUxTheme::DrawThemeBackground(list, dc, LVP_BORDER, 1, &r, nullptr), S_OK);
  COLORREF border = 0;
  ASSERT_EQ(qcUxTheme::GetThemeColor(list, LVP_BORDER, 1, TMT_BORDERCOLOR, &border), S_OK);
  TRect content;
  ASSERT_EQ(qcUxTheme::GetThemeBackgroundContentRect(list, dc, LVP_BORDER, 1, &r, &content), S_OK);
  // One pixel comes off each side of r: 2 + 1, 3 + 1, 27 - 1 and 17 - 1.
  EXPECT_EQ(content, TRect(3, 4, 26, 16));
  int borderSize = 0;
  EXPECT_EQ(qcUxThemeFunctions().GetThemeInt(list, LVP_BORDER, 1, TMT_BORDERSIZE, &borderSize), S_OK);
  EXPECT_EQ(borderSize, 1);
  // Covers the whole bitmap, so painting outside r or filling its interior fails too.
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 30; ++x) {
      const bool inside = x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
      // Right and Bottom are exclusive, hence the - 1: at y = 10, x = 26 is the last frame column,
      // while x = 25 and x = 27 must stay white.
      const bool frame = inside && (x == r.Left || x == r.Right - 1 || y == r.Top || y == r.Bottom - 1);
      EXPECT_EQ(GetPixel(dc, x, y), frame ? border : RGB(255, 255, 255)) << x << "," << y;
    }
}
