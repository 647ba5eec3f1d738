// The image combo box: items, list box, lookup data, view, properties, editor.
#include "editors/qcImageComboBox.h"

#include <algorithm>

#include "controls/qcVariants.h"
#include "platform/gui/Graphics.h"

namespace qcImageComboBoxDetail {

// Room around an image in a list row, and the text's room beside it.
constexpr int kRowImageRoom = 4;
// In GetRowLayout this gap and the image cell do not add up: the text starts at whichever edge
// lies further in. Beside a 20-pixel cell it starts at 20, not 22, so the gap tells only on the
// side without an image.
constexpr int kTextOffset = 2;

// Variant equality of an item's Value and an edit value: Null only matches Null.
bool ValuesMatch(const Variant& A, const Variant& B) {
  // Empty counts as Null here, so an edit value that was never set finds the same item as one set
  // to Null.
  const bool ANull = A.IsNull() || A.IsEmpty();
  const bool BNull = B.IsNull() || B.IsEmpty();
  if (ANull || BNull) return ANull && BNull;
  try {
    // The comparison may raise for kinds that have no common ground, and one odd item must not
    // stop FindItemByValue from going on to the next.
    return qcVarEqualsExact(A, B);
  } catch (...) {
    // values of kinds that do not compare (an array and a number) differ
    return false;
  }
}

bool ImageShown(TCustomImageList* AImages, int AIndex) {
  // An index of -1 means no image. An index past the end of the list is kept in the item but draws
  // nothing, so shrinking an image list needs no change to the items.
  return AImages && AIndex >= 0 && AIndex < AImages->Count();
}

}  // namespace qcImageComboBoxDetail

const TTypeInfo* TypeInfo_TqcImageAlign() {
  // Built on the first call and kept for the life of the program, so the pointer returned stays
  // valid and is the same each time.
  static const TTypeInfo AInfo = MakeEnumTypeInfo("TqcImageAlign", {"iaLeft", "iaRight"});
  return &AInfo;
}

// ================================================================ items

const TClassInfo& TqcImageComboBoxItem::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    using C = TqcImageComboBoxItem;
    TPublisher<C> p;
    p.Str("Description", &C::Description, &C::SetDescription);
    p.Int("ImageIndex", &C::ImageIndex, &C::SetImageIndex, -1);
    p.Var("Value", &C::Value, &C::SetValue);
    p.StoredWhen(&C::IsValueStored);
    return p.Build("TqcImageComboBoxItem", &TCollectionItem::StaticClassInfo());
  }();
  return AInfo;
}

// Null and not Empty, though ValuesMatch takes both alike: an item whose Value was not set yet is
// the one found for a Null edit value.
TqcImageComboBoxItem::TqcImageComboBoxItem() : FValue(Variant::Null()) {}

void TqcImageComboBoxItem::Assign(const TPersistent* Source) {
  auto* ASource = dynamic_cast<const TqcImageComboBoxItem*>(Source);
  if (!ASource) {
    TCollectionItem::Assign(Source);
    return;
  }
  // The fields are written directly, not through the setters, so that the three copies end in a
  // single change notice.
  FDescription = ASource->FDescription;
  FImageIndex = ASource->FImageIndex;
  FValue = ASource->FValue;
  Changed(false);
}

void TqcImageComboBoxItem::SetDescription(const String& Value) {
  if (FDescription == Value) return;
  FDescription = Value;
  Changed(false);
}

void TqcImageComboBoxItem::SetImageIndex(int Value) {
  if (FImageIndex == Value) return;
  FImageIndex = Value;
  Changed(false);
}

void TqcImageComboBoxItem::SetValue(const Variant& Value) {
  if (qcVarIsExactMatch(FValue, Value)) return;
  FValue = Value;
  Changed(false);
}

const TClassInfo& TqcImageComboBoxItems::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    TPublisher<TqcImageComboBoxItems> p;
    return p.Build("TqcImageComboBoxItems", &TOwnedCollection::StaticClassInfo());
  }();
  return AInfo;
}

TqcImageComboBoxItems::TqcImageComboBoxItems(TPersistent* AOwner)
    : TOwnedCollection(AOwner, TqcImageComboBoxItem::StaticClassInfo()) {}

void TqcImageComboBoxItems::Update(TCollectionItem* Item) {
  TOwnedCollection::Update(Item);
  // A changed description, image or value all come through here, and the owner then rebuilds its
  // lookup strings. A collection with another kind of owner, or none, just skips this.
  if (auto* AProperties = dynamic_cast<TqcCustomImageComboBoxProperties*>(GetOwner())) AProperties->ItemsChanged();
}

void TqcImageComboBoxItems::Notify(TCollectionItem* Item, TCollectionNotification Action) {
  TOwnedCollection::Notify(Item, Action);
  // Removing or extracting an item leaves the image indexes of the others as they are; they are
  // not numbered anew.
  if (Action != cnAdded) return;
  // items added one by one to a combo with enough images show images 0, 1, 2...
  auto* AItem = static_cast<TqcImageComboBoxItem*>(Item);
  auto* AProperties = dynamic_cast<TqcCustomImageComboBoxProperties*>(GetOwner());
  TCustomImageList* AImages = AProperties ? AProperties->Images() : nullptr;
  // With three images the first three items get 0, 1 and 2; the fourth brings Count() to 4, more
  // than 3, and gets -1. The field is set directly because this is part of adding the item, not a
  // change to it.
  AItem->FImageIndex = AImages && AImages->Count() >= Count() ? AItem->Index() : -1;
}

// ================================================================ list box

TqcImageComboBoxListBox::TqcImageComboBoxListBox(TComponent* AOwner) : TqcComboBoxListBox(AOwner) {}

// Null while the list has no combo box or the combo has properties of another class. The methods
// below test for that, since the list window can be asked to measure or draw at such a time.
TqcCustomImageComboBoxProperties* TqcImageComboBoxListBox::ImageProperties() const {
  TqcCustomComboBox* ACombo = Edit();
  return ACombo ? dynamic_cast<TqcCustomImageComboBoxProperties*>(ACombo->ActiveProperties()) : nullptr;
}

TCustomImageList* TqcImageComboBoxListBox::RowImages() const {
  TqcCustomImageComboBoxProperties* AProperties = ImageProperties();
  if (!AProperties) return nullptr;
  // Large images take the place of the small ones in the drop-down rows only; the editor's own
  // view always uses Images. Row height, wrap width and the image cell all go by this choice, so
  // they must ask here and not read Images themselves.
  return AProperties->LargeImages() ? AProperties->LargeImages() : AProperties->Images();
}

