// qm_render_icons: writes the program's icon ("MAINICON") as PNG files for the
// desktop's icon theme, one per size: OUTDIR/<size>.png. Runs at build time.
#include <QByteArray>
#include <QGuiApplication>
#include <QImage>
#include <cstdio>
#include <string>

#include "platform/gui/Icons.h"

namespace {

// The icon as the window system keeps it, through its own ICO writer: the one
// way out of the layer that keeps the alpha channel.
QImage IconPixels(int size) {
  TIcon icon;
  icon.SetHandle(LoadIconSized(nullptr, "MAINICON", size));
  if (icon.Empty()) return QImage();
  TMemoryStream bytes;
  icon.SaveToStream(bytes);
  QImage image = QImage::fromData(QByteArray(reinterpret_cast<const char*>(bytes.Memory()), int(bytes.Size())), "ICO");
  return image.convertToFormat(QImage::Format_ARGB32);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: qm_render_icons OUTDIR\n");
    return 2;
  }
  QGuiApplication app(argc, argv);
  const std::string dir = argv[1];
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    QImage image = IconPixels(size);
    const std::string file = dir + "/" + std::to_string(size) + ".png";
    if (image.width() != size || image.height() != size || !image.save(QString::fromStdString(file), "PNG")) {
      std::fprintf(stderr, "qm_render_icons: cannot write %s\n", file.c_str());
      return 1;
    }
  }
  return 0;
}
