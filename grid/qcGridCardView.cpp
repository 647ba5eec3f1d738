// The card view's model: its rows, option groups, styles, records, class
// factories, registration and operation helper.
#include "grid/qcGridCardView.h"

#include <algorithm>

#include "controls/qcClasses.h"
#include "grid/qcGridCardViewController.h"
#include "grid/qcGridCardViewInfo.h"
#include "grid/qcGridTableView.h"
#include "platform/rtl/Classes.h"

namespace qcGridCardViewDetail {

// The type info is a function static, built on the first call and kept until the program ends, so
// the returned pointer can be held by whoever receives it.
const TTypeInfo* LayoutDirectionType() {
  static const TTypeInfo type = MakeEnumTypeInfo("TqcGridCardViewLayoutDirection", {"ldHorizontal", "ldVertical"});
  return &type;
}

const TTypeInfo* RowKindType() {
  static const TTypeInfo type = MakeEnumTypeInfo("TqcGridCardViewRowKind", {"rkData", "rkCaption"});
  return &type;
}

// Gives null both for a null view and for a view of another class, so callers have one test to
// make before they use the result.
TqcGridCardView* CardViewOf(TqcCustomGridView* AView) { return dynamic_cast<TqcGridCardView*>(AView); }

// A view that is null or not yet placed in a grid gets the standard look and feel painter, so
// default colours can be asked for before the view has a grid.
TqcLookAndFeelPainterClass PainterOf(TqcCustomGridView* AView) {
  return AView && AView->Grid() ? AView->Grid()->GetLookAndFeelPainter() : qcPainter<TqcStandardLookAndFeelPainter>();
}

// A width of the card view within its floor and the common cap.
int ClampWidth(int AValue, int AFloor) { return std::clamp(AValue, AFloor, qcGridCardMaxSize); }

// What the row styles' default queries carry.
struct TRowStyleData {
  // Filled on the stack by GetCaptionParams and GetCaptionRowParams and read back from an untyped
  // pointer in GetDefaultViewParams. It lives only for the length of that call, so the pointer
  // must not be kept.
  TqcCustomGridRecord* Record;
};

// What the view styles' default queries carry.
struct TViewStyleData {
  // The view styles' counterpart of TRowStyleData, with the item added. The two structs are not
  // interchangeable: each GetDefaultViewParams casts to its own one without a check.
  TqcCustomGridRecord* Record;
  TqcCustomGridTableItem* Item;
};

}  // namespace qcGridCardViewDetail

namespace qcCardViewD = qcGridCardViewDetail;

// ---------------------------------------------------------------- row options and styles

const TClassInfo& TqcGridCardViewRowOptions::StaticClassInfo() {
  // The lambda runs once, on the first call, and later calls return the same object. The base's
  // StaticClassInfo() is called inside Build's argument list, so the base's info exists before
  // this one is made. The other StaticClassInfo methods here follow the same pattern.
  static const TClassInfo info = [] {
    using C = TqcGridCardViewRowOptions;
    TPublisher<C> p;
    p.Bool("ShowCaption", &C::ShowCaption, &C::SetShowCaption, 1);
    return p.Build("TqcGridCardViewRowOptions", &TqcCustomGridTableItemOptions::StaticClassInfo());
  }();
  return info;
}

void TqcGridCardViewRowOptions::Assign(const TPersistent* Source) {
  // A source of another class skips this line, and the base decides what to do with it.
  if (auto* s = dynamic_cast<const TqcGridCardViewRowOptions*>(Source)) SetShowCaption(s->ShowCaption());
  TqcCustomGridTableItemOptions::Assign(Source);
}

void TqcGridCardViewRowOptions::SetShowCaption(bool Value) {
  // The helper stores the value and reports whether it differed, so setting the same value again
  // causes no resize. Options without an item keep the value silently.
  if (qcGridStoreChanged(FShowCaption, Value) && Item()) Item()->Changed(ticSize);
}

const TClassInfo& TqcGridCardViewRowStyles::StaticClassInfo() {
  static const TClassInfo info = [] {
    using C = TqcGridCardViewRowStyles;
    TPublisher<C> p;
    p.Obj("Caption", &C::Caption, &C::SetCaption, &TqcStyle::StaticClassInfo());
    p.Obj("CaptionRow", &C::CaptionRow, &C::SetCaptionRow, &TqcStyle::StaticClassInfo());
    return p.Build("TqcGridCardViewRowStyles", &TqcCustomGridTableItemStyles::StaticClassInfo());
  }();
  return info;
}

void TqcGridCardViewRowStyles::Assign(const TPersistent* Source) {
  // The base part is copied first, then the styles through their setters. The two event handlers
  // are plain members and are copied directly, so the target calls the same handlers as the
  // source.
  TqcCustomGridTableItemStyles::Assign(Source);
  if (auto* s = dynamic_cast<const TqcGridCardViewRowStyles*>(Source)) {
    SetCaption(s->Caption());
    SetCaptionRow(s->CaptionRow());
    OnGetCaptionStyle = s->OnGetCaptionStyle;
    OnGetCaptionRowStyle = s->OnGetCaptionRowStyle;
  }
}

