// The X side of the display tests: Xvfb, XTEST input, reading the root window.
#include "display_xserver.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace display {
namespace {

// Starts a private Xvfb, feeds it XTEST events and reads windows and pixels back over a client
// connection of its own. The constructor launches the server, learns its display number through a
// pipe, points DISPLAY at it and then opens the connection; a failure on the way leaves FDpy null
// and the reason in FWhy. Get must therefore run before the window system first connects, and the
// input and reading methods need Running() to be true. Keys and buttons that are down are
// recorded, so that ReleaseAll can lift them and Stop can do so before it closes the connection.
Display* Dpy(void* p) { return static_cast<Display*>(p); }

std::string FindProgram(const char* name) {
  std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  // The usual folders come last, so the search works with PATH unset and an entry of PATH still
  // wins.
  path += ":/usr/bin:/bin";
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    std::string dir = path.substr(start, end - start);
    if (!dir.empty()) {
      std::string full = dir + "/" + name;
      if (access(full.c_str(), X_OK) == 0) return full;
    }
    start = end + 1;
  }
  return {};
}

}  // namespace

// Negative sizes count as zero before the cast to size_t, which would turn them into huge numbers;
// w and h keep the values given, and Empty() answers true for them.
TPixels::TPixels(int width, int height, uint32_t fill)
    : w(width), h(height), px(size_t(std::max(width, 0)) * size_t(std::max(height, 0)), fill) {}

// ---------------------------------------------------------------- the server

TXServer& TXServer::Get() {
  // Allocated once and not deleted here, so the destructor does not run by itself at exit: Stop
  // ends the server in order, otherwise the death signal set in StartXvfb does.
  static TXServer* s = new TXServer;
  return *s;
}

TXServer::TXServer() {
  if (!StartXvfb()) return;
  std::string name = ":" + std::to_string(FDisplay);
  // the window system's display connects when first used, after this
  setenv("DISPLAY", name.c_str(), 1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  // The authority file and input method of the surrounding desktop have no part in this server:
  // keys should reach the windows without an input method between.
  unsetenv("XAUTHORITY");
  unsetenv("QT_IM_MODULE");
  int major = 0, minor = 0, ev = 0, err = 0;
  Display* d = XOpenDisplay(name.c_str());
  if (!d) {
    FWhy = "cannot connect to the Xvfb on " + name;
    return;
  }
  if (!XTestQueryExtension(d, &ev, &err, &major, &minor)) {
    XCloseDisplay(d);
    FWhy = "the Xvfb has no XTEST extension";
    return;
  }
  // Keeps this connection's requests running while another client holds a server grab.
  XTestGrabControl(d, True);
  // Set last, so Running() is true only when every step before it succeeded.
  FDpy = d;
}

// With -displayfd the server picks a free display itself and writes its number and a newline to
// the pipe. Once the fork has succeeded FPid is kept even if the wait fails, so that Stop can
// still end the child.
bool TXServer::StartXvfb() {
  std::string xvfb = FindProgram("Xvfb");
  if (xvfb.empty()) {
    FWhy = "Xvfb is not installed (scripts/setup installs the xvfb package)";
    return false;
  }
  int fds[2];
  if (pipe(fds) != 0) {
    FWhy = "no pipe for Xvfb";
    return false;
  }
  std::string fdText = std::to_string(fds[1]);
  pid_t pid = fork();
  if (pid == 0) {
    // the server goes with the test process, however that ends
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    close(fds[0]);
    int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
      dup2(null, 0);
      dup2(null, 1);
      dup2(null, 2);
    }
    execl(xvfb.c_str(), "Xvfb", "-displayfd", fdText.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
          "-noreset", "+extension", "XTEST", static_cast<char*>(nullptr));
    // Leaves without the exit handlers and buffered output copied from the test process. The
    // pipe's end closes with the child, which the parent reads as a failed start.
    _exit(127);
  }
  // The parent must drop its own write end: while that is open, a child that dies would never give
  // end of file, and the loop would wait out its 20 seconds.
  close(fds[1]);
  if (pid < 0) {
    close(fds[0]);
    FWhy = "cannot start Xvfb";
    return false;
  }
  FPid = pid;
  // the server writes its display number once it accepts connections
  std::string got;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd p{fds[0], POLLIN, 0};
    // Short waits let the deadline be checked about ten times a second, even when the server stays
    // silent.
    if (poll(&p, 1, 100) <= 0) continue;
    char buf[32];
    ssize_t n = read(fds[0], buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, size_t(n));
    if (got.find('\n') != std::string::npos) break;
  }
  close(fds[0]);
  // The newline proves the number is whole: "1" read from a "12\n" still under way would name
  // another display.
  if (got.empty() || got.find('\n') == std::string::npos) {
    FWhy = "Xvfb did not start";
    return false;
  }
  FDisplay = std::atoi(got.c_str());
  return true;
}

