// The editor repository, its items and the default-values provider.
#include <algorithm>

#include "editors/qcEdit.h"

namespace qcEditRepository {
// Returned by reference so that creating and freeing the repository can change the pointer itself.
TqcEditRepository*& DefaultRepository() {
  static TqcEditRepository* ARepository = nullptr;
  return ARepository;
}

// Calls ANotify for every listener from the last to the first. A listener may
// leave the list (or make others leave) while it is told: the walk goes on from
// the next lower index that still exists.
template <class F>
void ForEachListenerBackwards(const std::vector<IqcRepositoryItemListener*>& AListeners, F ANotify) {
  size_t I = AListeners.size();
  while (I > 0) {
    --I;
    if (I >= AListeners.size()) {
      I = AListeners.size();
      continue;
    }
    ANotify(AListeners[I]);
  }
}
}  // namespace qcEditRepository

// ================================================================ TqcEditRepositoryItem

const TClassInfo& TqcEditRepositoryItem::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    TPublisher<TqcEditRepositoryItem> p;
    p.Obj("Properties", &TqcEditRepositoryItem::Properties, &TqcEditRepositoryItem::SetProperties,
          &TqcCustomEditProperties::StaticClassInfo());
    return p.Build("TqcEditRepositoryItem", &TComponent::StaticClassInfo());
  }();
  return AInfo;
}

TqcCustomEditPropertiesClass TqcEditRepositoryItem::EditPropertiesClass() {
  return qcEditPropertiesClass<TqcCustomEditProperties>();
}

// Uses the base properties class whatever the descendant, since no override is reached from here;
// a descendant with properties of its own passes their class to the other constructor.
TqcEditRepositoryItem::TqcEditRepositoryItem(TComponent* AOwner) : TqcEditRepositoryItem(AOwner, EditPropertiesClass()) {}

TqcEditRepositoryItem::TqcEditRepositoryItem(TComponent* AOwner, TqcCustomEditPropertiesClass APropertiesClass)
    : TComponent(AOwner) {
  // The item is both owner of the properties and keeper of their memory.
  FProperties.reset(APropertiesClass->Create(this));
  // From here on a change in the properties reaches the item's listeners through
  // PropertiesChanged.
  FProperties->OnPropertiesChanged = [this](TObject* Sender) { PropertiesChanged(Sender); };
}

TqcEditRepositoryItem::~TqcEditRepositoryItem() {
  // The listeners are told first, while the properties and the repository link still exist, so
  // they can still use the item during the call.
  qcEditRepository::ForEachListenerBackwards(FListeners,
                                             [this](IqcRepositoryItemListener* AListener) { AListener->ItemRemoved(this); });
  FListeners.clear();
  // Takes the item out of the repository's list, which the repository's destructor relies on.
  SetRepository(nullptr);
  FProperties.reset();
}

void TqcEditRepositoryItem::PropertiesChanged(TObject* Sender) {
  (void)Sender;
  // Listeners receive the item and not the properties object that changed.
  qcEditRepository::ForEachListenerBackwards(
      FListeners, [this](IqcRepositoryItemListener* AListener) { AListener->ItemPropertiesChanged(this); });
}

void TqcEditRepositoryItem::AddListener(IqcRepositoryItemListener* AListener) {
  if (AListener == nullptr) return;
  // A listener is held once however often it is added, so a single RemoveListener ends the
  // connection. A listener with several uses of the item has to keep track of them itself.
  if (std::find(FListeners.begin(), FListeners.end(), AListener) == FListeners.end()) FListeners.push_back(AListener);
}

void TqcEditRepositoryItem::RemoveListener(IqcRepositoryItemListener* AListener) {
  FListeners.erase(std::remove(FListeners.begin(), FListeners.end(), AListener), FListeners.end());
}

// Moves the item between repositories: it leaves the old list before it joins the new one, so it
// stands in one list at a time. Null just detaches it, and the same repository changes nothing,
// not even the order.
void TqcEditRepositoryItem::SetRepository(TqcEditRepository* Value) {
  if (FRepository == Value) return;
  if (FRepository) {
    auto& AItems = FRepository->FItems;
    AItems.erase(std::remove(AItems.begin(), AItems.end(), this), AItems.end());
  }
  FRepository = Value;
  if (FRepository) FRepository->FItems.push_back(this);
}

TComponent* TqcEditRepositoryItem::GetParentComponent() const { return FRepository; }

void TqcEditRepositoryItem::SetParentComponent(TComponent* Value) {
  // While the item is loading, the call leaves its repository as it is.
  if (ComponentState() & csLoading) return;
  // A parent of another type gives null in the cast and so detaches the item.
  SetRepository(dynamic_cast<TqcEditRepository*>(Value));
}

// ================================================================ TqcEditRepository