void TqcImageComboBoxListBox::CreateParams(TCreateParams& Params) {
  TqcComboBoxListBox::CreateParams(Params);
  TqcCustomImageComboBoxProperties* AProperties = ImageProperties();
  // Taken once, when the window's parameters are made, because the window's style depends on it.
  // MeasureRow and DrawItem then follow the kind of window that exists, even if MultiLineText has
  // changed since; the lookup data's Initialize changes the style to match.
  FMultiLine = AProperties && AProperties->MultiLineText();
  Params.Style &= ~WS_HSCROLL;
  // wrapped descriptions make rows of their own heights, each row an entry
  if (FMultiLine) {
    // Windows allows LBS_NODATA only with fixed-height rows and without LBS_HASSTRINGS, so it has
    // to go together with the fixed style.
    Params.Style &= ~(LBS_OWNERDRAWFIXED | LBS_NODATA);
    Params.Style |= LBS_OWNERDRAWVARIABLE | LBS_HASSTRINGS;
  }
}

// The index -1 belongs to no item, so MeasureRow passes over the wrapping branch and answers the
// height of a single-line row, common to all rows.
int TqcImageComboBoxListBox::GetItemHeight() { return MeasureRow(-1); }

// Finds a row's height without needing the row to exist in the window. Wrapped rows depend on
// TextWidth, which GetVisualAreaPreferredSize sets first; with a width too small for any text the
// row falls back to one line.
int TqcImageComboBoxListBox::MeasureRow(int AIndex) {
  TCustomImageList* AImages = RowImages();
  // The 2 leaves a pixel above and below the image: a 16-pixel image asks for 18.
  const int AImageHeight = AImages ? AImages->Height() + 2 : 0;
  TqcCanvas* ACanvas = qcCanvas();
  if (!ACanvas) return std::max(AImageHeight, 1);
  ACanvas->SetFont(&Font());
  // The width left for wrapping. With TextWidth 150 and images 16 wide it is 150 - 2 - (16 + 4) =
  // 128. It has to stay within the room GetRowLayout gives the text, or the drawn text would take
  // more lines than were measured.
  int AWidth = TextWidth - 2;
  if (AImages) AWidth -= AImages->Width() + qcImageComboBoxDetail::kRowImageRoom;
  TqcCustomImageComboBoxProperties* AProperties = ImageProperties();
  if (FMultiLine && AProperties && AWidth >= 1 && AIndex >= 0 && AIndex < AProperties->Items()->Count()) {
    TRect R(0, 0, AWidth, 0);
    // The rectangle goes in with height 0 and comes back as tall as the wrapped text needs at that
    // width.
    ACanvas->CalculateTextRect(AProperties->Item(AIndex)->Description(), R, qcWordBreak | qcExpandTabs | qcAlignTop);
    return std::max(AImageHeight, R.Height() + 2);
  }
  return std::max(ACanvas->TextHeight("Wg") + 2, AImageHeight);
}

// Windows asks for each row's height as the row is added to a variable-height list and then keeps
// it. TextWidth must therefore be final before rows go in; FillMultiLineRows empties the list when
// it was not.
void TqcImageComboBoxListBox::MeasureItem(int Index, int& Height) { Height = std::max(MeasureRow(Index), 1); }

// Splits a row into an image cell and the text's room. In a row from 0 to 200 with 16-pixel images
// the cell is 20 wide: on the left it takes 0 to 20 and the text 20 to 200, on the right it takes
// 180 to 200 and the text 2 to 180. The cell is kept free even for an item without an image, so
// the descriptions line up.
void TqcImageComboBoxListBox::GetRowLayout(int AIndex, const TRect& ARow, TRect& AImageCell, TRect& ATextRect) {
  (void)AIndex;
  AImageCell = TRect();
  ATextRect = ARow;
  const bool ARightToLeft = UseRightToLeftAlignment();
  // Right-to-left reading moves only the text's gap. The side of the image is ImageAlign's choice
  // alone and is not mirrored.
  if (ARightToLeft) ATextRect.Right -= qcImageComboBoxDetail::kTextOffset;
  else ATextRect.Left += qcImageComboBoxDetail::kTextOffset;
  TCustomImageList* AImages = RowImages();
  TqcCustomImageComboBoxProperties* AProperties = ImageProperties();
  if (!AImages || !AProperties) return;
  const int ACellWidth = AImages->Width() + qcImageComboBoxDetail::kRowImageRoom;
  if (AProperties->ImageAlign() == iaRight) {
    AImageCell = TRect(ARow.Right - ACellWidth, ARow.Top, ARow.Right, ARow.Bottom);
    ATextRect.Right = std::min(ATextRect.Right, AImageCell.Left);
  } else {
    AImageCell = TRect(ARow.Left, ARow.Top, ARow.Left + ACellWidth, ARow.Bottom);
    ATextRect.Left = std::max(ATextRect.Left, AImageCell.Right);
  }
}

void TqcImageComboBoxListBox::DrawItem(int Index, TRect Rect, TOwnerDrawState State) {
  TqcCustomComboBox* ACombo = Edit();
  // A handler takes over the whole row: not even the background is painted here once it is set.
  if (ACombo && ACombo->ActiveProperties()->OnDrawItem) {
    ACombo->ActiveProperties()->OnDrawItem(ACombo, qcCanvas(), Index, Rect, State);
    return;
  }
  TqcCanvas* ACanvas = qcCanvas();
  if (!ACanvas) return;
  const bool ASelected = (State & odSelected) != 0;
  // The background comes before the index test, so a row with no item behind it is still painted
  // and shows no leftovers.
  ACanvas->FillRect(Rect, ASelected ? TColor(clHighlight) : Color());
  TqcCustomImageComboBoxProperties* AProperties = ImageProperties();
  if (!AProperties || Index < 0 || Index >= AProperties->Items()->Count()) return;
  TqcImageComboBoxItem* AItem = AProperties->Item(Index);
  TRect ACell, AText;
  GetRowLayout(Index, Rect, ACell, AText);
  TCustomImageList* AImages = RowImages();
  // The image sits one pixel in from the cell's left edge and in the middle of its height: in a
  // 20-pixel row a 16-pixel image starts 2 pixels down.
  if (qcImageComboBoxDetail::ImageShown(AImages, AItem->ImageIndex()))
    AImages->Draw(*ACanvas->Canvas(), ACell.Left + 1, ACell.Top + (ACell.Height() - AImages->Height()) / 2,
                  AItem->ImageIndex(), IsWindowEnabled(Handle()));
  ACanvas->SetFont(&Font());
  // The colour is set after SetFont, which would otherwise put the list font's own colour back and
  // lose the highlight.
  ACanvas->GetFont().SetColor(ASelected ? TColor(clHighlightText) : Font().Color());
  ACanvas->GetBrush().SetStyle(bsClear);
  // The wrapping flags are those MeasureRow measured with. Changing them in one place only would
  // cut off text or leave blank room.
  int AFlags = FMultiLine ? (qcWordBreak | qcExpandTabs | qcAlignTop) : (qcSingleLine | qcAlignVCenter);
  AFlags |= UseRightToLeftAlignment() ? qcAlignRight : qcAlignLeft;
  ACanvas->DrawText(AItem->Description(), AText, AFlags);
  // The clear style was for the text alone; the canvas is left with a solid brush for the next
  // fill.
  ACanvas->GetBrush().SetStyle(bsSolid);
}