// Null when the styles belong to no item or to an item that is not a card row. The methods below
// test for it before they raise an event or look for the view.
TqcGridCardViewRow* TqcGridCardViewRowStyles::Row() const { return dynamic_cast<TqcGridCardViewRow*>(Item()); }

void TqcGridCardViewRowStyles::GetCaptionParams(TqcCustomGridRecord* ARecord, TqcViewParams& AParams) {
  TqcStyle* style = nullptr;
  TqcGridCardViewRow* row = Row();
  // The handler may put a style into the reference. If there is no handler, or it leaves the
  // reference alone, style stays null when it is passed to GetViewParams.
  if (OnGetCaptionStyle && row) OnGetCaptionStyle(row->GridView(), ARecord, row, style);
  // The record travels to the default query in this struct, as GetDefaultViewParams takes only an
  // untyped pointer.
  qcCardViewD::TRowStyleData data{ARecord};
  GetViewParams(rsCaption, &data, style, AParams);
}

void TqcGridCardViewRowStyles::GetCaptionRowParams(TqcCustomGridRecord* ARecord, TqcViewParams& AParams) {
  TqcStyle* style = nullptr;
  TqcGridCardViewRow* row = Row();
  if (OnGetCaptionRowStyle && row) OnGetCaptionRowStyle(row->GridView(), ARecord, row, style);
  qcCardViewD::TRowStyleData data{ARecord};
  GetViewParams(rsCaptionRow, &data, style, AParams);
}

void TqcGridCardViewRowStyles::GetDefaultViewParams(int AIndex, const void* AData, TqcViewParams& AParams) {
  // Defaults climb from the row to its view: for rsCaption the view's GetRowCaptionParams runs,
  // which raises the view's own event and then falls back to the view's default colours. Other
  // indexes, and rows outside a card view, are left to the base, which gets AData untouched.
  TqcGridCardViewRow* row = Row();
  TqcGridCardView* view = row ? row->GridView() : nullptr;
  if ((AIndex != rsCaption && AIndex != rsCaptionRow) || !view) {
    TqcCustomGridTableItemStyles::GetDefaultViewParams(AIndex, AData, AParams);
    return;
  }
  // a row without a style of its own looks like the view's row captions or caption rows
  TqcCustomGridRecord* record = AData ? static_cast<const qcCardViewD::TRowStyleData*>(AData)->Record : nullptr;
  if (AIndex == rsCaption)
    view->Styles()->GetRowCaptionParams(record, row, AParams);
  else
    view->Styles()->GetCaptionRowParams(record, row, AParams);
}

// ---------------------------------------------------------------- the row

const TClassInfo& TqcGridCardViewRow::StaticClassInfo() {
  static const TClassInfo info = [] {
    using C = TqcGridCardViewRow;
    TPublisher<C> p;
    // Both alignment types are static because the publisher is given their addresses; as plain
    // locals they would be gone once the lambda returned.
    static const TTypeInfo alignment =
        MakeEnumTypeInfo("TAlignment", {"taLeftJustify", "taRightJustify", "taCenter"});
    static const TTypeInfo alignmentVert = MakeEnumTypeInfo("TqcAlignmentVert", {"vaTop", "vaBottom", "vaCenter"});
    p.Enum("CaptionAlignmentHorz", &alignment, &C::CaptionAlignmentHorz, &C::SetCaptionAlignmentHorz);
    // The alignments are published without a default value. Whether they are stored is decided by
    // the method named right after each property.
    p.StoredWhen(&C::IsHeaderAlignmentHorzStored);
    p.Enum("CaptionAlignmentVert", &alignmentVert, &C::CaptionAlignmentVert, &C::SetCaptionAlignmentVert);
    p.StoredWhen(&C::IsHeaderAlignmentVertStored);
    p.Enum("Kind", qcCardViewD::RowKindType(), &C::Kind, &C::SetKind, rkData);
    // With no setter the options object cannot be replaced through the property; only its contents
    // can be changed. The same holds for Styles below.
    p.Obj("Options", &C::Options, nullptr, &TqcGridCardViewRowOptions::StaticClassInfo());
    p.Enum("SortOrder", qcGridDataSortOrderTypeInfo(), &C::SortOrder, &C::SetSortOrder, soNone);
    p.Obj("Styles", &C::Styles, nullptr, &TqcGridCardViewRowStyles::StaticClassInfo());
    return p.Build("TqcGridCardViewRow", &TqcCustomGridTableItem::StaticClassInfo());
  }();
  return info;
}

TqcGridCardViewRow::TqcGridCardViewRow(TComponent* AOwner) : TqcCustomGridTableItem(AOwner) {
  // the base made its options and styles before this class existed
  DestroySubClasses();
  CreateSubClasses();
}

void TqcGridCardViewRow::Assign(const TPersistent* Source) {
  if (auto* s = dynamic_cast<const TqcGridCardViewRow*>(Source)) SetKind(s->Kind());
  TqcCustomGridTableItem::Assign(Source);
}

TqcGridCardView* TqcGridCardViewRow::GridView() const { return qcCardViewD::CardViewOf(TqcCustomGridTableItem::GridView()); }