const TClassInfo& TqcEditRepository::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    TPublisher<TqcEditRepository> p;
    return p.Build("TqcEditRepository", &TComponent::StaticClassInfo());
  }();
  return AInfo;
}

TqcEditRepository::TqcEditRepository(TComponent* AOwner) : TComponent(AOwner) {}

TqcEditRepository::~TqcEditRepository() {
  // Listeners of the items hear that the repository itself is going.
  SetComponentState(ComponentState() | csDestroying);
  // Each item leaves the list as it goes.
  while (!FItems.empty()) {
    // Items in the list are deleted here even if CreateItemEx gave them another owner.
    TqcEditRepositoryItem* AItem = FItems.back();
    delete AItem;
    // Normally the item has already removed itself through SetRepository(nullptr). The check
    // compares addresses without touching the deleted object and makes sure the loop gets shorter.
    if (!FItems.empty() && FItems.back() == AItem) FItems.pop_back();
  }
}

TqcEditRepositoryItem* TqcEditRepository::CreateItem(const TqcEditRepositoryItemClass& AItemClass) {
  return CreateItemEx(AItemClass, this);
}

// The owner and the repository can differ: AOwner is the component owner, while SetRepository puts
// the item into this repository's list.
TqcEditRepositoryItem* TqcEditRepository::CreateItemEx(const TqcEditRepositoryItemClass& AItemClass,
                                                       TComponent* AOwner) {
  TqcEditRepositoryItem* AItem = AItemClass(AOwner);
  AItem->SetRepository(this);
  return AItem;
}

TqcEditRepositoryItem* TqcEditRepository::Items(int Index) const {
  // Valid indexes run from 0 to Count() - 1; others raise EListError and give no null.
  if (Index < 0 || Index >= Count()) throw EListError(Format("List index out of bounds (%d)", Index));
  return FItems[size_t(Index)];
}

std::vector<TqcEditRepositoryItem*> TqcEditRepository::GetChildren(TComponent* ARoot) const {
  std::vector<TqcEditRepositoryItem*> AChildren;
  // Only items owned by ARoot are listed, in list order; those with another owner are left out.
  for (TqcEditRepositoryItem* AItem : FItems)
    if (AItem->Owner() == ARoot) AChildren.push_back(AItem);
  return AChildren;
}

TqcEditRepository* GetDefaultEditRepository() {
  auto*& ARepository = qcEditRepository::DefaultRepository();
  // Created at the first request and without an owner, so qcFreeDefaultEditRepository has to free
  // it. A request after that creates a new one.
  if (ARepository == nullptr) ARepository = new TqcEditRepository(nullptr);
  return ARepository;
}

void qcFreeDefaultEditRepository() {
  auto*& ARepository = qcEditRepository::DefaultRepository();
  TqcEditRepository* AOld = ARepository;
  // Cleared before the deletion, so code that runs while the items go cannot get the dying
  // repository. With none created, the delete of null does nothing.
  ARepository = nullptr;
  delete AOld;
}

// ================================================================ TqcCustomEditDefaultValuesProvider

const TClassInfo& TqcCustomEditDefaultValuesProvider::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    TPublisher<TqcCustomEditDefaultValuesProvider> p;
    return p.Build("TqcCustomEditDefaultValuesProvider", &TqcInterfacedPersistent::StaticClassInfo());
  }();
  return AInfo;
}

TqcCustomEditDefaultValuesProvider::TqcCustomEditDefaultValuesProvider(TPersistent* AOwner)
    : TqcInterfacedPersistent(AOwner) {}

TqcCustomEditDefaultValuesProvider::~TqcCustomEditDefaultValuesProvider() {
  // No properties object may keep calling a provider that is gone.
  const IqcEditDefaultValuesProvider* ASelf = this;
  // Goes through the whole list and not just FOnChangedTarget, because properties not owned by an
  // editor hold the provider without having set a handler.
  for (TqcCustomEditProperties* AProperties : qcGetEditPropertiesList()) {
    IqcEditDefaultValuesProvider* AProvider = AProperties->FDefaultValuesProvider;
    // The provider is matched by its interface pointer or by the object behind it. The field is
    // cleared directly, as the handler goes away with this object anyway.
    if (AProvider != nullptr && (AProvider == ASelf || AProvider->GetInstance() == this))
      AProperties->FDefaultValuesProvider = nullptr;
  }
}

void TqcCustomEditDefaultValuesProvider::SetOnChanged(TNotifyEvent Value, const void* ATarget) {
  FOnChanged = std::move(Value);
  // A target is kept only together with a handler, so GetOnChangedTarget() names the object that
  // is really connected. ReleaseProvider depends on this.
  FOnChangedTarget = FOnChanged ? ATarget : nullptr;
}

void TqcCustomEditDefaultValuesProvider::Changed() {
  // For properties owned by an editor this leads to their Changed, with its checks for updates and
  // a dying owner.
  if (FOnChanged) FOnChanged(this);
}
