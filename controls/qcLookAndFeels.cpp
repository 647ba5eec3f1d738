/*
 * Keeps a cached pair of values in effect for each look and feel and passes changes down the tree.
 * A setter stores the own value, recomputes the effective one and, if it differs from the cache,
 * calls Changed, which refreshes the cache, walks the listeners and then fires OnChanged. A
 * dependant is itself a listener of its master, so the notice cascades until own values block it.
 * Handlers may add, remove or destroy objects mid-notice, so walks run over a copy and are
 * registered in FWalks. The root pointer and controller count are shared by the whole unit.
 */
#include "controls/qcLookAndFeels.h"

#include <algorithm>

namespace qcLookAndFeelsUnit {

TqcLookAndFeel* Root = nullptr;
// True only while RootLookAndFeel constructs the root; the constructor reads it to tell the root
// from an ordinary object.
bool MakingRoot = false;
int ControllerCount = 0;

bool IsController(IqcLookAndFeelChangeListener* AListener) {
  // Needs a live listener, since it calls GetObject.
  return dynamic_cast<TqcLookAndFeelController*>(AListener->GetObject()) != nullptr;
}

template <class T>
bool Contains(const std::vector<T>& v, const T& x) {
  return std::find(v.begin(), v.end(), x) != v.end();
}

}  // namespace qcLookAndFeelsUnit

const TTypeInfo* TypeInfo_TqcLookAndFeelKind() {
  // The names stand in enum order: lfFlat is 0, lfStandard 1, lfUltraFlat 2.
  static const TTypeInfo t = MakeEnumTypeInfo("TqcLookAndFeelKind", {"lfFlat", "lfStandard", "lfUltraFlat"});
  return &t;
}

const TTypeInfo* TypeInfo_TqcLookAndFeelValues() {
  static const TTypeInfo value = MakeEnumTypeInfo("TqcLookAndFeelValue", {"lfvKind", "lfvNativeStyle"});
  static const TTypeInfo t = [] {
    TTypeInfo s = MakeSetTypeInfo("TqcLookAndFeelValues", &value);
    s.OrdType = otUByte;
    return s;
  }();
  return &t;
}

// One walk over the listener list: the listeners taken out meanwhile, and
// whether the look and feel itself died under it.
struct TqcLookAndFeel::TWalk {
  // These pointers are only compared, never followed, so a listener that has since died may stay
  // here.
  std::vector<IqcLookAndFeelChangeListener*> Removed;
  bool Destroyed = false;
};

// ------------------------------------------------------------ TqcLookAndFeel

TqcLookAndFeel::TqcLookAndFeel(TPersistent* AOwner) : TqcInterfacedPersistent(AOwner) {
  // Root is still null at this point, so going on to RootLookAndFeel would recurse. The field
  // defaults already equal the root's defaults.
  if (qcLookAndFeelsUnit::MakingRoot) {
    FIsRoot = true;
    return;
  }
  TqcLookAndFeel* root = RootLookAndFeel();
  root->AddChangeListener(this);
  FKindInEffect = InternalGetKind();
  FNativeStyleInEffect = InternalGetNativeStyle();
}

TqcLookAndFeel::~TqcLookAndFeel() {
  FIsDestroying = true;
  // Runs while the list is intact. Dependants detach from inside this walk, and FIsDestroying
  // makes RemoveChangeListener only mark them instead of erasing.
  WalkListeners([this](IqcLookAndFeelChangeListener* l) { l->MasterLookAndFeelDestroying(this); });
  FIsDestroying = false;
  // Walks of Changed further up the stack must not touch this object again.
  for (TWalk* w : FWalks) w->Destroyed = true;
  FWalks.clear();
  FChangeListeners.clear();
  if (TqcLookAndFeel* m = EffectiveMaster()) m->RemoveChangeListener(this);
  if (FIsRoot && qcLookAndFeelsUnit::Root == this) {
    qcLookAndFeelsUnit::Root = nullptr;
    // Removals during destruction return before the count is lowered, so it is reset here.
    qcLookAndFeelsUnit::ControllerCount = 0;
  }
}

const TClassInfo& TqcLookAndFeel::StaticClassInfo() {
  static const TClassInfo info = [] {
    TPublisher<TqcLookAndFeel> p;
    p.Ordinal("AssignedValues", TypeInfo_TqcLookAndFeelValues(), &TqcLookAndFeel::AssignedValues,
              &TqcLookAndFeel::SetAssignedValues);
    p.Enum("Kind", TypeInfo_TqcLookAndFeelKind(), &TqcLookAndFeel::Kind, &TqcLookAndFeel::SetKind);
    // SetKind marks the value as assigned, so reading back a stored inherited Kind would stop the
    // object following its master.
    p.StoredWhen(&TqcLookAndFeel::IsKindAssigned);
    p.Bool("NativeStyle", &TqcLookAndFeel::NativeStyle, &TqcLookAndFeel::SetNativeStyle);
    p.StoredWhen(&TqcLookAndFeel::IsNativeStyleAssigned);
    return p.Build("TqcLookAndFeel", &TqcInterfacedPersistent::StaticClassInfo());
  }();
  return info;
}

