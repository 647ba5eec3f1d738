// The image editor: a picture held in the edit value as the bytes of a graphic
// file, shown fitted, centred or at its natural size. The user cuts, copies,
// pastes, deletes, loads and saves it through a context menu, short cuts and
// the picture file dialogs. Through its properties alone it paints pictures in
// grid cells without a window.
//
// The value is a raw byte string and is never converted as text. Bytes that
// cannot be read show no picture and raise nothing; the value keeps them until
// the user changes the picture.
#pragma once

#include <memory>

#include "editors/qcEdit.h"
#include "editors/qcEditPaintUtils.h"
#include "platform/gui/Clipbrd.h"

const TTypeInfo* TypeInfo_TqcImageTransparency();
const TTypeInfo* TypeInfo_TqcPopupMenuItems();

enum TqcImageTransparency { gtDefault, gtOpaque, gtTransparent };
enum TqcPopupMenuItem { pmiCut, pmiCopy, pmiPaste, pmiDelete, pmiLoad, pmiSave, pmiCustom };
using TqcPopupMenuItems = uint8_t;  // bit per TqcPopupMenuItem
constexpr TqcPopupMenuItems qcPopupMenuItemBit(TqcPopupMenuItem AItem) { return TqcPopupMenuItems(1u << AItem); }
constexpr TqcPopupMenuItems qcDefaultPopupMenuItems = 0x3F;  // all but the custom item

// A stream that reads a string's bytes in place; writing does nothing.
class TMemoryStreamReadOnly : public TStream {
public:
  explicit TMemoryStreamReadOnly(const String& AData) : FData(AData) {}
  String ClassName() const override { return "TMemoryStreamReadOnly"; }
  int64_t Read(void* Buffer, int64_t Count) override;
  int64_t Write(const void* Buffer, int64_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  int64_t Size() override { return int64_t(FData.size()); }

private:
  const String& FData;
  int64_t FPos = 0;
};

// The built-in context menu: which items show, and an optional custom item.
class TqcPopupMenuLayout : public TPersistent {
  QM_DECLARE_CLASSINFO()
public:
  explicit TqcPopupMenuLayout(TNotifyEvent AOnChanged = {});
  ~TqcPopupMenuLayout() override;
  // Copies the items, the custom caption and the custom glyph.
  void Assign(const TPersistent* Source) override;
  TqcPopupMenuItems MenuItems() const { return FMenuItems; }
  void SetMenuItems(TqcPopupMenuItems Value);
  const String& CustomMenuItemCaption() const { return FCustomMenuItemCaption; }
  void SetCustomMenuItemCaption(const String& Value);
  // Made on first read.
  TBitmap* CustomMenuItemGlyph() const;
  // None frees the glyph.
  void SetCustomMenuItemGlyph(TBitmap* Value);
  bool HasCustomMenuItemGlyph() const { return FGlyph != nullptr && !FGlyph->Empty(); }
  TNotifyEvent OnChanged;

private:
  void Changed();
  TqcPopupMenuItems FMenuItems = qcDefaultPopupMenuItems;
  String FCustomMenuItemCaption;
  mutable std::unique_ptr<TBitmap> FGlyph;
};

class TqcCustomImageProperties;

// ================================================================ view info and view data

class TqcImageViewInfo : public TqcCustomEditViewInfo {
public:
  TqcImageViewInfo();
  ~TqcImageViewInfo() override;
  String ClassName() const override { return "TqcImageViewInfo"; }
  // Frame and background, the picture (or the caption while there is none),
  // then the focus rectangle.
  void Paint(TqcCanvas& ACanvas) override;
  void Assign(const TqcContainerViewInfo& Source) override;
  void Offset(int DX, int DY) override;
  bool Repaint(TWinControl* AControl, const TqcCustomEditViewInfo* AOld) override;

  // The picture shown: the editor's, or the one read from a cell's value.
  TPicture* Picture() const { return FPicture; }
  void SetPicture(TPicture* Value) { FPicture = Value; }
  // The view info's own picture for a cell (made on demand).
  TPicture* OwnPicture();
  bool HasGraphic() const;

  TRect PictureRect;  // where the picture is drawn (may pass the client area)
  String Caption;
  TFont* Font = nullptr;  // the style's (not owned)
  TColor TextColor = clWindowText;
  bool ShowFocusRect = false;

private:
  void DrawPicture(TqcCanvas& ACanvas);
  TPicture* FPicture = nullptr;
  std::unique_ptr<TPicture> FOwnPicture;
  std::unique_ptr<TBitmap> FCache;  // a transparent picture drawn over the background first
};

class TqcImageViewData : public TqcCustomEditViewData {
public:
  using TqcCustomEditViewData::TqcCustomEditViewData;
  String ClassName() const override { return "TqcImageViewData"; }
  void Calculate(TqcCanvas* ACanvas, const TRect& ABounds, const TPoint& P, TMouseButton AButton, TShiftState AShift,
                 TqcCustomEditViewInfo* AViewInfo, bool AIsMouseEvent) override;
  TSize GetEditContentSize(TqcCanvas* ACanvas, const Variant& AEditValue,
                           const TqcEditSizeProperties& ASizeProperties) override;

