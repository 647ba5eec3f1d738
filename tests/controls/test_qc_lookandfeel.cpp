// Look and feel: values in effect through masters and the root, change notices
// to listeners and owners, controllers, and the painter each choice selects.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "controls/qcLookAndFeels.h"
#include "controls/qcThemeManager.h"
#include "controls/qcUxTheme.h"
#include "platform/gui/UxTheme.h"

namespace {

// Records every notice; an optional action runs inside MasterLookAndFeelChanged.
class TLfTestListener : public TObject, public IqcLookAndFeelChangeListener {
public:
  // The order vector is borrowed and may be null. Several listeners given the same one write into
  // it, which records the order of calls across them.
  explicit TLfTestListener(std::vector<TLfTestListener*>* order = nullptr) : FOrder(order) {}
  TObject* GetObject() override { return this; }
  // The records are made before OnNotice runs, so they are complete even when that action removes
  // this listener or destroys the sender.
  void MasterLookAndFeelChanged(TqcLookAndFeel* Sender, TqcLookAndFeelValues AChangedValues) override {
    ++Changed;
    LastValues = AChangedValues;
    LastSender = Sender;
    if (FOrder) FOrder->push_back(this);
    if (OnNotice) OnNotice();
  }
  // Counted apart from Changed, so a test can tell a farewell from a change of values.
  void MasterLookAndFeelDestroying(TqcLookAndFeel*) override { ++Destroying; }
  int Changed = 0, Destroying = 0;
  TqcLookAndFeelValues LastValues = 0;
  // A plain pointer that is not cleared when the sender dies, so compare it only while the sender
  // is alive.
  TqcLookAndFeel* LastSender = nullptr;
  std::function<void()> OnNotice;

private:
  std::vector<TLfTestListener*>* FOrder;
};

// Counts OnChanged of a look and feel.
struct TLfChangeLog {
  int Count = 0;
  TqcLookAndFeelValues Values = 0;
  // The handler captures this log by address, so the log must stay in place while lf can still
  // raise a notice. It replaces any OnChanged set before, and Values keeps only the last notice's
  // set.
  void Watch(TqcLookAndFeel& lf) {
    lf.OnChanged = [this](TqcLookAndFeel*, TqcLookAndFeelValues v) {
      ++Count;
      Values = v;
    };
  }
};

// One bit per value, so a notice about both compares equal to kKind | kNative.
constexpr TqcLookAndFeelValues kKind = qcLfvBit(lfvKind), kNative = qcLfvBit(lfvNativeStyle);

class LookAndFeelTest : public ::testing::Test {
protected:
  // Dropping the root left by an earlier test makes the next use create one with the default
  // values, which the first expectations of many tests rely on.
  void SetUp() override { qcFinalizeLookAndFeels(); }
  void TearDown() override { qcFinalizeLookAndFeels(); }
};

TEST_F(LookAndFeelTest, NewObjectFollowsRootUntilItAssignsItsOwnValue) {
  TqcLookAndFeel follower, own;
  // Assigned before the log is attached, so this change is not counted.
  own.SetKind(lfFlat);
  TLfChangeLog followerLog, ownLog;
  followerLog.Watch(follower);
  ownLog.Watch(own);
  EXPECT_EQ(follower.Kind(), lfUltraFlat);
  EXPECT_FALSE(follower.NativeStyle());
  EXPECT_EQ(follower.AssignedValues(), 0);

  // The follower has no Kind of its own and passes the change on. The other object has one, so the
  // notice stops there.
  RootLookAndFeel()->SetKind(lfStandard);
  EXPECT_EQ(follower.Kind(), lfStandard);
  EXPECT_EQ(followerLog.Count, 1);
  EXPECT_EQ(followerLog.Values, kKind);
  EXPECT_EQ(own.Kind(), lfFlat);
  EXPECT_EQ(ownLog.Count, 0);

  RootLookAndFeel()->SetNativeStyle(true);
  EXPECT_TRUE(follower.NativeStyle());
  // Values are inherited one by one: an own Kind does not cut this object off from the root's
  // NativeStyle.
  EXPECT_TRUE(own.NativeStyle());
  EXPECT_EQ(followerLog.Values, kNative);
  EXPECT_EQ(ownLog.Count, 1);
  EXPECT_EQ(ownLog.Values, kNative);
}

// Both calls set what the root already gives, so the bits in AssignedValues appear while the
// values in effect stay the same and no notice goes out.
TEST_F(LookAndFeelTest, SettingTheValueInEffectAssignsItQuietly) {
  TqcLookAndFeel lf;
  TLfChangeLog log;
  log.Watch(lf);
  lf.SetKind(lfUltraFlat);
  lf.SetNativeStyle(false);
  EXPECT_EQ(lf.AssignedValues(), kKind | kNative);
  EXPECT_EQ(log.Count, 0);
  // Assigned now, so the root no longer reaches it.
  RootLookAndFeel()->SetKind(lfFlat);
  EXPECT_EQ(lf.Kind(), lfUltraFlat);
  EXPECT_EQ(log.Count, 0);
}

TEST_F(LookAndFeelTest, ClearingAssignedValuesTellsOnlyWhenTheInheritedValueDiffers) {
  struct Case {
    TqcLookAndFeelKind own, root;
    int notices;
  } cases[] = {{lfStandard, lfUltraFlat, 1}, {lfUltraFlat, lfUltraFlat, 0}, {lfFlat, lfFlat, 0}};
  for (const Case& c : cases) {
    // Each case gets a new root; otherwise the Kind set by the case before would still be assigned
    // there.
    qcFinalizeLookAndFeels();
    RootLookAndFeel()->SetKind(c.root);
    TqcLookAndFeel lf;
    lf.SetKind(c.own);
    TLfChangeLog log;
    log.Watch(lf);
    // With lfStandard over lfUltraFlat, dropping the own value changes the effective Kind and
    // gives one notice. With lfFlat over lfFlat the effective Kind stays, so the count is 0.
    lf.SetAssignedValues(0);
    EXPECT_EQ(lf.Kind(), c.root);
    EXPECT_EQ(log.Count, c.notices) << c.own << " over " << c.root;
    if (c.notices) {
      EXPECT_EQ(log.Values, kKind);
    }
    lf.SetAssignedValues(0);  // the same set again: nothing
    EXPECT_EQ(log.Count, c.notices);
  }
}

TEST_F(LookAndFeelTest, MasterPassesOnOnlyTheValuesTheDependantDoesNotSet) {
  TqcLookAndFeel master, dependant, grandchild;
  // Taken while all three objects are still listed at the root. Two of them then move to another
  // master, hence the minus 2 below.
  int rootListeners = RootLookAndFeel()->ChangeListenerCount();
  dependant.SetMasterLookAndFeel(&master);
  grandchild.SetMasterLookAndFeel(&dependant);
  EXPECT_EQ(RootLookAndFeel()->ChangeListenerCount(), rootListeners - 2);
  // The grandchild is listed at the dependant, not here, so a change reaches it only if the
  // dependant passes it on.
  EXPECT_EQ(master.ChangeListenerCount(), 1);
  // This equals the inherited value, but assigning it makes the dependant stop later NativeStyle
  // changes from its master.
  dependant.SetNativeStyle(false);
  TLfChangeLog dl, gl;
  dl.Watch(dependant);
  gl.Watch(grandchild);

  master.SetKind(lfStandard);
  master.SetNativeStyle(true);
  EXPECT_EQ(dependant.Kind(), lfStandard);
  EXPECT_EQ(grandchild.Kind(), lfStandard);
  EXPECT_FALSE(dependant.NativeStyle());
  // The grandchild assigns nothing; it reads false because the lookup ends at the dependant's own
  // value.
  EXPECT_FALSE(grandchild.NativeStyle());
  // The master changed twice, but its NativeStyle notice ended at the dependant, so each log holds
  // the Kind notice alone.
  EXPECT_EQ(dl.Count, 1);
  EXPECT_EQ(gl.Count, 1);
  EXPECT_EQ(gl.Values, kKind);

  // The root no longer reaches objects with a master of their own.
  RootLookAndFeel()->SetKind(lfFlat);
  EXPECT_EQ(grandchild.Kind(), lfStandard);
}

TEST_F(LookAndFeelTest, MasterDestructionReturnsDependantsToTheRoot) {
  RootLookAndFeel()->SetKind(lfFlat);
  TqcLookAndFeel dependant, quiet;
  TLfChangeLog log, quietLog;
  int rootListeners = RootLookAndFeel()->ChangeListenerCount();
  {
    TqcLookAndFeel master;
    master.SetKind(lfStandard);
    dependant.SetMasterLookAndFeel(&master);
    quiet.SetMasterLookAndFeel(&master);
    // The same Kind as the root's, so losing the master leaves this object's effective value
    // unchanged.
    quiet.SetKind(lfFlat);
    EXPECT_EQ(dependant.Kind(), lfStandard);
    EXPECT_EQ(master.ChangeListenerCount(), 2);
    // Attached after all the setting up, so the logs hold only what the master's destruction
    // causes.
    log.Watch(dependant);
    quietLog.Watch(quiet);
  }
  EXPECT_EQ(dependant.MasterLookAndFeel(), nullptr);
  EXPECT_EQ(dependant.Kind(), lfFlat);
  EXPECT_EQ(log.Count, 1);
  EXPECT_EQ(log.Values, kKind);
  EXPECT_EQ(quietLog.Count, 0);  // same value as before
  // Both dependants are listed at the root again, so the count is back at its value from before
  // the block.
  EXPECT_EQ(RootLookAndFeel()->ChangeListenerCount(), rootListeners);
  RootLookAndFeel()->SetKind(lfStandard);
  EXPECT_EQ(dependant.Kind(), lfStandard);
}

TEST_F(LookAndFeelTest, MasterThatWouldCloseACircleIsIgnored) {
  TqcLookAndFeel a, b, c;
  b.SetMasterLookAndFeel(&a);
  c.SetMasterLookAndFeel(&b);
  // Here c follows b and b follows a, so this would make a lookup run round without end. The call
  // leaves the master as it was.
  a.SetMasterLookAndFeel(&c);
  EXPECT_EQ(a.MasterLookAndFeel(), nullptr);
  a.SetMasterLookAndFeel(&a);
  EXPECT_EQ(a.MasterLookAndFeel(), nullptr);
  // The root is the end of each chain and takes no master.
  RootLookAndFeel()->SetMasterLookAndFeel(&a);
  EXPECT_EQ(RootLookAndFeel()->MasterLookAndFeel(), nullptr);
  // Values still flow down the chain and end.
  a.SetKind(lfStandard);
  EXPECT_EQ(c.Kind(), lfStandard);
  // Assign cannot make a circle either: a copies c's master, which is b.
  a.Assign(&c);
  EXPECT_EQ(a.MasterLookAndFeel(), nullptr);
}

TEST_F(LookAndFeelTest, AssignCopiesOwnValuesAndMasterWithOneNotice) {
  TqcLookAndFeel master, source, target;
  master.SetKind(lfStandard);
  master.SetNativeStyle(true);
  source.SetMasterLookAndFeel(&master);
  source.SetKind(lfFlat);
  TLfChangeLog log;
  log.Watch(target);
  TLfTestListener dependantOfTarget;
  target.AddChangeListener(&dependantOfTarget);

  target.Assign(&source);
  EXPECT_EQ(target.MasterLookAndFeel(), &master);
  // NativeStyle reached the source from its master, so it is not copied as an own value; the
  // target gets it through the copied master instead.
  EXPECT_EQ(target.AssignedValues(), kKind);
  EXPECT_EQ(target.Kind(), lfFlat);
  EXPECT_TRUE(target.NativeStyle());
  EXPECT_EQ(log.Count, 1);
  // The target went from lfUltraFlat and false to lfFlat and true. Both changes arrive together in
  // one notice.
  EXPECT_EQ(log.Values, kKind | kNative);
  EXPECT_EQ(dependantOfTarget.Changed, 1);

  // A source that follows the root gives a target with its own master the root back.
  TqcLookAndFeel plain;
  target.Assign(&plain);
  EXPECT_EQ(target.Kind(), lfUltraFlat);
  EXPECT_FALSE(target.NativeStyle());
  EXPECT_EQ(master.ChangeListenerCount(), 1);  // only source now
  RootLookAndFeel()->SetKind(lfStandard);
  EXPECT_EQ(target.Kind(), lfStandard);
  // The listener is declared after the target and dies first, so it must leave the list before the
  // target's destructor tells its listeners.
  target.RemoveChangeListener(&dependantOfTarget);
}

TEST_F(LookAndFeelTest, AssignFromAnotherClassRaisesConversionError) {
  TqcLookAndFeel lf;
  TqcInterfacedPersistent other;
  EXPECT_THROW(lf.Assign(&other), EConvertError);
  EXPECT_THROW(lf.Assign(nullptr), EConvertError);
}

TEST_F(LookAndFeelTest, PublishedValuesAreStoredOnlyWhenAssigned) {
  TqcLookAndFeel lf;
  const TPropInfo* kind = GetPropInfo(&lf, "Kind");
  const TPropInfo* native = GetPropInfo(&lf, "NativeStyle");
  ASSERT_TRUE(kind && native && GetPropInfo(&lf, "AssignedValues"));
  // Whether a property is stored follows its bit in AssignedValues, so a value inherited from the
  // root is not written out.
  EXPECT_FALSE(IsStoredProp(&lf, kind));
  EXPECT_FALSE(IsStoredProp(&lf, native));
  SetEnumProp(&lf, "Kind", "lfStandard");
  EXPECT_TRUE(IsStoredProp(&lf, kind));
  EXPECT_FALSE(IsStoredProp(&lf, native));
  EXPECT_EQ(GetSetProp(&lf, "AssignedValues"), "lfvKind");
  // The set is replaced, not added to: Kind loses its bit and falls back to the root's
  // lfUltraFlat, while NativeStyle becomes assigned.
  SetSetProp(&lf, "AssignedValues", "lfvNativeStyle");
  EXPECT_EQ(lf.Kind(), lfUltraFlat);
  EXPECT_TRUE(IsStoredProp(&lf, native));
}

// ----------------------------------------------------------------- listeners

TEST_F(LookAndFeelTest, ListenerThatRemovesItselfDoesNotMakeTheNextOneSkipped) {
  TqcLookAndFeel lf;
  std::vector<TLfTestListener*> order;
  TLfTestListener a(&order), b(&order), c(&order);
  lf.AddChangeListener(&a);
  lf.AddChangeListener(&b);
  lf.AddChangeListener(&c);
  lf.AddChangeListener(&b);  // listed once
  EXPECT_EQ(lf.ChangeListenerCount(), 3);
  // Removing an entry during the walk moves b into a's place; a walk that simply stepped to the
  // next index would then miss b.
  a.OnNotice = [&] { lf.RemoveChangeListener(&a); };
  lf.SetKind(lfStandard);
  EXPECT_EQ(order, (std::vector<TLfTestListener*>{&a, &b, &c}));
  EXPECT_EQ(a.LastSender, &lf);
  EXPECT_EQ(a.LastValues, kKind);
  lf.SetKind(lfFlat);
  EXPECT_EQ(a.Changed, 1);
  EXPECT_EQ(b.Changed, 2);
  EXPECT_EQ(c.Changed, 2);
  // These listeners are destroyed before lf, so they must be taken off its list by hand. The first
  // one has already left.
  lf.RemoveChangeListener(&b);
  lf.RemoveChangeListener(&c);
}

TEST_F(LookAndFeelTest, ListenerRemovedOrDestroyedByAnEarlierOneIsNotCalled) {
  TqcLookAndFeel lf;
  TLfTestListener a, c;
  auto b = std::make_unique<TqcLookAndFeel>();
  lf.AddChangeListener(&a);
  // Setting the master puts b on lf's list between a and c, so it is still waiting for its turn
  // when a acts.
  b->SetMasterLookAndFeel(&lf);
  lf.AddChangeListener(&c);
  TLfChangeLog bLog;
  bLog.Watch(*b);
  // a destroys b, which leaves lf's list during the walk; then removes c.
  a.OnNotice = [&] {
    b.reset();
    lf.RemoveChangeListener(&c);
  };
  lf.SetKind(lfStandard);
  EXPECT_EQ(a.Changed, 1);
  EXPECT_EQ(bLog.Count, 0);
  EXPECT_EQ(c.Changed, 0);
  // Only a is left: b went through its destructor and c was removed.
  EXPECT_EQ(lf.ChangeListenerCount(), 1);
  lf.RemoveChangeListener(&a);
}

TEST_F(LookAndFeelTest, NewLookAndFeelMadeInsideANoticeIsNotToldAndTheWalkEnds) {
  // A control made in a notice brings a look and feel that joins the root:
  // the walk must end and tell each existing listener once.
  std::vector<std::unique_ptr<TqcLookAndFeel>> made;
  std::vector<TLfTestListener*> order;
  TLfTestListener first(&order), last(&order);
  RootLookAndFeel()->AddChangeListener(&first);
  // Joins the root on construction, which places it between the two test listeners.
  TqcLookAndFeel existing;
  TLfChangeLog existingLog;
  existingLog.Watch(existing);
  RootLookAndFeel()->AddChangeListener(&last);
  first.OnNotice = [&] { made.push_back(std::make_unique<TqcLookAndFeel>()); };
  // Replaces the handler that Watch installed, so the counting is repeated here beside the new
  // object.
  existing.OnChanged = [&](TqcLookAndFeel*, TqcLookAndFeelValues) {
    ++existingLog.Count;
    made.push_back(std::make_unique<TqcLookAndFeel>());
  };
  int listed = RootLookAndFeel()->ChangeListenerCount();

  RootLookAndFeel()->SetKind(lfStandard);
  EXPECT_EQ(order, (std::vector<TLfTestListener*>{&first, &last}));
  EXPECT_EQ(existingLog.Count, 1);
  ASSERT_EQ(made.size(), 2u);
  // One object came from the first listener's notice and one from the existing object's handler.
  EXPECT_EQ(RootLookAndFeel()->ChangeListenerCount(), listed + 2);
  // The new ones still see the root's value.
  EXPECT_EQ(made[0]->Kind(), lfStandard);
  EXPECT_EQ(made[1]->Kind(), lfStandard);

  made.clear();
  // The root lives on until TearDown, longer than these locals, so the listeners must leave it and
  // the actions that use them must be cleared.
  first.OnNotice = nullptr;
  existing.OnChanged = nullptr;
  RootLookAndFeel()->RemoveChangeListener(&first);
  RootLookAndFeel()->RemoveChangeListener(&last);
}

TEST_F(LookAndFeelTest, OwnerMayDestroyTheLookAndFeelInsideItsNotice) {
  auto lf = std::make_unique<TqcLookAndFeel>();
  TLfTestListener listener;
  lf->AddChangeListener(&listener);
  // The handler destroys the object that is calling it, so the object must not touch its own
  // members after this call returns.
  lf->OnChanged = [&](TqcLookAndFeel*, TqcLookAndFeelValues) { lf.reset(); };
  RootLookAndFeel()->SetKind(lfFlat);
  EXPECT_EQ(lf, nullptr);
  // One change and one farewell: the listener heard the new value before the owner's handler
  // destroyed the object.
  EXPECT_EQ(listener.Changed, 1);
  EXPECT_EQ(listener.Destroying, 1);

  // Destroyed by a listener in the middle of the walk: the rest is not called.
  auto lf2 = std::make_unique<TqcLookAndFeel>();
  TLfTestListener killer, after;
  lf2->AddChangeListener(&killer);
  lf2->AddChangeListener(&after);
  killer.OnNotice = [&] { lf2.reset(); };
  // The root stands at lfFlat here, so lfStandard is a real change and starts the walk.
  RootLookAndFeel()->SetKind(lfStandard);
  EXPECT_EQ(killer.Changed, 1);
  EXPECT_EQ(after.Changed, 0);
  EXPECT_EQ(after.Destroying, 1);
}

TEST_F(LookAndFeelTest, DestructionTellsEachListenerOnce) {
  std::vector<TLfTestListener*> order;
  TLfTestListener a(&order), b(&order);
  {
    TqcLookAndFeel lf;
    lf.AddChangeListener(&a);
    lf.AddChangeListener(&b);
  }
  EXPECT_EQ(a.Destroying, 1);
  EXPECT_EQ(b.Destroying, 1);
  EXPECT_EQ(a.Changed + b.Changed, 0);
}

// ----------------------------------------------------------------- controllers and the root

TEST_F(LookAndFeelTest, ControllersSetTheRootAndTheLastOneRestoresTheDefaults) {
  TqcLookAndFeel follower, own;
  own.SetKind(lfFlat);
  TLfChangeLog log;
  log.Watch(follower);
  // Held on the heap so that each controller can be destroyed at a chosen point.
  auto c1 = std::make_unique<TqcLookAndFeelController>();
  auto c2 = std::make_unique<TqcLookAndFeelController>();
  EXPECT_EQ(qcLookAndFeelControllerCount(), 2);
  EXPECT_EQ(c1->Kind(), lfUltraFlat);
  c1->SetKind(lfStandard);
  c2->SetNativeStyle(true);
  // Controllers keep no values of their own: what one sets in the root, the other reads.
  EXPECT_EQ(c2->Kind(), lfStandard);
  EXPECT_TRUE(c1->NativeStyle());
  EXPECT_EQ(follower.Kind(), lfStandard);
  EXPECT_TRUE(follower.NativeStyle());
  EXPECT_EQ(log.Count, 2);

  c1.reset();
  EXPECT_EQ(qcLookAndFeelControllerCount(), 1);
  EXPECT_EQ(follower.Kind(), lfStandard);
  // Destroying the last controller clears the root's assigned values. Both fall back in one step,
  // which is why the log grows from 2 to 3 only.
  c2.reset();
  EXPECT_EQ(qcLookAndFeelControllerCount(), 0);
  EXPECT_EQ(RootLookAndFeel()->AssignedValues(), 0);
  EXPECT_EQ(follower.Kind(), lfUltraFlat);
  EXPECT_FALSE(follower.NativeStyle());
  EXPECT_EQ(log.Count, 3);
  EXPECT_EQ(log.Values, kKind | kNative);
  EXPECT_EQ(own.Kind(), lfFlat);
}

TEST_F(LookAndFeelTest, OnlyTheRootTakesControllersAsListeners) {
  TqcLookAndFeel lf;
  TqcLookAndFeelController controller;
  int rootListeners = RootLookAndFeel()->ChangeListenerCount();
  lf.AddChangeListener(&controller);
  // Only the root accepts a controller, so this list stays empty.
  EXPECT_EQ(lf.ChangeListenerCount(), 0);
  RootLookAndFeel()->AddChangeListener(&controller);  // already there
  EXPECT_EQ(RootLookAndFeel()->ChangeListenerCount(), rootListeners);
  EXPECT_EQ(qcLookAndFeelControllerCount(), 1);
  // Taking out a controller that is not listed does not count down.
  TqcLookAndFeelController other;
  // The controller joined the root when it was made, so the first call takes the count from 2 to 1
  // and the second finds nothing to remove.
  RootLookAndFeel()->RemoveChangeListener(&other);
  RootLookAndFeel()->RemoveChangeListener(&other);
  EXPECT_EQ(qcLookAndFeelControllerCount(), 1);
  RootLookAndFeel()->AddChangeListener(&other);
  EXPECT_EQ(qcLookAndFeelControllerCount(), 2);
}

TEST_F(LookAndFeelTest, ControllerPublishesTheRootsValuesWithDefaults) {
  TqcLookAndFeelController controller;
  const TPropInfo* kind = GetPropInfo(&controller, "Kind");
  ASSERT_TRUE(kind);
  EXPECT_TRUE(IsDefaultPropValue(&controller, kind));
  // Setting the published property writes through to the root.
  SetEnumProp(&controller, "Kind", "lfFlat");
  EXPECT_EQ(RootLookAndFeel()->Kind(), lfFlat);
  EXPECT_FALSE(IsDefaultPropValue(&controller, kind));
  EXPECT_EQ(GetEnumProp(&controller, "NativeStyle"), "False");
}

TEST_F(LookAndFeelTest, FinalizationLeavesSurvivorsWorkingAndTheNextUseMakesANewRoot) {
  auto controller = std::make_unique<TqcLookAndFeelController>();
  controller->SetKind(lfStandard);
  TqcLookAndFeel survivor;
  TqcLookAndFeel* firstRoot = RootLookAndFeel();
  qcFinalizeLookAndFeels();
  EXPECT_EQ(ExistingRootLookAndFeel(), nullptr);
  EXPECT_EQ(qcLookAndFeelControllerCount(), 0);
  // Without a root the controller reports the default Kind, not the lfStandard set through it
  // before.
  EXPECT_EQ(controller->Kind(), lfUltraFlat);
  controller->SetKind(lfFlat);  // nothing happens without a root
  EXPECT_EQ(ExistingRootLookAndFeel(), nullptr);
  survivor.SetKind(lfFlat);
  EXPECT_EQ(survivor.Kind(), lfFlat);
  controller.reset();  // no root to leave

  // Constructing a look and feel needs a root to follow, so this line makes the new one.
  TqcLookAndFeel fresh;
  ASSERT_NE(ExistingRootLookAndFeel(), nullptr);
  EXPECT_TRUE(RootLookAndFeel()->IsRoot());
  (void)firstRoot;
  EXPECT_EQ(fresh.Kind(), lfUltraFlat);
  RootLookAndFeel()->SetKind(lfStandard);
  EXPECT_EQ(fresh.Kind(), lfStandard);
}

// ----------------------------------------------------------------- painter choice

TEST_F(LookAndFeelTest, PainterFollowsKindNativeStyleAndVisualStyles) {
  enum Styles { On, Off, Absent };
  // The library's presence is set before the two initialise calls, so that they run against the
  // new setting.
  auto setStyles = [](Styles s) {
    SetThemeLibraryAbsent(s == Absent);
    qcInitializeUxTheme();
    qcInitializeThemeManager();
    SetThemeActive(s != Off);
  };
  TqcLookAndFeelPainterClass xp = qcPainter<TqcWinXPLookAndFeelPainter>();
  // Indexed by TqcLookAndFeelKind below, so the entries must stay in the order of its values.
  TqcLookAndFeelPainterClass byKind[] = {qcPainter<TqcFlatLookAndFeelPainter>(),
                                         qcPainter<TqcStandardLookAndFeelPainter>(),
                                         qcPainter<TqcUltraFlatLookAndFeelPainter>()};
  TqcLookAndFeel lf;
  for (Styles s : {On, Off, Absent}) {
    setStyles(s);
    for (TqcLookAndFeelKind k : {lfFlat, lfStandard, lfUltraFlat})
      for (bool native : {false, true}) {
        lf.SetKind(k);
        lf.SetNativeStyle(native);
        // The themed painter needs both conditions: native with styles off or absent still gives
        // the painter of Kind.
        TqcLookAndFeelPainterClass expected = native && s == On ? xp : byKind[k];
        EXPECT_EQ(lf.Painter(), expected) << "styles " << s << " kind " << k << " native " << native;
        EXPECT_EQ(lf.SelectPainterClass(qcThemedTypes(totButton, totHeader)), expected);
        // A type the theme has no class for keeps the painter of Kind.
        EXPECT_EQ(lf.SelectPainterClass(qcThemedTypes(totButton, totClock)), byKind[k]);
      }
  }
  // Theme state is global and outlives the look and feels, so it is put back for later tests.
  setStyles(On);
}

}  // namespace
