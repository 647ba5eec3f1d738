// The lookup edit base: a drop-down combo box whose list is a lookup grid over
// a set of records. The edit value is the key of a record, the text shown is
// the record's list-column text, and typing finds and completes a record by
// that text.
//
// The lookup data's integer "current key" of the text editor framework is the
// list's current record index; the Variant key of that record is kept beside
// it (CurrentKeyValue).
#pragma once

#include <memory>

#include "editors/qcComboBox.h"
#include "editors/qcLookupGrid.h"

class TqcCustomLookupEdit;
class TqcCustomLookupEditProperties;

// ================================================================ lookup data

class TqcCustomLookupEditLookupData : public TqcComboBoxLookupData {
  QM_DECLARE_CLASSINFO()
public:
  explicit TqcCustomLookupEditLookupData(TPersistent* AOwner = nullptr);
  ~TqcCustomLookupEditLookupData() override;

  // IqcTextEditLookupData
  void CloseUp() override;
  void DroppedDown(const String& AFindStr) override;
  String GetDisplayText(int AKey) const override;
  void SetCurrentKey(int Value) override;
  void Go(TqcEditLookupDataGoDirection ADirection, bool ACircular) override;
  void Initialize(TWinControl* AVisualControlsParent) override;
  bool IsEmpty() const override;
  bool IsMouseOverList(const TPoint& P) override;
  // Typing with completion: the record found by the typed text becomes the
  // current one; AText takes the record's letter case, ATail is the rest.
  bool Locate(String& AText, String& ATail, bool ANext, bool AResetKeyIfNotFound = false) override;
  void PositionVisualArea(const TRect& AClientRect) override;
  void PropertiesChanged() override;
  void TextChanged() override;
  TSize GetVisualAreaPreferredSize(int AMaxHeight, int AWidthLimit) override;

  TqcCustomLookupEditProperties* LookupProperties() const;
  TqcCustomLookupEdit* LookupEdit() const;
  // The list control (the properties' lookup grid).
  TqcCustomLookupGrid* ListGrid() const;
  // The key of the current record (Null at start).
  const Variant& CurrentKeyValue() const { return FCurrentKeyValue; }
  // The current record follows a key: the record with that key, else none.
  void SyncWithKey(const Variant& AKey);
  // Focuses a record in the list and makes it current.
  void SelectRecord(int ARecordIndex);
  // The list's focused record (-1 none).
  int ListFocusedRecord() const;
  // The grid's row count changed while the list is shown: the popup's
  // height follows it.
  void ListRowCountChanged();

  TNotifyEvent OnSelectionChanged;

private:
  void ListCloseUp(bool AAccept);
  void ApplyIncrementalFilter(const String& AText);
  Variant FCurrentKeyValue;
  String FFilterText;
  bool FInitialized = false;
};

// ================================================================ properties

class TqcCustomLookupEditProperties : public TqcCustomComboBoxProperties {
  QM_DECLARE_CLASSINFO()
public:
  explicit TqcCustomLookupEditProperties(TPersistent* AOwner = nullptr);
  ~TqcCustomLookupEditProperties() override;

  void Assign(const TPersistent* Source) override;
  TqcTextEditLookupDataClass GetLookupDataClass() const override;
  TqcEditSupportedOperations GetSupportedOperations() const override;
  void PrepareDisplayValue(const Variant& AEditValue, Variant& DisplayValue, bool AEditFocused) const override;
  void GetDisplayText(const Variant& AEditValue, String& DisplayText) const override;
  // The text becomes the key (see TextToEditValue).
  void ValidateDisplayValue(Variant& DisplayValue, String& ErrorText, bool& Error, TObject* AEdit) override;
  bool FindLookupText(const String& Text) const override;

  // ---- what the lookup data and the editor use of the list
  virtual int GetListColumnCount() const;
  virtual TqcCustomLookupGrid* GetListControl() const { return nullptr; }
  TqcCustomDataController* GetListDataController() const;
  // The sum of the list columns' widths.
  int GetListColumnsWidth() const;
  int GetListHeight(int ARowCount) const;
  int GetListRowCountForHeight(int& AHeight) const;
  TqcLookupGridHitInfo ListHitTest(const TPoint& P) const;
  // The record whose text in the list column matches (whole text, or a prefix
  // with APartial); -1 none.
  virtual int FindByText(int AColumnIndex, const String& AText, bool APartial);
  // The list-column text of the record with the key; empty when none has it.
  virtual String GetDisplayLookupText(const Variant& AKey);
  // Null for one key field; an array of Nulls for several.
  virtual Variant GetEmptyKey() const { return Variant::Null(); }
  // The key of a record of the list.
  virtual Variant GetRecordKey(int ARecordIndex) const;
  // The record with the key (-1 none).
  virtual int FindRecordByKey(const Variant& AKey);
  // Whether the key is the list field itself (never in the base).
  virtual bool IsKeyListField() const { return false; }
  // The text a record shows in the list column.
  String GetRecordText(int ARecordIndex) const;
  // The edit value for a text: the current key when the text is its text; the
  // key of the record with exactly that text; else the empty key.
  Variant TextToEditValue(const String& AText, const Variant& ACurrentKey);

  // ---- settings
  // Limited to the column count minus 1 when read.
  int ListFieldIndex() const;
  void SetListFieldIndex(int Value);
  int StoredListFieldIndex() const { return FListFieldIndex; }
  // False in grid mode.
  virtual bool IncrementalFiltering() const { return FIncrementalFiltering; }
  void SetIncrementalFiltering(bool Value);
  TNotifyEvent OnSortingChanged;

protected:
  bool FChangeBusy = false;

private:
  int FListFieldIndex = 0;
  bool FIncrementalFiltering = true;
};

// ================================================================ the editor

class TqcCustomLookupEdit : public TqcCustomComboBox {
public:
  TqcCustomLookupEdit(TComponent* AOwner = nullptr, bool AIsInplace = false);
  ~TqcCustomLookupEdit() override;
  String ClassName() const override { return "TqcCustomLookupEdit"; }
  static const TClassInfo& StaticClassInfo();
  const TClassInfo* ClassInfo() const override { return &StaticClassInfo(); }

  TqcCustomLookupEditProperties* ActiveProperties() const {
    return static_cast<TqcCustomLookupEditProperties*>(GetActiveProperties());
  }
  TqcCustomLookupEditLookupData* LookupEditData() const {
    return static_cast<TqcCustomLookupEditLookupData*>(LookupData());
  }

  bool CanDropDown() override;
  void CloseUp(bool Accept) override;
  void DoEditKeyDown(Word& Key, TShiftState Shift) override;
  void Activate(TqcCustomEditData*& AEditData) override;
  void InternalSetEditValue(const Variant& Value, bool AValidateEditValue) override;
  void SynchronizeEditValue() override;
  void PositionPopupWindowChildren(const TRect& AClientRect) override;
  void PopupWindowClosed() override;
  // Pasted text finds its record (the whole text) without completion.
  void PasteText(const String& Text) override;

protected:
  TqcCustomLookupEdit(TComponent* AOwner, bool AIsInplace, TqcCustomEditPropertiesClass APropertiesClass);
  void MouseMove(TShiftState Shift, int X, int Y) override;
};