void TqcLookAndFeel::Assign(const TPersistent* Source) {
  const auto* source = dynamic_cast<const TqcLookAndFeel*>(Source);
  if (!source) {
    TqcInterfacedPersistent::Assign(Source);
    return;
  }
  // Must come before the fields and master change, because CheckValuesChanged compares against
  // what is saved here.
  SaveValues();
  FKind = source->FKind;
  FNativeStyle = source->FNativeStyle;
  FAssignedValues = source->FAssignedValues;
  TqcLookAndFeel* master = source->EffectiveMaster();
  // One notice for the whole copy, not one for the master and one for the values.
  if (!FIsRoot && master != this && master != EffectiveMaster()) {
    bool cycle = false;
    // With C following B and B following this object, assigning C would make B the master and
    // close a loop. The values are then still copied, but the present master is kept.
    for (TqcLookAndFeel* m = master; m && !cycle; m = m->FMasterLookAndFeel) cycle = m == this;
    if (!cycle) AttachToMaster(master);
  }
  CheckValuesChanged();
}

void TqcLookAndFeel::SetKind(TqcLookAndFeelKind Value) {
  TqcLookAndFeelKind prev = FKindInEffect;
  // The bit is set even when the value equals the inherited one: no notice goes out, but later
  // changes of the master's Kind no longer apply here.
  FAssignedValues |= qcLfvBit(lfvKind);
  FKind = Value;
  if (InternalGetKind() != prev) Changed(qcLfvBit(lfvKind));
}

void TqcLookAndFeel::SetNativeStyle(bool Value) {
  bool prev = FNativeStyleInEffect;
  FAssignedValues |= qcLfvBit(lfvNativeStyle);
  FNativeStyle = Value;
  if (InternalGetNativeStyle() != prev) Changed(qcLfvBit(lfvNativeStyle));
}

void TqcLookAndFeel::SetAssignedValues(TqcLookAndFeelValues Value) {
  // Drops bits outside the two known values, so 7 becomes 3. Clearing a bit leaves FKind or
  // FNativeStyle stored, and setting it again brings the old own value back.
  Value &= qcLfvAll;
  if (Value == FAssignedValues) return;
  SaveValues();
  FAssignedValues = Value;
  CheckValuesChanged();
}

TqcLookAndFeel* TqcLookAndFeel::EffectiveMaster() const {
  if (FIsRoot) return nullptr;
  if (FMasterLookAndFeel) return FMasterLookAndFeel;
  return qcLookAndFeelsUnit::Root;
}

void TqcLookAndFeel::AttachToMaster(TqcLookAndFeel* Value) {
  // The old master has to be looked up before FMasterLookAndFeel changes, or the object would stay
  // in the old list. Null moves it to the root's list, if there is a root.
  if (TqcLookAndFeel* m = EffectiveMaster()) m->RemoveChangeListener(this);
  FMasterLookAndFeel = Value;
  if (TqcLookAndFeel* m = EffectiveMaster()) m->AddChangeListener(this);
}

void TqcLookAndFeel::SetMasterLookAndFeel(TqcLookAndFeel* Value) {
  if (FIsRoot || Value == this || Value == EffectiveMaster()) return;
  for (TqcLookAndFeel* m = Value; m; m = m->FMasterLookAndFeel)
    if (m == this) return;
  SaveValues();
  AttachToMaster(Value);
  CheckValuesChanged();
}

TqcLookAndFeelPainterClass TqcLookAndFeel::GetPainter() const { return SelectPainterClass(TqcThemedObjectTypes()); }

TqcLookAndFeelPainterClass TqcLookAndFeel::SelectPainterClass(TqcThemedObjectTypes ANeededThemedObjects) const {
  // When native style is on but visual styles are unavailable, the choice falls through to Kind.
  if (FNativeStyleInEffect && AreVisualStylesAvailable(ANeededThemedObjects))
    return qcPainter<TqcWinXPLookAndFeelPainter>();
  switch (FKindInEffect) {
    case lfFlat:
      return qcPainter<TqcFlatLookAndFeelPainter>();
    case lfStandard:
      return qcPainter<TqcStandardLookAndFeelPainter>();
    default:
      return qcPainter<TqcUltraFlatLookAndFeelPainter>();
  }
}

