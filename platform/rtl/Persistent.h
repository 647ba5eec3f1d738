// Persistent objects and collections.
//
// TPersistent is the root of every class that carries published properties
// (TypInfo.h) and can be copied with Assign. A TCollection owns its items; an
// item knows its collection, its index and a display name.
#pragma once

#include <cstddef>
#include <exception>
#include <memory>
#include <typeinfo>
#include <vector>

#include "Classes.h"
#include "TypInfo.h"

class TFiler;

// A checked downcast for a stream of objects that are nearly always of one
// class (the items a class's factory makes, the columns of a grid): the full
// dynamic_cast, which walks the class hierarchy, runs once per class met; after
// that an object of the same class is recognised by its type alone and the
// remembered offset of T inside it is applied. Answers null for null and for an
// object that is no T.
template <class T>
class TRememberedCast {
public:
  T* operator()(TObject* Obj) {
    if (!Obj) return nullptr;
    const std::type_info& type = typeid(*Obj);
    // Offsets are taken from the complete object, so an object reached through
    // another of its TObject parts still finds the same T.
    char* whole = static_cast<char*>(dynamic_cast<void*>(Obj));
    ptrdiff_t part = reinterpret_cast<char*>(Obj) - whole;
    if (FType && *FType == type && FPart == part) return reinterpret_cast<T*>(whole + FOffset);
    T* cast = dynamic_cast<T*>(Obj);
    if (cast) {
      FType = &type;
      FPart = part;
      FOffset = reinterpret_cast<char*>(cast) - whole;
    }
    return cast;
  }

private:
  const std::type_info* FType = nullptr;
  ptrdiff_t FPart = 0;
  ptrdiff_t FOffset = 0;
};

class TPersistent : public TObject {
public:
  static const TClassInfo& StaticClassInfo();
  // The class information of the object's own class; descendants declare it with
  // QM_DECLARE_CLASSINFO().
  virtual const TClassInfo* ClassInfo() const { return &StaticClassInfo(); }
  String ClassName() const override { return ClassInfo()->ClassName; }

  // Copies Source into this object. The base asks Source to assign itself to
  // this object (AssignTo); when no class knows how, EConvertError
  // "Cannot assign a <Source class> to a <this class>" is raised ("nil" for a null Source).
  virtual void Assign(const TPersistent* Source);
  virtual String GetNamePath() const;

  // Declares data that component streaming stores besides the published
  // properties (Filer->DefineProperty / DefineBinaryProperty, see Streaming.h).
  virtual void DefineProperties(TFiler* Filer) { (void)Filer; }

protected:
  virtual void AssignTo(TPersistent* Dest) const;
  virtual TPersistent* GetOwner() const { return nullptr; }
  [[noreturn]] void AssignError(const TPersistent* Source) const;

  friend class TCollection;
};

class TCollection;

enum TCollectionNotification { cnAdded, cnExtracting, cnDeleting };

class TCollectionItem : public TPersistent {
  QM_DECLARE_CLASSINFO()
public:
  TCollectionItem() = default;
  ~TCollectionItem() override;

  TCollection* Collection() const { return FCollection; }
  // Moves the item into another collection, which takes ownership. With null the
  // item leaves its collection and the caller owns it from then on.
  void SetCollection(TCollection* value);
  int Index() const;
  // Moves the item to another position in its collection.
  void SetIndex(int value);
  int ID() const { return FID; }
  String DisplayName() const { return GetDisplayName(); }
  virtual void SetDisplayName(const String& value);
  String GetNamePath() const override;

protected:
  // The text shown for the item in lists; by default the class name.
  virtual String GetDisplayName() const;
  // Tells the collection that this item (or, with allItems, every item) changed.
  void Changed(bool allItems);
  TPersistent* GetOwner() const override;

private:
  friend class TCollection;
  TCollection* FCollection = nullptr;
  int FID = 0;
};

class TCollection : public TPersistent {
  QM_DECLARE_CLASSINFO()
public:
  explicit TCollection(const TClassInfo& itemClass);
  TCollection(const TCollection&) = delete;
  TCollection& operator=(const TCollection&) = delete;
  ~TCollection() override;

  const TClassInfo& ItemClass() const { return *FItemClass; }
  // A new item of the item class at the end.
  TCollectionItem* Add();
  TCollectionItem* Insert(int index);
  void Delete(int index);
  void Clear();
  int Count() const { return int(FItems.size()); }
  // Raises EListError "List index out of bounds (%d)".
  TCollectionItem* Items(int index) const;
  TCollectionItem* FindItemID(int id) const;
  // Takes an item out without destroying it; the caller owns it.
  std::unique_ptr<TCollectionItem> Extract(TCollectionItem* item);

  // Changes inside an update are reported once, when the count returns to 0.
  virtual void BeginUpdate() { ++FUpdateCount; }
  virtual void EndUpdate();
  int UpdateCount() const { return FUpdateCount; }

  // Copies every item of another collection (each through the item's Assign).
  void Assign(const TPersistent* Source) override;
  String GetNamePath() const override;

protected:
  // Called after a change outside an update: Item is the changed item, or null
  // when the whole collection changed.
  virtual void Update(TCollectionItem* Item) { (void)Item; }
  virtual void Notify(TCollectionItem* Item, TCollectionNotification Action) {
    (void)Item;
    (void)Action;
  }
  void Changed();

private:
  friend class TCollectionItem;
  void InsertItem(TCollectionItem* item);                        // takes ownership
  std::unique_ptr<TCollectionItem> RemoveItem(TCollectionItem* item);
  const TClassInfo* FItemClass;
  TRememberedCast<TCollectionItem> FAsItem;  // what the item class's factory makes
  std::vector<std::unique_ptr<TCollectionItem>> FItems;
  int FUpdateCount = 0;
  int FNextID = 0;
};

// A collection that knows the object it belongs to (for name paths and streaming).
class TOwnedCollection : public TCollection {
  QM_DECLARE_CLASSINFO()
public:
  TOwnedCollection(TPersistent* owner, const TClassInfo& itemClass) : TCollection(itemClass), FOwner(owner) {}

protected:
  TPersistent* GetOwner() const override { return FOwner; }

private:
  TPersistent* FOwner;
};

// BeginUpdate now, EndUpdate when the scope ends. A failure of EndUpdate while
// an exception is already on its way is dropped in favour of that exception.
template <class T>
class TUpdateGuard {
public:
  explicit TUpdateGuard(T& target) : FTarget(target), FExceptions(std::uncaught_exceptions()) { FTarget.BeginUpdate(); }
  TUpdateGuard(const TUpdateGuard&) = delete;
  TUpdateGuard& operator=(const TUpdateGuard&) = delete;
  ~TUpdateGuard() noexcept(false) {
    if (std::uncaught_exceptions() <= FExceptions) {
      FTarget.EndUpdate();
      return;
    }
    try {
      FTarget.EndUpdate();
    } catch (...) {
    }
  }

private:
  T& FTarget;
  int FExceptions;
};
