// The bottom of the control library: a persistent base that implements
// interfaces without counting references, a component base with design-time
// links, an owning object list, two registries of classes, the column
// auto-width distributor and a few small helpers.
//
// A class is named by its class information (const TClassInfo*); descent is
// TClassInfo::InheritsFrom. Interfaces are abstract classes queried with
// dynamic_cast, so supporting an interface is a cast and nothing counts references.
#pragma once

#include <memory>
#include <vector>

#include "platform/gui/WinTypes.h"
#include "platform/rtl/Components.h"
#include "platform/rtl/ResStrings.h"

enum TqcAlignmentVert { vaTop, vaBottom, vaCenter };

// ---------------------------------------------------------------- small helpers

// Whether the object (which may be null) implements the interface I.
template <class I>
bool qcSupports(const TObject* AObject) {
  return AObject != nullptr && dynamic_cast<const I*>(AObject) != nullptr;
}
// The interface I of the object, or null.
template <class I>
I* qcSupports(TObject* AObject, I*& AIntf) {
  AIntf = AObject != nullptr ? dynamic_cast<I*>(AObject) : nullptr;
  return AIntf;
}

// The text of one of the program's resource strings (translated when a
// translation is installed).
String qcGetResourceString(const TResStringRec* AResString);
inline String qcGetResourceString(const TResStringRec& AResString) { return qcGetResourceString(&AResString); }

inline TSize qcSize(int AWidth, int AHeight) { return TSize{AWidth, AHeight}; }

// A div B, plus 1 when the division leaves a remainder (rounds up for a positive
// quotient, towards zero for a negative one). Raises EDivByZero for B = 0; a
// quotient beyond 32 bits (the lowest integer divided by -1) saturates.
int qcDivRoundUp(int A, int B);

// ---------------------------------------------------------------- persistent and component bases

// A persistent object that implements interfaces without reference counting:
// its owner destroys it. _AddRef and _Release go to the owner when the owner is
// such an object too, and answer -1 otherwise.
class TqcInterfacedPersistent : public TPersistent {
  QM_DECLARE_CLASSINFO()
public:
  explicit TqcInterfacedPersistent(TPersistent* AOwner = nullptr);
  ~TqcInterfacedPersistent() override;
  TPersistent* Owner() const { return FOwner; }
  int _AddRef();
  int _Release();

protected:
  TPersistent* GetOwner() const override { return FOwner; }

private:
  TPersistent* FOwner;
};

// A component with three component links that a designer fills to show related
// components; at run time they stay empty.
class TqcComponent : public TComponent {
  QM_DECLARE_CLASSINFO()
public:
  explicit TqcComponent(TComponent* AOwner = nullptr);
  ~TqcComponent() override;

  TComponent* FakeComponentLink1() const { return FFakeComponentLinks[0]; }
  TComponent* FakeComponentLink2() const { return FFakeComponentLinks[1]; }
  TComponent* FakeComponentLink3() const { return FFakeComponentLinks[2]; }
  void SetFakeComponentLink1(TComponent*) {}
  void SetFakeComponentLink2(TComponent*) {}
  void SetFakeComponentLink3(TComponent*) {}

  void Loaded() override;
  void BeforeDestruction() override;
  // Only while designed, not being destroyed and owned: puts the first three
  // components of GetFakeComponentLinks into the links (empty where fewer).
  void UpdateFakeComponentLinks();

protected:
  // The components a designer shows beside this one; none here.
  virtual void GetFakeComponentLinks(std::vector<TComponent*>& AList) { (void)AList; }
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  void SetFakeLink(int AIndex, TComponent* AComponent);
  TComponent* FFakeComponentLinks[3] = {nullptr, nullptr, nullptr};
};

// ---------------------------------------------------------------- lists

// A list that owns its objects; Clear and destruction destroy them, first to last.
class TqcObjectList : public TObject {
public:
  TqcObjectList() = default;
  ~TqcObjectList() override;
  TqcObjectList(const TqcObjectList&) = delete;
  TqcObjectList& operator=(const TqcObjectList&) = delete;
  String ClassName() const override { return "TqcObjectList"; }

  // Takes the object over; answers its index.
  virtual int Add(TObject* AObject);
  int Add(std::unique_ptr<TObject> AObject) { return Add(AObject.release()); }
  virtual void Clear();
  int GetCount() const { return int(FItems.size()); }
  // Raises EListError for an index out of range.
  TObject* GetItem(int Index) const;

private:
  std::vector<TObject*> FItems;
};