  // Set by the editor: its picture and scroll position. A cell sets neither:
  // its picture is read from EditValue.
  TPicture* Picture = nullptr;
  TPoint ScrollPos{0, 0};
  // The editor's window client area while its scroll bars take room: the
  // frame goes inside it, beside the bars. Empty: the bounds given.
  TRect ScrollClientRect;
  Variant EditValue;
};

// Where a picture of a size goes in a client rectangle: fitted keeping its
// aspect ratio (Stretch), centred (Center), else at the top-left corner less
// the scroll position.
TRect qcImageCalculatePictureRect(const TRect& AClient, int AWidth, int AHeight, bool AStretch, bool ACenter,
                                  const TPoint& AScrollPos);

// ================================================================ properties

using TqcImageAssignPictureEvent =
    std::function<void(TObject* Sender, TPicture* APicture, TGraphic* AGraphic, bool& AHandled)>;

class TqcImageStyle : public TqcCustomEditStyle {
public:
  using TqcCustomEditStyle::TqcCustomEditStyle;
  String ClassName() const override { return "TqcImageStyle"; }
};

class TqcCustomImageProperties : public TqcCustomEditProperties {
  QM_DECLARE_CLASSINFO()
public:
  explicit TqcCustomImageProperties(TPersistent* AOwner = nullptr);
  ~TqcCustomImageProperties() override;
  static TqcCustomEditClass ContainerClass();

  void Assign(const TPersistent* Source) override;
  TqcCustomEditClass GetContainerClass() const override { return ContainerClass(); }
  TqcContainerStyleClass GetStyleClass() const override;
  TqcContainerViewInfoClass GetViewInfoClass() const override;
  TqcCustomEditViewDataClass GetViewDataClass() const override;
  // A picture has no text.
  void GetDisplayText(const Variant& AEditValue, String& DisplayText) const override;
  TqcEditSupportedOperations GetSupportedOperations() const override;
  bool IsEditValueValid(Variant& EditValue, bool AEditFocused) const override;

  // Reads a value into the picture: a value that is not a string, or an empty
  // one, clears it; the 8-byte header some stores put first is skipped. Raises
  // when the bytes are no picture of the graphic class.
  void ReadPicture(TPicture& APicture, const Variant& AValue, TObject* ASender = nullptr) const;
  // As ReadPicture, but bytes that cannot be read leave the picture empty and
  // raise nothing; answers whether they were read.
  bool ReadPictureSafely(TPicture& APicture, const Variant& AValue, TObject* ASender = nullptr) const;
  // The value of a picture: the bytes of its graphic, or the empty string.
  static Variant PictureValue(const TPicture& APicture);
  // The graphic class the stored bytes are read with; null reads a bitmap.
  const TGraphicClassInfo* GraphicClass() const;
  // The file-dialog filter of loading: CustomFilter, else the graphic class's.
  String LoadFilter() const;

  const String& Caption() const { return FCaption; }
  void SetCaption(const String& Value);
  bool Center() const { return FCenter; }
  void SetCenter(bool Value);
  const String& CustomFilter() const { return FCustomFilter; }
  void SetCustomFilter(const String& Value) { FCustomFilter = Value; }
  // While designing, the resolved class's name.
  String GraphicClassName() const;
  void SetGraphicClassName(const String& Value);
  bool IsGraphicClassNameStored() const;
  TqcImageTransparency GraphicTransparency() const { return FGraphicTransparency; }
  void SetGraphicTransparency(TqcImageTransparency Value);
  TqcPopupMenuLayout* PopupMenuLayout() const { return FPopupMenuLayout.get(); }
  void SetPopupMenuLayout(TqcPopupMenuLayout* Value) { FPopupMenuLayout->Assign(Value); }
  bool Stretch() const { return FStretch; }
  void SetStretch(bool Value);
  // A focused standalone editor draws a focus rectangle.
  bool ShowFocusRect() const { return FShowFocusRect; }
  void SetShowFocusRect(bool Value);

