// What the image combo box's tests share: image lists of solid squares.
#pragma once

#include <initializer_list>
#include <memory>

#include "platform/gui/ImgList.h"

// One solid square per colour; with AMaskColumn the left column is
// transparent, so a mask shows.
inline std::unique_ptr<TImageList> MakeSquareImages(int ASize, std::initializer_list<TColor> AColors,
                                                    bool AMaskColumn = false) {
  auto AImages = std::make_unique<TImageList>(ASize, ASize);
  for (TColor AColor : AColors) {
    TBitmap AImage(ASize, ASize);
    AImage.Canvas().Brush().SetColor(AColor);
    AImage.Canvas().FillRect(TRect(0, 0, ASize, ASize));
    if (AMaskColumn) {
      AImage.Canvas().Brush().SetColor(clFuchsia);
      AImage.Canvas().FillRect(TRect(0, 0, 1, ASize));
    }
    AImages->AddMasked(&AImage, clFuchsia);
  }
  return AImages;
}
