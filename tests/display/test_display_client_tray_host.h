// A desktop's tray on the display tests' X server, as a panel offers it: it owns
// the tray selection of screen 0 and takes in the icons that ask to dock, side
// by side in a strip at the top right of the screen. X only: the window system
// meets it in no file (the X headers' names clash with its names).
#pragma once

#include <string>
#include <vector>

namespace clienttray {

class TTrayHost {
public:
  // Takes the tray selection on the display named (":N") and announces it, as a
  // panel starting up does; Running() says whether it could.
  explicit TTrayHost(const std::string& DisplayName);
  // Gives the selection up with its window: the tray is gone.
  ~TTrayHost();
  TTrayHost(const TTrayHost&) = delete;
  TTrayHost& operator=(const TTrayHost&) = delete;
  bool Running() const { return FDpy != nullptr; }

  struct TIcon {
    unsigned long Window;
    int x, y, w, h;  // on the screen
    bool Viewable;   // mapped inside the tray
  };
  // Handles the requests that came in, then the docked icons.
  std::vector<TIcon> Icons();

private:
  void Dock(unsigned long Icon);
  void* FDpy = nullptr;
  unsigned long FWindow = 0;
  unsigned long FOpcode = 0, FXEmbed = 0;
  std::vector<unsigned long> FIcons;
};

}  // namespace clienttray
