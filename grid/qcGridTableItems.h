// The items of a table-like view (a table view's columns, a card view's rows).
//
// An item holds no data: its sort order, sort index and group index live in
// the view's data controller under the item's index. It decides which editor
// properties show its values (its repository item, else its own properties,
// else the default for its value type), what it may do (edit, filter, focus,
// group, sort, move, search), its width and its caption.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "editors/qcEdit.h"
#include "grid/qcGridCustomView.h"

class TqcCustomGridRecord;
class TqcCustomGridTableItem;
class TqcCustomGridTableView;
class TqcGridItemDataBinding;
class TqcCustomEditData;
class TqcCustomEditStyle;
class TqcCustomEditViewData;
class TStrings;
class TFont;

using TqcGridGetDisplayTextEvent =
    std::function<void(TqcCustomGridTableItem* Sender, TqcCustomGridRecord* ARecord, String& AText)>;
using TqcGridGetFilterDisplayTextEvent =
    std::function<void(TqcCustomGridTableItem* Sender, const Variant& AValue, String& ADisplayText)>;
using TqcGridGetFilterValuesEvent = std::function<void(TqcCustomGridTableItem* Sender, TqcDataFilterValueList* AValueList)>;
using TqcGridGetPropertiesEvent = std::function<void(TqcCustomGridTableItem* Sender, TqcCustomGridRecord* ARecord,
                                                     TqcCustomEditProperties*& AProperties)>;
using TqcGridTableDataCellCustomDrawEvent = std::function<void(TqcCustomGridTableView* Sender, TqcCanvas* ACanvas,
                                                               TqcCustomGridCellViewInfo* AViewInfo, bool& ADone)>;
using TqcGridGetCellStyleEvent = std::function<void(TqcCustomGridTableView* Sender, TqcCustomGridRecord* ARecord,
                                                    TqcCustomGridTableItem* AItem, TqcStyle*& AStyle)>;

// Stores a value that differs from the field's; answers whether it did (the
// option setters of items and views notify only then).
template <class V>
bool qcGridStoreChanged(V& AField, V AValue) {
  if (AField == AValue) return false;
  AField = AValue;
  return true;
}

// The published type of an item's SortOrder (soNone, soAscending,
// soDescending), for the descendants that publish it.
const TTypeInfo* qcGridDataSortOrderTypeInfo();

// Saving and restoring a layout by names: an object offers named values,
// each read and written as a variant (texts where the value has no natural
// variant form). Values come from stored layouts, which are untrusted: a
// value that does not convert is ignored and the property keeps its value.
class IqcGridStoredObject {
public:
  virtual ~IqcGridStoredObject() = default;
  virtual String GetStoredObjectName() = 0;
  // Adds the names of the stored values; answers whether there are any.
  virtual bool GetStoredProperties(TStrings* AProperties) = 0;
  virtual void GetStoredPropertyValue(const String& AName, Variant& AValue) = 0;
  virtual void SetStoredPropertyValue(const String& AName, const Variant& AValue) = 0;
};

// A stored integer (within 32 bits) or Boolean ("TRUE"/"FALSE" texts too);
// false, the result untouched, when the value does not convert.
bool qcGridStoredInt(const Variant& AValue, int& AResult);
bool qcGridStoredBool(const Variant& AValue, bool& AResult);

// A stored child: its name in the layout and the object (which may offer
// IqcGridStoredObject for values of its own).
struct TqcGridStoredChild {
  String Name;
  TObject* Object;
};

// An object whose stored layout holds children.
class IqcGridStoredParent {
public:
  virtual ~IqcGridStoredParent() = default;
  virtual void GetStoredChildren(std::vector<TqcGridStoredChild>& AChildren) = 0;
  // Makes the child a stored layout names; none when the name or class means nothing here.
  virtual TObject* CreateStoredChild(const String& AObjectName, const String& AClassName) = 0;
};

// A cell that shows an item: it registers with the item and is told when the
// item goes, so it never reads a freed item.
class IqcGridItemCellLink {
public:
  virtual ~IqcGridItemCellLink() = default;
  virtual void ForgetItem() = 0;
};

// The widest an item can be: widths come from stored layouts and measured
// texts, and sums of them must not overflow.
constexpr int qcGridMaxItemWidth = 100000;

