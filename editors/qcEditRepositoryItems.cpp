// The repository item classes of the concrete editors and their registration
// for component streaming.
#include "editors/qcEditRepositoryItems.h"

namespace qcEditRepositoryItemsDetail {

// The class information of an item class: its typed Properties published.
template <class I, class P>
TClassInfo BuildItemClass(const char* AName) {
  TPublisher<I> p;
  p.Obj("Properties", [](const I& A) { return A.Properties(); },
        [](I& A, TObject* V) { A.SetProperties(dynamic_cast<TqcCustomEditProperties*>(V)); }, &P::StaticClassInfo());
  return p.Build(AName, &TqcEditRepositoryItem::StaticClassInfo());
}

}  // namespace qcEditRepositoryItemsDetail

namespace qcItemsDetail = qcEditRepositoryItemsDetail;

const TClassInfo& TqcEditRepositoryTextItem::StaticClassInfo() {
  static const TClassInfo AInfo =
      qcItemsDetail::BuildItemClass<TqcEditRepositoryTextItem, TqcTextEditProperties>("TqcEditRepositoryTextItem");
  return AInfo;
}

const TClassInfo& TqcEditRepositoryButtonItem::StaticClassInfo() {
  static const TClassInfo AInfo = qcItemsDetail::BuildItemClass<TqcEditRepositoryButtonItem, TqcButtonEditProperties>(
      "TqcEditRepositoryButtonItem");
  return AInfo;
}

const TClassInfo& TqcEditRepositoryImageItem::StaticClassInfo() {
  static const TClassInfo AInfo =
      qcItemsDetail::BuildItemClass<TqcEditRepositoryImageItem, TqcImageProperties>("TqcEditRepositoryImageItem");
  return AInfo;
}

const TClassInfo& TqcEditRepositoryComboBoxItem::StaticClassInfo() {
  static const TClassInfo AInfo = qcItemsDetail::BuildItemClass<TqcEditRepositoryComboBoxItem, TqcComboBoxProperties>(
      "TqcEditRepositoryComboBoxItem");
  return AInfo;
}

const TClassInfo& TqcEditRepositoryMaskItem::StaticClassInfo() {
  static const TClassInfo AInfo =
      qcItemsDetail::BuildItemClass<TqcEditRepositoryMaskItem, TqcMaskEditProperties>("TqcEditRepositoryMaskItem");
  return AInfo;
}

const TClassInfo& TqcEditRepositoryPopupItem::StaticClassInfo() {
  static const TClassInfo AInfo =
      qcItemsDetail::BuildItemClass<TqcEditRepositoryPopupItem, TqcPopupEditProperties>("TqcEditRepositoryPopupItem");
  return AInfo;
}

const TClassInfo& TqcEditRepositoryCalcItem::StaticClassInfo() {
  static const TClassInfo AInfo =
      qcItemsDetail::BuildItemClass<TqcEditRepositoryCalcItem, TqcCalcEditProperties>("TqcEditRepositoryCalcItem");
  return AInfo;
}

const TClassInfo& TqcEditRepositoryDateItem::StaticClassInfo() {
  static const TClassInfo AInfo =
      qcItemsDetail::BuildItemClass<TqcEditRepositoryDateItem, TqcDateEditProperties>("TqcEditRepositoryDateItem");
  return AInfo;
}

const TClassInfo& TqcEditRepositoryCurrencyItem::StaticClassInfo() {
  static const TClassInfo AInfo =
      qcItemsDetail::BuildItemClass<TqcEditRepositoryCurrencyItem, TqcCurrencyEditProperties>(
          "TqcEditRepositoryCurrencyItem");
  return AInfo;
}

const TClassInfo& TqcEditRepositorySpinItem::StaticClassInfo() {
  static const TClassInfo AInfo = qcItemsDetail::BuildItemClass<TqcEditRepositorySpinItem, TqcSpinEditProperties>("TqcEditRepositorySpinItem");
  return AInfo;
}

const TClassInfo& TqcEditRepositoryMemoItem::StaticClassInfo() {
  static const TClassInfo AInfo =
      qcItemsDetail::BuildItemClass<TqcEditRepositoryMemoItem, TqcMemoProperties>("TqcEditRepositoryMemoItem");
  return AInfo;
}

const TClassInfo& TqcEditRepositoryImageComboBoxItem::StaticClassInfo() {
  static const TClassInfo AInfo =
      qcItemsDetail::BuildItemClass<TqcEditRepositoryImageComboBoxItem, TqcImageComboBoxProperties>(
          "TqcEditRepositoryImageComboBoxItem");
  return AInfo;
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
  static const TClassInfo AInfo =
      qcItemsDetail::BuildItemClass<TqcEditRepositoryBlobItem, TqcBlobEditProperties>("TqcEditRepositoryBlobItem");
  return AInfo;
}

const TClassInfo& TqcEditRepositoryCheckBoxItem::StaticClassInfo() {
  static const TClassInfo AInfo = qcItemsDetail::BuildItemClass<TqcEditRepositoryCheckBoxItem, TqcCheckBoxProperties>(
      "TqcEditRepositoryCheckBoxItem");
  return AInfo;
}

const TClassInfo& TqcEditRepositoryTimeItem::StaticClassInfo() {
  static const TClassInfo AInfo = qcItemsDetail::BuildItemClass<TqcEditRepositoryTimeItem, TqcTimeEditProperties>("TqcEditRepositoryTimeItem");
  return AInfo;
}

const TClassInfo& TqcEditRepositoryMRUItem::StaticClassInfo() {
  static const TClassInfo AInfo = qcItemsDetail::BuildItemClass<TqcEditRepositoryMRUItem, TqcMRUEditProperties>("TqcEditRepositoryMRUItem");
  return AInfo;
}

const TClassInfo& TqcEditRepositoryHyperLinkItem::StaticClassInfo() {
  static const TClassInfo AInfo =
      qcItemsDetail::BuildItemClass<TqcEditRepositoryHyperLinkItem, TqcHyperLinkEditProperties>(
          "TqcEditRepositoryHyperLinkItem");
  return AInfo;
}

const TClassInfo& TqcEditRepositoryRadioGroupItem::StaticClassInfo() {
  static const TClassInfo AInfo =
      qcItemsDetail::BuildItemClass<TqcEditRepositoryRadioGroupItem, TqcRadioGroupProperties>(
          "TqcEditRepositoryRadioGroupItem");
  return AInfo;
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