// ================================================================ lookup data

const TClassInfo& TqcImageComboBoxLookupData::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    TPublisher<TqcImageComboBoxLookupData> p;
    return p.Build("TqcImageComboBoxLookupData", &TqcComboBoxLookupData::StaticClassInfo());
  }();
  return AInfo;
}

TqcComboBoxListBox* TqcImageComboBoxLookupData::CreateListBox(TComponent* AOwner) {
  // The owner passed in frees the list, as with any component.
  return new TqcImageComboBoxListBox(AOwner);
}

TqcCustomImageComboBoxProperties* TqcImageComboBoxLookupData::ImageProperties() const {
  return dynamic_cast<TqcCustomImageComboBoxProperties*>(ActiveProperties());
}

// A key is an item's index. With no current item (-1) the answer is an empty string and not
// DefaultDescription, which the view data puts in when it draws.
String TqcImageComboBoxLookupData::GetDisplayText(int AKey) const {
  TqcCustomImageComboBoxProperties* AProperties = ImageProperties();
  if (!AProperties || AKey < 0 || AKey >= AProperties->Items()->Count()) return String();
  return AProperties->Item(AKey)->Description();
}

bool TqcImageComboBoxLookupData::Locate(String& AText, String& ATail, bool ANext, bool AResetKeyIfNotFound) {
  // typed text picks an item only by a description that is shown
  TqcCustomImageComboBoxProperties* AProperties = ImageProperties();
  // Only the tail is cleared. The typed text and the current key stay as they were, even when
  // AResetKeyIfNotFound is set. FindItemByDescription refuses hidden descriptions in the same way.
  if (AProperties && !AProperties->ShowDescriptions()) {
    ATail.clear();
    return false;
  }
  return TqcComboBoxLookupData::Locate(AText, ATail, ANext, AResetKeyIfNotFound);
}

// Fills the window with one entry for each item when rows have heights of their own; a single-line
// list is left alone. Pass true when TextWidth has changed since the rows were added.
void TqcImageComboBoxLookupData::FillMultiLineRows(bool AMeasureAgain) {
  TqcImageComboBoxListBox* AList = ImageList();
  if (!AList || !AList->IsMultiLineRows()) return;
  // rows are measured as they are added: emptied first, they are measured anew
  if (AMeasureAgain) AList->TqcCustomEditListBox::SetItemCount(0);
  // The class is named in the call so that this exact version runs, not an override in a class
  // between it and the image list.
  AList->TqcCustomEditListBox::SetItemCount(ItemCount());
  // Emptying the list also dropped its selected row, so it is put back from the index kept here.
  if (AMeasureAgain && FItemIndex >= 0) AList->SetItemIndex(FItemIndex);
}

void TqcImageComboBoxLookupData::Initialize(TWinControl* AVisualControlsParent) {
  TqcComboBoxLookupData::Initialize(AVisualControlsParent);
  TqcImageComboBoxListBox* AList = ImageList();
  TqcCustomImageComboBoxProperties* AProperties = ImageProperties();
  if (!AList || !AProperties) return;
  // rows of their own heights need another kind of list window
  const TListBoxStyle AWanted = AProperties->MultiLineText() ? lbOwnerDrawVariable : lbOwnerDrawFixed;
  // Compared first so that an unchanged style does not cost a new window at each drop-down.
  if (AList->Style() != AWanted) {
    AList->SetStyle(AWanted);
    // The window is needed at once: the count set next has to reach the window of the new style,
    // as the base class set it before the change.
    AList->HandleNeeded();
    AList->SetItemCount(ItemCount());
  }
  FillMultiLineRows();
}

void TqcImageComboBoxLookupData::PropertiesChanged() {
  TqcComboBoxLookupData::PropertiesChanged();
  // Without a window there is nothing to fill yet; Initialize does it when the list is made ready.
  if (ImageList() && ImageList()->HandleAllocated()) FillMultiLineRows();
}

