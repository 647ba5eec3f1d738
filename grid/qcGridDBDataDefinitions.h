#pragma once
// The grid's data layer over datasets: a data controller bound to a dataset
// through the dataset-bound controller, item bindings that name a dataset
// field, and editor defaults taken from that field.

#include "grid/qcGridCustomTableView.h"
#include "controls/qcDBData.h"
#include "editors/qcDBEdit.h"

class TqcGridItemDBDataBinding;

// A dataset-bound data controller owned by a grid view: its items are the
// view's items, each under its own index, and it passes the view the same
// notices and questions the plain grid data controller does.
class TqcGridDBDataController : public TqcDBDataController,
                                public IqcGridDataController,
                                public IqcGridStoredObject,
                                public IqcDataScrollingSource {
  QM_DECLARE_CLASSINFO()
public:
  explicit TqcGridDBDataController(TComponent* AOwner = nullptr);
  ~TqcGridDBDataController() override;
  String ClassName() const override { return "TqcGridDBDataController"; }

  // In grid mode the window holds the rows the view shows (a row shown in
  // part counts); before the view is laid out, or in a view without rows,
  // the base's window.
  int GetDefaultGridModeBufferCount() override;
  // The view was laid out: when the rows it shows no longer match the window
  // in effect, the window is sized anew once, from the message loop (never
  // in the middle of a layout).
  void ViewLaidOut();
  bool IsGridModeBufferCountUpdatePending() const { return FBufferCountUpdatePending; }

  // IqcGridDataController
  void GetFakeComponentLinks(std::vector<TComponent*>& AList) override;
  TqcCustomGridView* GetGridView() override;
  TqcCustomGridTableView* GridView() const;

  TObject* GetItem(int AItemIndex) override;
  int GetItemID(TObject* AItem) override;
  // A field made for a view item takes the field name its binding holds.
  std::unique_ptr<TqcCustomDataField> CreateField(TqcCustomDataFieldList* AFieldList, TObject* AItem,
                                                  bool AIsInternal) override;

  // What the view answers or hears.
  const TClassInfo& GetSummaryItemClass() const override;
  const TClassInfo& GetSummaryGroupItemLinkClass() const override;
  void DoValueTypeClassChanged(int AItemIndex) override;
  void FocusControl(int AItemIndex, bool& Done) override;
  void UpdateData() override;
  String GetDisplayText(int ARecordIndex, int AItemIndex) override;
  String GetFilterItemFieldCaption(TObject* AItem) override;
  // A lookup field's column holds keys and shows titles: with
  // dcoSortByDisplayText its records, and the values its filter offers, go
  // by the titles; otherwise by the keys.
  bool GetItemSortByDisplayText(int AItemIndex) override;
  bool GetFilterDataValueSortByDisplayText(int AItemIndex) override;
  bool CanSelectRow(int ARowIndex) override;
  void UpdateControl(TqcUpdateControlInfo* AInfo) override;
  // Fields bound anew: each column's editor and its defaults follow its field.
  void DoFieldsChanged() override;

  // In grid mode the view's scroll bar spans the dataset; a thumb put at a
  // position brings that record to the top of the view with the window
  // around it. Lines and pages scroll as in any view.
  IqcDataScrollingSource* GetScrollingSource() override;
  int GetScrollBarPos() override;
  int GetScrollBarRecordCount() override;
  bool SetScrollBarPos(int AValue) override;
  bool ScrollPage(bool AForward) override;
  bool ScrollRecords(bool AForward, int ACount) override;

  // IqcGridStoredObject: "FilterAutoDataSetFilter".
  String GetStoredObjectName() override { return "DataController"; }
  bool GetStoredProperties(TStrings* AProperties) override;
  void GetStoredPropertyValue(const String& AName, Variant& AValue) override;
  void SetStoredPropertyValue(const String& AName, const Variant& AValue) override;

private:
  void BufferCountUpdateWndProc(TMessage& AMessage);
  HWND FBufferCountUpdateWindow = nullptr;
  bool FBufferCountUpdatePending = false;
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
  // The editor a bound field's type calls for (a Boolean's check box, money's
  // currency editor, ...); without a field, or for a lookup field, the value
  // type's.
  TqcEditRepositoryItem* GetDefaultRepositoryItem() override;
  TqcEditRepositoryItem* GetDefaultRepositoryItemInstead(TqcEditRepositoryItem* ARemoved) override;
  void DataChanged() override;

private:
  String FFieldName;
};
