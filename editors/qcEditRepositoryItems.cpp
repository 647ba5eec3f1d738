// The repository item classes of the concrete editors and their registration
// for component streaming.
#include "editors/qcEditRepositoryItems.h"

namespace qcEditRepositoryItemsDetail {

// The class information of an item class, made once: its typed Properties published.
template <class I, class P>
const TClassInfo& ItemClassInfo(const char* AName) {
  static const TClassInfo AInfo = [AName] {
    TPublisher<I> p;
    // The getter goes through the item's typed Properties(), which raises EInvalidCast for an
    // object of the wrong class. In the setter a value that is not an edit properties object
    // arrives at SetProperties as null. Naming P's class information here gets it built before
    // this one is finished.
    p.Obj("Properties", [](const I& A) { return A.Properties(); },
          [](I& A, TObject* V) { A.SetProperties(dynamic_cast<TqcCustomEditProperties*>(V)); }, &P::StaticClassInfo());
    // The parent is the plain item class: the template layer TqcEditRepositoryItemOf has no class
    // information of its own and does not show in the class chain.
    return p.Build(AName, &TqcEditRepositoryItem::StaticClassInfo());
  }();
  return AInfo;
}

}  // namespace qcEditRepositoryItemsDetail

namespace qcItemsDetail = qcEditRepositoryItemsDetail;

// The second template argument must name the same properties class as the item's base in the
// header. ItemClassInfo takes only the published type from it, so a mismatch would still compile.
const TClassInfo& TqcEditRepositoryTextItem::StaticClassInfo() {
  return qcItemsDetail::ItemClassInfo<TqcEditRepositoryTextItem, TqcTextEditProperties>("TqcEditRepositoryTextItem");
}

const TClassInfo& TqcEditRepositoryButtonItem::StaticClassInfo() {
  return qcItemsDetail::ItemClassInfo<TqcEditRepositoryButtonItem, TqcButtonEditProperties>(
      "TqcEditRepositoryButtonItem");
}

const TClassInfo& TqcEditRepositoryImageItem::StaticClassInfo() {
  return qcItemsDetail::ItemClassInfo<TqcEditRepositoryImageItem, TqcImageProperties>("TqcEditRepositoryImageItem");
}

const TClassInfo& TqcEditRepositoryComboBoxItem::StaticClassInfo() {
  return qcItemsDetail::ItemClassInfo<TqcEditRepositoryComboBoxItem, TqcComboBoxProperties>(
      "TqcEditRepositoryComboBoxItem");
}

const TClassInfo& TqcEditRepositoryMaskItem::StaticClassInfo() {
  return qcItemsDetail::ItemClassInfo<TqcEditRepositoryMaskItem, TqcMaskEditProperties>("TqcEditRepositoryMaskItem");
}

const TClassInfo& TqcEditRepositoryPopupItem::StaticClassInfo() {
  return qcItemsDetail::ItemClassInfo<TqcEditRepositoryPopupItem, TqcPopupEditProperties>("TqcEditRepositoryPopupItem");
}

const TClassInfo& TqcEditRepositoryCalcItem::StaticClassInfo() {
  return qcItemsDetail::ItemClassInfo<TqcEditRepositoryCalcItem, TqcCalcEditProperties>("TqcEditRepositoryCalcItem");
}

const TClassInfo& TqcEditRepositoryDateItem::StaticClassInfo() {
  return qcItemsDetail::ItemClassInfo<TqcEditRepositoryDateItem, TqcDateEditProperties>("TqcEditRepositoryDateItem");
}

const TClassInfo& TqcEditRepositoryCurrencyItem::StaticClassInfo() {
  return qcItemsDetail::ItemClassInfo<TqcEditRepositoryCurrencyItem, TqcCurrencyEditProperties>(
      "TqcEditRepositoryCurrencyItem");
}

const TClassInfo& TqcEditRepositorySpinItem::StaticClassInfo() {
  return qcItemsDetail::ItemClassInfo<TqcEditRepositorySpinItem, TqcSpinEditProperties>("TqcEditRepositorySpinItem");
}

const TClassInfo& TqcEditRepositoryMemoItem::StaticClassInfo() {
  return qcItemsDetail::ItemClassInfo<TqcEditRepositoryMemoItem, TqcMemoProperties>("TqcEditRepositoryMemoItem");
}

const TClassInfo& TqcEditRepositoryImageComboBoxItem::StaticClassInfo() {
  return qcItemsDetail::ItemClassInfo<TqcEditRepositoryImageComboBoxItem, TqcImageComboBoxProperties>(
      "TqcEditRepositoryImageComboBoxItem");
}

void TqcEditRepositoryImageComboBoxItem::Notification(TComponent* AComponent, TOperation Operation) {
  // The base sees each notification first, whatever the operation, before the early return below
  // can cut this method short.
  TqcEditRepositoryItemOf::Notification(AComponent, Operation);
  // The destroying flag is tested before Properties() is called, so an item on its way out does
  // not reach for its properties object here.
  if (Operation != opRemove || (ComponentState() & csDestroying)) return;
  TqcImageComboBoxProperties* AProperties = Properties();
  // A null AComponent must stop here: an image list that is not set is null too and would compare
  // equal below.
  if (!AProperties || !AComponent) return;
  // Two separate tests, since one list may serve as both Images and LargeImages; both references
  // are then cleared in one call.
  if (AProperties->Images() == AComponent) AProperties->SetImages(nullptr);
  if (AProperties->LargeImages() == AComponent) AProperties->SetLargeImages(nullptr);
}