void TqcLookAndFeel::AddChangeListener(IqcLookAndFeelChangeListener* AListener) {
  // A dying look and feel takes no one on: its list goes as a whole.
  if (!AListener || FIsDestroying) return;
  bool controller = qcLookAndFeelsUnit::IsController(AListener);
  // Refusing controllers elsewhere keeps ControllerCount equal to the controllers in the root's
  // list.
  if (controller && !FIsRoot) return;
  if (qcLookAndFeelsUnit::Contains(FChangeListeners, AListener)) return;
  // One taken out during a walk and added again (or a new one at the same
  // address) counts as added meanwhile: that walk passes it by.
  FChangeListeners.push_back(AListener);
  if (controller) ++qcLookAndFeelsUnit::ControllerCount;
}

void TqcLookAndFeel::RemoveChangeListener(IqcLookAndFeelChangeListener* AListener) {
  auto it = std::find(FChangeListeners.begin(), FChangeListeners.end(), AListener);
  if (it == FChangeListeners.end()) return;
  // Every walk in progress iterates its own copy, so each one must be told to skip this listener.
  for (TWalk* w : FWalks)
    if (!qcLookAndFeelsUnit::Contains(w->Removed, AListener)) w->Removed.push_back(AListener);
  if (FIsDestroying) return;
  FChangeListeners.erase(it);
  // Runs after the erase, so the departing controller gets no notice. Going from two controllers
  // to one changes nothing; going from one to none clears the root's assigned values, which
  // restores its defaults.
  if (FIsRoot && qcLookAndFeelsUnit::IsController(AListener) && qcLookAndFeelsUnit::ControllerCount > 0 &&
      --qcLookAndFeelsUnit::ControllerCount == 0)
    SetAssignedValues(0);
}

bool TqcLookAndFeel::WalkListeners(const std::function<void(IqcLookAndFeelChangeListener*)>& fn) {
  if (FChangeListeners.empty()) return true;
  const std::vector<IqcLookAndFeelChangeListener*> listed = FChangeListeners;
  TWalk walk;
  // The list holds a pointer to a stack object, so it must be taken out before this function
  // returns.
  FWalks.push_back(&walk);
  // Leaves the walk list however the walk ends, unless the object is gone.
  struct TPop {
    TqcLookAndFeel* Self;
    TWalk& Walk;
    ~TPop() {
      if (!Walk.Destroyed) std::erase(Self->FWalks, &Walk);
    }
  } pop{this, walk};
  for (IqcLookAndFeelChangeListener* l : listed) {
    if (qcLookAndFeelsUnit::Contains(walk.Removed, l)) continue;
    fn(l);
    // From here on no member may be touched; callers must return at once on false.
    if (walk.Destroyed) return false;
  }
  return true;
}

TqcLookAndFeelKind TqcLookAndFeel::InternalGetKind() const {
  if (IsKindAssigned()) return FKind;
  if (FIsRoot) return lfUltraFlat;
  // Reads the master's cached value, so a master has to refresh its cache before it notifies.
  if (FMasterLookAndFeel) return FMasterLookAndFeel->Kind();
  if (qcLookAndFeelsUnit::Root) return qcLookAndFeelsUnit::Root->Kind();
  return lfUltraFlat;
}

bool TqcLookAndFeel::InternalGetNativeStyle() const {
  if (IsNativeStyleAssigned()) return FNativeStyle;
  if (FIsRoot) return false;
  if (FMasterLookAndFeel) return FMasterLookAndFeel->NativeStyle();
  if (qcLookAndFeelsUnit::Root) return qcLookAndFeelsUnit::Root->NativeStyle();
  return false;
}

void TqcLookAndFeel::SaveValues() {
  // There is one saved pair per object, so no handler may run between this and CheckValuesChanged.
  FPrevKind = FKindInEffect;
  FPrevNativeStyle = FNativeStyleInEffect;
}

void TqcLookAndFeel::CheckValuesChanged() {
  // Going from lfFlat to lfStandard with native style unchanged gives 1; both changing gives 3; no
  // difference gives 0, which Changed ignores.
  TqcLookAndFeelValues changed = 0;
  if (InternalGetKind() != FPrevKind) changed |= qcLfvBit(lfvKind);
  if (InternalGetNativeStyle() != FPrevNativeStyle) changed |= qcLfvBit(lfvNativeStyle);
  Changed(changed);
}

void TqcLookAndFeel::Changed(TqcLookAndFeelValues AChangedValues) {
  if (AChangedValues == 0 || FIsDestroying) return;
  // Must precede the walk, because dependants compute their values from these two fields.
  FKindInEffect = InternalGetKind();
  FNativeStyleInEffect = InternalGetNativeStyle();
  if (!WalkListeners([&](IqcLookAndFeelChangeListener* l) { l->MasterLookAndFeelChanged(this, AChangedValues); }))
    return;
  // A copy: the handler may destroy this object, and with it OnChanged.
  if (TqcLookAndFeelChangedEvent handler = OnChanged) handler(this, AChangedValues);
}

