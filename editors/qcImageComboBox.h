// The image combo box: a fixed-list drop-down editor whose edit value is the
// Value of one of its items; it shows that item's image and, optionally, its
// description, and its list shows every item with image and description.
// Grid cells are measured and painted by the properties alone, without a
// window.
#pragma once

#include <memory>

#include "editors/qcComboBox.h"
#include "platform/gui/ImgList.h"

class TqcCustomImageComboBoxProperties;
class TqcCustomImageComboBox;

enum TqcImageAlign { iaLeft, iaRight };
const TTypeInfo* TypeInfo_TqcImageAlign();

// ================================================================ items

class TqcImageComboBoxItem : public TCollectionItem {
  QM_DECLARE_CLASSINFO()
public:
  TqcImageComboBoxItem();
  void Assign(const TPersistent* Source) override;

  const String& Description() const { return FDescription; }
  void SetDescription(const String& Value);
  // -1, or an index outside the image list, shows no image.
  int ImageIndex() const { return FImageIndex; }
  void SetImageIndex(int Value);
  const Variant& Value() const { return FValue; }
  void SetValue(const Variant& Value);
  bool IsValueStored() const { return !FValue.IsNull(); }

private:
  friend class TqcImageComboBoxItems;
  String FDescription;
  int FImageIndex = -1;
  Variant FValue;
};

class TqcImageComboBoxItems : public TOwnedCollection {
  QM_DECLARE_CLASSINFO()
public:
  explicit TqcImageComboBoxItems(TPersistent* AOwner = nullptr);
  TqcImageComboBoxItem* Add() { return static_cast<TqcImageComboBoxItem*>(TCollection::Add()); }
  TqcImageComboBoxItem* Items(int AIndex) const {
    return static_cast<TqcImageComboBoxItem*>(TCollection::Items(AIndex));
  }

protected:
  void Update(TCollectionItem* Item) override;
  void Notify(TCollectionItem* Item, TCollectionNotification Action) override;
};

// ================================================================ list box

class TqcImageComboBoxListBox : public TqcComboBoxListBox {
public:
  explicit TqcImageComboBoxListBox(TComponent* AOwner);
  String ClassName() const override { return "TqcImageComboBoxListBox"; }

  TqcCustomImageComboBoxProperties* ImageProperties() const;
  // The image list the rows show: LargeImages when set, else Images.
  TCustomImageList* RowImages() const;
  int GetItemHeight() override;
  // The height of row AIndex: the image's, or the description's (wrapped in
  // TextWidth with MultiLineText) with 2 pixels of room.
  int MeasureRow(int AIndex);
  // Where the image of a row goes (empty without an image list) and where its
  // description goes.
  void GetRowLayout(int AIndex, const TRect& ARow, TRect& AImageCell, TRect& ATextRect);
  bool IsMultiLineRows() const { return FMultiLine; }

  // The width wrapped descriptions have; 0 for single-line rows.
  int TextWidth = 0;
  bool ScrollBarShown = false;

protected:
  void CreateParams(TCreateParams& Params) override;
  void DrawItem(int Index, TRect Rect, TOwnerDrawState State) override;
  void MeasureItem(int Index, int& Height) override;

private:
  bool FMultiLine = false;
};

// ================================================================ lookup data

class TqcImageComboBoxLookupData : public TqcComboBoxLookupData {
  QM_DECLARE_CLASSINFO()
public:
  using TqcComboBoxLookupData::TqcComboBoxLookupData;

  TqcComboBoxListBox* CreateListBox(TComponent* AOwner) override;
  String GetDisplayText(int AKey) const override;
  TSize GetVisualAreaPreferredSize(int AMaxHeight, int AWidthLimit) override;
  void Initialize(TWinControl* AVisualControlsParent) override;
  bool Locate(String& AText, String& ATail, bool ANext, bool AResetKeyIfNotFound = false) override;
  void PropertiesChanged() override;

