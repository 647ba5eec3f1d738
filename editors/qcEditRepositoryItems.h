// The repository items of the concrete editors: each owns one properties
// object of its editor's class, which editors and grid columns without
// properties of their own borrow. The item classes are registered for
// component streaming at start-up.
#pragma once

#include "editors/qcBlobEdit.h"
#include "editors/qcButtonEdit.h"
#include "editors/qcCalc.h"
#include "editors/qcCalendar.h"
#include "editors/qcCheckBox.h"
#include "editors/qcComboBox.h"
#include "editors/qcCurrencyEdit.h"
#include "editors/qcEdit.h"
#include "editors/qcHyperLinkEdit.h"
#include "editors/qcImage.h"
#include "editors/qcImageComboBox.h"
#include "editors/qcMaskEdit.h"
#include "editors/qcMRUEdit.h"
#include "editors/qcMemo.h"
#include "editors/qcPopupEdit.h"
#include "editors/qcRadioGroup.h"
#include "editors/qcSpinEdit.h"
#include "editors/qcTextEdit.h"
#include "editors/qcTimeEdit.h"

// An item whose properties object is of class P.
template <class P>
class TqcEditRepositoryItemOf : public TqcEditRepositoryItem {
public:
  // Static, because the constructor below needs it while the base is not yet built, when no
  // virtual call could reach the override.
  static TqcCustomEditPropertiesClass EditPropertiesClass() { return qcEditPropertiesClass<P>(); }
  // The same class reference for callers that hold only a TqcEditRepositoryItem pointer.
  TqcCustomEditPropertiesClass GetEditPropertiesClass() const override { return EditPropertiesClass(); }
  // The owned object as P; an object of another class raises EInvalidCast.
  P* Properties() const {
    // The qualified name is required: this Properties hides the base's, and an unqualified call
    // would call itself without end.
    TqcCustomEditProperties* AProperties = TqcEditRepositoryItem::Properties();
    auto* ATyped = dynamic_cast<P*>(AProperties);
    // dynamic_cast gives null both for a null object and for one of another class. Only the second
    // is an error; without an owned object the method simply returns null.
    if (AProperties && !ATyped) throw EInvalidCast("Invalid class typecast");
    return ATyped;
  }
  // Assigns Value to the owned object.
  void SetProperties(TqcCustomEditProperties* Value) { TqcEditRepositoryItem::SetProperties(Value); }

protected:
  // Protected, so only a derived item class can be made. P reaches the base as a class reference
  // through EditPropertiesClass, which is how the one template argument settles both the class
  // handed to the base and the type that Properties returns.
  explicit TqcEditRepositoryItemOf(TComponent* AOwner) : TqcEditRepositoryItem(AOwner, EditPropertiesClass()) {}
};

// The pattern of the item classes below: the template argument picks the properties class, and the
// class itself adds its class information and a public constructor. StaticClassInfo, defined in
// the source file, must be given the same properties class, and the class needs an entry in the
// ItemClasses table there to be registered.
class TqcEditRepositoryTextItem : public TqcEditRepositoryItemOf<TqcTextEditProperties> {
  QM_DECLARE_CLASSINFO()
public:
  // With the default null owner no component will free the item, so whoever made it must delete
  // it.
  explicit TqcEditRepositoryTextItem(TComponent* AOwner = nullptr) : TqcEditRepositoryItemOf(AOwner) {}
};

class TqcEditRepositoryButtonItem : public TqcEditRepositoryItemOf<TqcButtonEditProperties> {
  QM_DECLARE_CLASSINFO()
public:
  explicit TqcEditRepositoryButtonItem(TComponent* AOwner = nullptr) : TqcEditRepositoryItemOf(AOwner) {}
};

class TqcEditRepositoryImageItem : public TqcEditRepositoryItemOf<TqcImageProperties> {
  QM_DECLARE_CLASSINFO()
public:
  explicit TqcEditRepositoryImageItem(TComponent* AOwner = nullptr) : TqcEditRepositoryItemOf(AOwner) {}
};

class TqcEditRepositoryComboBoxItem : public TqcEditRepositoryItemOf<TqcComboBoxProperties> {
  QM_DECLARE_CLASSINFO()
public:
  explicit TqcEditRepositoryComboBoxItem(TComponent* AOwner = nullptr) : TqcEditRepositoryItemOf(AOwner) {}
};

class TqcEditRepositoryMaskItem : public TqcEditRepositoryItemOf<TqcMaskEditProperties> {
  QM_DECLARE_CLASSINFO()
public:
  explicit TqcEditRepositoryMaskItem(TComponent* AOwner = nullptr) : TqcEditRepositoryItemOf(AOwner) {}
};

class TqcEditRepositoryPopupItem : public TqcEditRepositoryItemOf<TqcPopupEditProperties> {
  QM_DECLARE_CLASSINFO()
public:
  explicit TqcEditRepositoryPopupItem(TComponent* AOwner = nullptr) : TqcEditRepositoryItemOf(AOwner) {}
};

