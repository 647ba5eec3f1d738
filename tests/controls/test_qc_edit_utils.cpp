// The program-wide solid brush cache and the system colour change notice.
#include <gtest/gtest.h>

#include <climits>

#include "controls/qcEditUtils.h"
#include "platform/gui/Windows.h"

namespace {

// Checks a process-wide cache of solid brushes through its entry count, order and reference
// counts, and the notice that empties it when a system colour changes. Cache and listener are
// shared by the whole process, so SetUp and TearDown both finalize them; entries or notifiers left
// by one test would otherwise alter the counts in the next. SystemColorsChanged sets a colour to
// the value it already has, and the tests read the effect directly afterwards, without pumping
// messages.
class QcBrushCacheTest : public ::testing::Test {
protected:
  void SetUp() override {
    ProcessPendingMessages();
    qcFinalizeEditUtils();  // every test starts from a fresh program-wide state
  }
  void TearDown() override { qcFinalizeEditUtils(); }
  TqcSolidBrushCache& Cache() { return qcSolidBrushCache(); }
};

// Broadcasts a system colour change without changing any colour.
void SystemColorsChanged() {
  int index = COLOR_BTNFACE;
  COLORREF color = GetSysColor(index);
  SetSysColors(1, &index, &color);
}

}  // namespace

TEST_F(QcBrushCacheTest, OneBrushPerColourAndTheSystemsBrushForSystemColours) {
  HBRUSH red = qcGetSolidBrushByColor(clRed);
  ASSERT_NE(red, nullptr);
  EXPECT_EQ(qcGetSolidBrush(nullptr, clRed), red);
  EXPECT_EQ(Cache().Count(), 1);
  // The request that creates a brush leaves its count at 0, and the second request raises it to 1.
  EXPECT_EQ(Cache().RefCount(Cache().IndexOf(clRed)), 1);

  EXPECT_EQ(qcGetSolidBrushByColor(clBtnFace), GetSysColorBrush(COLOR_BTNFACE));
  EXPECT_EQ(qcGetSolidBrushByColor(clGradientInactiveCaption), GetSysColorBrush(28));
  EXPECT_EQ(Cache().Count(), 1) << "system colours are not cached";

  // Colours without a system brush still get a defined answer, cached by value.
  for (TColor c : {clNone, clDefault, TColor(clSystemColor | 30), TColor(clSystemColor | 0xFFFF)}) {
    HBRUSH b = qcGetSolidBrushByColor(c);
    EXPECT_NE(b, nullptr) << c;
    EXPECT_EQ(qcGetSolidBrushByColor(c), b) << c;
  }
  // clRed and the four colours of the loop.
  EXPECT_EQ(Cache().Count(), 5);
  // Kept in unsigned order: the system colours after every RGB value.
  EXPECT_EQ(Cache().IndexOf(clRed), 0);
  EXPECT_EQ(Cache().IndexOf(clNone), 1);
  EXPECT_EQ(Cache().IndexOf(clDefault), 2);
  EXPECT_EQ(Cache().IndexOf(TColor(clSystemColor | 30)), 3);

  qcClearSolidBrushCache();
  EXPECT_EQ(Cache().Count(), 0);
}

TEST_F(QcBrushCacheTest, AFullCacheEvictsTheLeastAskedColourFirstInColourOrder) {
  ASSERT_EQ(Cache().Capacity(), 128);
  for (int i = 0; i < 128; ++i) qcGetSolidBrushByColor(TColor(RGB(i, 0, 0)));
  // Every colour asked again, except 5 and 9: those two tie at the lowest count.
  for (int i = 0; i < 128; ++i)
    if (i != 5 && i != 9) qcGetSolidBrushByColor(TColor(RGB(i, 0, 0)));
  // The cache is now exactly full: 126 colours have count 1, while 5 and 9 still have 0.
  ASSERT_EQ(Cache().Count(), 128);

  qcGetSolidBrushByColor(clBlue);
  EXPECT_EQ(Cache().Count(), 128);
  EXPECT_EQ(Cache().IndexOf(TColor(RGB(5, 0, 0))), -1) << "the first of the least asked goes";
  EXPECT_NE(Cache().IndexOf(TColor(RGB(9, 0, 0))), -1);
  EXPECT_NE(Cache().IndexOf(clBlue), -1);

  // Now 9 and clBlue tie at count 0. The entry with the lower colour value goes, so the newcomer
  // clBlue stays.
  qcGetSolidBrushByColor(clLime);
  EXPECT_EQ(Cache().IndexOf(TColor(RGB(9, 0, 0))), -1);
  EXPECT_NE(Cache().IndexOf(clBlue), -1) << "a new colour starts at count 0 yet came after the tie";
}

