#include "grid/qcGridUIHelper.h"

#include <algorithm>
#include <map>

#include "grid/qcGridTableView.h"
#include "grid/qcGridTableViewController.h"

namespace qcGridUIHelperDetail {

struct TRegistry {
  std::vector<TqcGridViewOperationHelperClass> Classes;
  // one helper object per registered class (by its view class function), made
  // when first asked for
  std::map<const TClassInfo* (*)(), std::unique_ptr<TqcCustomGridViewOperationHelper>> Helpers;
};

TRegistry& Registry() {
  static auto* r = new TRegistry;
  return *r;
}

// An unbound data controller holds its own records; a bound one is active
// while its source is.
bool DataActive(TqcCustomDataController* ADC) {
  return ADC && (!ADC->IsProviderMode() || ADC->Provider()->IsActive());
}

TqcGridTableView* TableView(TqcCustomGridView* AView) { return dynamic_cast<TqcGridTableView*>(AView); }

// A read stores the option as shown; a set applies the value.
template <class Get, class Set>
void Showing(TqcShowingGridOperationHelperParameters& AParams, Get AGet, Set ASet) {
  if (AParams.IsSet)
    ASet(AParams.Value);
  else
    AParams.Value = AGet();
}

}  // namespace qcGridUIHelperDetail


// ---------------------------------------------------------------- TqcCustomGridViewOperationHelper

TqcCustomGridViewOperationHelper::TqcCustomGridViewOperationHelper() = default;

const TClassInfo* TqcCustomGridViewOperationHelper::GetViewClass() { return &TqcCustomGridView::StaticClassInfo(); }

void TqcCustomGridViewOperationHelper::EnsureRegistered() {
  if (FRegistered) return;
  FRegistered = true;
  RegisterOperations();
}

void TqcCustomGridViewOperationHelper::RegisterOperation(int ANumber, TqcGridOperationHandler AHandler) {
  FEntries.push_back({ANumber, std::move(AHandler)});
}

const TqcCustomGridViewOperationHelper::TEntry* TqcCustomGridViewOperationHelper::Find(int ANumber) const {
  for (const TEntry& e : FEntries)
    if (e.Number == ANumber) return &e;
  return nullptr;
}

bool TqcCustomGridViewOperationHelper::Perform(int ANumber, TqcShowingGridOperationHelperParameters& AParams) {
  EnsureRegistered();
  const TEntry* entry = Find(ANumber);
  if (!entry || !AParams.View) return false;
  // a copy: the handler may change what the view holds
  TqcGridOperationHandler handler = entry->Handler;
  handler(AParams);
  return true;
}

void TqcCustomGridViewOperationHelper::RegisterOperations() {
  // the records: a set moves or acts, a read shows nothing
  auto action = [](void (*AAct)(TqcCustomDataController*)) {
    return [AAct](TqcShowingGridOperationHelperParameters& AParams) {
      if (!AParams.IsSet) {
        AParams.Value = false;
        return;
      }
      if (AParams.Value && AParams.View->DataController()) AAct(AParams.View->DataController());
    };
  };
  RegisterOperation(qcGridOpFirst, action([](TqcCustomDataController* dc) { dc->GotoFirst(); }));
  RegisterOperation(qcGridOpLast, action([](TqcCustomDataController* dc) { dc->GotoLast(); }));
  RegisterOperation(qcGridOpPrev, action([](TqcCustomDataController* dc) { dc->GotoPrev(); }));
  RegisterOperation(qcGridOpNext, action([](TqcCustomDataController* dc) { dc->GotoNext(); }));
  RegisterOperation(qcGridOpInsert, action([](TqcCustomDataController* dc) { dc->Insert(); }));
  RegisterOperation(qcGridOpDelete, action([](TqcCustomDataController* dc) {
                      if (dc->GetSelectedCount() == 0)
                        dc->DeleteFocused();
                      else
                        dc->DeleteSelection();
                    }));
}