// What Changed asks of the view.
enum TqcGridItemChange : uint8_t { ticLayout, ticSize };

enum TqcGridItemShowEditButtons : uint8_t { isebDefault, isebNever, isebAlways };

// ---------------------------------------------------------------- options

class TqcCustomGridTableItemCustomOptions : public TPersistent {
  QM_DECLARE_CLASSINFO()
public:
  explicit TqcCustomGridTableItemCustomOptions(TqcCustomGridTableItem* AItem) : FItem(AItem) {}
  TqcCustomGridTableItem* Item() const { return FItem; }
  void Assign(const TPersistent* Source) override;

protected:
  TPersistent* GetOwner() const override;
  // The item's layout change.
  void Changed();

private:
  TqcCustomGridTableItem* FItem;
};

class TqcCustomGridTableItemOptions : public TqcCustomGridTableItemCustomOptions {
  QM_DECLARE_CLASSINFO()
public:
  using TqcCustomGridTableItemCustomOptions::TqcCustomGridTableItemCustomOptions;
  void Assign(const TPersistent* Source) override;

  bool Editing() const { return FEditing; }
  void SetEditing(bool Value);
  bool Filtering() const { return FFiltering; }
  void SetFiltering(bool Value);
  bool Focusing() const { return FFocusing; }
  void SetFocusing(bool Value);
  bool Grouping() const { return FGrouping; }
  void SetGrouping(bool Value) { FGrouping = Value; }
  bool IncSearch() const { return FIncSearch; }
  void SetIncSearch(bool Value);
  bool Moving() const { return FMoving; }
  void SetMoving(bool Value) { FMoving = Value; }
  TqcGridItemShowEditButtons ShowEditButtons() const { return FShowEditButtons; }
  void SetShowEditButtons(TqcGridItemShowEditButtons Value);
  bool Sorting() const { return FSorting; }
  void SetSorting(bool Value) { FSorting = Value; }

private:
  bool FEditing = true;
  bool FFiltering = true;
  bool FFocusing = true;
  bool FGrouping = true;
  bool FIncSearch = true;
  bool FMoving = true;
  TqcGridItemShowEditButtons FShowEditButtons = isebDefault;
  bool FSorting = true;
};

using TqcCustomGridTableItemOptionsClass = std::function<TqcCustomGridTableItemOptions*(TqcCustomGridTableItem*)>;

enum : int { isContent = 0, isCustomGridTableItemLast = isContent };

class TqcCustomGridTableItemStyles : public TqcCustomGridStyles {
  QM_DECLARE_CLASSINFO()
public:
  explicit TqcCustomGridTableItemStyles(TPersistent* AOwner = nullptr) : TqcCustomGridStyles(AOwner) {}
  void Assign(const TPersistent* Source) override;
  TqcCustomGridTableItem* Item() const;
  TqcStyle* Content() const { return dynamic_cast<TqcStyle*>(GetValue(isContent)); }
  void SetContent(TqcStyle* Value) { SetValue(isContent, Value); }
  // The content params of a record's cell of the item.
  void GetContentParams(TqcCustomGridRecord* ARecord, TqcViewParams& AParams);
  void GetDefaultViewParams(int AIndex, const void* AData, TqcViewParams& AParams) override;
  TqcGridGetCellStyleEvent OnGetContentStyle;

protected:
  // The record a content query's data carries (nullptr without data): the
  // defaults of descendants read it here rather than guess the data's type.
  static TqcCustomGridRecord* RecordOf(const void* AData);
  bool OwnedByItem() const override { return Item() != nullptr; }

private:
  mutable TqcCustomGridTableItem* FItem = nullptr;
};

using TqcCustomGridTableItemStylesClass = std::function<TqcCustomGridTableItemStyles*(TqcCustomGridTableItem*)>;

// ---------------------------------------------------------------- the item

class TqcCustomGridTableItem : public TComponent, public IqcRepositoryItemListener, public IqcGridStoredObject {
  QM_DECLARE_CLASSINFO()
public:
  explicit TqcCustomGridTableItem(TComponent* AOwner = nullptr);
  ~TqcCustomGridTableItem() override;
  String ClassName() const override { return "TqcCustomGridTableItem"; }
  void Assign(const TPersistent* Source) override;
  // "IsCaptionAssigned": written only for an assigned empty caption, so that
  // it survives storing.
  void DefineProperties(TFiler* Filer) override;
  // A group index or sort order read from a form waits until the read ends:
  // the first item of a view to hear of it applies every waiting one, group
  // indexes in ascending order, so that they come back as they were written
  // whatever order the items were read in.
  void Loaded() override;

