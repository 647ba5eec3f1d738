// Look and feel: which drawing style a custom-drawn control uses and whether it
// follows the system's visual styles.
//
// Look-and-feel objects form a tree. A value an object does not set itself comes
// from its master look and feel, and every object without a master follows the
// one global root, which look-and-feel controllers placed on forms set. When a
// value in effect changes, the object tells its listeners (its dependants) and
// its owner (OnChanged), and the owner repaints with the painter class the look
// and feel selects.
//
// The root is made on first use (the first look and feel or controller, or a
// call of RootLookAndFeel) and destroyed by qcFinalizeLookAndFeels, after which
// the next use makes a new one.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "controls/qcClasses.h"
#include "controls/qcLookAndFeelPainters.h"
#include "controls/qcThemeManager.h"
#include "platform/rtl/Components.h"

enum TqcLookAndFeelKind : uint8_t { lfFlat, lfStandard, lfUltraFlat };

enum TqcLookAndFeelValue : uint8_t { lfvKind, lfvNativeStyle };
// A set of TqcLookAndFeelValue: bit 0 lfvKind, bit 1 lfvNativeStyle.
using TqcLookAndFeelValues = uint8_t;
constexpr TqcLookAndFeelValues qcLfvBit(TqcLookAndFeelValue v) { return TqcLookAndFeelValues(1u << v); }
constexpr TqcLookAndFeelValues qcLfvAll = qcLfvBit(lfvKind) | qcLfvBit(lfvNativeStyle);

const TTypeInfo* TypeInfo_TqcLookAndFeelKind();
const TTypeInfo* TypeInfo_TqcLookAndFeelValues();

class TqcLookAndFeel;

// How a look and feel tells its dependants that a value in effect changed, or
// that it is going away. Nothing counts references: the listener's owner keeps it
// alive and takes it out of the list before it dies.
class IqcLookAndFeelChangeListener {
public:
  virtual ~IqcLookAndFeelChangeListener() = default;
  virtual TObject* GetObject() = 0;
  virtual void MasterLookAndFeelChanged(TqcLookAndFeel* Sender, TqcLookAndFeelValues AChangedValues) = 0;
  virtual void MasterLookAndFeelDestroying(TqcLookAndFeel* Sender) = 0;
};

using TqcLookAndFeelChangedEvent = std::function<void(TqcLookAndFeel* Sender, TqcLookAndFeelValues AChangedValues)>;

class TqcLookAndFeel : public TqcInterfacedPersistent, public IqcLookAndFeelChangeListener {
  QM_DECLARE_CLASSINFO()
public:
  explicit TqcLookAndFeel(TPersistent* AOwner = nullptr);
  ~TqcLookAndFeel() override;
  TqcLookAndFeel(const TqcLookAndFeel&) = delete;
  TqcLookAndFeel& operator=(const TqcLookAndFeel&) = delete;
  String ClassName() const override { return ClassInfo()->ClassName; }

  // Copies another look and feel's own values, assigned set and effective master;
  // any other source raises EConvertError.
  void Assign(const TPersistent* Source) override;

  // The values in effect.
  TqcLookAndFeelKind Kind() const { return FKindInEffect; }
  bool NativeStyle() const { return FNativeStyleInEffect; }
  // Setting a value makes it this object's own (it joins AssignedValues).
  void SetKind(TqcLookAndFeelKind Value);
  void SetNativeStyle(bool Value);
  TqcLookAndFeelValues AssignedValues() const { return FAssignedValues; }
  void SetAssignedValues(TqcLookAndFeelValues Value);
  bool IsKindAssigned() const { return (FAssignedValues & qcLfvBit(lfvKind)) != 0; }
  bool IsNativeStyleAssigned() const { return (FAssignedValues & qcLfvBit(lfvNativeStyle)) != 0; }

  // The look and feel this one follows; null means the root. Ignored on the root,
  // for the object itself, and for a master that follows this object (directly
  // or further up), which would make the values chase each other for ever.
  TqcLookAndFeel* MasterLookAndFeel() const { return FMasterLookAndFeel; }
  void SetMasterLookAndFeel(TqcLookAndFeel* Value);
  bool IsRoot() const { return FIsRoot; }