bool TqcCustomGridViewOperationHelper::CanInsertByOptions(TqcCustomGridView*) { return true; }
bool TqcCustomGridViewOperationHelper::CanDeleteByOptions(TqcCustomGridView*) { return true; }

bool TqcCustomGridViewOperationHelper::IsOperationEnabled(TqcCustomGridView* AView, int ANumber) {
  if (ANumber > qcGridOpDelete) return true;
  TqcCustomDataController* dc = AView ? AView->DataController() : nullptr;
  if (!qcGridUIHelperDetail::DataActive(dc)) return false;
  switch (ANumber) {
    case qcGridOpFirst:
    case qcGridOpPrev:
      return !dc->IsBOF();
    case qcGridOpLast:
    case qcGridOpNext:
      return !dc->IsEOF();
    case qcGridOpInsert:
      return dc->CanInsert() && CanInsertByOptions(AView);
    case qcGridOpDelete:
      return dc->CanDelete() && CanDeleteByOptions(AView);
    default:
      return false;
  }
}

// ---------------------------------------------------------------- TqcGridCustomTableViewOperationHelper

const TClassInfo* TqcGridCustomTableViewOperationHelper::GetViewClass() {
  return &TqcCustomGridTableView::StaticClassInfo();
}

void TqcGridCustomTableViewOperationHelper::RegisterOperations() {
  auto table = [](TqcShowingGridOperationHelperParameters& P) { return static_cast<TqcCustomGridTableView*>(P.View); };
  RegisterOperation(qcGridOpCopy, [table](TqcShowingGridOperationHelperParameters& P) {
    if (!P.IsSet) {
      P.Value = false;
      return;
    }
    if (P.Value) table(P)->CopyToClipboard(false);
  });
  RegisterOperation(qcGridOpEditButtons, [table](TqcShowingGridOperationHelperParameters& P) {
    TqcCustomGridTableOptionsView* options = table(P)->OptionsView();
    qcGridUIHelperDetail::Showing(
        P, [&] { return options->ShowEditButtons() == gsebAlways; },
        [&](bool v) { options->SetShowEditButtons(v ? gsebAlways : gsebNever); });
  });
  TqcCustomGridViewOperationHelper::RegisterOperations();
}

bool TqcGridCustomTableViewOperationHelper::CanInsertByOptions(TqcCustomGridView* AView) {
  auto* table = dynamic_cast<TqcCustomGridTableView*>(AView);
  return table && table->OptionsData()->Inserting();
}

bool TqcGridCustomTableViewOperationHelper::CanDeleteByOptions(TqcCustomGridView* AView) {
  auto* table = dynamic_cast<TqcCustomGridTableView*>(AView);
  return table && table->OptionsData()->Deleting();
}

// ---------------------------------------------------------------- TqcGridTableViewOperationHelper

const TClassInfo* TqcGridTableViewOperationHelper::GetViewClass() { return &TqcGridTableView::StaticClassInfo(); }

