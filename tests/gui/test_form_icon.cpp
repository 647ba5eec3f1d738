// A form's own icon reaches the display's window: what the desktop shows in its
// title bar and task list. Without one the window shows the application's.
#include "test_gui_support.h"

#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QWindow>

#include "platform/gui/Forms.h"
#include "platform/gui/Icons.h"

using namespace guitest;

namespace {

class FormIconTest : public GuiTest {};

// The display's own window of a shown form, found by its title.
QWindow* DisplayWindowTitled(const String& title) {
  for (QWindow* q : QGuiApplication::topLevelWindows())
    if (q->isVisible() && q->title() == QString::fromStdString(title)) return q;
  return nullptr;
}

// The centre pixel of an icon (0 for none).
QRgb IconCentre(const QIcon& icon) {
  if (icon.isNull()) return 0;
  QImage img = icon.pixmap(32, 32).toImage();
  return img.isNull() ? 0 : img.pixel(img.width() / 2, img.height() / 2) | 0xFF000000u;
}

// The icon resource's own centre pixel.
QRgb ResourceCentre(const char* name) {
  TIcon icon;
  icon.SetHandle(LoadIcon(nullptr, name));
  TForm probe(nullptr);
  probe.SetCaption(String("probe ") + name);
  probe.SetIcon(&icon);
  probe.Show();
  Pump();
  QRgb c = IconCentre(DisplayWindowTitled(probe.Caption())->icon());
  probe.Hide();
  return c;
}

}  // namespace

TEST_F(FormIconTest, TheWindowShowsTheFormsIconAndFollowsItsChanges) {
  const QRgb idle = ResourceCentre("QMR_IDLEICON"), warning = ResourceCentre("QMR_WARNINGICON");
  ASSERT_NE(idle, 0u);
  ASSERT_NE(idle, warning) << "two pictures the test can tell apart";
  HICON application = LoadIcon(nullptr, "QMR_ERRORICON");
  SetDisplayIcon(application);
  DestroyIcon(application);
  const QRgb applicationCentre = IconCentre(QGuiApplication::windowIcon());
  ASSERT_NE(applicationCentre, idle);

  TForm form(nullptr);
  form.SetCaption("icon test");
  TIcon icon;
  icon.SetHandle(LoadIcon(nullptr, "QMR_IDLEICON"));
  // set before the window exists: the window takes it when it is made
  form.SetIcon(&icon);
  icon.SetHandle(nullptr);  // the form keeps a copy of its own
  form.Show();
  Pump();
  QWindow* q = DisplayWindowTitled("icon test");
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(IconCentre(q->icon()), idle);
  EXPECT_NE(SendMessage(form.Handle(), WM_GETICON, ICON_BIG, 0), 0);

  TIcon other;
  other.SetHandle(LoadIcon(nullptr, "QMR_WARNINGICON"));
  form.SetIcon(&other);
  EXPECT_EQ(IconCentre(q->icon()), warning);

  // a window made again (a changed border) keeps the icon
  form.SetBorderStyle(bsDialog);
  form.Show();
  Pump();
  q = DisplayWindowTitled("icon test");
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(IconCentre(q->icon()), warning);

  // none: the application's again
  form.SetIcon(nullptr);
  EXPECT_TRUE(form.Icon().Empty());
  EXPECT_EQ(IconCentre(q->icon()), applicationCentre);
  EXPECT_EQ(SendMessage(form.Handle(), WM_GETICON, ICON_BIG, 0), 0);
  SetDisplayIcon(nullptr);
}

// The two icons of the window message: the big one shows, else the small one;
// each answer is the icon it replaced.
TEST_F(FormIconTest, TheBigIconShowsElseTheSmallOne) {
  HWND top = MakeTop(10, 10, 200, 100, WS_POPUP | WS_VISIBLE);
  SetWindowText(top, "two icons");
  Pump();
  QWindow* q = DisplayWindowTitled("two icons");
  ASSERT_NE(q, nullptr);
  HICON small = LoadIconSized(nullptr, "QMR_ERRORICON", 16), big = LoadIcon(nullptr, "MAINICON");
  EXPECT_EQ(SendMessage(top, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small)), 0);
  EXPECT_FALSE(q->icon().isNull());
  EXPECT_EQ(q->icon().availableSizes().value(0).width(), 16);
  EXPECT_EQ(SendMessage(top, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big)), 0);
  EXPECT_EQ(q->icon().availableSizes().value(0).width(), 32);
  EXPECT_EQ(SendMessage(top, WM_SETICON, ICON_BIG, 0), reinterpret_cast<LRESULT>(big));
  EXPECT_EQ(q->icon().availableSizes().value(0).width(), 16);
  EXPECT_EQ(SendMessage(top, WM_GETICON, ICON_SMALL, 0), reinterpret_cast<LRESULT>(small));
  DestroyWindow(top);
  DestroyIcon(small);
  DestroyIcon(big);
}
