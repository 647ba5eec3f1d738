/*
 * Keeps notification icons in one table keyed by window and id, and mirrors them onto Qt tray
 * icons, or merely records them under the offscreen platform. Shell_NotifyIcon updates the table
 * first and then hands the entry to ShowOnQt; clicks travel back through PostClick as posted
 * messages. When an add finds no tray, a timer waits for one and broadcasts "TaskbarCreated",
 * which asks programs to add their icons again, while balloon text goes to Notify. Icons, recorded
 * notifications and registered message names share the state behind T(). The X11 window manager
 * check stands apart from that state.
 */
#include "Tray.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QtGui/qguiapplication_platform.h>
#include <dlfcn.h>
#include <xcb/xcb.h>
#ifdef QM_HAVE_QTDBUS
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#endif
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <type_traits>

#include "Icons.h"
#include "private/DCInternal.h"

using namespace qmgui;

namespace qmtray {

// Data is filled on both trays, while Qt stays null under the test tray. Erasing an entry destroys
// its QSystemTrayIcon, which takes the icon off the real tray.
struct TTrayEntry {
  TTestTrayIcon Data;
  std::unique_ptr<QSystemTrayIcon> Qt;  // the real tray's icon
};

// One instance serves the whole process, so what one test leaves here is seen by the next until
// ClearTestTray.
struct TTrayState {
  std::map<std::pair<HWND, UINT>, TTrayEntry> icons;
  bool testPresent = true;
  std::vector<String> notifications;
  // Upper-case name to number. Entries are not removed, not even by ClearTestTray, because
  // RegisterWindowMessage derives the next number from the map's size.
  std::map<String, UINT> messages;
};

// Built on the first call, so its use does not depend on the order in which static objects are
// constructed.
TTrayState& T() {
  static TTrayState s;
  return s;
}

// QSystemTrayIcon belongs to Qt Widgets, so the cast must find a full QApplication before the tray
// is asked about; a bare QGuiApplication answers false here.
bool RealTrayUsable() {
  return !UsingTestTray() && qobject_cast<QApplication*>(QCoreApplication::instance()) &&
         QSystemTrayIcon::isSystemTrayAvailable();
}

// The display tells nobody when a tray appears: while there is none it is looked
// for every few seconds, and one that appears is announced as a restarted shell
// announces itself, so the icons come back.
void WatchForTray() {
  // Non-null while a watch runs, so repeated failed adds share one timer.
  static QTimer* watch = nullptr;
  if (watch || UsingTestTray() || !qobject_cast<QApplication*>(QCoreApplication::instance())) return;
  watch = new QTimer(QCoreApplication::instance());
  QObject::connect(watch, &QTimer::timeout, [] {
    if (!QSystemTrayIcon::isSystemTrayAvailable()) return;
    // This runs inside the timer's own signal, so the timer is stopped and deleted later rather
    // than at once. The pointer is cleared before the broadcast, so an add that fails again can
    // start a new watch.
    watch->stop();
    watch->deleteLater();
    watch = nullptr;
    BroadcastMessage(RegisterWindowMessage("TaskbarCreated"), 0, 0);
  });
  watch->start(3000);
}

void Post(HWND wnd, UINT msg, UINT id, UINT what) { PostMessage(wnd, msg, WPARAM(id), LPARAM(what)); }

// A click becomes the pair of mouse messages a window expects: tcRight on id 7 posts the callback
// message twice with wParam 7, first with WM_RBUTTONDOWN, then with WM_RBUTTONUP. An icon without
// a callback message (0) posts nothing.
void PostClick(const TTestTrayIcon& d, TTrayClick click) {
  if (!d.CallbackMessage) return;
  auto post = [&](UINT what) { Post(d.Wnd, d.CallbackMessage, d.Id, what); };
  switch (click) {
    case tcLeft: post(WM_LBUTTONDOWN); post(WM_LBUTTONUP); break;
    case tcDouble: post(WM_LBUTTONDBLCLK); post(WM_LBUTTONUP); break;
    case tcRight: post(WM_RBUTTONDOWN); post(WM_RBUTTONUP); break;
    case tcMiddle: post(WM_MBUTTONDOWN); post(WM_MBUTTONUP); break;
    case tcBalloon: post(NIN_BALLOONUSERCLICK); break;
  }
}

// A balloon without a tray: the desktop's notification service, else the log.
void Notify(const String& title, const String& text, UINT timeoutMs) {
  // Recorded before the test-tray exit, so the list fills on every platform.
  T().notifications.push_back(title + ": " + text);
  if (UsingTestTray()) return;
#ifdef QM_HAVE_QTDBUS
  QDBusConnection bus = QDBusConnection::sessionBus();
  const QString service = "org.freedesktop.Notifications";
  // The call below does not wait for a reply, so a missing service has to be noticed beforehand
  // for the log to take over.
  if (bus.isConnected() && bus.interface() && bus.interface()->isServiceRegistered(service)) {
    QDBusInterface notifications(service, "/org/freedesktop/Notifications", service, bus);
    // The uint 0 asks for a new notification instead of replacing one. A timeout of 0 would mean
    // "never expires" to the service, so it is sent as 10000 ms.
    notifications.call(QDBus::NoBlock, "Notify", QCoreApplication::applicationName(), uint(0), QString(),
                       QString::fromStdString(title), QString::fromStdString(text), QStringList(), QVariantMap(),
                       int(timeoutMs ? timeoutMs : 10000));
    return;
  }
#else
  (void)timeoutMs;
#endif
  // Reached without D-Bus support, a session bus or a registered service. The variable's mere
  // presence silences the log, whatever its value.
  if (!std::getenv("QM_LOG_DISABLED")) std::fprintf(stderr, "notification: %s: %s\n", title.c_str(), text.c_str());
}

// The Qt icon is made on first use and updated afterwards. The table does not store the icon
// handle, so the picture must come in with the call, and hIcon is read only when iconChanged is
// set.
void ShowOnQt(TTrayEntry& icon, bool iconChanged, HICON hIcon, bool balloon) {
  if (!icon.Qt) {
    icon.Qt = std::make_unique<QSystemTrayIcon>();
    TTestTrayIcon key = icon.Data;
    QObject::connect(icon.Qt.get(), &QSystemTrayIcon::activated, [key](QSystemTrayIcon::ActivationReason r) {
      // The pointer is over the tray, in no window of ours: the window system
      // learns where it is from here, so that a menu opened for the click opens
      // at the pointer.
      const QPoint at = QCursor::pos();
      InputMouseMove(at.x(), at.y());
      switch (r) {
        case QSystemTrayIcon::Trigger: PostClick(key, tcLeft); break;
        case QSystemTrayIcon::DoubleClick: PostClick(key, tcDouble); break;
        case QSystemTrayIcon::Context: PostClick(key, tcRight); break;
        case QSystemTrayIcon::MiddleClick: PostClick(key, tcMiddle); break;
        default: break;
      }
    });
    QObject::connect(icon.Qt.get(), &QSystemTrayIcon::messageClicked, [key] { PostClick(key, tcBalloon); });
  }
  if (iconChanged) {
    QImage img = IconImage(hIcon);
    icon.Qt->setIcon(img.isNull() ? QIcon() : QIcon(QPixmap::fromImage(img)));
  }
  icon.Qt->setToolTip(QString::fromStdString(icon.Data.Tip));
  // Follows setIcon so that the icon appears with its picture, and precedes showMessage, which
  // needs a visible icon.
  icon.Qt->show();
  if (balloon && !icon.Data.Info.empty()) {
    // Compared as whole values: NIIF_INFO, NIIF_USER and unknown numbers all fall through to
    // Information.
    QSystemTrayIcon::MessageIcon kind = icon.Data.InfoFlags == NIIF_WARNING ? QSystemTrayIcon::Warning
                                        : icon.Data.InfoFlags == NIIF_ERROR ? QSystemTrayIcon::Critical
                                        : icon.Data.InfoFlags == NIIF_NONE  ? QSystemTrayIcon::NoIcon
                                                                            : QSystemTrayIcon::Information;
    icon.Qt->showMessage(QString::fromStdString(icon.Data.InfoTitle), QString::fromStdString(icon.Data.Info), kind,
                         int(icon.Data.Timeout));
  }
}

}  // namespace qmtray