  // IqcGridStoredObject: "Index", "Visible", "Caption", "SortOrder", "SortIndex".
  String GetStoredObjectName() override;
  bool GetStoredProperties(TStrings* AProperties) override;
  void GetStoredPropertyValue(const String& AName, Variant& AValue) override;
  void SetStoredPropertyValue(const String& AName, const Variant& AValue) override;

  // A form streams the item as a child of its view: the view is its parent
  // component, and reading a form hands the item to the view that lists it.
  // A stored item under a component that cannot hold it is refused
  // (EReadError), so the whole form is refused rather than read half-linked.
  TComponent* GetParentComponent() const override;
  bool HasParent() const override { return true; }
  void SetParentComponent(TComponent* Value) override;

  // Virtual operations after TComponent's.
  virtual void CreateDataBinding();
  virtual void DestroyDataBinding();
  virtual void CreateSubClasses();
  virtual void DestroySubClasses();
  virtual bool CanAutoHeight();
  virtual bool CanEdit();
  virtual bool CanFilter();
  virtual bool CanFocus();
  virtual bool CanGroup();
  virtual bool CanHide();
  virtual bool CanHorzSize() { return true; }
  virtual bool CanIncSearch();
  // A per-item question to the data controller, by the item's index.
  virtual bool HasDataControllerFlag(TqcDataControllerCapability AFlag);
  virtual bool CanMove();
  virtual bool CanScroll() { return true; }
  virtual bool CanSort();
  virtual void CaptionChanged();
  virtual void Changed(TqcGridItemChange AChange);
  virtual void DataChanged();
  // Sets Width while the item counts as the one whose width is forced.
  virtual void ForceWidth(int Value);
  virtual bool GetActuallyVisible() { return FVisible; }
  // The width that shows every considered record's value whole.
  virtual int GetBestFitWidth();
  virtual bool IsFocusedCellPartVisible();
  virtual Variant GetEditValue();
  virtual bool GetFilterable() { return CanFilter(); }
  virtual void DoGetFilterDisplayText(const Variant& AValue, String& ADisplayText);
  virtual bool IsWidthForcing() const { return FIsWidthForcing; }
  // The cell of this item in the focused record's layout, or none.
  virtual TqcCustomGridCellViewInfo* GetFocusedCellViewInfo();
  virtual bool GetVisible() { return FVisible; }
  virtual void InitProperties(TqcCustomEditProperties* AProperties);
  virtual void PropertiesValueChanged();
  virtual void SetEditValue(const Variant& Value);
  virtual void SetGridView(TqcCustomGridTableView* Value);
  virtual bool ShowButtons(bool ARecordFocused);
  // Whether ungrouping by dragging shows the item again when it was visible before grouping.
  virtual bool ShowOnUngrouping() { return true; }
  virtual void RecreateProperties();
  virtual TqcCustomGridTableItemOptionsClass GetOptionsClass();
  virtual TqcCustomGridTableItemStylesClass GetStylesClass();
  virtual String GetDefaultCaption();
  virtual int GetDefaultWidth();
  // Colours and font of the view params (the font copied into the item's own,
  // which the style keeps while the item lives); buttons of inactive editors
  // hidden unless ShowButtons holds; hot tracking on.
  virtual void InitStyle(TqcCustomEditStyle* AStyle, const TqcViewParams& AParams, bool ARecordFocused);
  virtual void DoCustomDrawCell(TqcCanvas* ACanvas, TqcCustomGridCellViewInfo* AViewInfo, bool& ADone);
  virtual void DoGetDisplayText(TqcCustomGridRecord* ARecord, String& AText);
  virtual void DoGetFilterValues(TqcDataFilterValueList* AValueList);
  // The properties in effect, or those OnGetProperties gives for the record.
  virtual TqcCustomEditProperties* GetProperties(TqcCustomGridRecord* ARecord);
  // Width := GetBestFitWidth (not while the view loads or is destroyed).
  virtual void ApplyBestFit();
  // The height the editor needs for a Null value in the font (2 more when not 0).
  virtual int GetDefaultCellHeight(TqcCanvas* ACanvas, TFont* AFont);
  // A new style of the editor in effect, owned by the caller.
  virtual TqcCustomEditStyle* CreateEditStyle();
  virtual void RestoreDefaults();

