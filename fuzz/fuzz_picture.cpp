// Reads arbitrary bytes as a picture: by their signature, and as each graphic
// class known by name, then draws what was read onto a small bitmap. Bytes
// that are no picture must end in EInvalidGraphic, never in a crash, a read
// beyond the data or an allocation the header talked the reader into.
//
// Input layout: the picture's bytes as they are.
// fuzz-link: qm_gui
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/gui/Pictures.h"

namespace {

void FuzzPictureDraw(TGraphic* g) {
  if (!g || g->Empty()) return;
  TBitmap target(16, 16);
  g->Draw(target.Canvas(), TRect(0, 0, 16, 16));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  TPicture picture;
  try {
    TStringStream s(bytes);
    picture.LoadFromStream(s);
    FuzzPictureDraw(picture.Graphic());
  } catch (const EInvalidGraphic&) {
  }
  for (const TGraphicClassInfo* cls : GraphicClasses()) {
    auto g = cls->Create();
    try {
      TStringStream s(bytes);
      g->LoadFromStream(s);
      FuzzPictureDraw(g.get());
    } catch (const EInvalidGraphic&) {
    }
  }
  return 0;
}