// Works out the drop-down's size and, on the way, leaves TextWidth and ScrollBarShown in the list
// box for measuring. Single-line lists go by their widest text; multi-line lists take the editor's
// width and may need a second round once a scroll bar narrows them.
TSize TqcImageComboBoxLookupData::GetVisualAreaPreferredSize(int AMaxHeight, int AWidthLimit) {
  (void)AWidthLimit;
  TqcCustomComboBox* ACombo = ComboBox();
  TqcImageComboBoxListBox* AList = ImageList();
  TqcCustomImageComboBoxProperties* AProperties = ImageProperties();
  if (!ACombo || !AList || !AProperties) return TSize{0, 0};
  const int ACount = ItemCount();
  const int ARows = std::min(ACount, AProperties->DropDownRows());
  const bool AMultiLine = AProperties->MultiLineText();
  // Both are left over from the last drop-down and would spoil the measuring below, so they start
  // anew.
  AList->ScrollBarShown = false;
  AList->TextWidth = 0;
  if (AMultiLine) {
    // wrapped rows take the editor's width less the popup's borders
    TRect AExtents = ACombo->PopupWindow()->PopupViewInfo()->GetBorderExtents();
    // A combo 200 wide with one-pixel borders leaves 198. It stops at 0 for an editor narrower
    // than its borders.
    AList->TextWidth = std::max(ACombo->Width() - AExtents.Left - AExtents.Right, 0);
  }
  // Adds up whole rows until the next would pass AMaxHeight, and counts them in AShown. Rows of 18
  // under a limit of 50 give 2 rows and 36, as a third would make 54. It reads the list's
  // TextWidth on each call, so it can be run again after that changes.
  auto AHeightOf = [&](int& AShown) {
    int AHeight = 0;
    AShown = 0;
    for (int i = 0; i < ARows; ++i) {
      int ARow = AList->MeasureRow(i);
      // The first row is taken even when it alone is too tall, so a list with items never comes
      // out with no height.
      if (AShown > 0 && AHeight + ARow > AMaxHeight) break;
      AHeight += ARow;
      ++AShown;
    }
    return AHeight;
  };
  int AShown = 0;
  int AHeight = AHeightOf(AShown);
  const int AScrollWidth = GetSystemMetrics(SM_CXVSCROLL);
  if (AMultiLine) {
    // Some items do not fit, so a scroll bar takes part of the width. Narrower text can wrap into
    // more lines, which is why the heights are added up again; the bar stays decided even then.
    if (ACount > AShown) {
      AList->ScrollBarShown = true;
      AList->TextWidth = std::max(AList->TextWidth - AScrollWidth, 0);
      AHeight = AHeightOf(AShown);
    }
    // the rows were measured for a width the list had not: measure them again
    FillMultiLineRows(true);
    // The bar's width is added back, so the popup keeps the editor's width: with a 17-pixel bar,
    // 198 becomes 181 for the rows and 181 + 17 = 198 for the area.
    return TSize{AList->TextWidth + (AList->ScrollBarShown ? AScrollWidth : 0), AHeight};
  }
  TCustomImageList* AImages = AList->RowImages();
  // With images 16 wide and a longest text of 60 the width is 16 + 8 + 60 = 84; without images it
  // is 4 + 60 = 64.
  int AWidth = (AImages ? AImages->Width() + 8 : 4) + GetMaxItemTextWidth();
  // The bar is added to the width here, not taken out of it, so the longest description is still
  // shown whole.
  if (ACount > AProperties->DropDownRows() || ACount > AShown) AWidth += AScrollWidth;
  return TSize{AWidth, AHeight};
}

void TqcImageComboBoxLookupData::SyncWithEditValue() {
  TqcCustomImageComboBoxProperties* AProperties = ImageProperties();
  if (!AProperties || !Edit()) return;
  // A value that no item has gives key -1, which takes the mark off the old item instead of
  // leaving it there.
  SetCurrentKey(AProperties->FindItemByValue(Edit()->EditValue()));
}

Variant TqcImageComboBoxLookupData::CurrentValue() const {
  TqcCustomImageComboBoxProperties* AProperties = ImageProperties();
  // With no current item this is Null, the same answer as for an item whose Value is Null. Callers
  // that must tell the two apart have to look at the key.
  return AProperties ? AProperties->GetItemValue(GetCurrentKey()) : Variant::Null();
}

// ================================================================ view info

void TqcImageComboBoxViewInfo::Assign(const TqcContainerViewInfo& Source) {
  TqcCustomTextEditViewInfo::Assign(Source);
  if (auto* ASource = dynamic_cast<const TqcImageComboBoxViewInfo*>(&Source)) {
    ImageRect = ASource->ImageRect;
    // Only the pointer is copied: the image list belongs to others and has to outlive its use in
    // painting.
    Images = ASource->Images;
    ImageIndex = ASource->ImageIndex;
    ImageAlign = ASource->ImageAlign;
    ShowDescriptions = ASource->ShowDescriptions;
  }
}

void TqcImageComboBoxViewInfo::Offset(int DX, int DY) {
  TqcCustomTextEditViewInfo::Offset(DX, DY);
  // The base class knows nothing of the image; without this line it would stay behind when the
  // view moves.
  OffsetRect(ImageRect, DX, DY);
}

// Draws the image first and the text view after it. With an opaque background the order matters,
// since the text view then fills the bounds and must be kept off the image.
void TqcImageComboBoxViewInfo::Paint(TqcCanvas& ACanvas) {
  if (!ACanvas.RectVisible(Bounds)) return;
  if (qcImageComboBoxDetail::ImageShown(Images, ImageIndex)) {
    TRect AClip;
    // An image taller than the view gets an ImageRect that reaches past the bounds; the clip keeps
    // it from painting over its neighbours.
    IntersectRect(AClip, ImageRect, Bounds);
    ACanvas.SaveClipRegion();
    ACanvas.IntersectClipRect(AClip);
    if (Transparent) Images->Draw(*ACanvas.Canvas(), ImageRect.Left, ImageRect.Top, ImageIndex, Enabled);
    else qcEditDrawImage(ACanvas, Images, ImageIndex, ImageRect.TopLeft(), BackgroundColor(), Enabled);
    // The clip is restored before the exclusion below. The other way round, restoring would undo
    // the exclusion and the background would cover the image.
    ACanvas.RestoreClipRegion();
    // the background fill of the text view leaves the image alone
    if (!Transparent) ACanvas.ExcludeClipRect(AClip);
  }
  TqcCustomTextEditViewInfo::Paint(ACanvas);
}

// ================================================================ view data

TqcCustomImageComboBoxProperties* TqcImageComboBoxViewData::ImageProperties() const {
  return dynamic_cast<TqcCustomImageComboBoxProperties*>(Properties());
}

// Gives the index of the item to draw, or -1 for the defaults. A cell has no editor, so it goes
// straight to the search by value.
int TqcImageComboBoxViewData::ItemOf(const Variant& AEditValue) const {
  TqcCustomImageComboBoxProperties* AProperties = ImageProperties();
  if (!AProperties) return -1;
  // an editor shows the item its list points at (chosen, not yet taken as the
  // value), else the item with the value
  if (auto* ACombo = dynamic_cast<TqcCustomImageComboBox*>(Edit)) {
    // The key is checked against the present count, because items may have been removed since the
    // list last set it.
    TqcCustomTextEditLookupData* AData = ACombo->LookupData();
    if (AData && AData->GetCurrentKey() >= 0 && AData->GetCurrentKey() < AProperties->Items()->Count())
      return AData->GetCurrentKey();
  }
  return AProperties->FindItemByValue(AEditValue);
}

// Puts an item's image and text into the view info; -1 stands for the default image and
// description. Other indexes must be in range, as ItemOf guarantees.
void TqcImageComboBoxViewData::SetDrawItem(int AItem, TqcImageComboBoxViewInfo* AInfo) const {
  TqcCustomImageComboBoxProperties* AProperties = ImageProperties();
  if (!AProperties || !AInfo) return;
  TqcImageComboBoxItem* AFound = AItem >= 0 ? AProperties->Item(AItem) : nullptr;
  AInfo->ImageIndex = AFound ? AFound->ImageIndex() : AProperties->DefaultImageIndex();
  String AText = AFound ? AFound->Description() : AProperties->DefaultDescription();
  // Hiding descriptions empties the text only; the image set above is still shown.
  AInfo->Text = AProperties->ShowDescriptions() ? AText : String();
  // The text has changed, so rows broken from the old text must be worked out again.
  AInfo->IsTextRowsCalculated = false;
}

