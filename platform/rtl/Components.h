// Components: objects with an owner, a name and free notifications.
//
// An owner destroys the components it owns, last added first. Destroying an
// owned component yourself takes it out of its owner first. Components that
// asked for free notification of each other hear about the other's removal
// (Notification with opRemove) before it is gone.
#pragma once

#include <functional>
#include <vector>

#include "Persistent.h"

class TReader;
class TWriter;

enum TOperation { opInsert, opRemove };

// ComponentState flags.
enum : uint32_t {
  csLoading = 0x1, csReading = 0x2, csWriting = 0x4, csDestroying = 0x8, csDesigning = 0x10,
  csAncestor = 0x20, csUpdating = 0x40, csFixups = 0x80, csFreeNotification = 0x100,
  csInline = 0x200, csDesignInstance = 0x400,
};
using TComponentState = uint32_t;

QM_DECLARE_EXCEPTION(EComponentError, Exception);

class TComponent : public TPersistent {
  QM_DECLARE_CLASSINFO()
public:
  explicit TComponent(TComponent* AOwner = nullptr);
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  TComponent* Owner() const { return FOwner; }
  const String& Name() const { return FName; }
  // Raises EComponentError "A component named %s already exists" for a name
  // taken among the owner's components (compared without regard to case).
  virtual void SetName(const String& value);
  int ComponentCount() const { return int(FComponents.size()); }
  TComponent* Components(int index) const { return FComponents.at(size_t(index)); }
  int ComponentIndex() const;
  TComponent* FindComponent(const String& name) const;
  TComponentState ComponentState() const { return FComponentState; }
  intptr_t Tag = 0;

  void InsertComponent(TComponent* AComponent);  // takes ownership
  void RemoveComponent(TComponent* AComponent);  // gives it back to the caller
  // Marks the component (and what it owns) as being destroyed.
  virtual void BeforeDestruction();
  void FreeNotification(TComponent* AComponent);
  void RemoveFreeNotification(TComponent* AComponent);
  // Destroys every owned component, last first.
  void DestroyComponents();
  // Called once loading from a stream is over.
  virtual void Loaded() { FComponentState &= ~csLoading; }
  // The component reader brackets reading into a component that exists
  // already (not one it makes) with these: csUpdating is set in between.
  virtual void Updating() { FComponentState |= csUpdating; }
  virtual void Updated() { FComponentState &= ~csUpdating; }
  void SetDesigning(bool value, bool setChildren = true);
  // The component this one belongs to besides its owner (a control's parent,
  // a child component's control); none in the base.
  virtual TComponent* GetParentComponent() const { return nullptr; }
  virtual bool HasParent() const { return false; }
  virtual void SetParentComponent(TComponent* Value) { (void)Value; }
  // The components streaming stores as this one's children: those owned by
  // ARoot that it holds. The root itself holds the components it owns that
  // belong to no other component.
  virtual void GetChildren(const std::function<void(TComponent*)>& AProc, TComponent* ARoot) const;
  // Reads this component's stored properties; the reader calls it while the
  // component is loading, before it reads the component's children.
  virtual void ReadState(TReader& Reader);

protected:
  virtual void Notification(TComponent* AComponent, TOperation Operation);
  TPersistent* GetOwner() const override { return FOwner; }
  void SetComponentState(TComponentState s) { FComponentState = s; }
  TComponentState FComponentState = 0;

private:
  friend class TReader;
  friend class TWriter;
  void Insert(TComponent* c);
  void Remove(TComponent* c);
  TComponent* FOwner = nullptr;
  String FName;
  std::vector<TComponent*> FComponents;
  std::vector<TComponent*> FFreeNotifies;
};
