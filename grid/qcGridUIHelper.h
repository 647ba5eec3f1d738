// Switching view-level things (the field chooser, the group-by box, the
// footer, ...) on and off without knowing the view's class:
//
// - each such thing has an operation number (qcGridOp... below);
// - a view operation helper, registered for a view class, knows how to read
//   and set the numbers it serves for views of that class; a derived helper
//   serves its base's numbers too, and for a view the helper of the most
//   derived registered class the view inherits from is used (the table view
//   units register theirs; other view kinds register their own later);
// - TqcGridOperationHelper asks that helper for the grid's focused view;
//   TqcGridNotifications tells it when the grid's focused view, focused
//   record or customization form changed.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "grid/qcGrid.h"
#include "grid/qcGridCustomView.h"

// Operation numbers.
enum : int {
  qcGridOpFirst = 0,
  qcGridOpLast = 1,
  qcGridOpPrev = 2,
  qcGridOpNext = 3,
  qcGridOpInsert = 4,
  qcGridOpDelete = 5,
  qcGridOpCopy = 6,
  qcGridOpFieldChooser = 100,
  qcGridOpGroupByBox = 101,
  qcGridOpIndicator = 102,
  qcGridOpInvertSelect = 103,
  qcGridOpHeader = 104,
  qcGridOpFooter = 105,
  qcGridOpBandHeaders = 106,
  qcGridOpGridLines = 107,
  qcGridOpColumnAutoWidth = 108,
  qcGridOpPreview = 109,
  qcGridOpEditButtons = 110,
  qcGridOpCardLayoutDirection = 111,
};

// ---------------------------------------------------------------- parameters

class TqcCustomGridOperationHelperParameters : public TObject {
public:
  TqcCustomGridOperationHelperParameters(TqcCustomGridView* AView, bool AIsSet) : View(AView), IsSet(AIsSet) {}
  String ClassName() const override { return "TqcCustomGridOperationHelperParameters"; }
  TqcCustomGridView* View;
  // Set: apply the value; else read it.
  bool IsSet;
};

class TqcShowingGridOperationHelperParameters : public TqcCustomGridOperationHelperParameters {
public:
  TqcShowingGridOperationHelperParameters(TqcCustomGridView* AView, bool AIsSet, bool AValue)
      : TqcCustomGridOperationHelperParameters(AView, AIsSet), Value(AValue) {}
  String ClassName() const override { return "TqcShowingGridOperationHelperParameters"; }
  bool Value;
};

// ---------------------------------------------------------------- view helpers

class TqcCustomGridViewOperationHelper;
using TqcGridOperationHandler = std::function<void(TqcShowingGridOperationHelperParameters& AParams)>;

// Knows the operation numbers of one view class.
class TqcCustomGridViewOperationHelper : public TObject {
public:
  TqcCustomGridViewOperationHelper();
  String ClassName() const override { return "TqcCustomGridViewOperationHelper"; }
  // The view class it serves.
  static const TClassInfo* GetViewClass();

  // Runs the handler of ANumber (the first entry with the number); false
  // when the number is not served.
  bool Perform(int ANumber, TqcShowingGridOperationHelperParameters& AParams);
  bool Serves(int ANumber) const { return Find(ANumber) != nullptr; }
  // Makes the entries once (they come from virtual operations).
  void EnsureRegistered();
  // Numbers 0 to 5 by the view's data controller; others are enabled.
  virtual bool IsOperationEnabled(TqcCustomGridView* AView, int ANumber);

protected:
  void RegisterOperation(int ANumber, TqcGridOperationHandler AHandler);
  // Entries a class adds before its base's, so that its own win.
  virtual void RegisterOperations();
  // Whether the view's options let records be inserted or deleted.
  virtual bool CanInsertByOptions(TqcCustomGridView* AView);
  virtual bool CanDeleteByOptions(TqcCustomGridView* AView);

private:
  struct TEntry {
    int Number;
    TqcGridOperationHandler Handler;
  };
  const TEntry* Find(int ANumber) const;
  std::vector<TEntry> FEntries;
  bool FRegistered = false;
};

