// Forms show their own icon on the X server: the picture a desktop puts in the
// title bar and the task list (the window's _NET_WM_ICON), read back from it.
#include "display_fixture.h"

#include "platform/gui/Pictures.h"  // before the dialog's header, which names icon handles
#include "grid/qcFilterControlDialog.h"
#include "platform/gui/Icons.h"

using namespace display;

namespace {

class DisplayClientIcons : public DisplayTest {
protected:
  // The X window's icon once the server shows the form.
  TPixels ServerIcon(TCustomForm* f) {
    TPixels icon;
    WaitFor([&] {
      for (unsigned long w : X().WindowsTitled(f->Caption())) {
        icon = X().WindowIcon(w);
        if (!icon.Empty()) return true;
      }
      return false;
    });
    return icon;
  }
};

// An icon resource's pixels at its size, as 0x00RRGGBB over white.
TPixels ResourcePixels(const char* name, int size) {
  TIcon icon;
  icon.SetHandle(LoadIconSized(nullptr, name, size));
  TBitmap b;
  b.SetWidth(size);
  b.SetHeight(size);
  b.Canvas().Brush().SetColor(clWhite);
  b.Canvas().FillRect(TRect{0, 0, size, size});
  icon.Draw(b.Canvas(), TRect{0, 0, size, size});
  TPixels out(size, size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const COLORREF c = GetPixel(b.Canvas().Handle(), x, y);
      out.At(x, y) = uint32_t(GetRValue(c)) << 16 | uint32_t(GetGValue(c)) << 8 | GetBValue(c);
    }
  return out;
}

// The server's ARGB icon over white, as 0x00RRGGBB.
uint32_t OverWhite(uint32_t argb) {
  const uint32_t a = argb >> 24;
  auto mix = [&](int shift) { return ((((argb >> shift) & 0xFF) * a + 255 * (255 - a)) / 255) << shift; };
  return mix(16) | mix(8) | mix(0);
}

// Pixels that differ by more than a rounding step.
int Differing(const TPixels& server, const TPixels& ours) {
  int n = 0;
  for (int y = 0; y < ours.h; ++y)
    for (int x = 0; x < ours.w; ++x) {
      const uint32_t a = OverWhite(server.At(x, y)), b = ours.At(x, y);
      for (int shift : {16, 8, 0})
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 3) {
          ++n;
          break;
        }
    }
  return n;
}

}  // namespace

TEST_F(DisplayClientIcons, AFormsIconReachesTheServerAndFollowsChanges) {
  TForm form(nullptr);
  form.SetCaption("Icon on the server");
  form.SetBounds(40, 40, 240, 120);
  TIcon icon;
  icon.SetHandle(LoadIcon(nullptr, "QMR_IDLEICON"));
  form.SetIcon(&icon);
  form.Show();
  TPixels shown = ServerIcon(&form);
  ASSERT_EQ(shown.w, 32);
  EXPECT_EQ(Differing(shown, ResourcePixels("QMR_IDLEICON", 32)), 0);
  if (const char* dir = std::getenv("QM_DISPLAY_SHOTS")) SavePng(shown, std::string(dir) + "/client-icon-idle.png");

  icon.SetHandle(LoadIcon(nullptr, "QMR_ERRORICON"));
  form.SetIcon(&icon);
  EXPECT_TRUE(WaitFor([&] {
    TPixels now = ServerIcon(&form);
    return now.w == 32 && Differing(now, ResourcePixels("QMR_ERRORICON", 32)) == 0;
  })) << "the new icon replaces the old one";
  form.Hide();
}

// The filter builder dialog shows its own icon.
TEST_F(DisplayClientIcons, TheFilterBuilderDialogShowsItsIcon) {
  TfmFilterControlDialog dialog(nullptr);
  dialog.SetCaption("Filter builder");
  dialog.Show();
  TPixels shown = ServerIcon(&dialog);
  ASSERT_FALSE(shown.Empty());
  const TPixels ours = ResourcePixels("QCFILTERCONTROLDIALOGICON", shown.w);
  EXPECT_EQ(Differing(shown, ours), 0);
  if (const char* dir = std::getenv("QM_DISPLAY_SHOTS")) SavePng(shown, std::string(dir) + "/client-icon-filter-builder.png");
  Shot("client-filter-builder-with-icon", dialog.BoundsRect());
  dialog.Hide();
}