String TqcImageComboBoxViewData::GetDisplayTextOf(const Variant& AEditValue) {
  TqcCustomImageComboBoxProperties* AProperties = ImageProperties();
  if (!AProperties) return TqcCustomComboBoxViewData::GetDisplayTextOf(AEditValue);
  // Follows the same rule as SetDrawItem, so the text answered here is the text drawn.
  if (!AProperties->ShowDescriptions()) return String();
  int AItem = ItemOf(AEditValue);
  return AItem >= 0 ? AProperties->Item(AItem)->Description() : AProperties->DefaultDescription();
}

void TqcImageComboBoxViewData::DisplayValueToDrawValue(const Variant& ADisplayValue,
                                                       TqcCustomTextEditViewInfo* AViewInfo) {
  auto* AInfo = dynamic_cast<TqcImageComboBoxViewInfo*>(AViewInfo);
  TqcCustomImageComboBoxProperties* AProperties = ImageProperties();
  if (!AInfo || !AProperties) {
    TqcCustomComboBoxViewData::DisplayValueToDrawValue(ADisplayValue, AViewInfo);
    return;
  }
  // The display value is passed over on purpose: a description alone cannot tell which image
  // belongs to it when two items share it. The item is found from the editor's value instead, and
  // without an editor from Null.
  const Variant AValue = Edit ? Edit->EditValue() : Variant::Null();
  SetDrawItem(ItemOf(AValue), AInfo);
}

void TqcImageComboBoxViewData::EditValueToDrawValue(TqcCanvas* ACanvas, const Variant& AEditValue,
                                                    TqcCustomEditViewInfo* AViewInfo) {
  auto* AInfo = dynamic_cast<TqcImageComboBoxViewInfo*>(AViewInfo);
  if (!AInfo || !ImageProperties()) {
    TqcCustomComboBoxViewData::EditValueToDrawValue(ACanvas, AEditValue, AViewInfo);
    return;
  }
  // A cell's way in: the value comes with the call, and image and text are both set from it.
  SetDrawItem(ItemOf(AEditValue), AInfo);
}

void TqcImageComboBoxViewData::Calculate(TqcCanvas* ACanvas, const TRect& ABounds, const TPoint& P,
                                         TMouseButton AButton, TShiftState AShift, TqcCustomEditViewInfo* AViewInfo,
                                         bool AIsMouseEvent) {
  // Comes first because ClientRect, TextRect and InnerEditRect, which the rest divides between
  // image and text, are set by it.
  TqcCustomComboBoxViewData::Calculate(ACanvas, ABounds, P, AButton, AShift, AViewInfo, AIsMouseEvent);
  auto* AInfo = dynamic_cast<TqcImageComboBoxViewInfo*>(AViewInfo);
  TqcCustomImageComboBoxProperties* AProperties = ImageProperties();
  if (!AInfo || !AProperties) return;
  AInfo->ImageAlign = AProperties->ImageAlign();
  AInfo->Images = AProperties->Images();
  AInfo->ShowDescriptions = AProperties->ShowDescriptions();
  const TRect AContent = AInfo->ClientRect;
  TRect AImage = AContent;
  TRect AText = AInfo->TextRect;
  if (TCustomImageList* AImages = AProperties->Images()) {
    const int W = AImages->Width(), H = AImages->Height();
    if (!AProperties->ShowDescriptions()) {
      // Alone, the image is centred: 16 wide in a client width of 100, it starts at (100 - 16) / 2
      // = 42.
      AImage.Left += (AContent.Width() - W) / 2;
      AImage.Right = AImage.Left + W;
    } else if (AProperties->ImageAlign() == iaRight) {
      // In a client area from 0 to 100, an image 16 wide takes 82 to 98. The text ends at 80, and
      // at 78 after the common margin below.
      AImage.Right -= 2;
      AImage.Left = AImage.Right - W;
      AText.Right = AImage.Left - 2;
    } else {
      // In a client area from 0 to 100, an image 16 wide takes 2 to 18. The text starts at 20, and
      // at 22 after the common margin below.
      AImage.Left += 2;
      AImage.Right = AImage.Left + W;
      AText.Left = AImage.Right + 2;
    }
    // For an image taller than the area this goes negative: 16 in a height of 10 starts 3 pixels
    // above, and Paint clips what passes the bounds.
    AImage.Top += (AContent.Height() - H) / 2;
    AImage.Bottom = AImage.Top + H;
  }
  AText.Left += 2;
  AText.Right -= 2;
  AText.Top += 1;
  AText.Bottom -= 1;
  // A very narrow or low view could turn the rectangle inside out; it is closed to nothing at its
  // left or top edge instead.
  if (AText.Right < AText.Left) AText.Right = AText.Left;
  if (AText.Bottom < AText.Top) AText.Bottom = AText.Top;
  AInfo->ImageRect = AImage;
  AInfo->TextRect = AText;
  AInfo->IsTextRowsCalculated = false;
  // the inner edit shows the text where the view draws it, never over the
  // image; without descriptions there is no text to show
  TRect& AInner = AInfo->InnerEditRect;
  AInner.Left = AText.Left;
  // One pixel more than the drawn text, but not past the client area. With descriptions hidden the
  // inner edit gets no width at all.
  AInner.Right = AProperties->ShowDescriptions() ? std::min(AText.Right + 1, AContent.Right) : AText.Left;
  if (AInner.Right < AInner.Left) AInner.Right = AInner.Left;
  // an editor shows its own value; a cell's content comes with its value
  if (Edit) SetDrawItem(ItemOf(Edit->EditValue()), AInfo);
  else if (!AProperties->ShowDescriptions()) AInfo->Text.clear();
}

TSize TqcImageComboBoxViewData::GetEditContentSize(TqcCanvas* ACanvas, const Variant& AEditValue,
                                                   const TqcEditSizeProperties& ASizeProperties) {
  TSize ASize = TqcCustomComboBoxViewData::GetEditContentSize(ACanvas, AEditValue, ASizeProperties);
  TqcCustomImageComboBoxProperties* AProperties = ImageProperties();
  if (!AProperties) return ASize;
  if (TCustomImageList* AImages = AProperties->Images()) {
    // An image costs its width and 4 more than the case without images, which is the two gaps of 2
    // that Calculate puts beside it. A 16-pixel image adds 21 in place of 1. The height is left as
    // the base class found it.
    ASize.cx += AImages->Width() + 5;
  } else {
    ASize.cx += 1;
  }
  return ASize;
}