TqcGridCardViewRowOptions* TqcGridCardViewRow::Options() const {
  // The unchecked cast holds because GetOptionsClass makes exactly this class. A descendant that
  // overrides the factory must return a class derived from it. Styles() relies on GetStylesClass
  // in the same way.
  return static_cast<TqcGridCardViewRowOptions*>(TqcCustomGridTableItem::Options());
}

TqcGridCardViewRowStyles* TqcGridCardViewRow::Styles() const {
  return static_cast<TqcGridCardViewRowStyles*>(TqcCustomGridTableItem::Styles());
}

// A caption row refuses focus whatever the base says. SetKind relies on this answer following
// FKind at once.
bool TqcGridCardViewRow::CanFocus() { return FKind == rkData && TqcCustomGridTableItem::CanFocus(); }

TqcCustomGridTableItemOptionsClass TqcGridCardViewRow::GetOptionsClass() {
  return [](TqcCustomGridTableItem* AItem) -> TqcCustomGridTableItemOptions* { return new TqcGridCardViewRowOptions(AItem); };
}

TqcCustomGridTableItemStylesClass TqcGridCardViewRow::GetStylesClass() {
  return [](TqcCustomGridTableItem* AItem) -> TqcCustomGridTableItemStyles* { return new TqcGridCardViewRowStyles(AItem); };
}

void TqcGridCardViewRow::SetKind(TqcGridCardViewRowKind Value) {
  // a kind from a stream or a cast is checked before it is kept
  if (Value != rkData && Value != rkCaption) return;
  // The new kind is stored before the focus test, because CanFocus reads FKind. A focused data row
  // set to rkCaption thus finds CanFocus false, gives up the focus and, if visible, asks for a new
  // size.
  if (!qcGridStoreChanged(FKind, Value)) return;
  if (!CanFocus() && Focused()) SetFocused(false);
  // A hidden row keeps its new kind without asking for a resize.
  if (Visible()) Changed(ticSize);
}

// With the separator ':' the caption "Name" becomes "Name:". A zero separator adds nothing, and a
// row outside a card view uses the colon.
String TqcGridCardViewRow::DisplayCaption() {
  String result = Caption();
  TqcGridCardView* view = GridView();
  char separator = view ? view->OptionsView()->CaptionSeparator() : ':';
  // The cast to unsigned char comes first because char may be signed: byte 0xB7 would otherwise
  // widen to 0xFFFFFFB7, which is no code point. With the cast it is 0xB7 and is appended as two
  // UTF-8 bytes.
  if (separator != 0) AppendUtf8(result, char32_t(static_cast<unsigned char>(separator)));
  return result;
}

// The name added here must match the literal tested in GetStoredPropertyValue and
// SetStoredPropertyValue, or the value would go to the base, which receives every name but "Kind".
bool TqcGridCardViewRow::GetStoredProperties(TStrings* AProperties) {
  TqcCustomGridTableItem::GetStoredProperties(AProperties);
  AProperties->Add("Kind");
  return true;
}

void TqcGridCardViewRow::GetStoredPropertyValue(const String& AName, Variant& AValue) {
  // The kind is stored as its number, so changing the order of the enum's values would change the
  // meaning of layouts already saved.
  if (AName == "Kind")
    AValue = Variant(int(FKind));
  else
    TqcCustomGridTableItem::GetStoredPropertyValue(AName, AValue);
}

void TqcGridCardViewRow::SetStoredPropertyValue(const String& AName, const Variant& AValue) {
  if (AName != "Kind") {
    TqcCustomGridTableItem::SetStoredPropertyValue(AName, AValue);
    return;
  }
  int kind = 0;
  // The number is checked while it is still an int and cast only when it is a known kind. A value
  // that does not convert, or is out of range, leaves the row's present kind in place.
  if (qcGridStoredInt(AValue, kind) && (kind == rkData || kind == rkCaption)) SetKind(TqcGridCardViewRowKind(kind));
}

// ---------------------------------------------------------------- option groups

const TClassInfo& TqcGridCardViewOptionsBehavior::StaticClassInfo() {
  static const TClassInfo info = [] {
    using C = TqcGridCardViewOptionsBehavior;
    TPublisher<C> p;
    p.Bool("PullFocusing", &C::PullFocusing, &C::SetPullFocusing, 0);
    return p.Build("TqcGridCardViewOptionsBehavior", &TqcCustomGridTableOptionsBehavior::StaticClassInfo());
  }();
  return info;
}

const TClassInfo& TqcGridCardViewOptionsData::StaticClassInfo() {
  static const TClassInfo info = [] {
    // Nothing is published beyond the base's properties, but the class still has an info of its
    // own, so it can be named and told apart from its base. The selection options below do the
    // same.
    TPublisher<TqcGridCardViewOptionsData> p;
    return p.Build("TqcGridCardViewOptionsData", &TqcCustomGridTableOptionsData::StaticClassInfo());
  }();
  return info;
}

const TClassInfo& TqcGridCardViewOptionsSelection::StaticClassInfo() {
  static const TClassInfo info = [] {
    TPublisher<TqcGridCardViewOptionsSelection> p;
    return p.Build("TqcGridCardViewOptionsSelection", &TqcCustomGridTableOptionsSelection::StaticClassInfo());
  }();
  return info;
}