void TqcLookAndFeel::MasterLookAndFeelChanged(TqcLookAndFeel* /*Sender*/, TqcLookAndFeelValues AChangedValues) {
  // Own values shield this branch: a notice of 3 with Kind assigned here (1) leaves 2, so only
  // native style is passed on. If nothing is left, the cascade stops here.
  Changed(AChangedValues & TqcLookAndFeelValues(~FAssignedValues));
}

// Falls back to the root, and reports a change if the root's values differ. A dying root refuses
// the new entry.
void TqcLookAndFeel::MasterLookAndFeelDestroying(TqcLookAndFeel* /*Sender*/) { SetMasterLookAndFeel(nullptr); }

// --------------------------------------------------- TqcLookAndFeelController

TqcLookAndFeelController::TqcLookAndFeelController(TComponent* AOwner) : TComponent(AOwner) {
  // Makes the root if needed and counts this controller in.
  RootLookAndFeel()->AddChangeListener(this);
}

TqcLookAndFeelController::~TqcLookAndFeelController() {
  // Done in the destructor body, while the object still casts to a controller and can be counted
  // out. It must not create a root just to leave it.
  if (TqcLookAndFeel* root = ExistingRootLookAndFeel()) root->RemoveChangeListener(this);
}

const TClassInfo& TqcLookAndFeelController::StaticClassInfo() {
  static const TClassInfo info = [] {
    TPublisher<TqcLookAndFeelController> p;
    p.Enum("Kind", TypeInfo_TqcLookAndFeelKind(), &TqcLookAndFeelController::Kind,
           &TqcLookAndFeelController::SetKind, lfUltraFlat);
    p.Bool("NativeStyle", &TqcLookAndFeelController::NativeStyle, &TqcLookAndFeelController::SetNativeStyle, 0);
    return p.Build("TqcLookAndFeelController", &TComponent::StaticClassInfo());
  }();
  return info;
}

TqcLookAndFeelKind TqcLookAndFeelController::Kind() const {
  TqcLookAndFeel* root = ExistingRootLookAndFeel();
  // Controllers hold no values of their own, so all of them show the same ones; without a root
  // they show its defaults.
  return root ? root->Kind() : lfUltraFlat;
}

void TqcLookAndFeelController::SetKind(TqcLookAndFeelKind Value) {
  if (TqcLookAndFeel* root = ExistingRootLookAndFeel()) root->SetKind(Value);
}

bool TqcLookAndFeelController::NativeStyle() const {
  TqcLookAndFeel* root = ExistingRootLookAndFeel();
  return root ? root->NativeStyle() : false;
}

void TqcLookAndFeelController::SetNativeStyle(bool Value) {
  if (TqcLookAndFeel* root = ExistingRootLookAndFeel()) root->SetNativeStyle(Value);
}

void TqcLookAndFeelController::MasterLookAndFeelChanged(TqcLookAndFeel* /*Sender*/,
                                                        TqcLookAndFeelValues /*AChangedValues*/) {}

// The dying root drops its list and count itself, so there is nothing to detach.
void TqcLookAndFeelController::MasterLookAndFeelDestroying(TqcLookAndFeel* /*Sender*/) {}

// ------------------------------------------------------------------ the root

TqcLookAndFeel* RootLookAndFeel() {
  if (!qcLookAndFeelsUnit::Root) {
    qcLookAndFeelsUnit::MakingRoot = true;
    try {
      qcLookAndFeelsUnit::Root = new TqcLookAndFeel(nullptr);
    } catch (...) {
      // Left set, the flag would make the next ordinary look and feel take itself for the root.
      qcLookAndFeelsUnit::MakingRoot = false;
      throw;
    }
    qcLookAndFeelsUnit::MakingRoot = false;
  }
  return qcLookAndFeelsUnit::Root;
}

TqcLookAndFeel* ExistingRootLookAndFeel() { return qcLookAndFeelsUnit::Root; }

int qcLookAndFeelControllerCount() { return qcLookAndFeelsUnit::ControllerCount; }

void qcFinalizeLookAndFeels() {
  // Root stays set until the destructor has told the listeners, so they can still read its values.
  // With no root the delete does nothing.
  delete qcLookAndFeelsUnit::Root;  // clears the reference and the controller count
  qcLookAndFeelsUnit::Root = nullptr;
  qcLookAndFeelsUnit::ControllerCount = 0;
}