// ================================================================ properties

const TClassInfo& TqcCustomImageComboBoxProperties::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    using C = TqcCustomImageComboBoxProperties;
    TPublisher<C> p;
    p.Str("DefaultDescription", &C::DefaultDescription, &C::SetDefaultDescription);
    p.Int("DefaultImageIndex", &C::DefaultImageIndex, &C::SetDefaultImageIndex, -1);
    p.Enum("ImageAlign", TypeInfo_TqcImageAlign(), &C::ImageAlign,
           [](C& A, int64_t V) { A.SetImageAlign(TqcImageAlign(qcEditCheckEnumValue(TypeInfo_TqcImageAlign(), V))); },
           iaLeft);
    // image lists are components: they stream as references by name
    p.Obj("Images", &C::Images, [](C& A, TObject* V) { A.SetImages(dynamic_cast<TCustomImageList*>(V)); },
          &TComponent::StaticClassInfo());
    p.Obj("Items", &C::Items, [](C& A, TObject* V) { A.SetItems(dynamic_cast<TqcImageComboBoxItems*>(V)); },
          &TqcImageComboBoxItems::StaticClassInfo());
    // A component of another class turns into null in the cast and so clears the list.
    p.Obj("LargeImages", &C::LargeImages,
          [](C& A, TObject* V) { A.SetLargeImages(dynamic_cast<TCustomImageList*>(V)); },
          &TComponent::StaticClassInfo());
    p.Bool("MultiLineText", &C::MultiLineText, &C::SetMultiLineText, 0);
    p.Bool("ShowDescriptions", &C::ShowDescriptions, &C::SetShowDescriptions, 1);
    return p.Build("TqcCustomImageComboBoxProperties", &TqcCustomComboBoxProperties::StaticClassInfo());
  }();
  return AInfo;
}

const TClassInfo& TqcImageComboBoxProperties::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    using T = TqcImageComboBoxProperties;
    TPublisher<T> p;
    for (const char* AName : {"Alignment", "ImmediatePost", "ImmediateUpdateText", "ReadOnly", "ButtonGlyph",
                              "ImmediateDropDown"})
      TqcCustomDropDownEditProperties::PublishDropDown(p, AName);
    p.Int("DropDownRows", &T::DropDownRows, &T::SetDropDownRows, 8);
    p.Bool("Revertable", &T::Revertable, &T::SetRevertable, 0);
    return p.Build("TqcImageComboBoxProperties", &TqcCustomImageComboBoxProperties::StaticClassInfo());
  }();
  return AInfo;
}

TqcCustomImageComboBoxProperties::TqcCustomImageComboBoxProperties(TPersistent* AOwner)
    : TqcCustomComboBoxProperties(AOwner),
      FImagesChangeLink(std::make_unique<TChangeLink>()),
      FItems(std::make_unique<TqcImageComboBoxItems>(this)),
      FLargeImagesChangeLink(std::make_unique<TChangeLink>()) {
  // The links call back into this object when an image list's content changes, so they must not
  // outlive it; the destructor frees them.
  FImagesChangeLink->OnChange = [this](TObject*) { Changed(); };
  FLargeImagesChangeLink->OnChange = [this](TObject*) { Changed(); };
  // Holds back change notices while the constructor sets its starting style, as nobody should
  // react to a half-made object.
  TqcEditPropertiesChangedLock ALock(*this);
  SetDropDownListStyle(lsFixedList);
}

TqcCustomImageComboBoxProperties::~TqcCustomImageComboBoxProperties() {
  // the lists may outlive these properties: leave them without a trace
  if (FImages) FreeNotificator()->RemoveSender(FImages);
  if (FLargeImages) FreeNotificator()->RemoveSender(FLargeImages);
  FImagesChangeLink.reset();
  FLargeImagesChangeLink.reset();
  FItems.reset();
}

TqcCustomEditClass TqcCustomImageComboBoxProperties::ContainerClass() { return qcEditClass<TqcImageComboBox>(); }

