/*
 * Turns the plain table view into one over a dataset by overriding its factory methods: they hand
 * out the dataset's data controller, data binding, column, summary item and view info. A column
 * keeps no field name of its own; reading and writing it goes through the column's data binding.
 * The typed accessors narrow what the base returns with dynamic_cast, so a null result means the
 * object is missing or of another class. When a layout of the view is done, its view info tells
 * the data controller. The two functions at the end put the view kind into the grid's registry and
 * take it out.
 */
#include "grid/qcGridDBTableView.h"

#include "controls/qcClasses.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variants.h"

// ---------------------------------------------------------------- column

const TClassInfo& TqcGridDBColumn::StaticClassInfo() {
  // Built on the first call and kept for the whole run, so references and pointers to it stay
  // valid.
  static const TClassInfo AInfo = [] {
    using C = TqcGridDBColumn;
    TPublisher<C> p;
    p.Str("FieldName", [](const C& AColumn) { return AColumn.FieldName(); }, &C::SetFieldName);
    return p.Build("TqcGridDBColumn", &TqcGridColumn::StaticClassInfo());
  }();
  return AInfo;
}

TqcGridDBColumn::TqcGridDBColumn(TComponent* AOwner) : TqcGridColumn(AOwner) {}

TqcGridItemDBDataBinding* TqcGridDBColumn::DataBinding() const {
  return dynamic_cast<TqcGridItemDBDataBinding*>(TqcGridColumn::DataBinding());
}

TqcGridDBTableView* TqcGridDBColumn::DBGridView() const { return dynamic_cast<TqcGridDBTableView*>(GridView()); }

const String& TqcGridDBColumn::FieldName() const {
  // The result is a reference, so the fallback for a column without a dataset binding must outlive
  // the call.
  static const String AEmpty;
  TqcGridItemDBDataBinding* ABinding = DataBinding();
  return ABinding ? ABinding->FieldName() : AEmpty;
}

// Without a dataset binding the name is dropped, not kept for a later binding.
void TqcGridDBColumn::SetFieldName(const String& Value) {
  if (TqcGridItemDBDataBinding* ABinding = DataBinding()) ABinding->SetFieldName(Value);
}

bool TqcGridDBColumn::GetStoredProperties(TStrings* AProperties) {
  // The base's answer is not needed: the list holds at least FieldName, so the result is true
  // either way.
  TqcGridColumn::GetStoredProperties(AProperties);
  AProperties->Add("FieldName");
  return true;
}

// A stored property needs its name here, in GetStoredProperties and in SetStoredPropertyValue;
// names not handled here fall through to the base.
void TqcGridDBColumn::GetStoredPropertyValue(const String& AName, Variant& AValue) {
  if (AName == "FieldName")
    AValue = Variant(FieldName());
  else
    TqcGridColumn::GetStoredPropertyValue(AName, AValue);
}

void TqcGridDBColumn::SetStoredPropertyValue(const String& AName, const Variant& AValue) {
  if (AName != "FieldName") {
    TqcGridColumn::SetStoredPropertyValue(AName, AValue);
    return;
  }
  // A stored layout is untrusted: only a text names a field.
  if (AValue.VType() == varString || AValue.VType() == varOleStr) SetFieldName(VarToStr(AValue));
}

// ---------------------------------------------------------------- summary item

const TClassInfo& TqcGridDBTableSummaryItem::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    using C = TqcGridDBTableSummaryItem;
    TPublisher<C> p;
    // An object of any other class reaches SetColumn as null.
    p.Obj("Column", &C::Column, [](C& AItem, TObject* V) { AItem.SetColumn(dynamic_cast<TqcGridDBColumn*>(V)); },
          &TqcGridDBColumn::StaticClassInfo());
    return p.Build("TqcGridDBTableSummaryItem", &TqcGridTableSummaryItem::StaticClassInfo());
  }();
  return AInfo;
}

TqcGridDBColumn* TqcGridDBTableSummaryItem::Column() const {
  return dynamic_cast<TqcGridDBColumn*>(TqcGridTableSummaryItem::Column());
}

void TqcGridDBTableSummaryItem::SetColumn(TqcGridDBColumn* Value) { TqcGridTableSummaryItem::SetColumn(Value); }

// ---------------------------------------------------------------- view

