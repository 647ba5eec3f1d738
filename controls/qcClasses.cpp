#include "qcClasses.h"

#include <algorithm>
#include <cassert>
#include <climits>

namespace qcClassesImpl {

// (A * B) / C rounded half away from zero, for the 64-bit running sums of the
// auto-width distribution; -1 for C = 0, as MulDiv answers.
int64_t MulDiv64(int64_t A, int64_t B, int64_t C) {
  if (C == 0) return -1;
  __int128 num = __int128(A) * B;
  __int128 den = C;
  bool negative = (num < 0) != (den < 0);
  if (num < 0) num = -num;
  if (den < 0) den = -den;
  __int128 q = (num + den / 2) / den;
  if (negative) q = -q;
  if (q > INT64_MAX) return INT64_MAX;
  if (q < INT64_MIN) return INT64_MIN;
  return int64_t(q);
}

int SaturateToInt(int64_t V) {
  if (V > INT_MAX) return INT_MAX;
  if (V < INT_MIN) return INT_MIN;
  return int(V);
}

}  // namespace qcClassesImpl

// ---------------------------------------------------------------- small helpers

String qcGetResourceString(const TResStringRec* AResString) {
  return AResString != nullptr ? LoadResString(AResString) : String();
}

int qcDivRoundUp(int A, int B) {
  if (B == 0) throw EDivByZero(SDivByZero);
  int64_t q = int64_t(A) / B;
  if (int64_t(A) % B != 0) ++q;
  return qcClassesImpl::SaturateToInt(q);
}

// ---------------------------------------------------------------- TqcInterfacedPersistent

const TClassInfo& TqcInterfacedPersistent::StaticClassInfo() {
  static const TClassInfo info = [] {
    TPublisher<TqcInterfacedPersistent> p;
    return p.Build("TqcInterfacedPersistent", &TPersistent::StaticClassInfo());
  }();
  return info;
}

TqcInterfacedPersistent::TqcInterfacedPersistent(TPersistent* AOwner) : FOwner(AOwner) {}

TqcInterfacedPersistent::~TqcInterfacedPersistent() = default;

int TqcInterfacedPersistent::_AddRef() {
  if (auto* owner = dynamic_cast<TqcInterfacedPersistent*>(FOwner)) return owner->_AddRef();
  return -1;
}

int TqcInterfacedPersistent::_Release() {
  if (auto* owner = dynamic_cast<TqcInterfacedPersistent*>(FOwner)) return owner->_Release();
  return -1;
}

// ---------------------------------------------------------------- TqcComponent

const TClassInfo& TqcComponent::StaticClassInfo() {
  static const TClassInfo info = [] {
    TPublisher<TqcComponent> p;
    // Filled only by a designer; nothing to store at run time.
    p.Obj("FakeComponentLink1", &TqcComponent::FakeComponentLink1, &TqcComponent::SetFakeComponentLink1,
          &TComponent::StaticClassInfo());
    p.NotStored();
    p.Obj("FakeComponentLink2", &TqcComponent::FakeComponentLink2, &TqcComponent::SetFakeComponentLink2,
          &TComponent::StaticClassInfo());
    p.NotStored();
    p.Obj("FakeComponentLink3", &TqcComponent::FakeComponentLink3, &TqcComponent::SetFakeComponentLink3,
          &TComponent::StaticClassInfo());
    p.NotStored();
    return p.Build("TqcComponent", &TComponent::StaticClassInfo());
  }();
  return info;
}

TqcComponent::TqcComponent(TComponent* AOwner) : TComponent(AOwner) {}

TqcComponent::~TqcComponent() {
  BeforeDestruction();
  for (int i = 0; i < 3; ++i) SetFakeLink(i, nullptr);
}

void TqcComponent::Loaded() {
  TComponent::Loaded();
  UpdateFakeComponentLinks();
}

void TqcComponent::BeforeDestruction() {
  if ((ComponentState() & csDestroying) == 0) TComponent::BeforeDestruction();
}

void TqcComponent::UpdateFakeComponentLinks() {
  TComponentState state = ComponentState();
  if ((state & csDesigning) == 0 || (state & csDestroying) != 0 || Owner() == nullptr) return;
  std::vector<TComponent*> list;
  GetFakeComponentLinks(list);
  for (int i = 0; i < 3; ++i) SetFakeLink(i, i < int(list.size()) ? list[size_t(i)] : nullptr);
}

