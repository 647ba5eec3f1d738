#include "grid/qcGridDBDataDefinitions.h"

#include "controls/qcDBFilter.h"
#include "platform/db/DB.h"
#include "platform/rtl/StringList.h"

// ---------------------------------------------------------------- data controller

const TClassInfo& TqcGridDBDataController::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    TPublisher<TqcGridDBDataController> p;
    return p.Build("TqcGridDBDataController", &TqcDBDataController::StaticClassInfo());
  }();
  return AInfo;
}

TqcGridDBDataController::TqcGridDBDataController(TComponent* AOwner) : TqcDBDataController(AOwner) {}

void TqcGridDBDataController::GetFakeComponentLinks(std::vector<TComponent*>& AList) { (void)AList; }

TqcCustomGridView* TqcGridDBDataController::GetGridView() { return dynamic_cast<TqcCustomGridView*>(Owner()); }

TqcCustomGridTableView* TqcGridDBDataController::GridView() const {
  return dynamic_cast<TqcCustomGridTableView*>(Owner());
}

TObject* TqcGridDBDataController::GetItem(int AItemIndex) {
  TqcCustomGridTableView* AView = GridView();
  if (AView == nullptr || AItemIndex < 0 || AItemIndex >= AView->ItemCount()) return nullptr;
  return AView->Items(AItemIndex);
}

int TqcGridDBDataController::GetItemID(TObject* AItem) {
  auto* AGridItem = dynamic_cast<TqcCustomGridTableItem*>(AItem);
  return AGridItem ? AGridItem->ID() : -1;
}

bool TqcGridDBDataController::GetStoredProperties(TStrings* AProperties) {
  AProperties->Add("FilterAutoDataSetFilter");
  return true;
}

void TqcGridDBDataController::GetStoredPropertyValue(const String& AName, Variant& AValue) {
  if (AName == "FilterAutoDataSetFilter") AValue = Variant(Filter()->AutoDataSetFilter());
}

void TqcGridDBDataController::SetStoredPropertyValue(const String& AName, const Variant& AValue) {
  bool AFlag = false;
  if (AName == "FilterAutoDataSetFilter" && qcGridStoredBool(AValue, AFlag)) Filter()->SetAutoDataSetFilter(AFlag);
}

// ---------------------------------------------------------------- defaults provider

TqcGridDBDefaultValuesProvider::TqcGridDBDefaultValuesProvider(TqcGridItemDataBinding* ADataBinding)
    : TqcCustomDBEditDefaultValuesProvider(ADataBinding), FDataBinding(ADataBinding) {}

bool TqcGridDBDefaultValuesProvider::IsDisplayFormatDefined(bool AIsCurrencyValueAccepted) const {
  if (auto* ABinding = dynamic_cast<TqcGridItemDBDataBinding*>(FDataBinding))
    if (TqcDBDataController* AController = ABinding->DBDataController())
      if (ABinding->Field() != nullptr)
        return AController->IsDisplayFormatDefined(ABinding->Item()->Index(), !AIsCurrencyValueAccepted);
  return TqcCustomDBEditDefaultValuesProvider::IsDisplayFormatDefined(AIsCurrencyValueAccepted);
}

// ---------------------------------------------------------------- item binding

TqcGridItemDBDataBinding::TqcGridItemDBDataBinding(TqcCustomGridTableItem* AItem) : TqcGridItemDataBinding(AItem) {}

void TqcGridItemDBDataBinding::Assign(const TPersistent* Source) {
  if (auto* ASource = dynamic_cast<const TqcGridItemDBDataBinding*>(Source)) SetFieldName(ASource->FieldName());
  TqcGridItemDataBinding::Assign(Source);
}

TqcDBDataController* TqcGridItemDBDataBinding::DBDataController() const {
  return dynamic_cast<TqcDBDataController*>(DataController());
}

void TqcGridItemDBDataBinding::SetFieldName(const String& Value) {
  if (FFieldName == Value) return;
  FFieldName = Value;
  if (TqcDBDataController* AController = DBDataController()) AController->ChangeFieldName(Item()->Index(), Value);
  UpdateDefaultValuesProviderField();
}

TField* TqcGridItemDBDataBinding::Field() const {
  TqcDBDataController* AController = DBDataController();
  return AController ? AController->GetItemField(Item()->Index()) : nullptr;
}

void TqcGridItemDBDataBinding::UpdateDefaultValuesProviderField() {
  if (auto* AProvider = dynamic_cast<TqcCustomDBEditDefaultValuesProvider*>(DefaultValuesProvider()))
    AProvider->SetField(Field());
}

String TqcGridItemDBDataBinding::GetDefaultCaption() {
  if (TField* AField = Field()) return AField->DisplayLabel();
  return FFieldName;
}

void TqcGridItemDBDataBinding::DataChanged() { UpdateDefaultValuesProviderField(); }