const TClassInfo& TqcGridCardViewOptionsView::StaticClassInfo() {
  static const TClassInfo info = [] {
    using C = TqcGridCardViewOptionsView;
    TPublisher<C> p;
    p.Char("CaptionSeparator", &C::CaptionSeparator, &C::SetCaptionSeparator);
    p.Int("CaptionWidth", &C::CaptionWidth, &C::SetCaptionWidth, 0);
    p.Int("CardBorderWidth", &C::CardBorderWidth, &C::SetCardBorderWidth, 2);
    p.Int("CardWidth", &C::CardWidth, &C::SetCardWidth, 200);
    p.Bool("RowCaptionAutoHeight", &C::RowCaptionAutoHeight, &C::SetRowCaptionAutoHeight, 0);
    p.Bool("RowCaptionEndEllipsis", &C::RowCaptionEndEllipsis, &C::SetRowCaptionEndEllipsis, 0);
    // The default is clDefault, a marker and not a drawable colour. GetSeparatorColor turns it
    // into a real one.
    p.Int("SeparatorColor", &C::SeparatorColor, &C::SetSeparatorColor, clDefault);
    p.Int("SeparatorWidth", &C::SeparatorWidth, &C::SetSeparatorWidth, 2);
    return p.Build("TqcGridCardViewOptionsView", &TqcCustomGridTableOptionsView::StaticClassInfo());
  }();
  return info;
}

void TqcGridCardViewOptionsView::Assign(const TPersistent* Source) {
  // Copying goes through the setters, so values are clamped again and each one that differs sends
  // its own notification to the view. Copying equal options sends none from here.
  if (auto* s = dynamic_cast<const TqcGridCardViewOptionsView*>(Source)) {
    SetCaptionSeparator(s->CaptionSeparator());
    SetCaptionWidth(s->CaptionWidth());
    SetCardBorderWidth(s->CardBorderWidth());
    SetCardWidth(s->CardWidth());
    SetSeparatorColor(s->SeparatorColor());
    SetSeparatorWidth(s->SeparatorWidth());
    SetRowCaptionAutoHeight(s->RowCaptionAutoHeight());
    SetRowCaptionEndEllipsis(s->RowCaptionEndEllipsis());
  }
  TqcCustomGridTableOptionsView::Assign(Source);
}

// Narrows the base's view to a card view and hides the base method of the same name. SizeChanged
// and LayoutChanged call the base one by its full name, since they need nothing that is special to
// a card view.
TqcGridCardView* TqcGridCardViewOptionsView::GridView() const { return qcCardViewD::CardViewOf(TqcCustomGridOptions::GridView()); }

void TqcGridCardViewOptionsView::SizeChanged() {
  // Options that have no view keep their new values without notifying anyone.
  if (TqcCustomGridView* view = TqcCustomGridOptions::GridView()) view->SizeChanged();
}

void TqcGridCardViewOptionsView::LayoutChanged() {
  if (TqcCustomGridView* view = TqcCustomGridOptions::GridView()) view->LayoutChanged();
}

void TqcGridCardViewOptionsView::SetCaptionSeparator(char Value) {
  if (qcGridStoreChanged(FCaptionSeparator, Value)) SizeChanged();
}

void TqcGridCardViewOptionsView::SetCaptionWidth(int Value) {
  // The value is clamped before it is compared, so setting -5 while the width is 0 gives 0, counts
  // as no change and triggers no resize.
  if (qcGridStoreChanged(FCaptionWidth, qcCardViewD::ClampWidth(Value, 0))) SizeChanged();
}

void TqcGridCardViewOptionsView::SetCardBorderWidth(int Value) {
  // The floor here is 1, so a border width of 0 or less is kept as 1 and the frame cannot be
  // switched off by its width.
  if (qcGridStoreChanged(FCardBorderWidth, qcCardViewD::ClampWidth(Value, 1))) SizeChanged();
}

void TqcGridCardViewOptionsView::SetCardWidth(int Value) {
  // The clamp is defined only while qcGridCardMinWidth does not exceed qcGridCardMaxSize, so keep
  // that order when changing either constant. A width that clamps to the present one returns early
  // and leaves the controller alone.
  if (!qcGridStoreChanged(FCardWidth, qcCardViewD::ClampWidth(Value, qcGridCardMinWidth))) return;
  SizeChanged();
  // The controller is told only after the view has been notified of the new size. A view without a
  // controller, or with one of another class, skips the step.
  if (TqcGridCardView* view = GridView())
    if (auto* controller = dynamic_cast<TqcGridCardViewController*>(view->Controller()))
      controller->PostGridModeBufferCountUpdate();
}

void TqcGridCardViewOptionsView::SetRowCaptionAutoHeight(bool Value) {
  if (qcGridStoreChanged(FRowCaptionAutoHeight, Value)) SizeChanged();
}

void TqcGridCardViewOptionsView::SetRowCaptionEndEllipsis(bool Value) {
  if (qcGridStoreChanged(FRowCaptionEndEllipsis, Value)) SizeChanged();
}

