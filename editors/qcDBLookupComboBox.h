// The lookup combo box: the database lookup edit whose list is a dataset-bound
// lookup grid that its properties own.
#pragma once

#include <memory>

#include "editors/qcDBLookupEdit.h"

// Hands its grid to the base class through GetDBListGrid, by which the base's key, column and
// source settings reach it. The base tests that pointer for null, while the list options here go
// straight to FGrid and need the grid to exist.
class TqcLookupComboBoxProperties : public TqcCustomDBLookupEditProperties {
  QM_DECLARE_CLASSINFO()
public:
  explicit TqcLookupComboBoxProperties(TPersistent* AOwner = nullptr);
  ~TqcLookupComboBoxProperties() override;

  // Static, so the editor class can be had without an instance; the virtual method gives the same
  // answer for an object.
  static TqcCustomEditClass ContainerClass();
  TqcCustomEditClass GetContainerClass() const override { return ContainerClass(); }
  void Assign(const TPersistent* Source) override;
  TqcCustomLookupDBGrid* GetDBListGrid() const override { return FGrid.get(); }
  TqcLookupDBGrid* Grid() const { return FGrid.get(); }

  TqcLookupGridOptions* ListOptions() const { return FGrid->Options(); }
  void SetListOptions(const TqcLookupGridOptions* Value) { FGrid->SetOptions(Value); }
  bool DropDownAutoSize() const { return FDropDownAutoSize; }
  void SetDropDownAutoSize(bool Value) { FDropDownAutoSize = Value; }
  // 0: the height DropDownRows gives.
  int DropDownHeight() const { return PopupHeight(); }
  // A negative height becomes 0: -20 is passed on as 0, which leaves the height to DropDownRows.
  void SetDropDownHeight(int Value) { SetPopupHeight(std::max(Value, 0)); }

private:
  // Sole owner of the grid, so the raw pointers handed out above must not be used after this
  // object is gone.
  std::unique_ptr<TqcLookupDBGrid> FGrid;
  bool FDropDownAutoSize = false;
};

class TqcCustomLookupComboBox : public TqcCustomDBLookupEdit {
public:
  TqcCustomLookupComboBox(TComponent* AOwner = nullptr, bool AIsInplace = false);
  String ClassName() const override { return "TqcCustomLookupComboBox"; }
  static const TClassInfo& StaticClassInfo();
  const TClassInfo* ClassInfo() const override { return &StaticClassInfo(); }
  TqcLookupComboBoxProperties* ActiveProperties() const {
    // The cast isn't checked at run time: it holds as long as the active properties are of the
    // class the constructor names.
    return static_cast<TqcLookupComboBoxProperties*>(GetActiveProperties());
  }
};

class TqcLookupComboBox : public TqcCustomLookupComboBox {
public:
  TqcLookupComboBox(TComponent* AOwner = nullptr, bool AIsInplace = false) : TqcCustomLookupComboBox(AOwner, AIsInplace) {}
  String ClassName() const override { return "TqcLookupComboBox"; }
  static const TClassInfo& StaticClassInfo();
  const TClassInfo* ClassInfo() const override { return &StaticClassInfo(); }
  TqcLookupComboBoxProperties* Properties() const { return ActiveProperties(); }
  // The editor's own set, where Properties gives the active one; assignments to the published
  // property land here.
  TqcLookupComboBoxProperties* OwnProperties() const {
    return static_cast<TqcLookupComboBoxProperties*>(TqcCustomEdit::Properties());
  }
};

// Registers the lookup combo box's properties class.
void qcInitializeDBLookupComboBox();
void qcFinalizeDBLookupComboBox();