// Table-like views: copy (6) and edit buttons (110); inserting and deleting
// follow OptionsData.
class TqcGridCustomTableViewOperationHelper : public TqcCustomGridViewOperationHelper {
public:
  String ClassName() const override { return "TqcGridCustomTableViewOperationHelper"; }
  static const TClassInfo* GetViewClass();

protected:
  void RegisterOperations() override;
  bool CanInsertByOptions(TqcCustomGridView* AView) override;
  bool CanDeleteByOptions(TqcCustomGridView* AView) override;
};

// The table view: 100 to 105 and 107 to 109.
class TqcGridTableViewOperationHelper : public TqcGridCustomTableViewOperationHelper {
public:
  String ClassName() const override { return "TqcGridTableViewOperationHelper"; }
  static const TClassInfo* GetViewClass();
  // The preview (109) only while the view has a preview column.
  bool IsOperationEnabled(TqcCustomGridView* AView, int ANumber) override;

protected:
  void RegisterOperations() override;
};

// The registry of view helper classes. The view class is asked for when a
// helper is first looked up: registering does not build view classes'
// information that a program may never need.
struct TqcGridViewOperationHelperClass {
  const TClassInfo* (*ViewClass)();
  std::function<TqcCustomGridViewOperationHelper*()> Create;
};
template <class T>
TqcGridViewOperationHelperClass qcGridViewOperationHelperClass() {
  return {&T::GetViewClass, [] { return static_cast<TqcCustomGridViewOperationHelper*>(new T()); }};
}
// A class registered again with the same view class function replaces the
// earlier one; of two registered for the same view class otherwise, the later
// one is found.
void qcRegisterGridViewOperationHelper(const TqcGridViewOperationHelperClass& AClass);
// Removes every class registered for AViewClass.
void qcUnregisterGridViewOperationHelper(const TClassInfo* AViewClass);
// Removes the classes registered with this view class function, without
// building the view class's information.
void qcUnregisterGridViewOperationHelper(const TClassInfo* (*AViewClass)());
// The helper of the most derived registered class AView's class inherits
// from (one shared object per registered class), or none.
TqcCustomGridViewOperationHelper* qcGetGridViewOperationHelper(TqcCustomGridView* AView);

// ---------------------------------------------------------------- the grid's helper

class TqcCustomGridOperationHelper;

// Forwards the grid's focused-view, focused-record and customization
// notifications to the operation helper.
class TqcGridNotifications : public TqcCustomGridNotification {
public:
  explicit TqcGridNotifications(TqcCustomGridOperationHelper* AOwner) : FOwner(AOwner) {}
  String ClassName() const override { return "TqcGridNotifications"; }
  TqcGridNotificationKinds SupportedKinds() override {
    return qcGnkBit(gnkFocusedViewChanged) | qcGnkBit(gnkFocusedRecordChanged) | qcGnkBit(gnkCustomization);
  }
  void Notify(int AKind, void* AData) override;

private:
  TqcCustomGridOperationHelper* FOwner;
};

using TqcGridOperationHelperNotifyEvent = std::function<void(TObject* Sender, int AKind)>;

class TqcCustomGridOperationHelper : public TObject {
public:
  TqcCustomGridOperationHelper();
  ~TqcCustomGridOperationHelper() override;
  String ClassName() const override { return "TqcCustomGridOperationHelper"; }

  TqcCustomGrid* Grid() const { return FGrid; }
  // Listens to the grid; the caller tells the helper before the grid goes.
  void SetGrid(TqcCustomGrid* Value);
  TqcCustomGridView* FocusedView() const;

  // For the focused view: the Boolean shown by ANumber (False without a view
  // or a helper for its class), and the value applied.
  bool GetShowing(int ANumber);
  void SetShowing(int ANumber, bool AValue);
  bool IsOperationEnabled(TqcCustomGridView* AView, int ANumber);
  bool IsOperationEnabled(int ANumber) { return IsOperationEnabled(FocusedView(), ANumber); }

  // A grid notification passed on (kinds 0, 1 and 4).
  virtual void GridNotified(int AKind);
  TqcGridOperationHelperNotifyEvent OnNotify;

private:
  TqcCustomGrid* FGrid = nullptr;
  std::unique_ptr<TqcGridNotifications> FNotifications;
};

class TqcGridOperationHelper : public TqcCustomGridOperationHelper {
public:
  String ClassName() const override { return "TqcGridOperationHelper"; }
};

// Registers the helpers of the custom table and table views.
void qcInitializeGridUIHelper();
void qcFinalizeGridUIHelper();