void TqcGridCardViewOptionsView::SetSeparatorColor(TColor Value) {
  // A new colour moves nothing, so this asks for a layout update and not a size change.
  if (qcGridStoreChanged(FSeparatorColor, Value)) LayoutChanged();
}

void TqcGridCardViewOptionsView::SetSeparatorWidth(int Value) {
  if (qcGridStoreChanged(FSeparatorWidth, qcCardViewD::ClampWidth(Value, 0))) LayoutChanged();
}

TColor TqcGridCardViewOptionsView::GetSeparatorColor() const {
  // The default is resolved on each call and not stored, so the colour follows the grid's painter
  // when the look and feel changes.
  if (FSeparatorColor != clDefault) return FSeparatorColor;
  return qcCardViewD::PainterOf(TqcCustomGridOptions::GridView())->DefaultGridLineColor();
}

// ---------------------------------------------------------------- styles and bitmaps

const TClassInfo& TqcGridCardViewStyles::StaticClassInfo() {
  static const TClassInfo info = [] {
    using C = TqcGridCardViewStyles;
    TPublisher<C> p;
    p.Obj("CaptionRow", &C::CaptionRow, &C::SetCaptionRow, &TqcStyle::StaticClassInfo());
    p.Obj("CardBorder", &C::CardBorder, &C::SetCardBorder, &TqcStyle::StaticClassInfo());
    p.Obj("RowCaption", &C::RowCaption, &C::SetRowCaption, &TqcStyle::StaticClassInfo());
    return p.Build("TqcGridCardViewStyles", &TqcCustomGridTableViewStyles::StaticClassInfo());
  }();
  return info;
}

void TqcGridCardViewStyles::Assign(const TPersistent* Source) {
  // As in the row styles, the base part comes first, the styles go through setters and the three
  // event handlers are copied as they are.
  TqcCustomGridTableViewStyles::Assign(Source);
  if (auto* s = dynamic_cast<const TqcGridCardViewStyles*>(Source)) {
    SetCaptionRow(s->CaptionRow());
    SetCardBorder(s->CardBorder());
    SetRowCaption(s->RowCaption());
    OnGetCaptionRowStyle = s->OnGetCaptionRowStyle;
    OnGetCardBorderStyle = s->OnGetCardBorderStyle;
    OnGetRowCaptionStyle = s->OnGetRowCaptionStyle;
  }
}

TqcGridCardView* TqcGridCardViewStyles::GridView() const { return qcCardViewD::CardViewOf(TqcCustomGridViewStyles::GridView()); }

void TqcGridCardViewStyles::GetDefaultViewParams(int AIndex, const void* AData, TqcViewParams& AParams) {
  // The base fills the parameters first, and they stand as the result for every index but the
  // three handled here.
  TqcCustomGridTableViewStyles::GetDefaultViewParams(AIndex, AData, AParams);
  if (AIndex != vsCaptionRow && AIndex != vsCardBorder && AIndex != vsRowCaption) return;
  // The cast is made only after the index test, because the three methods below pass this struct
  // for these indexes and other indexes may carry other data. Null data gives a null record and
  // item.
  const auto* data = static_cast<const qcCardViewD::TViewStyleData*>(AData);
  TqcCustomGridRecord* record = data ? data->Record : nullptr;
  TqcCustomGridTableItem* item = data ? data->Item : nullptr;
  // All three parts start from the content's look, and the switch then replaces single colours. A
  // card border keeps the content's text colour but takes the header's background, a caption row
  // takes both header colours, and a row caption stays just like the content.
  GetContentParams(record, item, AParams);
  TqcLookAndFeelPainterClass painter = qcCardViewD::PainterOf(TqcCustomGridViewStyles::GridView());
  switch (AIndex) {
    case vsCaptionRow:
      AParams.Color = painter->DefaultHeaderColor();
      AParams.TextColor = painter->DefaultHeaderTextColor();
      break;
    case vsCardBorder:
      // the frame stands out from the card's content as the header does
      AParams.Color = painter->DefaultHeaderColor();
      break;
    default:
      break;
  }
}

// Called directly, or by a row's styles when the row has no caption row style of its own. In the
// second case the row's event has already run, and the view's event gets its turn here.
void TqcGridCardViewStyles::GetCaptionRowParams(TqcCustomGridRecord* ARecord, TqcCustomGridTableItem* AItem,
                                                TqcViewParams& AParams) {
  TqcStyle* style = nullptr;
  if (OnGetCaptionRowStyle) OnGetCaptionRowStyle(GridView(), ARecord, AItem, style);
  qcCardViewD::TViewStyleData data{ARecord, AItem};
  GetViewParams(vsCaptionRow, &data, style, AParams);
}

void TqcGridCardViewStyles::GetCardBorderParams(TqcCustomGridRecord* ARecord, TqcViewParams& AParams) {
  TqcStyle* style = nullptr;
  if (OnGetCardBorderStyle) OnGetCardBorderStyle(GridView(), ARecord, style);
  // The border belongs to the whole card, so there is no item: the event is not given one, and the
  // default query sees null.
  qcCardViewD::TViewStyleData data{ARecord, nullptr};
  GetViewParams(vsCardBorder, &data, style, AParams);
}

