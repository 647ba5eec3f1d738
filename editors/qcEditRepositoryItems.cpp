// The repository item classes of the concrete editors and their registration
// for component streaming.
#include "editors/qcEditRepositoryItems.h"

namespace qcEditRepositoryItemsDetail {

// The class information of an item class, made once: its typed Properties published.
template <class I, class P>
const TClassInfo& ItemClassInfo(const char* AName) {
  static const TClassInfo AInfo = [AName] {
    TPublisher<I> p;
    p.Obj("Properties", [](const I& A) { return A.Properties(); },
          [](I& A, TObject* V) { A.SetProperties(dynamic_cast<TqcCustomEditProperties*>(V)); }, &P::StaticClassInfo());
    return p.Build(AName, &TqcEditRepositoryItem::StaticClassInfo());
  }();
  return AInfo;
}

}  // namespace qcEditRepositoryItemsDetail

namespace qcItemsDetail = qcEditRepositoryItemsDetail;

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
  TqcEditRepositoryItemOf::Notification(AComponent, Operation);
  if (Operation != opRemove || (ComponentState() & csDestroying)) return;
  TqcImageComboBoxProperties* AProperties = Properties();
  if (!AProperties || !AComponent) return;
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

std::vector<const TClassInfo*> qcEditRepositoryItemClasses() {
  return {&TqcEditRepositoryItem::StaticClassInfo(),
          &TqcEditRepositoryTextItem::StaticClassInfo(),
          &TqcEditRepositoryButtonItem::StaticClassInfo(),
          &TqcEditRepositoryImageItem::StaticClassInfo(),
          &TqcEditRepositoryComboBoxItem::StaticClassInfo(),
          &TqcEditRepositoryMaskItem::StaticClassInfo(),
          &TqcEditRepositoryPopupItem::StaticClassInfo(),
          &TqcEditRepositoryCalcItem::StaticClassInfo(),
          &TqcEditRepositoryDateItem::StaticClassInfo(),
          &TqcEditRepositoryCurrencyItem::StaticClassInfo(),
          &TqcEditRepositorySpinItem::StaticClassInfo(),
          &TqcEditRepositoryMemoItem::StaticClassInfo(),
          &TqcEditRepositoryImageComboBoxItem::StaticClassInfo(),
          &TqcEditRepositoryBlobItem::StaticClassInfo(),
          &TqcEditRepositoryCheckBoxItem::StaticClassInfo(),
          &TqcEditRepositoryTimeItem::StaticClassInfo(),
          &TqcEditRepositoryMRUItem::StaticClassInfo(),
          &TqcEditRepositoryHyperLinkItem::StaticClassInfo(),
          &TqcEditRepositoryRadioGroupItem::StaticClassInfo()};
}

void qcInitializeEditRepositoryItems() {
  for (const TClassInfo* AClass : qcEditRepositoryItemClasses()) RegisterClass(*AClass);
}

void qcFinalizeEditRepositoryItems() {
  for (const TClassInfo* AClass : qcEditRepositoryItemClasses()) {
    try {
      UnRegisterClass(*AClass);
    } catch (...) {
    }
  }
}