  // IqcRepositoryItemListener
  void ItemRemoved(TqcEditRepositoryItem* Sender) override;
  void ItemPropertiesChanged(TqcEditRepositoryItem* Sender) override;

  TqcCustomGridTableView* GridView() const { return FGridView; }
  int Index() const { return FIndex; }
  void SetIndex(int Value);
  int VisibleIndex() const { return FVisibleIndex; }
  int ID() const { return FID; }
  bool IsFirst() const { return FVisibleIndex == 0; }
  bool IsLast() const;
  // The controller's focused item; writing False moves the focus on.
  bool Focused() const;
  void SetFocused(bool Value);
  // The controller's editing item.
  bool Editing() const;
  void SetEditing(bool Value);
  bool IncSearching() const;
  bool Filtered() const;
  void SetFiltered(bool Value);
  Variant EditValue() { return GetEditValue(); }
  TqcGridItemDataBinding* DataBinding() const { return FDataBinding.get(); }
  TqcCustomGridTableItemOptions* Options() const { return FOptions.get(); }
  TqcCustomGridTableItemStyles* Styles() const { return FStyles.get(); }

  String Caption();
  void SetCaption(const String& Value);
  bool IsCaptionAssigned() const { return FIsCaptionAssigned; }
  void SetIsCaptionAssigned(bool Value) { FIsCaptionAssigned = Value; }
  bool IsCaptionStored();
  TAlignment HeaderAlignmentHorz() const { return FIsHeaderAlignmentHorzAssigned ? FHeaderAlignmentHorz : taLeftJustify; }
  void SetHeaderAlignmentHorz(TAlignment Value);
  bool IsHeaderAlignmentHorzStored() const { return FIsHeaderAlignmentHorzAssigned && FHeaderAlignmentHorz != taLeftJustify; }
  TqcAlignmentVert HeaderAlignmentVert() const { return FIsHeaderAlignmentVertAssigned ? FHeaderAlignmentVert : vaTop; }
  void SetHeaderAlignmentVert(TqcAlignmentVert Value);
  bool IsHeaderAlignmentVertStored() const { return FIsHeaderAlignmentVertAssigned && FHeaderAlignmentVert != vaTop; }
  bool IsWidthAssigned() const { return FIsWidthAssigned; }
  bool Visible() { return GetVisible(); }
  void SetVisible(bool Value);
  int Width();
  void SetWidth(int Value);
  int MinWidth();
  void SetMinWidth(int Value);
  TqcDataSortOrder SortOrder() const;
  void SetSortOrder(TqcDataSortOrder Value);
  int SortIndex() const;
  void SetSortIndex(int Value);
  int GroupIndex() const;
  void SetGroupIndex(int Value);
  bool WasVisibleBeforeGrouping() const { return FWasVisibleBeforeGrouping; }

  // Editor properties.
  TqcCustomEditProperties* Properties() const { return FProperties.get(); }
  void SetProperties(TqcCustomEditProperties* Value);
  TqcCustomEditPropertiesClass PropertiesClass() const { return FPropertiesClass; }
  void SetPropertiesClass(TqcCustomEditPropertiesClass Value);
  String PropertiesClassName() const;
  void SetPropertiesClassName(const String& Value);
  TqcEditRepositoryItem* RepositoryItem() const { return FRepositoryItem; }
  void SetRepositoryItem(TqcEditRepositoryItem* Value);
  // The properties the item uses (none outside a view).
  TqcCustomEditProperties* PropertiesValue() const { return FPropertiesValue; }
  TqcEditRepositoryItem* LastUsedDefaultRepositoryItem() const { return FLastUsedDefaultRepositoryItem; }
  // Editor state kept between in-place edits of this item.
  TqcCustomEditData* EditData() const { return FEditData.get(); }
  void SetEditData(TqcCustomEditData* Value);
  // The shared editor style of the item's cells: made on the first acquire,
  // freed when the last holder releases it.
  TqcCustomEditStyle* AcquireEditStyle();
  void ReleaseEditStyle();
  TqcCustomEditStyle* EditStyle() const { return FEditStyle.get(); }
  // The editor view data the item's cells share while records are laid out
  // (owned), made for the properties in effect with the item's style held for
  // it. It is kept from one layout of a few rows to the next, and made again
  // once the properties change and when every record is laid out again.
  TqcCustomEditViewData* SharedViewData() const { return FSharedViewData.get(); }
  TqcCustomEditViewData* HoldSharedViewData();
  void DropSharedViewData();
  // The cells showing the item.
  void AddCellViewInfo(IqcGridItemCellLink* ACell);
  void RemoveCellViewInfo(IqcGridItemCellLink* ACell);
  int CellViewInfoCount() const { return int(FCellViewInfos.size()); }