void TqcGridCardViewStyles::GetRowCaptionParams(TqcCustomGridRecord* ARecord, TqcCustomGridTableItem* AItem,
                                                TqcViewParams& AParams) {
  TqcStyle* style = nullptr;
  if (OnGetRowCaptionStyle) OnGetRowCaptionStyle(GridView(), ARecord, AItem, style);
  qcCardViewD::TViewStyleData data{ARecord, AItem};
  GetViewParams(vsRowCaption, &data, style, AParams);
}

const TClassInfo& TqcGridCardViewStyleSheet::StaticClassInfo() {
  static const TClassInfo info = [] {
    using C = TqcGridCardViewStyleSheet;
    TPublisher<C> p;
    // The getter receives a const object while Styles() is called on a non-const one, hence the
    // const_cast. In the setter an object that is not a styles object becomes null through
    // dynamic_cast before it reaches SetStyles.
    p.Obj("Styles", [](const C& c) { return const_cast<C&>(c).Styles(); },
          [](C& c, TObject* v) { c.SetStyles(dynamic_cast<TqcCustomStyles*>(v)); },
          &TqcGridCardViewStyles::StaticClassInfo());
    return p.Build("TqcGridCardViewStyleSheet", &TqcCustomStyleSheet::StaticClassInfo());
  }();
  return info;
}

// Must stay the same class as TqcGridCardView::GetStylesClass returns, since the sheet publishes
// its styles as TqcGridCardViewStyles.
TqcCustomStylesClass TqcGridCardViewStyleSheet::GetStylesClass() const { return qcStylesClass<TqcGridCardViewStyles>(); }

const TClassInfo& TqcGridCardViewBackgroundBitmaps::StaticClassInfo() {
  static const TClassInfo info = [] {
    using C = TqcGridCardViewBackgroundBitmaps;
    TPublisher<C> p;
    p.Obj("CaptionRow", &C::CaptionRow, &C::SetCaptionRow, &TPersistent::StaticClassInfo());
    p.Obj("CardBorder", &C::CardBorder, &C::SetCardBorder, &TPersistent::StaticClassInfo());
    p.Obj("RowCaption", &C::RowCaption, &C::SetRowCaption, &TPersistent::StaticClassInfo());
    return p.Build("TqcGridCardViewBackgroundBitmaps", &TqcCustomGridTableBackgroundBitmaps::StaticClassInfo());
  }();
  return info;
}

// Pairs each bitmap with the style index that may supply one in its place. An index not listed
// falls back to the view background's style, so a new bitmap index needs its own case here.
int TqcGridCardViewBackgroundBitmaps::StyleIndexOf(int ABitmapIndex) {
  switch (ABitmapIndex) {
    case bbContent: return vsContent;
    case bbCaptionRow: return vsCaptionRow;
    case bbCardBorder: return vsCardBorder;
    case bbRowCaption: return vsRowCaption;
    default: return vsBackground;
  }
}

// Looks in three places: the bitmap set here, then the bitmap of the matching style, then, for row
// captions only, the content's bitmap. With only a content bitmap set, bbRowCaption returns that
// one, while bbCaptionRow and bbCardBorder return null.
TBitmap* TqcGridCardViewBackgroundBitmaps::BitmapInEffect(int ABitmapIndex) {
  // A bitmap object that exists but is empty counts as missing, so it does not block the
  // fallbacks.
  auto usable = [](TBitmap* ABitmap) { return ABitmap && !ABitmap->Empty() ? ABitmap : nullptr; };
  TBitmap* own = usable(GetValue(ABitmapIndex));
  TqcCustomGridView* view = GridView();
  if (!own && view && view->Styles()) own = usable(view->Styles()->GetBitmap(StyleIndexOf(ABitmapIndex)));
  // The recursion goes one level deep, since bbContent fails this test on the second pass.
  if (!own && ABitmapIndex == bbRowCaption) return BitmapInEffect(bbContent);
  return own;
}

// ---------------------------------------------------------------- records

TqcCustomGridRecordViewInfoClass TqcGridCard::GetViewInfoClass() {
  return [](TqcCustomGridRecordsViewInfo* ARecords, TqcCustomGridRecord* ARecord) -> TqcCustomGridRecordViewInfo* {
    return new TqcGridCardViewInfo(ARecords, ARecord);
  };
}

TqcCustomGridRecordClass TqcGridCardViewViewData::GetRecordClass(const TqcRowInfo& ARowInfo) {
  (void)ARowInfo;
  // Every row becomes a card whatever the row info says, so the parameter is deliberately unused.
  // The new item record below is a card as well.
  return qcGridRecordClass<TqcGridCard>();
}

TqcCustomGridRecordClass TqcGridCardViewViewData::GetNewItemRecordClass() { return qcGridRecordClass<TqcGridCard>(); }

// ---------------------------------------------------------------- hit tests

TqcDragAndDropObjectClass TqcGridCardViewSeparatorHitTest::DragAndDropObjectClass() {
  // Dragging a card separator is handled by the sizing object, so this hit test is the link
  // between the mouse position and resizing.
  return qcDragAndDropObjectClass<TqcGridCardSizingObject>();
}