class TqcEditRepositoryCalcItem : public TqcEditRepositoryItemOf<TqcCalcEditProperties> {
  QM_DECLARE_CLASSINFO()
public:
  explicit TqcEditRepositoryCalcItem(TComponent* AOwner = nullptr) : TqcEditRepositoryItemOf(AOwner) {}
};

class TqcEditRepositoryDateItem : public TqcEditRepositoryItemOf<TqcDateEditProperties> {
  QM_DECLARE_CLASSINFO()
public:
  explicit TqcEditRepositoryDateItem(TComponent* AOwner = nullptr) : TqcEditRepositoryItemOf(AOwner) {}
};

class TqcEditRepositoryCurrencyItem : public TqcEditRepositoryItemOf<TqcCurrencyEditProperties> {
  QM_DECLARE_CLASSINFO()
public:
  explicit TqcEditRepositoryCurrencyItem(TComponent* AOwner = nullptr) : TqcEditRepositoryItemOf(AOwner) {}
};

class TqcEditRepositorySpinItem : public TqcEditRepositoryItemOf<TqcSpinEditProperties> {
  QM_DECLARE_CLASSINFO()
public:
  explicit TqcEditRepositorySpinItem(TComponent* AOwner = nullptr) : TqcEditRepositoryItemOf(AOwner) {}
};

class TqcEditRepositoryMemoItem : public TqcEditRepositoryItemOf<TqcMemoProperties> {
  QM_DECLARE_CLASSINFO()
public:
  explicit TqcEditRepositoryMemoItem(TComponent* AOwner = nullptr) : TqcEditRepositoryItemOf(AOwner) {}
};

// A sibling of TqcEditRepositoryComboBoxItem, not a descendant: both derive straight from their
// own instance of the template, so a cast between the two item classes fails however their
// properties classes are related. It is the one item class here that overrides Notification,
// because its properties refer to image lists, components that can be freed while the item lives
// on.
class TqcEditRepositoryImageComboBoxItem : public TqcEditRepositoryItemOf<TqcImageComboBoxProperties> {
  QM_DECLARE_CLASSINFO()
public:
  explicit TqcEditRepositoryImageComboBoxItem(TComponent* AOwner = nullptr) : TqcEditRepositoryItemOf(AOwner) {}

protected:
  // An image list that goes is let go by the properties, unless the item goes too.
  void Notification(TComponent* AComponent, TOperation Operation) override;
};

class TqcEditRepositoryBlobItem : public TqcEditRepositoryItemOf<TqcBlobEditProperties> {
  QM_DECLARE_CLASSINFO()
public:
  explicit TqcEditRepositoryBlobItem(TComponent* AOwner = nullptr) : TqcEditRepositoryItemOf(AOwner) {}
};

class TqcEditRepositoryCheckBoxItem : public TqcEditRepositoryItemOf<TqcCheckBoxProperties> {
  QM_DECLARE_CLASSINFO()
public:
  explicit TqcEditRepositoryCheckBoxItem(TComponent* AOwner = nullptr) : TqcEditRepositoryItemOf(AOwner) {}
};

class TqcEditRepositoryTimeItem : public TqcEditRepositoryItemOf<TqcTimeEditProperties> {
  QM_DECLARE_CLASSINFO()
public:
  explicit TqcEditRepositoryTimeItem(TComponent* AOwner = nullptr) : TqcEditRepositoryItemOf(AOwner) {}
};

class TqcEditRepositoryMRUItem : public TqcEditRepositoryItemOf<TqcMRUEditProperties> {
  QM_DECLARE_CLASSINFO()
public:
  explicit TqcEditRepositoryMRUItem(TComponent* AOwner = nullptr) : TqcEditRepositoryItemOf(AOwner) {}
};

class TqcEditRepositoryHyperLinkItem : public TqcEditRepositoryItemOf<TqcHyperLinkEditProperties> {
  QM_DECLARE_CLASSINFO()
public:
  explicit TqcEditRepositoryHyperLinkItem(TComponent* AOwner = nullptr) : TqcEditRepositoryItemOf(AOwner) {}
};

class TqcEditRepositoryRadioGroupItem : public TqcEditRepositoryItemOf<TqcRadioGroupProperties> {
  QM_DECLARE_CLASSINFO()
public:
  explicit TqcEditRepositoryRadioGroupItem(TComponent* AOwner = nullptr) : TqcEditRepositoryItemOf(AOwner) {}
};

// The class information of the base item and of every item class above, in
// the order they are registered for component streaming.
std::vector<const TClassInfo*> qcEditRepositoryItemClasses();

// Registers the classes of qcEditRepositoryItemClasses for component
// streaming; finalisation unregisters them.
void qcInitializeEditRepositoryItems();
// Runs through the same table as the initialisation and swallows the failure of a single class, so
// the rest are still unregistered and the call does not throw. Items that already exist are not
// touched.
void qcFinalizeEditRepositoryItems();