  TqcCustomImageComboBoxProperties* ImageProperties() const;
  // The current item follows the editor's edit value (-1 when no item has it).
  void SyncWithEditValue();
  // Items[current].Value, Null without a current item.
  Variant CurrentValue() const;
  TqcImageComboBoxListBox* ImageList() const { return static_cast<TqcImageComboBoxListBox*>(List()); }

private:
  void FillMultiLineRows(bool AMeasureAgain = false);
};

// ================================================================ view

class TqcImageComboBoxViewInfo : public TqcCustomTextEditViewInfo {
public:
  String ClassName() const override { return "TqcImageComboBoxViewInfo"; }
  void Paint(TqcCanvas& ACanvas) override;
  void Assign(const TqcContainerViewInfo& Source) override;
  void Offset(int DX, int DY) override;

  TRect ImageRect;
  TCustomImageList* Images = nullptr;
  int ImageIndex = -1;
  TqcImageAlign ImageAlign = iaLeft;
  bool ShowDescriptions = true;
};

class TqcImageComboBoxViewData : public TqcCustomComboBoxViewData {
public:
  using TqcCustomComboBoxViewData::TqcCustomComboBoxViewData;
  String ClassName() const override { return "TqcImageComboBoxViewData"; }

  void Calculate(TqcCanvas* ACanvas, const TRect& ABounds, const TPoint& P, TMouseButton AButton,
                 TShiftState AShift, TqcCustomEditViewInfo* AViewInfo, bool AIsMouseEvent) override;
  TSize GetEditContentSize(TqcCanvas* ACanvas, const Variant& AEditValue,
                           const TqcEditSizeProperties& ASizeProperties) override;
  String GetDisplayTextOf(const Variant& AEditValue) override;
  void DisplayValueToDrawValue(const Variant& ADisplayValue, TqcCustomTextEditViewInfo* AViewInfo) override;
  // A cell's content: the image and text of the item with the value (the
  // text view's operation of the same name sets the text only).
  void EditValueToDrawValue(TqcCanvas* ACanvas, const Variant& AEditValue, TqcCustomEditViewInfo* AViewInfo) override;

private:
  TqcCustomImageComboBoxProperties* ImageProperties() const;
  // The item an editor's open list points at, else the item with the value.
  int ItemOf(const Variant& AEditValue) const;
  void SetDrawItem(int AItem, TqcImageComboBoxViewInfo* AInfo) const;
};

// ================================================================ properties

class TqcCustomImageComboBoxProperties : public TqcCustomComboBoxProperties {
  QM_DECLARE_CLASSINFO()
public:
  explicit TqcCustomImageComboBoxProperties(TPersistent* AOwner = nullptr);
  ~TqcCustomImageComboBoxProperties() override;

  static TqcCustomEditClass ContainerClass();
  void Assign(const TPersistent* Source) override;
  void FreeNotification(TComponent* AComponent) override;
  TqcCustomEditClass GetContainerClass() const override { return ContainerClass(); }
  TqcCustomEditViewDataClass GetViewDataClass() const override;
  TqcContainerViewInfoClass GetViewInfoClass() const override;
  TqcTextEditLookupDataClass GetLookupDataClass() const override;
  void GetDisplayText(const Variant& AEditValue, String& DisplayText) const override;
  TqcEditSupportedOperations GetSupportedOperations() const override;
  void PrepareDisplayValue(const Variant& AEditValue, Variant& DisplayValue, bool AEditFocused) const override;
  bool FindLookupText(const String& Text) const override;
  void ValidateDisplayValue(Variant& DisplayValue, String& ErrorText, bool& Error, TObject* AEdit) override;
  // Edit values are matched to items, never compared as they are.
  bool CanCompareEditValue() const { return false; }
  bool IsDisplayValueEditable() const { return true; }

  // The first item, in collection order, whose Value equals AValue (a Boolean
  // against a non-Null value compares as text); -1 none.
  int FindItemByValue(const Variant& AValue) const;
  // With ShowDescriptions, the first item whose Description equals AText
  // without regard to case; -1 otherwise.
  int FindItemByDescription(const String& AText) const;
  // Null for -1, else the item's Value.
  Variant GetItemValue(int AIndex) const;
  TqcImageComboBoxItem* Item(int AIndex) const;

