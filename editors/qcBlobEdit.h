// The blob edit: a large value (long text, a picture, an OLE object or raw
// bytes) shown in one line as an icon or a short text, opened in a popup: a
// memo for text, an image editor for pictures, with Close/Cancel and OK
// buttons in the popup's bottom panel. Its properties also paint grid cells.
#pragma once

#include <memory>

#include "editors/qcImage.h"
#include "editors/qcMemo.h"
#include "editors/qcPopupEdit.h"

class TqcButton;
class TqcCustomBlobEdit;

enum TqcBlobEditKind { bekAuto, bekMemo, bekPict, bekOle, bekBlob };
enum TqcBlobPaintStyle { bpsDefault, bpsIcon, bpsText };
const TTypeInfo* TypeInfo_TqcBlobEditKind();
const TTypeInfo* TypeInfo_TqcBlobPaintStyle();

// The excerpt a memo value shows in one line: leading blanks gone, the first
// 80 characters, every control character a blank.
String qcBlobMemoExcerpt(const String& AText);
// The kind bekAuto stands for, from a bound value's default blob kind.
TqcBlobEditKind qcBlobEditKindOf(int ADefaultBlobKind);

// ================================================================ properties

class TqcCustomBlobEditProperties : public TqcCustomPopupEditProperties {
  QM_DECLARE_CLASSINFO()
public:
  explicit TqcCustomBlobEditProperties(TPersistent* AOwner = nullptr);

  static TqcCustomEditClass ContainerClass();
  void Assign(const TPersistent* Source) override;
  TqcCustomEditClass GetContainerClass() const override { return ContainerClass(); }
  TqcCustomEditViewDataClass GetViewDataClass() const override;
  TqcContainerViewInfoClass GetViewInfoClass() const override;
  TqcCustomEditPopupWindow* CreatePopupWindowObject(TqcCustomDropDownEdit* AEdit) const override;
  void GetDisplayText(const Variant& AEditValue, String& DisplayText) const override;
  void GetDisplayText(const Variant& AEditValue, String& DisplayText, bool AFullText) const;
  // The closed editor's text: what its value draws (its owner editor's value
  // when it has one, the text taken as the value otherwise).
  void DisplayValueToDisplayText(String& Text) const override;
  // What the closed editor draws for a value (empty with an icon).
  String GetDrawText(const Variant& AEditValue, bool AFullText = false) const;
  // The icon of a value in the shared blob images, -1 when the text is drawn.
  int GetIconIndex(const Variant& AEditValue) const;
  // BlobEditKind with bekAuto resolved.
  TqcBlobEditKind ActualBlobEditKind() const;

  bool AlwaysSaveData = true;
  TqcBlobEditKind BlobEditKind() const { return FBlobEditKind; }
  void SetBlobEditKind(TqcBlobEditKind Value);
  TqcBlobPaintStyle BlobPaintStyle() const { return FBlobPaintStyle; }
  void SetBlobPaintStyle(TqcBlobPaintStyle Value);
  bool MemoAutoReplace = false;
  TEditCharCase MemoCharCase = ecNormal;
  int MemoMaxLength = 0;
  bool MemoOEMConvert = false;
  TScrollStyle MemoScrollBars = ssNone;
  bool MemoWantReturns = true;
  bool MemoWantTabs = true;
  bool MemoWordWrap = true;
  bool PictureAutoSize = true;
  String PictureFilter;
  String PictureGraphicClassName;
  TqcImageTransparency PictureTransparency = gtDefault;
  bool ShowExPopupItems = true;
  bool ShowPicturePopup = true;
  TqcImageAssignPictureEvent OnAssignPicture;

private:
  TqcBlobEditKind FBlobEditKind = bekAuto;
  TqcBlobPaintStyle FBlobPaintStyle = bpsIcon;
};

class TqcBlobEditProperties : public TqcCustomBlobEditProperties {
  QM_DECLARE_CLASSINFO()
public:
  using TqcCustomBlobEditProperties::TqcCustomBlobEditProperties;
};

// ================================================================ view

class TqcBlobEditViewInfo : public TqcCustomTextEditViewInfo {
public:
  String ClassName() const override { return "TqcBlobEditViewInfo"; }
  void Paint(TqcCanvas& ACanvas) override;
  void Assign(const TqcContainerViewInfo& Source) override;
  void Offset(int DX, int DY) override;
  // A disabled editor's text is engraved: a highlight copy 1 pixel right and
  // down, then the text over it.
  void DrawText(TqcCanvas& ACanvas) const override;

  TRect IconRect;
  int IconIndex = -1;
};

class TqcBlobEditViewData : public TqcCustomDropDownEditViewData {
public:
  using TqcCustomDropDownEditViewData::TqcCustomDropDownEditViewData;
  String ClassName() const override { return "TqcBlobEditViewData"; }
  void Calculate(TqcCanvas* ACanvas, const TRect& ABounds, const TPoint& P, TMouseButton AButton,
                 TShiftState AShift, TqcCustomEditViewInfo* AViewInfo, bool AIsMouseEvent) override;
  TSize GetEditContentSize(TqcCanvas* ACanvas, const Variant& AEditValue,
                           const TqcEditSizeProperties& ASizeProperties) override;
  String GetDisplayTextOf(const Variant& AEditValue) override;
  void DisplayValueToDrawValue(const Variant& ADisplayValue, TqcCustomTextEditViewInfo* AViewInfo) override;
  // A cell's content: the icon or the text of the value.
  void EditValueToDrawValue(TqcCanvas* ACanvas, const Variant& AEditValue, TqcCustomEditViewInfo* AViewInfo) override;

private:
  TqcCustomBlobEditProperties* BlobProperties() const;
  void SetDrawValue(const Variant& AEditValue, TqcBlobEditViewInfo* AInfo) const;
};

