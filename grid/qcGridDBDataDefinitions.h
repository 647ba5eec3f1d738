#pragma once
// The grid's data layer over datasets: a data controller bound to a dataset
// through the dataset-bound controller, item bindings that name a dataset
// field, and editor defaults taken from that field.

#include "grid/qcGridCustomTableView.h"
// The dataset-bound controller's key-set class shares its name with the
// controls' key-flags type that the grid already sees; it is renamed here
// for this inclusion only, and the grid never uses it.
#define TqcKeys TqcDBDataControllerKeys
#include "controls/qcDBData.h"
#undef TqcKeys
#include "editors/qcDBEdit.h"

class TqcGridItemDBDataBinding;

// A dataset-bound data controller owned by a grid view: its items are the
// view's items, each under its own index.
class TqcGridDBDataController : public TqcDBDataController,
                                public IqcGridDataController,
                                public IqcGridStoredObject {
  QM_DECLARE_CLASSINFO()
public:
  explicit TqcGridDBDataController(TComponent* AOwner = nullptr);
  String ClassName() const override { return "TqcGridDBDataController"; }

  // IqcGridDataController
  void GetFakeComponentLinks(std::vector<TComponent*>& AList) override;
  TqcCustomGridView* GetGridView() override;
  TqcCustomGridTableView* GridView() const;

  TObject* GetItem(int AItemIndex) override;
  int GetItemID(TObject* AItem) override;

  // IqcGridStoredObject: "FilterAutoDataSetFilter".
  String GetStoredObjectName() override { return "DataController"; }
  bool GetStoredProperties(TStrings* AProperties) override;
  void GetStoredPropertyValue(const String& AName, Variant& AValue) override;
  void SetStoredPropertyValue(const String& AName, const Variant& AValue) override;
};

// Editor defaults from the field bound to an item; the display-format answer
// comes from the data controller when it knows the item's field.
class TqcGridDBDefaultValuesProvider : public TqcCustomDBEditDefaultValuesProvider {
public:
  explicit TqcGridDBDefaultValuesProvider(TqcGridItemDataBinding* ADataBinding);
  String ClassName() const override { return "TqcGridDBDefaultValuesProvider"; }
  bool IsDisplayFormatDefined(bool AIsCurrencyValueAccepted) const override;
  TqcGridItemDataBinding* DataBinding() const { return FDataBinding; }

private:
  TqcGridItemDataBinding* FDataBinding;
};

// An item bound to a dataset field by name. The name is kept here, so it
// survives a view whose data controller is not (yet) bound to a dataset.
class TqcGridItemDBDataBinding : public TqcGridItemDataBinding {
public:
  explicit TqcGridItemDBDataBinding(TqcCustomGridTableItem* AItem);
  String ClassName() const override { return "TqcGridItemDBDataBinding"; }
  void Assign(const TPersistent* Source) override;

  const String& FieldName() const { return FFieldName; }
  void SetFieldName(const String& Value);
  // The dataset field now bound, or none.
  TField* Field() const;
  // Points the editor defaults at the field now bound.
  void UpdateDefaultValuesProviderField();
  TqcDBDataController* DBDataController() const;

  String GetDefaultCaption() override;
  void DataChanged() override;

private:
  String FFieldName;
};