  const String& DefaultDescription() const { return FDefaultDescription; }
  void SetDefaultDescription(const String& Value);
  int DefaultImageIndex() const { return FDefaultImageIndex; }
  void SetDefaultImageIndex(int Value);
  TqcImageAlign ImageAlign() const { return FImageAlign; }
  void SetImageAlign(TqcImageAlign Value);
  TCustomImageList* Images() const { return FImages; }
  void SetImages(TCustomImageList* Value);
  TqcImageComboBoxItems* Items() const { return FItems.get(); }
  void SetItems(TqcImageComboBoxItems* Value) { FItems->Assign(Value); }
  TCustomImageList* LargeImages() const { return FLargeImages; }
  void SetLargeImages(TCustomImageList* Value);
  bool MultiLineText() const { return FMultiLineText; }
  void SetMultiLineText(bool Value);
  bool ShowDescriptions() const { return FShowDescriptions; }
  void SetShowDescriptions(bool Value);

  // The collection changed: the descriptions the list and the typed text use
  // follow, then the change is told.
  void ItemsChanged();

private:
  void SetImageList(TCustomImageList*& AField, TChangeLink& ALink, TCustomImageList* Value);

  String FDefaultDescription;
  int FDefaultImageIndex = -1;
  TqcImageAlign FImageAlign = iaLeft;
  TCustomImageList* FImages = nullptr;
  std::unique_ptr<TChangeLink> FImagesChangeLink;
  std::unique_ptr<TqcImageComboBoxItems> FItems;
  TCustomImageList* FLargeImages = nullptr;
  std::unique_ptr<TChangeLink> FLargeImagesChangeLink;
  bool FMultiLineText = false;
  bool FShowDescriptions = true;
};

class TqcImageComboBoxProperties : public TqcCustomImageComboBoxProperties {
  QM_DECLARE_CLASSINFO()
public:
  using TqcCustomImageComboBoxProperties::TqcCustomImageComboBoxProperties;
};

// ================================================================ the editor

class TqcCustomImageComboBox : public TqcCustomComboBox {
public:
  TqcCustomImageComboBox(TComponent* AOwner = nullptr, bool AIsInplace = false);
  String ClassName() const override { return "TqcCustomImageComboBox"; }
  static const TClassInfo& StaticClassInfo();
  const TClassInfo* ClassInfo() const override { return &StaticClassInfo(); }

  TqcCustomImageComboBoxProperties* ActiveProperties() const {
    return static_cast<TqcCustomImageComboBoxProperties*>(GetActiveProperties());
  }
  TqcImageComboBoxLookupData* ImageLookupData() const {
    return dynamic_cast<TqcImageComboBoxLookupData*>(LookupData());
  }

  void Activate(TqcCustomEditData*& AEditData) override;
  bool IsValidChar(char32_t Key) override;
  void InternalSetEditValue(const Variant& Value, bool AValidateEditValue) override;
  void PropertiesChanged(TObject* Sender) override;
  void SynchronizeEditValue() override;

protected:
  TqcCustomImageComboBox(TComponent* AOwner, bool AIsInplace, TqcCustomEditPropertiesClass APropertiesClass);
  // The list's current item follows the edit value; a changed current value
  // is handled as a changed lookup item; the display follows.
  void SynchronizeLookupWithEditValue();
};

class TqcImageComboBox : public TqcCustomImageComboBox {
public:
  TqcImageComboBox(TComponent* AOwner = nullptr, bool AIsInplace = false);
  String ClassName() const override { return "TqcImageComboBox"; }
  static const TClassInfo& StaticClassInfo();
  const TClassInfo* ClassInfo() const override { return &StaticClassInfo(); }
  TqcImageComboBoxProperties* Properties() const {
    return static_cast<TqcImageComboBoxProperties*>(GetActiveProperties());
  }
  TqcImageComboBoxProperties* OwnProperties() const {
    return static_cast<TqcImageComboBoxProperties*>(TqcCustomEdit::Properties());
  }
};

// Registers the image combo box's properties class.
void qcInitializeImageComboBox();
void qcFinalizeImageComboBox();