void TqcComponent::SetFakeLink(int AIndex, TComponent* AComponent) {
  TComponent*& link = FFakeComponentLinks[AIndex];
  if (link == AComponent) return;
  TComponent* old = link;
  link = AComponent;
  // A component may stand in several links: stop watching it only when it has left them all.
  if (old != nullptr && old != FFakeComponentLinks[0] && old != FFakeComponentLinks[1] &&
      old != FFakeComponentLinks[2])
    RemoveFreeNotification(old);
  if (AComponent != nullptr) FreeNotification(AComponent);
}

void TqcComponent::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove)
    for (TComponent*& link : FFakeComponentLinks)
      if (link == AComponent) link = nullptr;
}

// ---------------------------------------------------------------- TqcObjectList

TqcObjectList::~TqcObjectList() { TqcObjectList::Clear(); }

int TqcObjectList::Add(TObject* AObject) {
  FItems.push_back(AObject);
  return int(FItems.size()) - 1;
}

void TqcObjectList::Clear() {
  // Taken out first, so an object whose destructor looks at the list sees it empty.
  std::vector<TObject*> items;
  items.swap(FItems);
  for (TObject* item : items) delete item;
}

TObject* TqcObjectList::GetItem(int Index) const {
  if (Index < 0 || Index >= int(FItems.size())) throw EListError(Format("List index out of bounds (%d)", Index));
  return FItems[size_t(Index)];
}

// ---------------------------------------------------------------- TqcRegisteredClassList

TqcRegisteredClassList::~TqcRegisteredClassList() = default;

bool TqcRegisteredClassList::Find(const TClassInfo* AItemClass, int& Index) const {
  if (AItemClass == nullptr) return false;
  for (int i = int(FItems.size()) - 1; i >= 0; --i) {
    const TClassInfo* itemClass = FItems[size_t(i)].ItemClass;
    if (AItemClass->InheritsFrom(itemClass)) {
      Index = i;
      return true;
    }
    if (itemClass->InheritsFrom(AItemClass)) Index = i;
  }
  return false;
}

void TqcRegisteredClassList::Register(const TClassInfo* AItemClass, const TClassInfo* ARegisteredClass) {
  if (AItemClass == nullptr) return;
  int index = -1;
  if (Find(AItemClass, index))
    FItems.insert(FItems.begin() + index + 1, TPair{AItemClass, ARegisteredClass});
  else if (index != -1)
    FItems.insert(FItems.begin() + index, TPair{AItemClass, ARegisteredClass});
  else
    FItems.push_back(TPair{AItemClass, ARegisteredClass});
}

void TqcRegisteredClassList::Unregister(const TClassInfo* AItemClass, const TClassInfo* ARegisteredClass) {
  std::erase_if(FItems,
                [&](const TPair& p) { return p.ItemClass == AItemClass && p.RegisteredClass == ARegisteredClass; });
}

const TClassInfo* TqcRegisteredClassList::FindClass(const TClassInfo* AItemClass) const {
  int index = -1;
  return Find(AItemClass, index) ? FItems[size_t(index)].RegisteredClass : nullptr;
}

// ---------------------------------------------------------------- TqcRegisteredClasses

TqcRegisteredClasses::TqcRegisteredClasses(bool ARegisterClasses) : FRegisterClasses(ARegisterClasses) {}

TqcRegisteredClasses::~TqcRegisteredClasses() { Clear(); }

void TqcRegisteredClasses::Register(const TClassInfo* AClass, const String& ADescription) {
  if (AClass == nullptr || GetIndexByClass(AClass) != -1) return;
  FItems.push_back(TItem{ADescription, AClass, nullptr, String()});
  if (FRegisterClasses) ::RegisterClass(*AClass);
}

void TqcRegisteredClasses::Register(const String& AClassName, const TClassInfo& (*AClassInfo)(),
                                    const String& ADescription) {
  if (AClassInfo == nullptr) return;
  for (const TItem& AItem : FItems) {
    if (NameOf(AItem) != AClassName) continue;
    // listed already when it is the same class, whichever way it was listed
    if (AItem.Build == AClassInfo || (AItem.Class && AItem.Class == &AClassInfo())) return;
  }
  FItems.push_back(TItem{ADescription, nullptr, AClassInfo, AClassName});
  if (FRegisterClasses) ::RegisterClass(AClassName, AClassInfo);
}

