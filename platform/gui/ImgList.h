// Image lists: images of one size, each with its mask, drawn masked, in the
// list's background colour or in the disabled (embossed) look.
#pragma once

#include <vector>

#include "Pictures.h"
#include "platform/rtl/Components.h"

enum TDrawingStyle { dsFocus, dsSelected, dsNormal, dsTransparent };
enum TImageType { itImage, itMask };

class TCustomImageList;

// A listener of an image list's changes: several users of one list (editor
// properties, menus) each register a link of their own, so none replaces
// another's handler. A link unregisters itself when destroyed; a list going
// away clears the links' Sender.
class TChangeLink : public TObject {
public:
  TChangeLink() = default;
  TChangeLink(const TChangeLink&) = delete;
  TChangeLink& operator=(const TChangeLink&) = delete;
  ~TChangeLink() override;
  String ClassName() const override { return "TChangeLink"; }
  TCustomImageList* Sender = nullptr;
  std::function<void(TObject*)> OnChange;
  void Change();
};

class TCustomImageList : public TComponent {
public:
  explicit TCustomImageList(TComponent* AOwner = nullptr);
  TCustomImageList(int AWidth, int AHeight, TComponent* AOwner = nullptr);
  ~TCustomImageList() override;
  String ClassName() const override { return "TCustomImageList"; }
  void Assign(const TPersistent* Source) override;

  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  // Changing the size clears the list.
  void SetWidth(int v);
  void SetHeight(int v);
  int Count() const { return int(FImages.size()); }
  // Masked lists leave out the pixels their mask marks; unmasked ones draw every pixel.
  bool Masked = true;
  // Fills the image's rectangle before drawing; clNone draws over what is there.
  TColor BkColor = clNone;
  TDrawingStyle DrawingStyle = dsNormal;
  TImageType ImageType = itImage;
  std::function<void(TObject*)> OnChange;
  // Each registered link hears every change after OnChange.
  void RegisterChanges(TChangeLink* Value);
  void UnRegisterChanges(TChangeLink* Value);

  // Adds the image (and further images when it is a multiple of the width wide);
  // the mask's white pixels are transparent. Answers the index of the first.
  int Add(TBitmap* Image, TBitmap* Mask);
  // As Add, the pixels of MaskColor being transparent.
  int AddMasked(TBitmap* Image, TColor MaskColor);
  int AddIcon(TIcon* Image);
  void Insert(int Index, TBitmap* Image, TBitmap* Mask);
  void Replace(int Index, TBitmap* Image, TBitmap* Mask);
  void Delete(int Index);  // -1 clears the list
  void Clear();
  void Move(int CurIndex, int NewIndex);
  // The image on a bitmap of the list's size, transparent pixels in the
  // background colour (clBtnFace when it is clNone), or its mask (white where
  // transparent).
  void GetBitmap(int Index, TBitmap* Image);
  void GetMask(int Index, TBitmap* Mask);

  void Draw(TCanvas& Canvas, int X, int Y, int Index, bool Enabled = true);
  void Draw(TCanvas& Canvas, int X, int Y, int Index, TDrawingStyle ADrawingStyle, TImageType AImageType,
            bool Enabled = true);
  // Stretched into a rectangle (masked as Draw).
  void StretchDraw(TCanvas& Canvas, const TRect& r, int Index, bool Enabled = true);

private:
  struct TImage {
    std::vector<uint32_t> argb;  // 0xAARRGGBB, alpha 0 where transparent
  };
  // Cuts Image into images of the list's size; transparent(x, y, rgb) tells the
  // pixels left clear. A template (defined where it is used) so that the test
  // is inlined into the pixel loop rather than called through a wrapper per pixel.
  template <class Transparent>
  std::vector<TImage> Slice(TBitmap* Image, Transparent transparent);
  void CheckIndex(int Index) const;
  void Change();
  int FWidth = 16, FHeight = 16;
  std::vector<TImage> FImages;
  std::vector<TChangeLink*> FChangeLinks;
};

class TImageList : public TCustomImageList {
public:
  using TCustomImageList::TCustomImageList;
  String ClassName() const override { return "TImageList"; }
};