TEST_F(QcBrushCacheTest, ReferenceCountsSaturate) {
  qcGetSolidBrushByColor(clTeal);
  int index = Cache().IndexOf(clTeal);
  // Starts at the largest int, where one more increment would overflow; the count must stay put
  // instead.
  Cache().SetRefCount(index, INT_MAX);
  qcGetSolidBrushByColor(clTeal);
  EXPECT_EQ(Cache().RefCount(index), INT_MAX);
}

TEST_F(QcBrushCacheTest, ASystemColourChangeEmptiesTheCache) {
  qcGetSolidBrushByColor(clRed);
  qcGetSolidBrushByColor(clGreen);
  ASSERT_EQ(Cache().Count(), 2);
  SystemColorsChanged();
  EXPECT_EQ(Cache().Count(), 0);
  EXPECT_NE(qcGetSolidBrushByColor(clRed), nullptr);
  EXPECT_EQ(Cache().Count(), 1) << "the next request makes a new brush";
  // Had the old entry survived the change, this second request would have raised its count to 1.
  EXPECT_EQ(Cache().RefCount(0), 0);
}

TEST_F(QcBrushCacheTest, NotifiersHearColourChangesInOrderAndOneThatGoesIsSkipped) {
  std::vector<int> heard;
  auto first = std::make_unique<TqcSystemPaletteChangedNotifier>();
  auto second = std::make_unique<TqcSystemPaletteChangedNotifier>();
  auto silent = std::make_unique<TqcSystemPaletteChangedNotifier>();  // no event
  auto third = std::make_unique<TqcSystemPaletteChangedNotifier>();
  first->OnSystemPaletteChanged = [&] { heard.push_back(1); };
  second->OnSystemPaletteChanged = [&] { heard.push_back(2); };
  std::unique_ptr<TqcSystemPaletteChangedNotifier> late;
  third->OnSystemPaletteChanged = [&] {
    heard.push_back(3);
    // One made during a notice is not told of it.
    late = std::make_unique<TqcSystemPaletteChangedNotifier>();
    late->OnSystemPaletteChanged = [&] { heard.push_back(4); };
  };
  // A notifier registers when it is constructed, so the one without an event counts too.
  EXPECT_EQ(qcSystemPaletteChangedListener().NotifierCount(), 4);
  SystemColorsChanged();
  EXPECT_EQ(heard, (std::vector<int>{1, 2, 3}));

  heard.clear();
  // Replaces the handler that made the late notifier, so no further one is created. The late one
  // stays registered and hears this second notice.
  third->OnSystemPaletteChanged = [&] { heard.push_back(3); };
  first->OnSystemPaletteChanged = [&] {
    heard.push_back(1);
    second.reset();  // goes while the walk is under way
  };
  SystemColorsChanged();
  // The second notifier was destroyed by the first one's handler before its turn came. The late
  // one registered last and so is told last.
  EXPECT_EQ(heard, (std::vector<int>{1, 3, 4}));
}

TEST_F(QcBrushCacheTest, FinalisationFreesEverythingAndStartsAgainOnUse) {
  HBRUSH before = qcGetSolidBrushByColor(clMaroon);
  ASSERT_NE(before, nullptr);
  auto notifier = std::make_unique<TqcSystemPaletteChangedNotifier>();
  // Finalizing while a notifier still exists means its destructor runs after the listener has
  // gone.
  qcFinalizeEditUtils();
  notifier.reset();  // outlived the listener: no crash
  qcClearSolidBrushCache();  // nothing to clear
  EXPECT_NE(qcGetSolidBrushByColor(clMaroon), nullptr);
  EXPECT_EQ(Cache().Count(), 1);
  EXPECT_EQ(qcGetSolidBrushByColor(clBtnShadow), GetSysColorBrush(COLOR_BTNSHADOW));
  SystemColorsChanged();
  EXPECT_EQ(Cache().Count(), 0) << "the restarted cache listens again";
}