void TqcRegisteredClasses::Unregister(const TClassInfo* AClass) {
  int index = GetIndexByClass(AClass);
  if (index != -1) FItems.erase(FItems.begin() + index);
}

void TqcRegisteredClasses::Unregister(const String& AClassName, const TClassInfo& (*AClassInfo)()) {
  for (size_t i = 0; i < FItems.size(); ++i) {
    const TItem& AItem = FItems[i];
    if (NameOf(AItem) != AClassName) continue;
    if (AItem.Build == AClassInfo || (AItem.Class && AClassInfo && AItem.Class == &AClassInfo())) {
      FItems.erase(FItems.begin() + std::ptrdiff_t(i));
      return;
    }
  }
}

const TClassInfo* TqcRegisteredClasses::Resolve(const TItem& AItem) {
  if (!AItem.Class && AItem.Build) {
    AItem.Class = &AItem.Build();
    assert(AItem.Class->ClassName == AItem.Name && "a class listed by name under another name");
  }
  return AItem.Class;
}

const TClassInfo* TqcRegisteredClasses::FindByClassName(const String& AName) const {
  for (const TItem& item : FItems)
    if (NameOf(item) == AName) return Resolve(item);
  return nullptr;
}

int TqcRegisteredClasses::GetIndexByClass(const TClassInfo* AClass) const {
  if (AClass == nullptr) return -1;
  // a class not built yet can only be AClass when the names agree
  for (size_t i = 0; i < FItems.size(); ++i)
    if (NameOf(FItems[i]) == AClass->ClassName && Resolve(FItems[i]) == AClass) return int(i);
  return -1;
}

void TqcRegisteredClasses::Clear() { FItems.clear(); }

// ---------------------------------------------------------------- TqcAutoWidthObject

TqcAutoWidthObject::TqcAutoWidthObject(int ACapacity) {
  if (ACapacity > 0) FItems.reserve(size_t(ACapacity));
}

TqcAutoWidthObject::~TqcAutoWidthObject() {
  while (!FItems.empty()) FItems.pop_back();
}

TqcAutoWidthItem* TqcAutoWidthObject::AddItem() {
  FItems.push_back(std::make_unique<TqcAutoWidthItem>());
  return FItems.back().get();
}

void TqcAutoWidthObject::Calculate() {
  using qcClassesImpl::MulDiv64;
  using qcClassesImpl::SaturateToInt;
  // Free width and free total in 64 bits: sums of 32-bit widths cannot overflow them.
  int64_t freeWidth = AvailableWidth;
  int64_t freeTotal = 0;
  for (auto& item : FItems) {
    item->AutoWidth = -1;
    freeTotal += item->Width;
  }
  for (auto& item : FItems)
    if (item->Fixed) {
      item->AutoWidth = item->Width;
      freeWidth -= item->AutoWidth;
      freeTotal -= item->Width;
    }
  // -1 marks an item still free; a settled item may legitimately get -1 as its
  // width, so track the free ones apart.
  std::vector<bool> settled(FItems.size());
  for (size_t i = 0; i < FItems.size(); ++i) settled[i] = FItems[i]->Fixed;

  bool minimumMode = true;
  for (;;) {
    if (freeTotal == 0) {
      // Nothing to share in proportion to: every free item takes its minimum.
      for (size_t i = 0; i < FItems.size(); ++i)
        if (!settled[i]) {
          FItems[i]->AutoWidth = FItems[i]->MinWidth;
          settled[i] = true;
        }
      break;
    }
    const int64_t w0 = freeWidth, t0 = freeTotal;
    int64_t sum = 0;
    bool changed = false;
    for (size_t i = 0; i < FItems.size(); ++i) {
      if (settled[i]) continue;
      TqcAutoWidthItem& item = *FItems[i];
      int64_t share = MulDiv64(sum + item.Width, w0, t0) - MulDiv64(sum, w0, t0);
      if (minimumMode) {
        if (item.MinWidth >= share) {
          item.AutoWidth = item.MinWidth;
          settled[i] = true;
          freeWidth -= item.MinWidth;
          freeTotal -= item.Width;
          changed = true;
        }
      } else {
        item.AutoWidth = SaturateToInt(share);
        settled[i] = true;
      }
      sum += item.Width;
    }
    if (!changed) minimumMode = !minimumMode;
    // A pass that settled nothing in minimum mode leads to one assign pass, after
    // which nothing is free: at most item count + 2 passes.
    if (!changed && minimumMode) break;
  }
}