  // The view gives the identifier and keeps the indexes.
  void SetID(int Value) { FID = Value; }
  void SetIndexField(int Value) { FIndex = Value; }
  void SetVisibleIndexField(int Value) { FVisibleIndex = Value; }
  bool IsDestroying() const { return (ComponentState() & csDestroying) != 0; }
  bool IsLoading() const;

  TqcGridTableDataCellCustomDrawEvent OnCustomDrawCell;
  TqcGridGetDisplayTextEvent OnGetDisplayText;
  TqcGridGetFilterDisplayTextEvent OnGetFilterDisplayText;
  TqcGridGetFilterValuesEvent OnGetFilterValues;
  TqcGridGetPropertiesEvent OnGetProperties;
  void SetOnGetProperties(TqcGridGetPropertiesEvent Value);

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void PropertiesChangedHandler(TObject* Sender);

private:
  TqcCustomDataController* ItemDataController() const;
  void UpdatePropertiesValue();
  TqcCustomEditProperties* ChoosePropertiesValue();
  void ReleaseLastDefaultRepositoryItem();
  void ReleaseInplaceEdit(TqcCustomEditProperties* AProperties);
  int MinWidthInForce();
  void ChangeGroupIndex(TqcCustomDataController* ADataController, int Value);
  static void ApplyLoadedSorting(TqcCustomGridTableView* AView);

  String FCaption;
  std::vector<IqcGridItemCellLink*> FCellViewInfos;
  // The font InitStyle gives the styles of the item's cells (they keep the pointer).
  std::unique_ptr<TFont> FStyleFont;
  std::unique_ptr<TqcCustomEditStyle> FEditStyle;
  int FEditStyleUseCount = 0;
  std::unique_ptr<TqcGridItemDataBinding> FDataBinding;
  std::unique_ptr<TqcCustomEditData> FEditData;
  TqcCustomGridTableView* FGridView = nullptr;
  TAlignment FHeaderAlignmentHorz = taLeftJustify;
  TqcAlignmentVert FHeaderAlignmentVert = vaTop;
  int FID = 0;
  int FIndex = -1;
  bool FIsCaptionAssigned = false;
  bool FIsHeaderAlignmentHorzAssigned = false;
  bool FIsHeaderAlignmentVertAssigned = false;
  bool FIsWidthAssigned = false;
  bool FIsWidthForcing = false;
  TqcEditRepositoryItem* FLastUsedDefaultRepositoryItem = nullptr;
  int FMinWidth = 20;
  std::unique_ptr<TqcCustomGridTableItemOptions> FOptions;
  std::unique_ptr<TqcCustomEditProperties> FProperties;
  TqcCustomEditPropertiesClass FPropertiesClass = nullptr;
  TqcCustomEditProperties* FPropertiesValue = nullptr;
  TqcEditRepositoryItem* FRepositoryItem = nullptr;
  // The default repository item being destroyed while the editor is chosen again.
  TqcEditRepositoryItem* FRemovedRepositoryItem = nullptr;
  std::unique_ptr<TqcCustomEditViewData> FSharedViewData;
  bool FSharedViewDataHoldsStyle = false;
  std::unique_ptr<TqcCustomGridTableItemStyles> FStyles;
  bool FVisible = true;
  int FVisibleIndex = -1;
  bool FWasVisibleBeforeGrouping = true;
  int FWidth = 0;
  // Read while loading, applied once the read ends (see Loaded).
  int FLoadedGroupIndex = -1;
  bool FGroupIndexLoaded = false;
  TqcDataSortOrder FLoadedSortOrder = soNone;
  bool FSortOrderLoaded = false;
};
