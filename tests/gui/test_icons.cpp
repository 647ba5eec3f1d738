// The system's and the program's drawn icons.
#include <cstdlib>

#include "platform/gui/Icons.h"
#include "test_gui_support.h"

namespace {

// Loads icons by system id or by resource name, then checks their size, their transparent corner
// and their colours. One table drives the first two tests, and its order matters: the second test
// uses an entry's position as its column on the sheet and compares entries from index 5 on. Icons
// that load belong to the test, which destroys each one after use.
struct TIconCase {
  const char* Name;
  int Id;  // 0: by name
};
const TIconCase kIcons[] = {
    {"application", 32512}, {"error", 32513}, {"question", 32514}, {"warning", 32515}, {"information", 32516},
    {"MAINICON", 0},        {"QMR_IDLEICON", 0}, {"QMR_WARNINGICON", 0}, {"QMR_ERRORICON", 0},
};

HICON Load(const TIconCase& c, int size) {
  // An Id of 0 selects the overload that looks up by name, so 0 cannot stand for a real id here.
  return c.Id ? LoadIconSized(nullptr, c.Id, size) : LoadIconSized(nullptr, c.Name, size);
}

}  // namespace

TEST(Icons, EveryKnownIconComesAtEachSize) {
  for (const TIconCase& c : kIcons) {
    SCOPED_TRACE(c.Name);
    for (int size : {16, 32, 48, 24}) {
      HICON icon = Load(c, size);
      ASSERT_NE(icon, nullptr);
      EXPECT_EQ(GetIconSize(icon), (TSize{size, size}));
      DestroyIcon(icon);
    }
  }
  HICON plain = LoadIcon(nullptr, "qmr_idleicon");
  EXPECT_EQ(GetIconSize(plain), (TSize{32, 32})) << "names have no case; LoadIcon gives 32 px";
  DestroyIcon(plain);
  // The id just past the table's last one: an unknown id gives null, as do an unknown name and a
  // size of 0.
  EXPECT_EQ(LoadIcon(nullptr, 32517), nullptr);
  EXPECT_EQ(LoadIcon(nullptr, "NOSUCHICON"), nullptr);
  EXPECT_EQ(LoadIconSized(nullptr, "MAINICON", 0), nullptr);
  EXPECT_EQ(GetIconSize(nullptr), (TSize{0, 0}));
}

TEST(Icons, TheyAreTransparentAroundAndDifferByState) {
  // One 52 px cell per table entry, a 48 px icon with 2 px on each side; the ninth icon starts at
  // x = 8 * 52 + 2 = 418. A longer table needs a wider sheet.
  guitest::TSurface sheet(9 * 52, 52);
  sheet.Clear(RGB(255, 255, 255));
  std::vector<std::vector<COLORREF>> centres;
  for (size_t i = 0; i < std::size(kIcons); ++i) {
    int x = int(i) * 52 + 2;
    for (int size : {16, 32, 48}) {
      HICON icon = Load(kIcons[i], size);
      guitest::TSurface one(size, size);
      one.Clear(RGB(255, 0, 255));
      DrawIcon(one.dc, 0, 0, icon);
      // Magenta still at the corner means the icon drew nothing there; 32515 is exempt.
      if (size == 32 && kIcons[i].Id != 32515) {
        EXPECT_EQ(one.At(0, 0), RGB(255, 0, 255)) << kIcons[i].Name;
      }
      if (size == 48) DrawIcon(sheet.dc, x, 2, icon);
      DestroyIcon(icon);
    }
    HICON icon = Load(kIcons[i], 32);
    guitest::TSurface one(32, 32);
    DrawIcon(one.dc, 0, 0, icon);
    centres.push_back({one.At(16, 12), one.At(27, 27)});
    DestroyIcon(icon);
  }
  // the four state icons are told apart by their colours
  for (size_t a = 5; a < 9; ++a)
    for (size_t b = a + 1; b < 9; ++b) EXPECT_NE(centres[a], centres[b]) << kIcons[a].Name << " " << kIcons[b].Name;
  if (const char* dir = std::getenv("QM_GUI_PNG_DIR")) SaveBitmapImage(sheet.bmp, String(dir) + "/icons.png");
}

// Passes if every call runs through; no result is compared.
TEST(Icons, TheDisplayTakesTheApplicationsIcon) {
  HICON icon = LoadIcon(nullptr, "QMR_WARNINGICON");
  SetDisplayIcon(icon);
  DestroyIcon(icon);  // the display keeps a copy
  SetDisplayIcon(nullptr);
}