  TqcImageAssignPictureEvent OnAssignPicture;
  TNotifyEvent OnCustomClick;

private:
  bool OwnedByEditor() const;
  // Stores a differing value and tells of the change.
  template <class T, class V>
  void StoreSetting(T& AField, const V& AValue) {
    if (AField == AValue) return;
    AField = AValue;
    Changed();
  }
  String FCaption;
  bool FCenter = true;
  String FCustomFilter;
  String FGraphicClassName;
  TqcImageTransparency FGraphicTransparency = gtDefault;
  std::unique_ptr<TqcPopupMenuLayout> FPopupMenuLayout;
  bool FStretch = false;
  bool FShowFocusRect = true;
};

class TqcImageProperties : public TqcCustomImageProperties {
  QM_DECLARE_CLASSINFO()
public:
  using TqcCustomImageProperties::TqcCustomImageProperties;
};

// ================================================================ editor

class TqcCustomImage : public TqcCustomEdit {
public:
  TqcCustomImage(TComponent* AOwner, bool AIsInplace);
  explicit TqcCustomImage(TComponent* AOwner = nullptr) : TqcCustomImage(AOwner, false) {}
  ~TqcCustomImage() override;
  String ClassName() const override { return "TqcCustomImage"; }
  static const TClassInfo& StaticClassInfo();
  const TClassInfo* ClassInfo() const override { return &StaticClassInfo(); }

  TqcCustomImageProperties* ActiveProperties() const {
    return static_cast<TqcCustomImageProperties*>(GetActiveProperties());
  }
  TqcImageViewInfo* ImageViewInfo() const { return dynamic_cast<TqcImageViewInfo*>(ViewInfo()); }

  TPicture* Picture() const { return FPicture.get(); }
  // A picture change made by code: the value becomes its bytes.
  void SetPicture(TPicture* Value) { FPicture->Assign(Value); }
  UINT ClipboardFormat() const { return FClipboardFormat; }
  void SetClipboardFormat(UINT Value) { FClipboardFormat = Value; }
  TPoint ScrollPos() const { return FScrollPos; }

  // The commands of the menu (tags 0 to 6), each as the user's change.
  void CutToClipboard() override;
  void CopyToClipboard() override;
  void PasteFromClipboard() override;
  void ClearPicture();
  // The open-picture dialog; a file that does not load changes nothing and
  // its error is shown.
  void LoadFromFile();
  void SaveToFile();
  void CustomClick();
  void ExecuteMenuCommand(int ATag);
  // Whether each command may run now (the menu's enabled states).
  bool CanCutOrDelete();
  bool CanPaste();
  bool CanLoad() { return CanModify(); }
  bool HasPicture() const;

  // The built-in menu, made on first use; items tagged 0 to 6.
  TPopupMenu* BuiltInPopupMenu();
  // Brings the items' visibility and enabled states up to date.
  void UpdatePopupMenuItems();
  // Shows the built-in menu at a client point; false when it does not show
  // (a PopupMenu of the control's own, or no items).
  bool ShowBuiltInPopupMenu(const TPoint& AClientPoint);

  void InitializeViewData(TqcCustomEditViewData* AViewData) override;
  void PropertiesChanged(TObject* Sender) override;

  // The shared images of the menu items (made at start-up).
  static TCustomImageList* MenuImages();

protected:
  void DoEditKeyDown(Word& Key, TShiftState Shift) override;
  void InternalSetEditValue(const Variant& Value, bool AValidateEditValue) override;
  void Dispatch(TMessage& Message) override;
  void WMContextMenu(TMessage& M) override;
  void Resize() override;
  virtual void PictureChanged(TObject* Sender);
  // Scroll bars for a picture larger than the client area.
  void UpdateScrollBars();
  void ScrollBy(int ABar, int ACode);

private:
  std::unique_ptr<TPicture> FPicture;
  UINT FClipboardFormat = CF_BITMAP;
  std::unique_ptr<TPopupMenu> FPopupMenu;
  TPoint FScrollPos{0, 0};
  bool FReadingValue = false;  // the picture is being read from the value
  bool FForcingTransparency = false;
  bool FUpdatingScrollBars = false;
};

class TqcImage : public TqcCustomImage {
public:
  TqcImage(TComponent* AOwner, bool AIsInplace) : TqcCustomImage(AOwner, AIsInplace) {}
  explicit TqcImage(TComponent* AOwner = nullptr) : TqcCustomImage(AOwner, false) {}
  String ClassName() const override { return "TqcImage"; }
  static const TClassInfo& StaticClassInfo();
  const TClassInfo* ClassInfo() const override { return &StaticClassInfo(); }
  TqcImageProperties* Properties() const { return static_cast<TqcImageProperties*>(TqcCustomEdit::Properties()); }
};

// Start-up: registers the properties class and makes the menu images;
// finalisation unregisters and frees them.
void qcInitializeImage();
void qcFinalizeImage();