TXServer::~TXServer() { Stop(); }

void TXServer::Stop() {
  if (FDpy) {
    ReleaseAll();
    XCloseDisplay(Dpy(FDpy));
    FDpy = nullptr;
  }
  if (FPid > 0) {
    kill(FPid, SIGTERM);
    // Up to 200 waits of 10 ms give the server about two seconds to end by itself before SIGKILL.
    // waitpid also reaps it, and FPid = -1 makes a second Stop harmless.
    for (int i = 0; i < 200; ++i) {
      if (waitpid(FPid, nullptr, WNOHANG) == FPid) {
        FPid = -1;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(FPid, SIGKILL);
    waitpid(FPid, nullptr, 0);
    FPid = -1;
  }
}

void TXServer::Sync() {
  if (FDpy) XSync(Dpy(FDpy), False);
}

// Without wait the motion may stay in Xlib's buffer, which makes long runs of moves cheap; the
// next Sync sends them on and waits for the server.
void TXServer::MoveTo(int x, int y, bool wait) {
  XTestFakeMotionEvent(Dpy(FDpy), -1, x, y, CurrentTime);
  if (wait) Sync();
}

void TXServer::Button(int button, bool down) {
  XTestFakeButtonEvent(Dpy(FDpy), unsigned(button), down, CurrentTime);
  auto& b = FDownButtons;
  // Removing before adding keeps a button in the list at most once, however often it is pressed.
  b.erase(std::remove(b.begin(), b.end(), button), b.end());
  if (down) b.push_back(button);
  Sync();
}

void TXServer::Click(int x, int y, int button) {
  MoveTo(x, y);
  Button(button, true);
  Button(button, false);
}

void TXServer::Wheel(int x, int y, int notches) {
  MoveTo(x, y);
  // The X server has no wheel events: each notch is a press and release of button 4 or 5, so -3
  // clicks button 5 three times, and 0 only moves the pointer.
  int b = notches > 0 ? 4 : 5;
  for (int i = 0; i < std::abs(notches); ++i) {
    Button(b, true);
    Button(b, false);
  }
}

unsigned TXServer::KeyCode(unsigned long keysym) {
  Display* d = Dpy(FDpy);
  ::KeyCode code = XKeysymToKeycode(d, keysym);
  if (code) return code;
  // a key code that types nothing gets the symbol
  int minCode = 0, maxCode = 0, per = 0;
  XDisplayKeycodes(d, &minCode, &maxCode);
  KeySym* map = XGetKeyboardMapping(d, ::KeyCode(minCode), maxCode - minCode + 1, &per);
  unsigned spare = 0;
  // Searches from the top for a code whose symbols are all empty. The map holds per symbols for
  // each code, starting at minCode: with minCode 8 and per 7, code 10 begins at index 14. Codes
  // already borrowed are passed over, so a later symbol does not replace an earlier one.
  for (int c = maxCode; c > minCode && !spare; --c) {
    bool empty = true;
    for (int i = 0; i < per; ++i)
      if (map[(c - minCode) * per + i] != NoSymbol) empty = false;
    if (empty && c != 255 && std::find(FBorrowedCodes.begin(), FBorrowedCodes.end(), unsigned(c)) == FBorrowedCodes.end())
      spare = unsigned(c);
  }
  XFree(map);
  if (!spare) return 0;
  // The symbol goes on both the plain and the shifted level, so it comes out the same with Shift
  // held.
  KeySym syms[2] = {keysym, keysym};
  XChangeKeyboardMapping(d, int(spare), 2, syms, 1);
  FBorrowedCodes.push_back(spare);
  Sync();
  return spare;
}

void TXServer::Key(unsigned long keysym, bool down) {
  unsigned code = KeyCode(keysym);
  // On failure the assertion returns from Key, so nothing is sent or recorded for code 0.
  ASSERT_NE(code, 0u) << "no key code for symbol " << keysym;
  XTestFakeKeyEvent(Dpy(FDpy), code, down, CurrentTime);
  auto& k = FDownKeys;
  k.erase(std::remove(k.begin(), k.end(), code), k.end());
  if (down) k.push_back(code);
  Sync();
}

void TXServer::Tap(unsigned long keysym, std::initializer_list<unsigned long> held) {
  for (unsigned long h : held) Key(h, true);
  Key(keysym, true);
  Key(keysym, false);
  // Released in reverse, as fingers would: held {Control, Shift} goes down Control, Shift and
  // comes up Shift, Control.
  for (auto it = std::rbegin(held); it != std::rend(held); ++it) Key(*it, false);
}

void TXServer::Type(const std::string& keys) {
  Display* d = Dpy(FDpy);
  // Latin-1 characters have key symbols equal to their codes. The unsigned type matters: 0xE4 in a
  // signed char would turn negative and name no such symbol.
  for (unsigned char c : keys) {
    unsigned long sym = c;
    unsigned code = KeyCode(sym);
    // Shift is needed only when the plain level lacks the symbol and the shifted one has it: on a
    // US map 'A' takes Shift, 'a' does not.
    bool shifted = code && XkbKeycodeToKeysym(d, ::KeyCode(code), 0, 0) != sym &&
                   XkbKeycodeToKeysym(d, ::KeyCode(code), 0, 1) == sym;
    if (shifted) Tap(sym, {ks::Shift_L});
    else Tap(sym);
  }
}

bool TXServer::UseKeymap(const std::string& symbols) {
  Display* d = Dpy(FDpy);
  XkbComponentNamesRec names{};
  // The names structure takes pointers to writable characters, so these strings must live until
  // the call returns.
  std::string keycodes = "evdev+aliases(qwerty)", types = "complete", compat = "complete";
  names.keycodes = keycodes.data();
  names.types = types.data();
  names.compat = compat.data();
  std::string sym = symbols;
  names.symbols = sym.data();
  XkbDescPtr xkb = XkbGetKeyboardByName(d, XkbUseCoreKbd, &names, XkbGBN_AllComponentsMask,
                                        XkbGBN_AllComponentsMask & ~XkbGBN_GeometryMask, True);
  if (!xkb) return false;
  XkbFreeKeyboard(xkb, XkbAllComponentsMask, True);
  // The new map replaces the symbols put on spare codes, so those codes are free to be judged
  // afresh.
  FBorrowedCodes.clear();
  Sync();
  return true;
}

void TXServer::ReleaseAll() {
  if (!FDpy) return;
  // Uses the recorded key codes rather than symbols, so a key is still released after UseKeymap
  // has changed what it types.
  for (unsigned k : std::vector<unsigned>(FDownKeys)) XTestFakeKeyEvent(Dpy(FDpy), k, False, CurrentTime);
  for (int b : std::vector<int>(FDownButtons)) XTestFakeButtonEvent(Dpy(FDpy), unsigned(b), False, CurrentTime);
  FDownKeys.clear();
  FDownButtons.clear();
  Sync();
}

// The rectangle must lie wholly inside the root window, as XGetImage demands. The mask clears the
// top byte, so pixels compare as plain 0x00RRGGBB.
TPixels TXServer::Grab(int x0, int y0, int width, int height) {
  TPixels out(width, height);
  Display* d = Dpy(FDpy);
  XImage* img = XGetImage(d, DefaultRootWindow(d), x0, y0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
  if (!img) return {};
  for (int y = 0; y < out.h; ++y)
    for (int x = 0; x < out.w; ++x) out.At(x, y) = uint32_t(XGetPixel(img, x, y)) & 0xFFFFFF;
  XDestroyImage(img);
  return out;
}

std::vector<unsigned long> TXServer::WindowsTitled(const std::string& title) {
  std::vector<unsigned long> out;
  Display* d = Dpy(FDpy);
  Window root = 0, parent = 0;
  Window* kids = nullptr;
  unsigned n = 0;
  if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &kids, &n)) return out;
  Atom netName = XInternAtom(d, "_NET_WM_NAME", False);
  for (unsigned i = 0; i < n; ++i) {
    // Either property may carry the title; the break after a match keeps a window that has both
    // from being listed twice.
    for (Atom prop : {netName, Atom(XA_WM_NAME)}) {
      Atom type = 0;
      int format = 0;
      unsigned long count = 0, after = 0;
      unsigned char* data = nullptr;
      if (XGetWindowProperty(d, kids[i], prop, 0, 1024, False, AnyPropertyType, &type, &format, &count, &after,
                             &data) == Success &&
          data) {
        bool same = format == 8 && std::string(reinterpret_cast<char*>(data), count) == title;
        XFree(data);
        if (same) {
          out.push_back(kids[i]);
          break;
        }
      }
    }
  }
  if (kids) XFree(kids);
  return out;
}

TPixels TXServer::WindowIcon(unsigned long window) {
  TPixels best;
  Display* d = Dpy(FDpy);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, Window(window), XInternAtom(d, "_NET_WM_ICON", False), 0, 1 << 20, False, XA_CARDINAL,
                         &type, &format, &count, &after, &data) != Success || !data)
    return best;
  // width, height, then the pixels (ARGB, one per long), for each size in turn
  const unsigned long* v = reinterpret_cast<const unsigned long*>(data);
  for (unsigned long i = 0; format == 32 && i + 2 <= count;) {
    const unsigned long w = v[i], h = v[i + 1];
    // The size limits keep w * h small, and the last test stops at a picture that claims more
    // pixels than the property holds.
    if (w == 0 || h == 0 || w > 1024 || h > 1024 || i + 2 + w * h > count) break;
    if (int(w) > best.w) {
      best = TPixels(int(w), int(h));
      for (unsigned long k = 0; k < w * h; ++k) best.px[k] = uint32_t(v[i + 2 + k]);
    }
    // Skips the two size words and the pixels: a 16x16 picture at 0 puts the next at 258. Of equal
    // widths the first is kept.
    i += 2 + w * h;
  }
  XFree(data);
  return best;
}