// ---------------------------------------------------------------- the view

const TClassInfo& TqcGridCardView::StaticClassInfo() {
  static const TClassInfo info = [] {
    using C = TqcGridCardView;
    TPublisher<C> p;
    // The published groups have no setters: a reader fills the existing objects and cannot swap
    // them. LayoutDirection is the exception, a plain value that goes through its setter.
    p.Obj("BackgroundBitmaps", &C::BackgroundBitmaps, nullptr, &TqcGridCardViewBackgroundBitmaps::StaticClassInfo());
    p.Enum("LayoutDirection", qcCardViewD::LayoutDirectionType(), &C::LayoutDirection, &C::SetLayoutDirection, ldHorizontal);
    p.Obj("OptionsBehavior", &C::OptionsBehavior, nullptr, &TqcGridCardViewOptionsBehavior::StaticClassInfo());
    p.Obj("OptionsData", &C::OptionsData, nullptr, &TqcGridCardViewOptionsData::StaticClassInfo());
    p.Obj("OptionsSelection", &C::OptionsSelection, nullptr, &TqcGridCardViewOptionsSelection::StaticClassInfo());
    p.Obj("OptionsView", &C::OptionsView, nullptr, &TqcGridCardViewOptionsView::StaticClassInfo());
    p.Obj("Styles", &C::Styles, nullptr, &TqcGridCardViewStyles::StaticClassInfo());
    return p.Build("TqcGridCardView", &TqcCustomGridTableView::StaticClassInfo());
  }();
  return info;
}

TqcGridCardView::TqcGridCardView(TComponent* AOwner) : TqcCustomGridTableView(AOwner) {}

void TqcGridCardView::Assign(const TPersistent* Source) {
  // The direction is set before the base copies the rest, and through the setter, so a changed
  // direction also reaches the controller.
  if (auto* s = dynamic_cast<const TqcGridCardView*>(Source)) SetLayoutDirection(s->LayoutDirection());
  TqcCustomGridTableView::Assign(Source);
}

// SetLayoutDirection and SetCardWidth look for this class with dynamic_cast. A descendant
// returning an unrelated controller would get no error, but those notifications would be skipped.
TqcCustomGridControllerClass TqcGridCardView::GetControllerClass() { return qcViewHandlerClass<TqcGridCardViewController>(); }

TqcCustomDataControllerClass TqcGridCardView::GetDataControllerClass() {
  return [](TComponent* AOwner) -> TqcCustomDataController* { return new TqcGridDataController(AOwner); };
}

TqcCustomGridPainterClass TqcGridCardView::GetPainterClass() { return qcViewHandlerClass<TqcGridCardViewPainter>(); }
TqcCustomGridViewDataClass TqcGridCardView::GetViewDataClass() { return qcViewHandlerClass<TqcGridCardViewViewData>(); }
TqcCustomGridViewInfoCacheClass TqcGridCardView::GetViewInfoCacheClass() {
  return qcViewHandlerClass<TqcCustomGridTableViewInfoCache>();
}
TqcCustomGridViewInfoClass TqcGridCardView::GetViewInfoClass() { return qcViewHandlerClass<TqcGridCardViewViewInfo>(); }

TqcCustomGridOptionsClass TqcGridCardView::GetBackgroundBitmapsClass() {
  // The typed accessors further down cast without a check to the classes made by these factories.
  // A descendant may return a derived class from any of them, but not an unrelated one.
  return [](TqcCustomGridView* V) -> TqcCustomGridOptions* { return new TqcGridCardViewBackgroundBitmaps(V); };
}
TqcCustomGridOptionsClass TqcGridCardView::GetOptionsSelectionClass() {
  return [](TqcCustomGridView* V) -> TqcCustomGridOptions* { return new TqcGridCardViewOptionsSelection(V); };
}
TqcCustomGridOptionsClass TqcGridCardView::GetOptionsViewClass() {
  return [](TqcCustomGridView* V) -> TqcCustomGridOptions* { return new TqcGridCardViewOptionsView(V); };
}
TqcCustomStylesClass TqcGridCardView::GetStylesClass() { return qcStylesClass<TqcGridCardViewStyles>(); }
// Makes every item the view creates a card row, which is what lets Rows, CreateRow and VisibleRows
// cast without a check.
TqcCustomGridTableItemClass TqcGridCardView::GetItemClass() { return qcGridTableItemClass<TqcGridCardViewRow>(); }
TqcCustomGridOptionsClass TqcGridCardView::GetOptionsBehaviorClass() {
  return [](TqcCustomGridView* V) -> TqcCustomGridOptions* { return new TqcGridCardViewOptionsBehavior(V); };
}
TqcCustomGridOptionsClass TqcGridCardView::GetOptionsDataClass() {
  return [](TqcCustomGridView* V) -> TqcCustomGridOptions* { return new TqcGridCardViewOptionsData(V); };
}