// ================================================================ popup contents

class TqcPopupMemo : public TqcMemo {
public:
  explicit TqcPopupMemo(TqcCustomBlobEdit* AEdit);
  String ClassName() const override { return "TqcPopupMemo"; }
  void DoEditKeyDown(Word& Key, TShiftState Shift) override;

private:
  TqcCustomBlobEdit* FEdit;
};

class TqcPopupImage : public TqcImage {
public:
  explicit TqcPopupImage(TqcCustomBlobEdit* AEdit);
  String ClassName() const override { return "TqcPopupImage"; }

protected:
  void DoEditKeyDown(Word& Key, TShiftState Shift) override;

private:
  TqcCustomBlobEdit* FEdit;
};

class TqcBlobEditPopupWindow : public TqcPopupEditPopupWindow {
public:
  using TqcPopupEditPopupWindow::TqcPopupEditPopupWindow;
  String ClassName() const override { return "TqcBlobEditPopupWindow"; }
};

// ================================================================ the editor

class TqcCustomBlobEdit : public TqcCustomPopupEdit {
public:
  TqcCustomBlobEdit(TComponent* AOwner = nullptr, bool AIsInplace = false);
  ~TqcCustomBlobEdit() override;
  String ClassName() const override { return "TqcCustomBlobEdit"; }
  static const TClassInfo& StaticClassInfo();
  const TClassInfo* ClassInfo() const override { return &StaticClassInfo(); }
  void BeforeDestruction() override;

  TqcCustomBlobEditProperties* ActiveProperties() const {
    return static_cast<TqcCustomBlobEditProperties*>(GetActiveProperties());
  }

  // Prepares the content control and the buttons of the popup.
  virtual void InitializePopupControls();
  // Clears PopupControl and frees the buttons and the content control.
  virtual void DestroyPopupControls();
  // The popup is being prepared or closed (no value changes reach the content).
  virtual bool IsPopupControlsBusy() const { return FBusy; }

  // The key rules of the popup's content; true when the key closed the popup.
  bool PopupContentKeyDown(Word& Key, TShiftState Shift);
  // Closes the popup with the modal result of a button (mrOk, mrCancel).
  void ClosePopupWith(TModalResult AResult);

  TqcPopupMemo* PopupMemo() const { return dynamic_cast<TqcPopupMemo*>(FContent.get()); }
  TqcPopupImage* PopupImage() const { return dynamic_cast<TqcPopupImage*>(FContent.get()); }
  TqcButton* CancelButton() const { return FCancelButton.get(); }
  TqcButton* OKButton() const { return FOKButton.get(); }
  int ButtonWidth() const { return FButtonWidth; }
  int ButtonHeight() const { return FButtonHeight; }
  const String& LastGraphicClassName() const { return FLastGraphicClassName; }

  // ---- overrides
  bool CanDropDown() override;
  void DoInitPopup() override;
  void PopupWindowShowing() override;
  TSize GetPopupWindowClientPreferredSize() override;
  void PositionPopupWindowChildren(const TRect& AClientRect) override;
  void PopupWindowClosed() override;
  void DoEditKeyPress(char32_t& Key) override;
  void AdjustInnerEditPosition() override;
  void PropertiesChanged(TObject* Sender) override;
  void ContainerStyleChanged(TObject* Sender) override;

protected:
  TqcCustomBlobEdit(TComponent* AOwner, bool AIsInplace, TqcCustomEditPropertiesClass APropertiesClass);
  void InternalSetEditValue(const Variant& Value, bool AValidateEditValue) override;

private:
  void ContentChanged();
  void SyncPopupAppearance();
  void PlaceButtons(const TRect& AClientRect);
  std::unique_ptr<TqcCustomEdit> FContent;
  std::unique_ptr<TqcButton> FCancelButton;
  std::unique_ptr<TqcButton> FOKButton;
  int FButtonWidth = 0, FButtonHeight = 0;
  String FLastGraphicClassName;
  TModalResult FCloseResult = mrNone;
  bool FContentModified = false;
  bool FBusy = false;
};

class TqcBlobEdit : public TqcCustomBlobEdit {
public:
  TqcBlobEdit(TComponent* AOwner = nullptr, bool AIsInplace = false) : TqcCustomBlobEdit(AOwner, AIsInplace) {}
  String ClassName() const override { return "TqcBlobEdit"; }
  static const TClassInfo& StaticClassInfo();
  const TClassInfo* ClassInfo() const override { return &StaticClassInfo(); }
  TqcBlobEditProperties* Properties() const { return static_cast<TqcBlobEditProperties*>(GetActiveProperties()); }
  TqcBlobEditProperties* OwnProperties() const {
    return static_cast<TqcBlobEditProperties*>(TqcCustomEdit::Properties());
  }
};

// The shared images of the blob icons (made at start-up).
TCustomImageList* qcBlobEditImages();
// Start-up: makes the icons and registers the properties; shut-down undoes it.
void qcInitializeBlobEdit();
void qcFinalizeBlobEdit();
