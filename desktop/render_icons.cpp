// qm_render_icons: writes the program's icon ("MAINICON") as PNG files for the
// desktop's icon theme, one per size: OUTDIR/<size>.png. Runs at build time.
#include <cstdio>
#include <string>

#include "platform/gui/Icons.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: qm_render_icons OUTDIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    HICON icon = LoadIconSized(nullptr, "MAINICON", size);
    const std::string file = dir + "/" + std::to_string(size) + ".png";
    TSize drawn = GetIconSize(icon);
    bool written = drawn.cx == size && drawn.cy == size && SaveIconImage(icon, file);
    DestroyIcon(icon);
    if (!written) {
      std::fprintf(stderr, "qm_render_icons: cannot write %s\n", file.c_str());
      return 1;
    }
  }
  return 0;
}
