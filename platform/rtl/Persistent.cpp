#include "Persistent.h"

#include <algorithm>

// ------------------------------------------------------------- TPersistent

const TClassInfo& TPersistent::StaticClassInfo() {
  static const TClassInfo info = TPublisher<TPersistent>().Build("TPersistent", nullptr);
  return info;
}

void TPersistent::Assign(const TPersistent* Source) {
  if (Source)
    Source->AssignTo(this);
  else
    AssignError(nullptr);
}

void TPersistent::AssignTo(TPersistent* Dest) const { Dest->AssignError(this); }

void TPersistent::AssignError(const TPersistent* Source) const {
  String sourceName = Source ? Source->ClassName() : String("nil");
  throw EConvertError(Format("Cannot assign a %s to a %s", sourceName.c_str(), ClassName().c_str()));
}

String TPersistent::GetNamePath() const {
  String s = ClassName();
  // Only components have a name of their own; plain persistent objects answer
  // with their class, as the class library does.
  return s;
}

// ------------------------------------------------------------- TCollectionItem

const TClassInfo& TCollectionItem::StaticClassInfo() {
  static const TClassInfo info = TPublisher<TCollectionItem>().Build("TCollectionItem", &TPersistent::StaticClassInfo());
  return info;
}

TCollectionItem::~TCollectionItem() {
  // Destroyed by someone other than its collection: leave it without a dangling entry.
  if (FCollection) FCollection->RemoveItem(this).release();
}

void TCollectionItem::SetCollection(TCollection* value) {
  if (FCollection == value) return;
  std::unique_ptr<TCollectionItem> self;
  if (FCollection) self = FCollection->RemoveItem(this);
  if (value) {
    self.release();
    value->InsertItem(this);
  } else {
    self.release();  // the caller owns the item now
  }
}

int TCollectionItem::Index() const {
  if (!FCollection) return -1;
  const auto& items = FCollection->FItems;
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i].get() == this) return int(i);
  return -1;
}

void TCollectionItem::SetIndex(int value) {
  int cur = Index();
  if (cur < 0 || value == cur) return;
  auto& items = FCollection->FItems;
  if (value < 0 || value >= int(items.size())) throw EListError(Format("List index out of bounds (%d)", value));
  std::unique_ptr<TCollectionItem> p = std::move(items[size_t(cur)]);
  items.erase(items.begin() + cur);
  items.insert(items.begin() + value, std::move(p));
  Changed(true);
}

void TCollectionItem::SetDisplayName(const String& value) {
  (void)value;
  Changed(false);
}

String TCollectionItem::GetDisplayName() const { return ClassName(); }

String TCollectionItem::GetNamePath() const {
  if (FCollection) return Format("%s[%d]", FCollection->GetNamePath().c_str(), Index());
  return ClassName();
}

void TCollectionItem::Changed(bool allItems) {
  if (FCollection && FCollection->FUpdateCount == 0) FCollection->Update(allItems ? nullptr : this);
}

TPersistent* TCollectionItem::GetOwner() const { return FCollection; }

// ------------------------------------------------------------- TCollection

const TClassInfo& TCollection::StaticClassInfo() {
  static const TClassInfo info = [] {
    TPublisher<TCollection> p;
    return p.Build("TCollection", &TPersistent::StaticClassInfo());
  }();
  return info;
}

const TClassInfo& TOwnedCollection::StaticClassInfo() {
  static const TClassInfo info = [] {
    TPublisher<TOwnedCollection> p;
    return p.Build("TOwnedCollection", &TCollection::StaticClassInfo());
  }();
  return info;
}

TCollection::TCollection(const TClassInfo& itemClass) : FItemClass(&itemClass) {}

TCollection::~TCollection() {
  FUpdateCount = 1;  // no notifications while going away
  while (!FItems.empty()) {
    std::unique_ptr<TCollectionItem> p = std::move(FItems.back());
    FItems.pop_back();
    p->FCollection = nullptr;
  }
}

TCollectionItem* TCollection::Add() {
  if (!FItemClass->Create) throw EInvalidOperation(Format("Cannot create an item of class %s", FItemClass->ClassName.c_str()));
  std::unique_ptr<TObject> obj(FItemClass->Create());
  TCollectionItem* item = FAsItem(obj.get());
  if (!item) throw EInvalidOperation(Format("%s is not a collection item class", FItemClass->ClassName.c_str()));
  obj.release();
  InsertItem(item);
  return item;
}

TCollectionItem* TCollection::Insert(int index) {
  if (index < 0 || index > Count()) throw EListError(Format("List index out of bounds (%d)", index));
  TUpdateGuard guard(*this);
  TCollectionItem* item = Add();
  item->SetIndex(index);
  return item;
}

void TCollection::InsertItem(TCollectionItem* item) {
  std::unique_ptr<TCollectionItem> p(item);
  item->FCollection = this;
  item->FID = FNextID++;
  FItems.push_back(std::move(p));
  Notify(item, cnAdded);
  Changed();
}

std::unique_ptr<TCollectionItem> TCollection::RemoveItem(TCollectionItem* item) {
  auto it = std::find_if(FItems.begin(), FItems.end(), [&](const auto& p) { return p.get() == item; });
  if (it == FItems.end()) return nullptr;
  Notify(item, cnExtracting);
  std::unique_ptr<TCollectionItem> p = std::move(*it);
  FItems.erase(it);
  item->FCollection = nullptr;
  Changed();
  return p;
}

void TCollection::Delete(int index) {
  TCollectionItem* item = Items(index);
  Notify(item, cnDeleting);
  std::unique_ptr<TCollectionItem> p = std::move(FItems[size_t(index)]);
  FItems.erase(FItems.begin() + index);
  p->FCollection = nullptr;
  p.reset();
  Changed();
}

void TCollection::Clear() {
  if (FItems.empty()) return;
  TUpdateGuard guard(*this);
  while (!FItems.empty()) Delete(Count() - 1);
}

TCollectionItem* TCollection::Items(int index) const {
  if (index < 0 || index >= Count()) throw EListError(Format("List index out of bounds (%d)", index));
  return FItems[size_t(index)].get();
}

TCollectionItem* TCollection::FindItemID(int id) const {
  for (const auto& p : FItems)
    if (p->FID == id) return p.get();
  return nullptr;
}

std::unique_ptr<TCollectionItem> TCollection::Extract(TCollectionItem* item) { return RemoveItem(item); }

void TCollection::EndUpdate() {
  if (FUpdateCount > 0) --FUpdateCount;
  Changed();
}

void TCollection::Changed() {
  if (FUpdateCount == 0) Update(nullptr);
}

void TCollection::Assign(const TPersistent* Source) {
  auto* src = dynamic_cast<const TCollection*>(Source);
  if (!src) {
    TPersistent::Assign(Source);
    return;
  }
  if (src == this) return;
  TUpdateGuard guard(*this);
  Clear();
  for (int i = 0; i < src->Count(); ++i) Add()->Assign(src->Items(i));
}

String TCollection::GetNamePath() const {
  TPersistent* owner = GetOwner();
  if (!owner) return ClassName();
  return owner->GetNamePath();
}