const TClassInfo& TqcGridDBTableView::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    TPublisher<TqcGridDBTableView> p;
    return p.Build("TqcGridDBTableView", &TqcGridTableView::StaticClassInfo());
  }();
  return AInfo;
}

TqcGridDBTableView::TqcGridDBTableView(TComponent* AOwner) : TqcGridTableView(AOwner) {}

TqcCustomDataControllerClass TqcGridDBTableView::GetDataControllerClass() {
  return [](TComponent* AOwner) -> TqcCustomDataController* { return new TqcGridDBDataController(AOwner); };
}

TqcGridDBDataController* TqcGridDBTableView::DataController() const {
  return dynamic_cast<TqcGridDBDataController*>(TqcGridTableView::DataController());
}

int TqcGridDBTableView::GetRecordsShift() {
  TqcGridDBDataController* dc = DataController();
  // Without a dataset controller or a provider there is no window to shift, so the answer is 0.
  return dc && dc->Provider() ? dc->Provider()->WindowShift() : 0;
}

namespace qcGridDBTableViewDetail {

class TqcGridDBTableViewInfo : public TqcGridTableViewInfo {
public:
  using TqcGridTableViewInfo::TqcGridTableViewInfo;
  // The base finishes first, so the controller is told about a complete layout.
  void AfterCalculating() override {
    TqcGridTableViewInfo::AfterCalculating();
    // a layout made only to measure leaves the window alone
    auto* AView = static_cast<TqcGridDBTableView*>(GridView());
    if (AView->ViewInfo() == this)
      if (TqcGridDBDataController* AController = AView->DataController()) AController->ViewLaidOut();
  }
};

}  // namespace qcGridDBTableViewDetail

TqcCustomGridViewInfoClass TqcGridDBTableView::GetViewInfoClass() {
  return qcViewHandlerClass<qcGridDBTableViewDetail::TqcGridDBTableViewInfo>();
}

TqcCustomGridTableItemClass TqcGridDBTableView::GetItemClass() { return qcGridTableItemClass<TqcGridDBColumn>(); }

TqcGridDataBindingClass TqcGridDBTableView::GetItemDataBindingClass() {
  return [](TqcCustomGridTableItem* AItem) -> TqcGridItemDataBinding* { return new TqcGridItemDBDataBinding(AItem); };
}

TqcGridDefaultValuesProviderClass TqcGridDBTableView::GetDefaultValuesProviderClass() {
  // An empty class from the base means no provider is wanted, and that answer is kept; otherwise
  // only the provider's type changes.
  if (!TqcGridTableView::GetDefaultValuesProviderClass()) return {};
  return [](TqcGridItemDataBinding* ABinding) -> TqcCustomEditDefaultValuesProvider* {
    return new TqcGridDBDefaultValuesProvider(ABinding);
  };
}

const TClassInfo* TqcGridDBTableView::GetSummaryItemClass() { return &TqcGridDBTableSummaryItem::StaticClassInfo(); }

TqcGridDBColumn* TqcGridDBTableView::Columns(int AIndex) const {
  return dynamic_cast<TqcGridDBColumn*>(TqcGridTableView::Columns(AIndex));
}

TqcGridDBColumn* TqcGridDBTableView::CreateColumn() { return dynamic_cast<TqcGridDBColumn*>(CreateItem()); }

// An empty name is no special case: it finds the first column that has no field name.
TqcGridDBColumn* TqcGridDBTableView::GetColumnByFieldName(const String& AFieldName) const {
  for (int I = 0; I < ColumnCount(); ++I)
    if (TqcGridDBColumn* AColumn = Columns(I))
      if (SameText(AColumn->FieldName(), AFieldName)) return AColumn;
  return nullptr;
}

// ---------------------------------------------------------------- registration

void qcInitializeGridDBTableView() {
  qcGridRegisteredViews()->Register("TqcGridDBTableView", &TqcGridDBTableView::StaticClassInfo, "DB Table");
  RegisterClass("TqcGridDBColumn", &TqcGridDBColumn::StaticClassInfo);
}

void qcFinalizeGridDBTableView() {
  // The name and class function are the same pair that was registered.
  qcGridRegisteredViews()->Unregister("TqcGridDBTableView", &TqcGridDBTableView::StaticClassInfo);
}
