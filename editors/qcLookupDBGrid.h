// The dataset-bound lookup grid: its columns show fields of the dataset of a
// data source; a column's caption, width and cell editor default to its
// field's. In grid mode the scroll bar shows the dataset's record numbers.
#pragma once

#include <memory>

#include "controls/qcDBData.h"
#include "editors/qcDBEdit.h"
#include "editors/qcLookupGrid.h"

class TqcCustomLookupDBGrid;
class TqcLookupDBGridColumn;

// The editor defaults of a column, answered by its field; whether a display
// format applies is asked of the grid's data controller.
class TqcLookupDBGridDefaultValuesProvider : public TqcCustomDBEditDefaultValuesProvider {
public:
  explicit TqcLookupDBGridDefaultValuesProvider(TqcLookupDBGridColumn* AColumn);
  String ClassName() const override { return "TqcLookupDBGridDefaultValuesProvider"; }
  bool IsDisplayFormatDefined(bool AIsCurrencyValueAccepted) const override;

private:
  TqcLookupDBGridColumn* FColumn;
};

class TqcLookupDBGridColumn : public TqcLookupGridColumn {
  QM_DECLARE_CLASSINFO()
public:
  TqcLookupDBGridColumn();
  ~TqcLookupDBGridColumn() override;
  void Assign(const TPersistent* Source) override;

  TqcCustomLookupDBGrid* DBGrid() const;
  // Kept by the data controller's field list under the column's index.
  String FieldName() const;
  void SetFieldName(const String& Value);
  // The dataset field (none without an open dataset or a matching name).
  TField* Field() const;
  TqcLookupDBGridDefaultValuesProvider* DefaultValuesProvider() const { return FDefaultValuesProvider.get(); }
  // Binds the defaults provider to the column's current field.
  void BindDefaultValuesProvider();

  // The field's display label, or the field name without a field.
  String DefaultCaption() const override;
  // "0" in the grid's font times the field's display width, plus 4; with a
  // header at least what the caption needs; 64 without a field.
  int DefaultWidth() const override;
  // The field-type map's item for the field.
  TqcEditRepositoryItem* DefaultRepositoryItem() const override;

private:
  friend class TqcCustomLookupDBGrid;
  std::unique_ptr<TqcLookupDBGridDefaultValuesProvider> FDefaultValuesProvider;
  String FPendingFieldName;  // while the column is not yet in a grid
};

class TqcLookupDBGridColumns : public TqcLookupGridColumns {
  QM_DECLARE_CLASSINFO()
public:
  explicit TqcLookupDBGridColumns(TqcCustomLookupDBGrid* AGrid = nullptr);
  TqcLookupDBGridColumn* Add() { return static_cast<TqcLookupDBGridColumn*>(TCollection::Add()); }
  TqcLookupDBGridColumn* Items(int Index) const {
    return static_cast<TqcLookupDBGridColumn*>(TCollection::Items(Index));
  }
  // The first column, in column order, whose field name matches without regard to case.
  TqcLookupDBGridColumn* FindByFieldName(const String& AFieldName) const;
};

// The data controller of the dataset-bound lookup grid: items are the grid's
// columns; it does not reload on every change of the dataset.
class TqcLookupGridDBDataController : public TqcDBDataController {
  QM_DECLARE_CLASSINFO()
public:
  explicit TqcLookupGridDBDataController(TqcCustomLookupDBGrid* AGrid = nullptr);
  TObject* GetItem(int AItemIndex) override;
  TqcCustomLookupDBGrid* Grid() const { return FGrid; }

private:
  TqcCustomLookupDBGrid* FGrid;
};

class TqcCustomLookupDBGrid : public TqcCustomLookupGrid {
public:
  explicit TqcCustomLookupDBGrid(TComponent* AOwner = nullptr);
  ~TqcCustomLookupDBGrid() override;
  String ClassName() const override { return "TqcCustomLookupDBGrid"; }

  TqcLookupDBGridColumns* Columns() const { return static_cast<TqcLookupDBGridColumns*>(TqcCustomLookupGrid::Columns()); }
  TqcLookupGridDBDataController* DataController() const {
    return static_cast<TqcLookupGridDBDataController*>(TqcCustomLookupGrid::DataController());
  }
  TDataSource* DataSource() const { return DataController()->DataSource(); }
  void SetDataSource(TDataSource* Value);
  // The columns' field names joined by ";".
  String ListFieldNames() const;
  // Clears the columns and adds one per name, in order, inside one update.
  void SetListFieldNames(const String& Value);
  bool IsGridModeScrolling() const;

  int GetScrollOffset() override;
  void ColumnAdded(TqcLookupGridColumn* AColumn) override;
  void BeforeCalculate() override;

protected:
  void InitScrollBarsParameters() override;
  void Scroll(TScrollBarKind AScrollBarKind, TScrollCode AScrollCode, int& AScrollPos) override;
  void FocusNextRow(bool AForward) override;
  void ThumbReleased(int APosition) override;
};

class TqcLookupDBGrid : public TqcCustomLookupDBGrid {
public:
  using TqcCustomLookupDBGrid::TqcCustomLookupDBGrid;
  String ClassName() const override { return "TqcLookupDBGrid"; }
};