void TqcCustomImageComboBoxProperties::Assign(const TPersistent* Source) {
  auto* ASource = dynamic_cast<const TqcCustomImageComboBoxProperties*>(Source);
  if (!ASource) {
    TqcCustomComboBoxProperties::Assign(Source);
    return;
  }
  // The setters below each tell of a change; inside the update block they are gathered, so that
  // listeners do not see a mixture of old and new settings. The catch ends the block too, or the
  // properties would stay locked after an error.
  BeginUpdate();
  try {
    TqcCustomComboBoxProperties::Assign(Source);
    SetDefaultDescription(ASource->DefaultDescription());
    SetDefaultImageIndex(ASource->DefaultImageIndex());
    SetImageAlign(ASource->ImageAlign());
    SetImages(ASource->Images());
    SetItems(ASource->Items());
    SetLargeImages(ASource->LargeImages());
    SetMultiLineText(ASource->MultiLineText());
    SetShowDescriptions(ASource->ShowDescriptions());
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

// Called when a component these properties watch is being destroyed. Only the pointers are
// dropped, as the list is already on its way out. Both fields are tested because one list may
// serve as Images and LargeImages at once.
void TqcCustomImageComboBoxProperties::FreeNotification(TComponent* AComponent) {
  TqcCustomComboBoxProperties::FreeNotification(AComponent);
  if (AComponent == FImages) FImages = nullptr;
  if (AComponent == FLargeImages) FLargeImages = nullptr;
}

TqcCustomEditViewDataClass TqcCustomImageComboBoxProperties::GetViewDataClass() const {
  return qcEditViewDataClass<TqcImageComboBoxViewData>();
}

TqcContainerViewInfoClass TqcCustomImageComboBoxProperties::GetViewInfoClass() const {
  return qcContainerViewInfoClass<TqcImageComboBoxViewInfo>();
}

TqcTextEditLookupDataClass TqcCustomImageComboBoxProperties::GetLookupDataClass() const {
  return [](TPersistent* AOwner) -> TqcCustomTextEditLookupData* { return new TqcImageComboBoxLookupData(AOwner); };
}

void TqcCustomImageComboBoxProperties::PrepareDisplayValue(const Variant& AEditValue, Variant& DisplayValue,
                                                           bool AEditFocused) const {
  (void)AEditFocused;
  // A value without an item shows the default description. ShowDescriptions plays no part here,
  // unlike in the view data's GetDisplayTextOf.
  int AIndex = FindItemByValue(AEditValue);
  DisplayValue = Variant(AIndex >= 0 ? Item(AIndex)->Description() : FDefaultDescription);
}

void TqcCustomImageComboBoxProperties::GetDisplayText(const Variant& AEditValue, String& DisplayText) const {
  Variant ADisplay;
  PrepareDisplayValue(AEditValue, ADisplay, false);
  DisplayText = VarToStr(ADisplay);
}

TqcEditSupportedOperations TqcCustomImageComboBoxProperties::GetSupportedOperations() const {
  TqcEditSupportedOperations AResult = esoAutoHeight | esoFiltering | esoSorting | esoImageComboBox;
  if (Buttons()->Count() > 0) AResult |= esoHasButtons;
  // Searching by typing needs text the user can see; Locate refuses it as well when descriptions
  // are hidden.
  if (FShowDescriptions) AResult |= esoIncSearch;
  return AResult;
}

// Turns the text in DisplayValue into an item's Value, in the same variable. When the base class
// reports an error the text is left untouched.
void TqcCustomImageComboBoxProperties::ValidateDisplayValue(Variant& DisplayValue, String& ErrorText, bool& Error,
                                                            TObject* AEdit) {
  TqcCustomComboBoxProperties::ValidateDisplayValue(DisplayValue, ErrorText, Error, AEdit);
  if (Error) return;
  // the value taken is the Value of the item the text stands for: the editor's
  // current item, else the item with that description; other text is Null
  int AItem = -1;
  if (auto* ACombo = dynamic_cast<TqcCustomImageComboBox*>(AEdit))
    if (TqcCustomTextEditLookupData* AData = ACombo->LookupData()) AItem = AData->GetCurrentKey();
  // The current item is kept only while its description still matches the text. It goes before the
  // search because descriptions may repeat: with "Blue" at index 0 for 1 and at index 1 for 2,
  // choosing the second gives 2, while a search would stop at the first and give 1.
  if (AItem < 0 || AItem >= FItems->Count() ||
      !qcStringsEqual(Item(AItem)->Description(), VarToStr(DisplayValue), false))
    AItem = FindItemByDescription(DisplayValue.IsNull() || DisplayValue.IsEmpty() ? String() : VarToStr(DisplayValue));
  DisplayValue = GetItemValue(AItem);
}

bool TqcCustomImageComboBoxProperties::FindLookupText(const String& Text) const {
  return FindItemByDescription(Text) >= 0;
}

TqcImageComboBoxItem* TqcCustomImageComboBoxProperties::Item(int AIndex) const { return FItems->Items(AIndex); }

// Goes through the items in order, so the first of several with the same Value wins and the later
// ones are not reached. A Null value finds an item only if one has Null as its Value.
int TqcCustomImageComboBoxProperties::FindItemByValue(const Variant& AValue) const {
  for (int i = 0; i < FItems->Count(); ++i)
    if (qcImageComboBoxDetail::ValuesMatch(Item(i)->Value(), AValue)) return i;
  return -1;
}

int TqcCustomImageComboBoxProperties::FindItemByDescription(const String& AText) const {
  // Hidden descriptions match nothing, so lookup and validation by text cannot pick an item the
  // user has no way to recognise.
  if (!FShowDescriptions) return -1;
  for (int i = 0; i < FItems->Count(); ++i)
    if (qcStringsEqual(Item(i)->Description(), AText, false)) return i;
  return -1;
}

Variant TqcCustomImageComboBoxProperties::GetItemValue(int AIndex) const {
  // An index out of range, such as the -1 of a failed search, gives Null. Callers can pass a
  // search result on without testing it.
  if (AIndex < 0 || AIndex >= FItems->Count()) return Variant::Null();
  return Item(AIndex)->Value();
}

void TqcCustomImageComboBoxProperties::ItemsChanged() {
  // the lookup items mirror the descriptions: the list, its width and typed
  // text read them there
  TStringList ADescriptions;
  // One string for each item, in order and with empty ones included, so that a position in the
  // lookup list is also the item's index. Leaving any out would make keys point at the wrong
  // items.
  for (int i = 0; i < FItems->Count(); ++i) ADescriptions.Add(Item(i)->Description());
  BeginUpdate();
  try {
    SetLookupItems(&ADescriptions);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TqcCustomImageComboBoxProperties::SetDefaultDescription(const String& Value) { SetLookValue(FDefaultDescription, Value); }

void TqcCustomImageComboBoxProperties::SetDefaultImageIndex(int Value) { SetLookValue(FDefaultImageIndex, Value); }

void TqcCustomImageComboBoxProperties::SetImageAlign(TqcImageAlign Value) { SetLookValue(FImageAlign, Value); }

// Changes either image list field, with its own link. The old list is let go completely before the
// new one is taken on, so that it no longer reports to these properties.
void TqcCustomImageComboBoxProperties::SetImageList(TCustomImageList*& AField, TChangeLink& ALink,
                                                    TCustomImageList* Value) {
  // Setting the same list again would register the link and the free notice twice, so it stops
  // here.
  if (AField == Value) return;
  if (AField) {
    AField->UnRegisterChanges(&ALink);
    FreeNotificator()->RemoveSender(AField);
  }
  AField = Value;
  if (AField) {
    AField->RegisterChanges(&ALink);
    // Registered so that FreeNotification clears the field if the list is destroyed first.
    FreeNotificator()->AddSender(AField);
  }
  Changed();
}

void TqcCustomImageComboBoxProperties::SetImages(TCustomImageList* Value) {
  SetImageList(FImages, *FImagesChangeLink, Value);
}

void TqcCustomImageComboBoxProperties::SetLargeImages(TCustomImageList* Value) {
  SetImageList(FLargeImages, *FLargeImagesChangeLink, Value);
}

void TqcCustomImageComboBoxProperties::SetMultiLineText(bool Value) { SetLookValue(FMultiLineText, Value); }

void TqcCustomImageComboBoxProperties::SetShowDescriptions(bool Value) { SetLookValue(FShowDescriptions, Value); }

// ================================================================ the editor

const TClassInfo& TqcCustomImageComboBox::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    TPublisher<TqcCustomImageComboBox> p;
    return p.Build("TqcCustomImageComboBox", &TqcCustomComboBox::StaticClassInfo());
  }();
  return AInfo;
}

const TClassInfo& TqcImageComboBox::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    TPublisher<TqcImageComboBox> p;
    p.Obj("Properties", [](const TqcImageComboBox& E) { return E.Properties(); },
          [](TqcImageComboBox& E, TObject* V) {
            // With a repository item the settings come from there, so an assignment to the
            // editor's own properties is passed over.
            if (!E.RepositoryItem() && V) E.OwnProperties()->Assign(dynamic_cast<TPersistent*>(V));
          },
          &TqcImageComboBoxProperties::StaticClassInfo());
    p.Var("EditValue", [](const TqcImageComboBox& E) { return E.EditValue(); },
          [](TqcImageComboBox& E, const Variant& V) { E.SetEditValue(V); });
    return p.Build("TqcImageComboBox", &TqcCustomImageComboBox::StaticClassInfo());
  }();
  return AInfo;
}