// Steps through the UTF-8 text one character at a time and cuts where a character starts. "aéb" is
// four bytes; with maxChars 2 the index goes 0, 1, 3 and the result is the first three bytes,
// "aé".
String CutToCharacters(const String& text, size_t maxChars) {
  size_t chars = 0, i = 0;
  while (i < text.size()) {
    // Tested only while bytes remain, so a text of exactly maxChars characters comes back whole.
    if (chars == maxChars) return text.substr(0, i);
    unsigned char c = (unsigned char)text[i];
    // The lead byte's top bits give the length: 0xC3 >> 5 is 6, so two bytes; 0xE2 >> 4 is 14, so
    // three. A stray continuation byte counts as one.
    size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    // a sequence cut short or with a stray byte inside counts its lead byte alone
    for (size_t k = 1; k < len; ++k)
      if (i + k >= text.size() || ((unsigned char)text[i + k] >> 6) != 2) {
        len = 1;
        break;
      }
    i += len;
    ++chars;
  }
  return text;
}

bool IsTrayAvailable() {
  EnsureDisplay();
  return qmtray::UsingTestTray() ? qmtray::T().testPresent : qmtray::RealTrayUsable();
}

// Each doubt answers true; false needs an X connection on which no screen's root shows a
// redirecting client.
bool IsWindowManagerRunning() {
  EnsureDisplay();
  if (QGuiApplication::platformName() != "xcb") return true;
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
  if (!connection) return true;
  // The display plugin's own libxcb, already loaded, answers; the program does
  // not link it. Anything missing: counted as running, as before.
  void* xcb = dlopen("libxcb.so.1", RTLD_LAZY | RTLD_NOLOAD);
  if (!xcb) return true;
  // RTLD_NOLOAD still adds a reference to the loaded library, and this gives it back on each of
  // the returns below.
  struct TCloser {
    void* Lib;
    ~TCloser() { dlclose(Lib); }
  } closer{xcb};
  // The target pointer supplies the function type, so each looked-up address gets the signature
  // declared in the xcb header.
  auto find = [xcb](const char* name, auto* fn) {
    *fn = reinterpret_cast<std::remove_pointer_t<decltype(fn)>>(dlsym(xcb, name));
    return *fn != nullptr;
  };
  decltype(&xcb_get_setup) getSetup;
  decltype(&xcb_setup_roots_iterator) roots;
  decltype(&xcb_screen_next) nextScreen;
  decltype(&xcb_get_window_attributes) attributes;
  decltype(&xcb_get_window_attributes_reply) attributesReply;
  if (!find("xcb_get_setup", &getSetup) || !find("xcb_setup_roots_iterator", &roots) ||
      !find("xcb_screen_next", &nextScreen) || !find("xcb_get_window_attributes", &attributes) ||
      !find("xcb_get_window_attributes_reply", &attributesReply))
    return true;
  // A window manager is the client that redirects the root window's
  // substructure: it alone may, and it must, to manage the windows.
  for (xcb_screen_iterator_t it = roots(getSetup(connection)); it.rem > 0; nextScreen(&it)) {
    xcb_get_window_attributes_reply_t* reply = attributesReply(connection, attributes(connection, it.data->root), nullptr);
    // all_event_masks joins the selections of all clients, which is what reveals another program's
    // redirect. The bit is read before the reply is freed; a null reply counts as unmanaged.
    const bool managed = reply && (reply->all_event_masks & XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT);
    std::free(reply);
    if (managed) return true;
  }
  return false;
}