// Ordered pairs (item class, registered class). Ancestors stand before their
// descendants, so the registration found for a class is that of the class
// itself or of its nearest registered ancestor.
class TqcRegisteredClassList : public TObject {
public:
  TqcRegisteredClassList() = default;
  ~TqcRegisteredClassList() override;
  String ClassName() const override { return "TqcRegisteredClassList"; }

  // Scans from the last pair to the first: true with Index at the first pair
  // whose item class is AItemClass or an ancestor of it. Otherwise false, Index
  // at the lowest pair of a descendant of AItemClass, or unchanged when none.
  virtual bool Find(const TClassInfo* AItemClass, int& Index) const;
  virtual void Register(const TClassInfo* AItemClass, const TClassInfo* ARegisteredClass);
  // Removes every pair of exactly these two classes.
  virtual void Unregister(const TClassInfo* AItemClass, const TClassInfo* ARegisteredClass);
  // The registered class for AItemClass, or null.
  const TClassInfo* FindClass(const TClassInfo* AItemClass) const;

  int GetCount() const { return int(FItems.size()); }
  const TClassInfo* GetItemClass(int Index) const { return FItems.at(size_t(Index)).ItemClass; }
  const TClassInfo* GetRegisteredClass(int Index) const { return FItems.at(size_t(Index)).RegisteredClass; }

private:
  struct TPair {
    const TClassInfo* ItemClass;
    const TClassInfo* RegisteredClass;
  };
  std::vector<TPair> FItems;
};

// Classes with a description each, in registration order. With RegisterClasses
// every class registered here is also registered for component streaming.
class TqcRegisteredClasses : public TObject {
public:
  explicit TqcRegisteredClasses(bool ARegisterClasses = false);
  ~TqcRegisteredClasses() override;
  String ClassName() const override { return "TqcRegisteredClasses"; }

  // Does nothing for a class already listed.
  void Register(const TClassInfo* AClass, const String& ADescription);
  // Lists the class named AClassName whose information AClassInfo builds when
  // it is first asked for: a library lists all its classes at start-up and
  // most are never looked at. AClassName must be the information's name.
  void Register(const String& AClassName, const TClassInfo& (*AClassInfo)(), const String& ADescription);
  void Unregister(const TClassInfo* AClass);
  // Removes the class listed by name with AClassInfo, without building it.
  void Unregister(const String& AClassName, const TClassInfo& (*AClassInfo)());
  // The first listed class whose name equals AName exactly (case-sensitive), or null.
  const TClassInfo* FindByClassName(const String& AName) const;
  int GetCount() const { return int(FItems.size()); }
  const TClassInfo* GetItem(int Index) const { return Resolve(FItems.at(size_t(Index))); }
  const String& GetDescription(int Index) const { return FItems.at(size_t(Index)).Description; }
  int GetIndexByClass(const TClassInfo* AClass) const;  // -1 when absent
  void Clear();
  bool RegisterClasses() const { return FRegisterClasses; }

private:
  struct TItem {
    String Description;
    mutable const TClassInfo* Class;       // null until built
    const TClassInfo& (*Build)() = nullptr;  // builds Class on first use
    String Name;                           // the class's name while Class is null
  };
  static const TClassInfo* Resolve(const TItem& AItem);
  const String& NameOf(const TItem& AItem) const { return AItem.Class ? AItem.Class->ClassName : AItem.Name; }
  std::vector<TItem> FItems;
  bool FRegisterClasses;
};

// ---------------------------------------------------------------- auto width

class TqcAutoWidthItem : public TObject {
public:
  String ClassName() const override { return "TqcAutoWidthItem"; }
  int MinWidth = 0;
  int Width = 0;
  bool Fixed = false;
  int AutoWidth = -1;  // -1 until computed
};

// Distributes AvailableWidth over the items in proportion to their Width:
// fixed items keep their Width, none of the others goes below its MinWidth,
// and the shares add up exactly (cumulative rounding). Sums are kept in 64
// bits, so widths near the 32-bit limits never overflow.
class TqcAutoWidthObject : public TObject {
public:
  explicit TqcAutoWidthObject(int ACapacity = 0);
  ~TqcAutoWidthObject() override;
  String ClassName() const override { return "TqcAutoWidthObject"; }

  TqcAutoWidthItem* AddItem();
  int GetCount() const { return int(FItems.size()); }
  TqcAutoWidthItem* GetItem(int Index) const { return FItems.at(size_t(Index)).get(); }
  void Calculate();
  int AvailableWidth = 0;

private:
  std::vector<std::unique_ptr<TqcAutoWidthItem>> FItems;
};