TqcCustomImageComboBox::TqcCustomImageComboBox(TComponent* AOwner, bool AIsInplace)
    : TqcCustomComboBox(AOwner, AIsInplace, qcEditPropertiesClass<TqcImageComboBoxProperties>()) {}

// For descendants with a properties class of their own. That class must descend from
// TqcCustomImageComboBoxProperties, because SynchronizeEditValue uses the active properties' items
// without a test.
TqcCustomImageComboBox::TqcCustomImageComboBox(TComponent* AOwner, bool AIsInplace,
                                               TqcCustomEditPropertiesClass APropertiesClass)
    : TqcCustomComboBox(AOwner, AIsInplace, APropertiesClass) {}

TqcImageComboBox::TqcImageComboBox(TComponent* AOwner, bool AIsInplace)
    : TqcCustomImageComboBox(AOwner, AIsInplace) {}

bool TqcCustomImageComboBox::IsValidChar(char32_t Key) {
  // control characters are keys, never typed text
  return Key >= 32 && TqcCustomComboBox::IsValidChar(Key);
}

// Moves the list's key to the item with the edit value and redraws the view from it. The value
// itself is not changed here.
void TqcCustomImageComboBox::SynchronizeLookupWithEditValue() {
  TqcImageComboBoxLookupData* AData = ImageLookupData();
  if (!AData) return;
  // The calls below can run handlers that destroy the editor. The watch tells of that, and no
  // member may be touched after it says so.
  TqcDestroyWatch AWatch(this);
  {
    TqcEditChangeEventsLock ALock(this);
    Variant ABefore = AData->CurrentValue();
    AData->SyncWithEditValue();
    Variant AAfter = AData->CurrentValue();
    // Values are compared, not keys: moving between two items of equal Value, or from no item to
    // one with Null, sends no notice.
    if (!qcImageComboBoxDetail::ValuesMatch(ABefore, AAfter)) {
      LookupKeyChanged(AData);
      if (AWatch.Gone()) return;
    }
    // The lock is released by hand, inside the block, and the watch is asked again straight after
    // it, before the view is brought up to date.
    ALock.Release();
  }
  if (AWatch.Gone()) return;
  UpdateDrawValue();
  ShortRefreshContainer(false);
}

void TqcCustomImageComboBox::Activate(TqcCustomEditData*& AEditData) {
  TqcDestroyWatch AWatch(this);
  TqcCustomComboBox::Activate(AEditData);
  // The editor may be given another value before it is activated, so the key is matched to the
  // value once the base class is done.
  if (!AWatch.Gone()) SynchronizeLookupWithEditValue();
}

void TqcCustomImageComboBox::InternalSetEditValue(const Variant& Value, bool AValidateEditValue) {
  TqcDestroyWatch AWatch(this);
  // Names the drop-down class and not the combo box class, so the combo's own handling is left
  // out; the key is found by value just below instead.
  TqcCustomDropDownEdit::InternalSetEditValue(Value, AValidateEditValue);
  if (AWatch.Gone()) return;
  // Has to come before the refresh: the view data prefers the list's current key to the value, so
  // an old key would go on showing the old item.
  if (TqcImageComboBoxLookupData* AData = ImageLookupData()) AData->SyncWithEditValue();
  // the view was calculated before the list followed the value
  ShortRefreshContainer(false);
}

void TqcCustomImageComboBox::PropertiesChanged(TObject* Sender) {
  TqcDestroyWatch AWatch(this);
  TqcCustomComboBox::PropertiesChanged(Sender);
  if (AWatch.Gone() || IsEditorDestroying()) return;
  // Items may have moved, gone or got other values, so the old key may point at the wrong one. It
  // is found again from the edit value, which does not change.
  if (TqcImageComboBoxLookupData* AData = ImageLookupData()) AData->SyncWithEditValue();
  ShortRefreshContainer(false);
}

void TqcCustomImageComboBox::SynchronizeEditValue() {
  // the edit value is the Value of the item the text stands for, never the text
  TqcCustomImageComboBoxProperties* AProperties = ActiveProperties();
  TqcCustomTextEditLookupData* AData = LookupData();
  int AItem = AData ? AData->GetCurrentKey() : -1;
  // With no usable key the text decides. If that finds nothing either, the edit value stays as it
  // is and is not set to Null.
  if (AItem < 0 || AItem >= AProperties->Items()->Count()) AItem = AProperties->FindItemByDescription(Text());
  Variant ANew = AItem >= 0 ? AProperties->GetItemValue(AItem) : EditValue();
  // Compared before the field is written, since afterwards EditValue() would already give the new
  // value.
  bool AChanged = !qcVarIsExactMatch(ANew, EditValue());
  SetEditValueField(ANew);
  // Set even when the value came out the same: a user's action counts as an edit, while a change
  // made by code takes the mark away.
  if (IsUserAction()) SetEditModified(true);
  else SetModifiedAfterEnter(false);
  if (!AChanged) return;
  TqcDestroyWatch AWatch(this);
  DoEditValueChanged();
  if (AWatch.Gone()) return;
  // AProperties is read again only after the watch has been asked, because it may have gone
  // together with the editor.
  if (!AProperties->IsEditValueChangedOnEdit()) DoChange();
}

// ================================================================ registration

void qcInitializeImageComboBox() {
  qcRegisterEditProperties<TqcImageComboBoxProperties>("TqcImageComboBoxProperties",
      "ImageComboBox|Represents an editor displaying the list of images and text strings within the dropdown window");
}

void qcFinalizeImageComboBox() {
  // Runs at shutdown, where an error has nobody left to handle it, so it ends here and the rest of
  // the finalisation can go on.
  try {
    qcUnregisterEditProperties(qcEditPropertiesClass<TqcImageComboBoxProperties>());
  } catch (...) {
  }
}