const TClassInfo& TqcEditRepositoryBlobItem::StaticClassInfo() {
  return qcItemsDetail::ItemClassInfo<TqcEditRepositoryBlobItem, TqcBlobEditProperties>("TqcEditRepositoryBlobItem");
}

const TClassInfo& TqcEditRepositoryCheckBoxItem::StaticClassInfo() {
  return qcItemsDetail::ItemClassInfo<TqcEditRepositoryCheckBoxItem, TqcCheckBoxProperties>(
      "TqcEditRepositoryCheckBoxItem");
}

const TClassInfo& TqcEditRepositoryTimeItem::StaticClassInfo() {
  return qcItemsDetail::ItemClassInfo<TqcEditRepositoryTimeItem, TqcTimeEditProperties>("TqcEditRepositoryTimeItem");
}

const TClassInfo& TqcEditRepositoryMRUItem::StaticClassInfo() {
  return qcItemsDetail::ItemClassInfo<TqcEditRepositoryMRUItem, TqcMRUEditProperties>("TqcEditRepositoryMRUItem");
}

const TClassInfo& TqcEditRepositoryHyperLinkItem::StaticClassInfo() {
  return qcItemsDetail::ItemClassInfo<TqcEditRepositoryHyperLinkItem, TqcHyperLinkEditProperties>(
      "TqcEditRepositoryHyperLinkItem");
}

const TClassInfo& TqcEditRepositoryRadioGroupItem::StaticClassInfo() {
  return qcItemsDetail::ItemClassInfo<TqcEditRepositoryRadioGroupItem, TqcRadioGroupProperties>(
      "TqcEditRepositoryRadioGroupItem");
}

namespace {
// The item classes by name: they are registered for streaming at start-up,
// and a class's information is built when a stream or a caller first needs it.
struct TqcItemClass {
  // Kept beside the function so that a class can be registered under its name without calling
  // Info.
  const char* Name;
  const TClassInfo& (*Info)();
};
// An item class added to the header needs a line here as well, or the functions below leave it
// out. The order is the one callers get from qcEditRepositoryItemClasses, the base item first.
// Being constexpr, the table is ready before dynamic initialisation runs and can be used from
// start-up code.
constexpr TqcItemClass ItemClasses[] = {
    {"TqcEditRepositoryItem", &TqcEditRepositoryItem::StaticClassInfo},
    {"TqcEditRepositoryTextItem", &TqcEditRepositoryTextItem::StaticClassInfo},
    {"TqcEditRepositoryButtonItem", &TqcEditRepositoryButtonItem::StaticClassInfo},
    {"TqcEditRepositoryImageItem", &TqcEditRepositoryImageItem::StaticClassInfo},
    {"TqcEditRepositoryComboBoxItem", &TqcEditRepositoryComboBoxItem::StaticClassInfo},
    {"TqcEditRepositoryMaskItem", &TqcEditRepositoryMaskItem::StaticClassInfo},
    {"TqcEditRepositoryPopupItem", &TqcEditRepositoryPopupItem::StaticClassInfo},
    {"TqcEditRepositoryCalcItem", &TqcEditRepositoryCalcItem::StaticClassInfo},
    {"TqcEditRepositoryDateItem", &TqcEditRepositoryDateItem::StaticClassInfo},
    {"TqcEditRepositoryCurrencyItem", &TqcEditRepositoryCurrencyItem::StaticClassInfo},
    {"TqcEditRepositorySpinItem", &TqcEditRepositorySpinItem::StaticClassInfo},
    {"TqcEditRepositoryMemoItem", &TqcEditRepositoryMemoItem::StaticClassInfo},
    {"TqcEditRepositoryImageComboBoxItem", &TqcEditRepositoryImageComboBoxItem::StaticClassInfo},
    {"TqcEditRepositoryBlobItem", &TqcEditRepositoryBlobItem::StaticClassInfo},
    {"TqcEditRepositoryCheckBoxItem", &TqcEditRepositoryCheckBoxItem::StaticClassInfo},
    {"TqcEditRepositoryTimeItem", &TqcEditRepositoryTimeItem::StaticClassInfo},
    {"TqcEditRepositoryMRUItem", &TqcEditRepositoryMRUItem::StaticClassInfo},
    {"TqcEditRepositoryHyperLinkItem", &TqcEditRepositoryHyperLinkItem::StaticClassInfo},
    {"TqcEditRepositoryRadioGroupItem", &TqcEditRepositoryRadioGroupItem::StaticClassInfo},
};
}  // namespace

std::vector<const TClassInfo*> qcEditRepositoryItemClasses() {
  std::vector<const TClassInfo*> AClasses;
  // Calling Info builds the information of a class not yet asked for, so this loop forces all of
  // them, unlike registration, which passes the function itself.
  for (const TqcItemClass& AClass : ItemClasses) AClasses.push_back(&AClass.Info());
  return AClasses;
}

void qcInitializeEditRepositoryItems() {
  for (const TqcItemClass& AClass : ItemClasses) RegisterClass(AClass.Name, AClass.Info);
}

void qcFinalizeEditRepositoryItems() {
  for (const TqcItemClass& AClass : ItemClasses) {
    // Each class has its own try block: a failure with one is swallowed and the loop goes on to
    // the next, so no exception leaves the clean-up.
    try {
      UnRegisterClass(AClass.Name, AClass.Info);
    } catch (...) {
    }
  }
}