std::vector<TXServer::TArea> TXServer::MappedWindows() {
  std::vector<TArea> out;
  Display* d = Dpy(FDpy);
  Window root = 0, parent = 0;
  Window* kids = nullptr;
  unsigned n = 0;
  if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &kids, &n)) return out;
  for (unsigned i = 0; i < n; ++i) {
    XWindowAttributes a;
    // Children of the root have their position in screen coordinates already, so no translation is
    // needed.
    if (XGetWindowAttributes(d, kids[i], &a) && a.map_state == IsViewable) out.push_back({a.x, a.y, a.width, a.height});
  }
  if (kids) XFree(kids);
  return out;
}

namespace display_xserverDetail {
// Xlib's default handler ends the process on a protocol error; returning instead lets the failed
// call report it by its result.
int IgnoreError(Display*, XErrorEvent*) { return 0; }
}  // namespace display_xserverDetail

bool TXServer::FocusArea(TArea& out) {
  Display* d = Dpy(FDpy);
  Window w = 0;
  int revert = 0;
  XGetInputFocus(d, &w, &revert);
  if (w == None || w == PointerRoot || w == DefaultRootWindow(d)) return false;
  // the window may end under us: its errors are answers, not faults
  XSync(d, False);
  auto old = XSetErrorHandler(display_xserverDetail::IgnoreError);
  XWindowAttributes a;
  int x = 0, y = 0;
  Window child = 0;
  bool ok = XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable &&
            XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child);
  XSync(d, False);
  XSetErrorHandler(old);
  if (ok) out = {x, y, a.width, a.height};
  return ok;
}

void TXServer::SendDeleteWindow(unsigned long window) {
  Display* d = Dpy(FDpy);
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = window;
  ev.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
  ev.xclient.data.l[1] = CurrentTime;
  // With no event mask the message goes to the client that created the window. It is a request
  // only: that client decides whether the window closes.
  XSendEvent(d, window, False, NoEventMask, &ev);
  Sync();
}

}  // namespace display