void TqcGridCardView::SetLayoutDirection(TqcGridCardViewLayoutDirection Value) {
  // A value outside the enum, such as one cast from a number, is ignored and the present direction
  // stays.
  if (Value != ldHorizontal && Value != ldVertical) return;
  if (FLayoutDirection == Value) return;
  // The order matters: the field is stored first so that everything called below sees the new
  // direction, then the controller is told, then the view is resized. The focused record is
  // brought into view last, so that it is placed by the new arrangement and not the old one.
  FLayoutDirection = Value;
  if (auto* controller = dynamic_cast<TqcGridCardViewController*>(Controller())) controller->LayoutDirectionChanged();
  TqcCustomGridView::SizeChanged();
  if (auto* controller = dynamic_cast<TqcCustomGridTableController*>(Controller())) controller->MakeFocusedRecordVisible();
}

// The index is passed on as it is, so its valid range is the one that Items accepts.
TqcGridCardViewRow* TqcGridCardView::Rows(int AIndex) const { return static_cast<TqcGridCardViewRow*>(Items(AIndex)); }
TqcGridCardViewRow* TqcGridCardView::CreateRow() { return static_cast<TqcGridCardViewRow*>(CreateItem()); }
TqcGridCardViewRow* TqcGridCardView::VisibleRows(int AIndex) const {
  return static_cast<TqcGridCardViewRow*>(VisibleItems(AIndex));
}

TqcGridCardViewBackgroundBitmaps* TqcGridCardView::BackgroundBitmaps() const {
  return static_cast<TqcGridCardViewBackgroundBitmaps*>(TqcCustomGridView::BackgroundBitmaps());
}
TqcGridCardViewOptionsBehavior* TqcGridCardView::OptionsBehavior() const {
  return static_cast<TqcGridCardViewOptionsBehavior*>(TqcCustomGridTableView::OptionsBehavior());
}
TqcGridCardViewOptionsData* TqcGridCardView::OptionsData() const {
  return static_cast<TqcGridCardViewOptionsData*>(TqcCustomGridTableView::OptionsData());
}
TqcGridCardViewOptionsSelection* TqcGridCardView::OptionsSelection() const {
  return static_cast<TqcGridCardViewOptionsSelection*>(TqcCustomGridView::OptionsSelection());
}
TqcGridCardViewOptionsView* TqcGridCardView::OptionsView() const {
  return static_cast<TqcGridCardViewOptionsView*>(TqcCustomGridView::OptionsView());
}
TqcGridCardViewStyles* TqcGridCardView::Styles() const {
  return static_cast<TqcGridCardViewStyles*>(TqcCustomGridView::Styles());
}
TqcGridCardViewViewInfo* TqcGridCardView::ViewInfo() const {
  // Unlike the accessors above, this cast is checked: the result is null when there is no view
  // info or it is of another class, so callers must test it.
  return dynamic_cast<TqcGridCardViewViewInfo*>(TqcCustomGridView::ViewInfo());
}

// ---------------------------------------------------------------- operation helper

const TClassInfo* TqcGridCardViewOperationHelper::GetViewClass() { return &TqcGridCardView::StaticClassInfo(); }

void TqcGridCardViewOperationHelper::RegisterOperations() {
  // One operation serves both reading and writing. Value true stands for vertical: setting true
  // calls SetLayoutDirection(ldVertical), and reading a horizontal view gives false. For a view
  // that is not a card view the parameters are left untouched.
  RegisterOperation(qcGridOpCardLayoutDirection, [](TqcShowingGridOperationHelperParameters& P) {
    TqcGridCardView* view = qcCardViewD::CardViewOf(P.View);
    if (!view) return;
    if (P.IsSet)
      view->SetLayoutDirection(P.Value ? ldVertical : ldHorizontal);
    else
      P.Value = view->LayoutDirection() == ldVertical;
  });
  TqcGridCustomTableViewOperationHelper::RegisterOperations();
}

// ---------------------------------------------------------------- registration

void qcInitializeGridCardView() {
  // The address of StaticClassInfo is passed without calling it, so registering does not itself
  // build the class info.
  qcGridRegisteredViews()->Register("TqcGridCardView", &TqcGridCardView::StaticClassInfo, "Card View");
  // a form holding a card view is read back by the view's class name
  RegisterClass("TqcGridCardView", &TqcGridCardView::StaticClassInfo);
  // Rows and style sheets are registered under their own names too, as both can be stored as
  // objects apart from the view.
  RegisterClass("TqcGridCardViewRow", &TqcGridCardViewRow::StaticClassInfo);
  RegisterClass("TqcGridCardViewStyleSheet", &TqcGridCardViewStyleSheet::StaticClassInfo);
  qcRegisterGridViewOperationHelper(qcGridViewOperationHelperClass<TqcGridCardViewOperationHelper>());
}

void qcFinalizeGridCardView() {
  // The helper is taken out before the view, the reverse of the order in which they were
  // registered. It is identified by its GetViewClass function, and the view by the same name and
  // function it was registered with, so these must be kept in step with qcInitializeGridCardView.
  qcUnregisterGridViewOperationHelper(&TqcGridCardViewOperationHelper::GetViewClass);
  qcGridRegisteredViews()->Unregister("TqcGridCardView", &TqcGridCardView::StaticClassInfo);
}