void TqcGridTableViewOperationHelper::RegisterOperations() {
  // an option of the table view's option groups, read and set as it is
  auto option = [this](int ANumber, auto AGet, auto ASet) {
    RegisterOperation(ANumber, [AGet, ASet](TqcShowingGridOperationHelperParameters& P) {
      TqcGridTableView* v = qcGridUIHelperDetail::TableView(P.View);
      if (!v) return;
      qcGridUIHelperDetail::Showing(P, [&] { return bool(AGet(v)); }, [&](bool x) { ASet(v, x); });
    });
  };
  option(
      qcGridOpFieldChooser,
      [](TqcGridTableView* v) {
        auto* c = dynamic_cast<TqcGridTableController*>(v->Controller());
        return c && c->Customization();
      },
      [](TqcGridTableView* v, bool x) {
        if (auto* c = dynamic_cast<TqcGridTableController*>(v->Controller())) c->SetCustomization(x);
      });
  option(
      qcGridOpGroupByBox, [](TqcGridTableView* v) { return v->OptionsView()->GroupByBox(); },
      [](TqcGridTableView* v, bool x) { v->OptionsView()->SetGroupByBox(x); });
  option(
      qcGridOpIndicator, [](TqcGridTableView* v) { return v->OptionsView()->Indicator(); },
      [](TqcGridTableView* v, bool x) { v->OptionsView()->SetIndicator(x); });
  option(
      qcGridOpInvertSelect, [](TqcGridTableView* v) { return v->OptionsSelection()->InvertSelect(); },
      [](TqcGridTableView* v, bool x) { v->OptionsSelection()->SetInvertSelect(x); });
  option(
      qcGridOpHeader, [](TqcGridTableView* v) { return v->OptionsView()->Header(); },
      [](TqcGridTableView* v, bool x) { v->OptionsView()->SetHeader(x); });
  option(
      qcGridOpFooter, [](TqcGridTableView* v) { return v->OptionsView()->Footer(); },
      [](TqcGridTableView* v, bool x) { v->OptionsView()->SetFooter(x); });
  option(
      qcGridOpGridLines, [](TqcGridTableView* v) { return v->OptionsView()->GridLines() == glBoth; },
      [](TqcGridTableView* v, bool x) { v->OptionsView()->SetGridLines(x ? glBoth : glNone); });
  option(
      qcGridOpColumnAutoWidth, [](TqcGridTableView* v) { return v->OptionsView()->ColumnAutoWidth(); },
      [](TqcGridTableView* v, bool x) { v->OptionsView()->SetColumnAutoWidth(x); });
  option(
      qcGridOpPreview, [](TqcGridTableView* v) { return v->Preview()->Visible(); },
      [](TqcGridTableView* v, bool x) { v->Preview()->SetVisible(x); });
  TqcGridCustomTableViewOperationHelper::RegisterOperations();
}

bool TqcGridTableViewOperationHelper::IsOperationEnabled(TqcCustomGridView* AView, int ANumber) {
  if (ANumber == qcGridOpPreview) {
    TqcGridTableView* v = qcGridUIHelperDetail::TableView(AView);
    return v && v->Preview()->Column();
  }
  return TqcGridCustomTableViewOperationHelper::IsOperationEnabled(AView, ANumber);
}

// ---------------------------------------------------------------- registry

void qcRegisterGridViewOperationHelper(const TqcGridViewOperationHelperClass& AClass) {
  qcGridUIHelperDetail::TRegistry& r = qcGridUIHelperDetail::Registry();
  r.Helpers.erase(AClass.ViewClass);
  for (TqcGridViewOperationHelperClass& c : r.Classes)
    if (c.ViewClass == AClass.ViewClass) {
      c = AClass;
      return;
    }
  r.Classes.push_back(AClass);
}

void qcUnregisterGridViewOperationHelper(const TClassInfo* AViewClass) {
  qcGridUIHelperDetail::TRegistry& r = qcGridUIHelperDetail::Registry();
  r.Classes.erase(std::remove_if(r.Classes.begin(), r.Classes.end(),
                                 [&](const TqcGridViewOperationHelperClass& c) {
                                   if (!c.ViewClass || c.ViewClass() != AViewClass) return false;
                                   r.Helpers.erase(c.ViewClass);
                                   return true;
                                 }),
                  r.Classes.end());
}

void qcUnregisterGridViewOperationHelper(const TClassInfo* (*AViewClass)()) {
  qcGridUIHelperDetail::TRegistry& r = qcGridUIHelperDetail::Registry();
  r.Helpers.erase(AViewClass);
  r.Classes.erase(std::remove_if(r.Classes.begin(), r.Classes.end(),
                                 [&](const TqcGridViewOperationHelperClass& c) { return c.ViewClass == AViewClass; }),
                  r.Classes.end());
}

