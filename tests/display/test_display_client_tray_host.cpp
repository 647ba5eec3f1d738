// The tray host of the display tests (see the header): the desktop tray's side of
// the system tray protocol, with nothing more than the tests need.
#include "test_display_client_tray_host.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace clienttray {
namespace {

Display* Dpy(void* p) { return static_cast<Display*>(p); }

constexpr int kStripWidth = 160, kStripHeight = 32, kIconSize = 24, kScreenWidth = 1280;
constexpr long kRequestDock = 0;       // the tray opcode asking to dock
constexpr long kEmbeddedNotify = 0;    // the embedding message telling the icon it is in

// An icon's window may go at any moment (its program ends): what is asked about
// it then fails harmlessly instead of ending the test process.
int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

class TErrorsIgnored {
public:
  explicit TErrorsIgnored(Display* d) : FDpy(d), FOld(XSetErrorHandler(IgnoreErrors)) {}
  ~TErrorsIgnored() {
    XSync(FDpy, False);
    XSetErrorHandler(FOld);
  }

private:
  Display* FDpy;
  int (*FOld)(Display*, XErrorEvent*);
};

}  // namespace

TTrayHost::TTrayHost(const std::string& DisplayName) {
  Display* d = XOpenDisplay(DisplayName.c_str());
  if (!d) return;
  const int screen = DefaultScreen(d);
  const Window root = RootWindow(d, screen);
  const Atom selection = XInternAtom(d, ("_NET_SYSTEM_TRAY_S" + std::to_string(screen)).c_str(), False);
  XSetWindowAttributes a{};
  a.background_pixel = 0x404040;
  a.override_redirect = True;
  FWindow = XCreateWindow(d, root, kScreenWidth - kStripWidth, 0, kStripWidth, kStripHeight, 0, CopyFromParent,
                          InputOutput, CopyFromParent, CWBackPixel | CWOverrideRedirect, &a);
  long horizontal = 0;
  XChangeProperty(d, FWindow, XInternAtom(d, "_NET_SYSTEM_TRAY_ORIENTATION", False), XA_CARDINAL, 32,
                  PropModeReplace, reinterpret_cast<unsigned char*>(&horizontal), 1);
  XMapRaised(d, FWindow);
  XSetSelectionOwner(d, selection, FWindow, CurrentTime);
  if (XGetSelectionOwner(d, selection) != FWindow) {
    XDestroyWindow(d, FWindow);
    XCloseDisplay(d);
    return;
  }
  FOpcode = XInternAtom(d, "_NET_SYSTEM_TRAY_OPCODE", False);
  FXEmbed = XInternAtom(d, "_XEMBED", False);
  // the announcement a tray makes when it starts
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = root;
  e.xclient.message_type = XInternAtom(d, "MANAGER", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = CurrentTime;
  e.xclient.data.l[1] = long(selection);
  e.xclient.data.l[2] = long(FWindow);
  XSendEvent(d, root, False, StructureNotifyMask, &e);
  XSync(d, False);
  FDpy = d;
}

TTrayHost::~TTrayHost() {
  if (!FDpy) return;
  Display* d = Dpy(FDpy);
  {
    TErrorsIgnored guard(d);
    // the icons go back to the root before the strip goes, as a panel's do
    for (unsigned long icon : FIcons) {
      XUnmapWindow(d, icon);
      XReparentWindow(d, icon, DefaultRootWindow(d), 0, 0);
    }
    XDestroyWindow(d, FWindow);
  }
  XCloseDisplay(d);
}

void TTrayHost::Dock(unsigned long Icon) {
  Display* d = Dpy(FDpy);
  TErrorsIgnored guard(d);
  for (unsigned long i : FIcons)
    if (i == Icon) return;
  const int x = 4 + int(FIcons.size()) * (kIconSize + 4);
  FIcons.push_back(Icon);
  XSelectInput(d, Icon, StructureNotifyMask);
  XReparentWindow(d, Icon, FWindow, x, (kStripHeight - kIconSize) / 2);
  XResizeWindow(d, Icon, kIconSize, kIconSize);
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = Icon;
  e.xclient.message_type = FXEmbed;
  e.xclient.format = 32;
  e.xclient.data.l[0] = CurrentTime;
  e.xclient.data.l[1] = kEmbeddedNotify;
  e.xclient.data.l[3] = long(FWindow);
  XSendEvent(d, Icon, False, NoEventMask, &e);
  XMapRaised(d, Icon);
  XSync(d, False);
}

std::vector<TTrayHost::TIcon> TTrayHost::Icons() {
  std::vector<TIcon> out;
  if (!FDpy) return out;
  Display* d = Dpy(FDpy);
  TErrorsIgnored guard(d);
  while (XPending(d)) {
    XEvent e;
    XNextEvent(d, &e);
    if (e.type == ClientMessage && e.xclient.message_type == FOpcode && e.xclient.data.l[1] == kRequestDock)
      Dock(static_cast<unsigned long>(e.xclient.data.l[2]));
    else if (e.type == DestroyNotify)
      std::erase(FIcons, e.xdestroywindow.window);
  }
  for (unsigned long icon : FIcons) {
    XWindowAttributes wa;
    if (!XGetWindowAttributes(d, icon, &wa)) continue;
    Window child;
    int sx = 0, sy = 0;
    XTranslateCoordinates(d, icon, DefaultRootWindow(d), 0, 0, &sx, &sy, &child);
    out.push_back({icon, sx, sy, wa.width, wa.height, wa.map_state == IsViewable});
  }
  return out;
}

}  // namespace clienttray
