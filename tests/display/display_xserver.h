// The X server of the display tests: an Xvfb of the test process's own on a
// free display, input sent through the server (XTEST) so that the display
// layer's key and mouse translation runs as for a user, and pixels read back
// from the root window. Nothing of the window system here: the X headers' names
// clash with its names, so they meet in no file.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace display {

// Pixels as 0x00RRGGBB words, row after row.
struct TPixels {
  int w = 0, h = 0;
  std::vector<uint32_t> px;
  TPixels() = default;
  TPixels(int width, int height, uint32_t fill = 0);
  uint32_t At(int x, int y) const { return px[size_t(y) * size_t(w) + size_t(x)]; }
  uint32_t& At(int x, int y) { return px[size_t(y) * size_t(w) + size_t(x)]; }
  bool Empty() const { return w <= 0 || h <= 0; }
};

// Key symbols of the X server (X11/keysymdef.h values), named here so that the
// tests need no X header.
namespace ks {
enum : unsigned long {
  Shift_L = 0xffe1, Control_L = 0xffe3, Alt_L = 0xffe9, ISO_Level3_Shift = 0xfe03, Multi_key = 0xff20,
  Return = 0xff0d, Escape = 0xff1b, BackSpace = 0xff08, Tab = 0xff09, Down = 0xff54, Up = 0xff52,
  dead_acute = 0xfe51, dead_diaeresis = 0xfe57, apostrophe = 0x27,
};
}  // namespace ks

// The test process's X server and its own client connection for input and
// reading back. Started on first use; stopped when the tests end.
class TXServer {
public:
  static TXServer& Get();
  bool Running() const { return FDpy != nullptr; }
  const std::string& Why() const { return FWhy; }  // why it is not running
  int DisplayNumber() const { return FDisplay; }

  // Input through the server, in screen coordinates. Buttons: 1 left, 2 middle,
  // 3 right, 4/5 wheel up/down.
  void MoveTo(int x, int y, bool wait = true);  // wait: until the server has it
  void Button(int button, bool down);
  void Click(int x, int y, int button = 1);
  void Wheel(int x, int y, int notches);  // > 0: away from the user
  // A key by key symbol; a symbol missing from the keyboard map is put on a
  // spare key code for the time of the test.
  void Key(unsigned long keysym, bool down);
  void Tap(unsigned long keysym, std::initializer_list<unsigned long> held = {});
  // Every character typed as its key (Shift where the map asks for it).
  void Type(const std::string& latin1Keys);
  // Loads a keyboard map from the server's rule components (as the desktop's
  // keyboard settings do), e.g. "pc+us(intl)+inc(evdev)"; answers success.
  bool UseKeymap(const std::string& symbols);
  void ReleaseAll();  // every key and button the tests left down

  // The root window's pixels in a screen rectangle.
  TPixels Grab(int x, int y, int width, int height);
  // Top-level X windows with this title (WM_NAME), mapped or not.
  std::vector<unsigned long> WindowsTitled(const std::string& title);
  // The window's icon as the desktop reads it (_NET_WM_ICON): its largest
  // picture; empty when the window has none.
  TPixels WindowIcon(unsigned long window);
  // The mapped top-level X windows' rectangles (x, y, width, height).
  struct TArea {
    int x, y, w, h;
  };
  std::vector<TArea> MappedWindows();
  // The area of the window holding the server's keyboard focus; false while
  // no window of ours holds it (between one window's end and the next's
  // activation typed keys are lost).
  bool FocusArea(TArea& out);
  // Asks the window to close the way a window manager does (WM_DELETE_WINDOW).
  void SendDeleteWindow(unsigned long window);
  void Sync();
  void Stop();  // closes the connection and ends the server

  ~TXServer();

private:
  TXServer();
  bool StartXvfb();
  unsigned KeyCode(unsigned long keysym);
  void* FDpy = nullptr;  // Display*
  int FPid = -1;
  int FDisplay = -1;
  std::string FWhy;
  std::vector<unsigned> FDownKeys;
  std::vector<int> FDownButtons;
  std::vector<unsigned> FBorrowedCodes;  // spare key codes given a symbol
};

}  // namespace display