  // The painter for the values in effect: the themed one when NativeStyle is on
  // and visual styles are in use, else the one of Kind.
  TqcLookAndFeelPainterClass Painter() const { return GetPainter(); }
  TqcLookAndFeelPainterClass GetPainter() const;
  // The same choice, but the themed painter only when visual styles are available
  // for every theme object type in the set.
  TqcLookAndFeelPainterClass SelectPainterClass(TqcThemedObjectTypes ANeededThemedObjects) const;

  // Listeners are called in the order they were added; adding one twice keeps one
  // entry. Controllers are accepted only by the root.
  void AddChangeListener(IqcLookAndFeelChangeListener* AListener);
  void RemoveChangeListener(IqcLookAndFeelChangeListener* AListener);
  int ChangeListenerCount() const { return int(FChangeListeners.size()); }

  // IqcLookAndFeelChangeListener
  TObject* GetObject() override { return this; }
  void MasterLookAndFeelChanged(TqcLookAndFeel* Sender, TqcLookAndFeelValues AChangedValues) override;
  void MasterLookAndFeelDestroying(TqcLookAndFeel* Sender) override;

  TqcLookAndFeelChangedEvent OnChanged;

protected:
  // The values that should be in effect. A descendant that overrides them calls
  // SaveValues and CheckValuesChanged when its own sources change (and once at
  // the end of its constructor, since the base constructor cannot reach them).
  virtual TqcLookAndFeelKind InternalGetKind() const;
  virtual bool InternalGetNativeStyle() const;

  // Remembers the values in effect before an operation that can change them.
  void SaveValues();
  // Tells listeners and owner which values now differ from the remembered ones.
  void CheckValuesChanged();
  // Makes InternalGetKind/InternalGetNativeStyle the values in effect and tells
  // every listener, then OnChanged. Does nothing for an empty set or while
  // the object is being destroyed.
  void Changed(TqcLookAndFeelValues AChangedValues);

private:
  friend TqcLookAndFeel* RootLookAndFeel();
  struct TWalk;

  TqcLookAndFeel* EffectiveMaster() const;
  void AttachToMaster(TqcLookAndFeel* Value);
  // Calls fn for each listener listed now and still listed when its turn comes.
  // Answers false when this object was destroyed during the walk.
  bool WalkListeners(const std::function<void(IqcLookAndFeelChangeListener*)>& fn);

  TqcLookAndFeelValues FAssignedValues = 0;
  std::vector<IqcLookAndFeelChangeListener*> FChangeListeners;
  TqcLookAndFeelKind FKindInEffect = lfUltraFlat;
  bool FNativeStyleInEffect = false;
  TqcLookAndFeelKind FKind = lfUltraFlat;
  bool FNativeStyle = false;
  bool FIsDestroying = false;
  bool FIsRoot = false;
  TqcLookAndFeel* FMasterLookAndFeel = nullptr;
  TqcLookAndFeelKind FPrevKind = lfUltraFlat;
  bool FPrevNativeStyle = false;
  std::vector<TWalk*> FWalks;  // walks over the listener list in progress, innermost last
};

// A component that sets the global look and feel: its Kind and NativeStyle are
// the root's. When the last controller goes, the root's defaults (lfUltraFlat,
// no native style) come back.
class TqcLookAndFeelController : public TComponent, public IqcLookAndFeelChangeListener {
  QM_DECLARE_CLASSINFO()
public:
  explicit TqcLookAndFeelController(TComponent* AOwner = nullptr);
  ~TqcLookAndFeelController() override;
  String ClassName() const override { return ClassInfo()->ClassName; }

  TqcLookAndFeelKind Kind() const;
  void SetKind(TqcLookAndFeelKind Value);
  bool NativeStyle() const;
  void SetNativeStyle(bool Value);

  // IqcLookAndFeelChangeListener: nothing to do without a form designer.
  TObject* GetObject() override { return this; }
  void MasterLookAndFeelChanged(TqcLookAndFeel* Sender, TqcLookAndFeelValues AChangedValues) override;
  void MasterLookAndFeelDestroying(TqcLookAndFeel* Sender) override;
};

// The global root look and feel, made on first use.
TqcLookAndFeel* RootLookAndFeel();
// The root when it exists, without making one.
TqcLookAndFeel* ExistingRootLookAndFeel();
// How many controllers the root holds.
int qcLookAndFeelControllerCount();
// Destroys the root (its dependants fall back to their own values); the next use
// makes a new one.
void qcFinalizeLookAndFeels();