UINT RegisterWindowMessage(const String& name) {
  if (name.empty()) return 0;
  auto& m = qmtray::T().messages;
  String key = UpperCase(name);
  auto it = m.find(key);
  if (it != m.end()) return it->second;
  // The size is read before the insertion, so the first name gets 0xC000 and the second 0xC001.
  UINT id = UINT(0xC000 + m.size());
  m[key] = id;
  return id;
}

// Returns false for message kinds other than add, modify and delete.
bool Shell_NotifyIcon(DWORD message, const TNotifyIconData& data) {
  EnsureDisplay();
  auto& icons = qmtray::T().icons;
  auto key = std::make_pair(data.Wnd, data.uID);
  auto it = icons.find(key);
  // Handled ahead of the tray check, so an icon can be deleted after the tray has gone.
  if (message == NIM_DELETE) {
    if (it == icons.end()) return false;
    icons.erase(it);
    return true;
  }
  if (message != NIM_ADD && message != NIM_MODIFY) return false;
  const bool balloon = (data.uFlags & NIF_INFO) != 0;
  if (!IsTrayAvailable()) {
    if (message == NIM_ADD) qmtray::WatchForTray();
    // no tray to hold an icon: only the balloon's words reach the user
    if (balloon && !data.szInfo.empty())
      qmtray::Notify(CutToCharacters(data.szInfoTitle, kTrayInfoTitleChars), CutToCharacters(data.szInfo, kTrayInfoChars),
             data.uTimeout);
    // False even when the balloon's words were passed on, since no icon was added or changed.
    return false;
  }
  // One test refuses both misuses: adding an icon that exists (true == true) and modifying one
  // that does not (false == false).
  if ((message == NIM_ADD) == (it != icons.end())) return false;
  qmtray::TTrayEntry& icon = icons[key];
  qmtray::TTestTrayIcon& d = icon.Data;
  if (message == NIM_ADD) {
    d.Wnd = data.Wnd;
    d.Id = data.uID;
  } else {
    ++d.Changes;
  }
  // uFlags names the fields that are valid in this call; the others keep their stored values.
  if (data.uFlags & NIF_MESSAGE) d.CallbackMessage = data.uCallbackMessage;
  if (data.uFlags & NIF_TIP) d.Tip = CutToCharacters(data.szTip, kTrayTipChars);
  if (data.uFlags & NIF_ICON) d.IconSize = GetIconSize(data.hIcon);
  if (balloon) {
    // a new balloon replaces the one showing; empty text removes it
    d.Info = CutToCharacters(data.szInfo, kTrayInfoChars);
    d.InfoTitle = CutToCharacters(data.szInfoTitle, kTrayInfoTitleChars);
    d.InfoFlags = data.dwInfoFlags;
    d.Timeout = data.uTimeout;
  }
  // Comes last because ShowOnQt reads the tip and balloon from the entry. A fresh icon has its
  // picture set even without NIF_ICON.
  if (!qmtray::UsingTestTray()) qmtray::ShowOnQt(icon, (data.uFlags & NIF_ICON) || message == NIM_ADD, data.hIcon, balloon);
  return true;
}

