// The database lookup edit: the list is a dataset-bound lookup grid; a record's
// key is the values of the key fields of its dataset; the properties can take
// their list from a lookup field of the dataset the editor is bound to; in
// grid mode display texts are looked up in the dataset and kept in a cache.
#pragma once

#include <memory>

#include "controls/qcDataStorage.h"
#include "editors/qcLookupDBGrid.h"
#include "editors/qcLookupEdit.h"

class TqcFreeNotificator;

class TqcCustomDBLookupEditLookupData : public TqcCustomLookupEditLookupData {
  QM_DECLARE_CLASSINFO()
public:
  using TqcCustomLookupEditLookupData::TqcCustomLookupEditLookupData;
};

class TqcCustomDBLookupEditProperties : public TqcCustomLookupEditProperties {
  QM_DECLARE_CLASSINFO()
public:
  explicit TqcCustomDBLookupEditProperties(TPersistent* AOwner = nullptr);
  ~TqcCustomDBLookupEditProperties() override;

  // Binds to a lookup field of the defaults provider first.
  void Changed() override;
  void Assign(const TPersistent* Source) override;
  TqcTextEditLookupDataClass GetLookupDataClass() const override;

  // The dataset-bound list grid (the descendant creates it).
  virtual TqcCustomLookupDBGrid* GetDBListGrid() const { return nullptr; }
  TqcCustomLookupGrid* GetListControl() const override { return GetDBListGrid(); }
  TqcLookupGridDBDataController* GetDBListDataController() const;

  int FindByText(int AColumnIndex, const String& AText, bool APartial) override;
  String GetDisplayLookupText(const Variant& AKey) override;
  Variant GetEmptyKey() const override;
  Variant GetRecordKey(int ARecordIndex) const override;
  int FindRecordByKey(const Variant& AKey) override;
  bool IsKeyListField() const override;
  bool IncrementalFiltering() const override;

  // ---- settings; the three setters raise "Property already defined by
  // lookup field" while bound to a lookup field
  String KeyFieldNames() const;
  void SetKeyFieldNames(const String& Value);
  String ListFieldNames() const;
  void SetListFieldNames(const String& Value);
  // None while bound to a lookup field.
  TDataSource* ListSource() const;
  void SetListSource(TDataSource* Value);
  TqcLookupDBGridColumns* ListColumns() const;
  void SetListColumns(const TqcLookupDBGridColumns* Value);
  // True keeps display texts of keys in a cache, answered without the dataset.
  bool GridMode() const;
  void SetGridMode(bool Value);

  // The lookup field the properties take their list from (none when unbound).
  TField* LookupField() const { return FLookupField; }
  bool IsLookupFieldBound() const { return FLookupField != nullptr; }
  // The data source made for the lookup field's dataset.
  TDataSource* InnerDataSource() const { return FInnerDataSource.get(); }
  TqcLookupList* LookupCache() const { return FLookupCache.get(); }

protected:
  void CheckNotBound() const;
  // Raises "Circular datalinks are not allowed" when the chain of master
  // sources from ASource reaches the dataset the editor itself edits.
  void CheckCircularLink(TDataSource* ASource) const;
  // The dataset of the field the editor is bound to (through the defaults provider).
  TDataSet* OwnDataSet() const;
  void CheckLookupFieldBinding();
  void BindToLookupField(TField* AField);
  void Unbind();

private:
  TField* FLookupField = nullptr;
  // Unbinds when the lookup field is destroyed: properties shared by the
  // items of several views outlive the datasets of each.
  std::unique_ptr<TqcFreeNotificator> FLookupFieldWatch;
  std::unique_ptr<TDataSource> FInnerDataSource;
  std::unique_ptr<TqcLookupList> FLookupCache;
  bool FLookupFieldAssigning = false;
};

class TqcCustomDBLookupEdit : public TqcCustomLookupEdit {
public:
  using TqcCustomLookupEdit::TqcCustomLookupEdit;
  String ClassName() const override { return "TqcCustomDBLookupEdit"; }
};
