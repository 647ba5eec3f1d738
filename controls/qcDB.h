// Dataset helpers of the data layer: field-name lists, the values of several
// fields as one value, adapters chosen by dataset class, and the interface
// through which a grid view asks a dataset-bound controller what only it knows.
#pragma once

#include <memory>
#include <vector>

#include "platform/db/DB.h"
#include "platform/rtl/StringList.h"

// ---------------------------------------------------------------- field-name lists

// Names of a ";"-separated list (blanks around names dropped, empty names skipped).
int qcGetFieldNamesCount(const String& Names);
void qcGetFieldNames(const String& Names, TStrings* List);
bool qcIsMultipleFieldNames(const String& Names);
// A name as generated texts write it: in square brackets when it is not an identifier.
String qcFieldNameText(const String& Name);
// One field's value, or a variant array of the fields' values; Null without fields.
Variant qcGetFieldsValue(const std::vector<TField*>& Fields);
void qcSetFieldsValue(const std::vector<TField*>& Fields, const Variant& Value);
// True when Names names at least one field of the dataset and every named field passes ATest.
bool qcDBCheckAllFields(TDataSet* ADataSet, const String& Names, const std::function<bool(TField*)>& ATest);

// ---------------------------------------------------------------- adapters

// Something that acts for datasets of a class (and its descendants).
class TqcDBAdapterItem : public TObject {
public:
  String ClassName() const override { return "TqcDBAdapterItem"; }
};

// Dataset class to adapter. The adapter of a dataset is that of its class or of
// its nearest registered ancestor; a later registration of the same class
// stands before an earlier one.
class TqcDBAdapterList : public TObject {
public:
  String ClassName() const override { return "TqcDBAdapterList"; }
  void RegisterAdapter(const TClassInfo* ADataSetClass, std::unique_ptr<TqcDBAdapterItem> AAdapter);
  void UnregisterAdapter(const TClassInfo* ADataSetClass);
  TqcDBAdapterItem* FindAdapter(const TClassInfo* ADataSetClass) const;
  int Count() const { return int(FItems.size()); }

private:
  struct TItem {
    const TClassInfo* DataSetClass;
    std::unique_ptr<TqcDBAdapterItem> Adapter;
  };
  std::vector<TItem> FItems;
};

// Selects the detail records of a master record in a detail dataset. The
// default filters the dataset by the key values; for a dataset with a published
// "Params" property the parameters are compared with the key values and, when
// they differ, the dataset is closed, given the values and opened again; when
// they are equal it only goes to its first record.
class TqcDBProviderDetailFilterAdapter : public TqcDBAdapterItem {
public:
  String ClassName() const override { return "TqcDBProviderDetailFilterAdapter"; }
  virtual void SelectDetail(TDataSet* ADataSet, const String& AMasterDetailKeyFieldNames,
                            const Variant& AMasterDetailKeyValues, bool& AReopened);
};

// The detail adapters; one is registered for every dataset class.
TqcDBAdapterList& qcDBProviderDetailFilterAdapters();

// ---------------------------------------------------------------- grid view interface

class TDataSource;

// Offered by dataset-bound data controllers: the table view reads value
// queries through it and hands it stored filter values it does not know.
class IqcGridDataControllerInfo {
public:
  virtual ~IqcGridDataControllerInfo() = default;
  // The first value query: the data source.
  virtual TDataSource* GetDataSourceValue() = 0;
  // Stored values of the controller; false for a name it does not know.
  virtual bool GetStoredValue(const String& AName, Variant& AValue) = 0;
  virtual bool SetStoredValue(const String& AName, const Variant& AValue) = 0;
};