TqcCustomGridViewOperationHelper* qcGetGridViewOperationHelper(TqcCustomGridView* AView) {
  if (!AView) return nullptr;
  qcGridUIHelperDetail::TRegistry& r = qcGridUIHelperDetail::Registry();
  const TClassInfo* viewClass = AView->ClassInfo();
  const TqcGridViewOperationHelperClass* best = nullptr;
  const TClassInfo* bestClass = nullptr;
  for (const TqcGridViewOperationHelperClass& c : r.Classes) {
    const TClassInfo* cls = c.ViewClass ? c.ViewClass() : nullptr;
    if (cls && viewClass->InheritsFrom(cls) && (!best || cls->InheritsFrom(bestClass))) {
      best = &c;
      bestClass = cls;
    }
  }
  if (!best || !best->Create) return nullptr;
  std::unique_ptr<TqcCustomGridViewOperationHelper>& helper = r.Helpers[best->ViewClass];
  if (!helper) helper.reset(best->Create());
  if (helper) helper->EnsureRegistered();
  return helper.get();
}

// ---------------------------------------------------------------- TqcGridOperationHelper

void TqcGridNotifications::Notify(int AKind, void*) { FOwner->GridNotified(AKind); }

TqcCustomGridOperationHelper::TqcCustomGridOperationHelper()
    : FNotifications(std::make_unique<TqcGridNotifications>(this)) {}

TqcCustomGridOperationHelper::~TqcCustomGridOperationHelper() { SetGrid(nullptr); }

void TqcCustomGridOperationHelper::SetGrid(TqcCustomGrid* Value) {
  if (FGrid == Value) return;
  // a grid in its last notifications has no listener list any more
  if (FGrid && !(FGrid->ComponentState() & csDestroying)) FGrid->RemoveNotification(FNotifications.get());
  FGrid = Value;
  if (FGrid) FGrid->AddNotification(FNotifications.get());
}

TqcCustomGridView* TqcCustomGridOperationHelper::FocusedView() const { return FGrid ? FGrid->FocusedView() : nullptr; }

bool TqcCustomGridOperationHelper::GetShowing(int ANumber) {
  TqcCustomGridView* view = FocusedView();
  TqcCustomGridViewOperationHelper* helper = qcGetGridViewOperationHelper(view);
  if (!helper) return false;
  auto params = std::make_unique<TqcShowingGridOperationHelperParameters>(view, false, false);
  helper->Perform(ANumber, *params);
  return params->Value;
}

void TqcCustomGridOperationHelper::SetShowing(int ANumber, bool AValue) {
  TqcCustomGridView* view = FocusedView();
  TqcCustomGridViewOperationHelper* helper = qcGetGridViewOperationHelper(view);
  if (!helper) return;
  auto params = std::make_unique<TqcShowingGridOperationHelperParameters>(view, true, AValue);
  helper->Perform(ANumber, *params);
}

bool TqcCustomGridOperationHelper::IsOperationEnabled(TqcCustomGridView* AView, int ANumber) {
  TqcCustomGridViewOperationHelper* helper = qcGetGridViewOperationHelper(AView);
  return helper && helper->IsOperationEnabled(AView, ANumber);
}

void TqcCustomGridOperationHelper::GridNotified(int AKind) {
  if (TqcGridOperationHelperNotifyEvent handler = OnNotify) handler(this, AKind);
}

// ---------------------------------------------------------------- start-up

void qcInitializeGridUIHelper() {
  qcRegisterGridViewOperationHelper(qcGridViewOperationHelperClass<TqcCustomGridViewOperationHelper>());
  qcRegisterGridViewOperationHelper(qcGridViewOperationHelperClass<TqcGridCustomTableViewOperationHelper>());
  qcRegisterGridViewOperationHelper(qcGridViewOperationHelperClass<TqcGridTableViewOperationHelper>());
}

void qcFinalizeGridUIHelper() {
  try {
    qcUnregisterGridViewOperationHelper(&TqcGridTableViewOperationHelper::GetViewClass);
    qcUnregisterGridViewOperationHelper(&TqcGridCustomTableViewOperationHelper::GetViewClass);
    qcUnregisterGridViewOperationHelper(&TqcCustomGridViewOperationHelper::GetViewClass);
  } catch (...) {
  }
}