namespace qmtray {

// EnsureDisplay goes first because the platform name is known only once the application object
// exists.
bool UsingTestTray() {
  EnsureDisplay();
  return QGuiApplication::platformName() == "offscreen";
}

// Copies, ordered by window and then id, so later changes to the tray do not show in them.
std::vector<TTestTrayIcon> TestTrayIcons() {
  std::vector<TTestTrayIcon> out;
  for (auto& [k, icon] : qmtray::T().icons) out.push_back(icon.Data);
  return out;
}

// Takes the same PostClick path as a real activation; an unknown icon is ignored.
void ClickTestTray(HWND wnd, UINT id, TTrayClick click) {
  auto it = qmtray::T().icons.find({wnd, id});
  if (it != qmtray::T().icons.end()) qmtray::PostClick(it->second.Data, click);
}

void SetTestTrayPresent(bool present) {
  // Worked out before testPresent is overwritten. The icons are cleared before the broadcast, so
  // windows that add theirs again are not refused as duplicates.
  bool appeared = present && !qmtray::T().testPresent;
  qmtray::T().testPresent = present;
  if (!present || appeared) qmtray::T().icons.clear();
  if (appeared) BroadcastMessage(RegisterWindowMessage("TaskbarCreated"), 0, 0);
}

std::vector<String> TestTrayNotifications() { return qmtray::T().notifications; }

void ClearTestTray() {
  qmtray::T().icons.clear();
  qmtray::T().notifications.clear();
  qmtray::T().testPresent = true;
}

}  // namespace qmtray
