// The grid's change queue: what runs, once, in which order, under nested
// locks; the linear merge against a plain pairwise merge; views that leave
// while their changes wait or run.
#include <gtest/gtest.h>

#include <random>

#include "grid_test_support.h"

namespace qcgridtest {
namespace {

// The log is global because a change handed to the queue must not be touched afterwards, so a test
// cannot ask the change itself whether it ran.
std::vector<String> gRan;

// A change without a view applies to the whole grid and is logged as "-", so "L-" is a grid-wide
// layout.
String ViewTag(TqcCustomGridView* AView) { return AView ? AView->Name() : String("-"); }

class TLogLayoutChange : public TqcGridLayoutChange {
public:
  // Id is the change's position in the merge tests, which compare survivors by it; tests that look
  // only at the run order leave it 0.
  TLogLayoutChange(TqcCustomGridView* V, int AId = 0) : TqcGridLayoutChange(V), Id(AId) {}
  void Execute() override { gRan.push_back("L" + ViewTag(GridView)); }
  int Id;
};

class TLogSizeChange : public TqcGridSizeChange {
public:
  TLogSizeChange(TqcCustomGridView* V, bool AKeep, bool ARelayout, int AId = 0)
      : TqcGridSizeChange(V, AKeep, ARelayout), Id(AId) {}
  void Execute() override { gRan.push_back("S" + ViewTag(GridView)); }
  int Id;
};

class TLogViewChange : public TqcGridViewChange {
public:
  TLogViewChange(TqcCustomGridView* V, const TRect& R, int AId = 0) : TqcGridViewChange(V, R), Id(AId) {}
  void Execute() override { gRan.push_back("V" + ViewTag(GridView)); }
  int Id;
};

class TLogFocusChange : public TqcGridControlFocusChange {
public:
  TLogFocusChange(TqcCustomGridView* V, int AId = 0) : TqcGridControlFocusChange(V), Id(AId) {}
  void Execute() override { gRan.push_back("F" + ViewTag(GridView)); }
  int Id;
};

// Never waits: runs even while the grid is locked.
class TLogDataChange : public TqcCustomGridViewChange {
public:
  using TqcCustomGridViewChange::TqcCustomGridViewChange;
  bool CanQueue() override { return false; }
  void Execute() override { gRan.push_back("D" + ViewTag(GridView)); }
};

// The common base has no Id, so the known classes are tried in turn; TLogDataChange has none and
// yields -1.
int IdOf(TqcCustomGridChange* C) {
  if (auto* c = dynamic_cast<TLogLayoutChange*>(C)) return c->Id;
  if (auto* c = dynamic_cast<TLogSizeChange*>(C)) return c->Id;
  if (auto* c = dynamic_cast<TLogViewChange*>(C)) return c->Id;
  if (auto* c = dynamic_cast<TLogFocusChange*>(C)) return c->Id;
  return -1;
}

class GridQueue : public QcGridTest {
protected:
  void SetUp() override {
    QcGridTest::SetUp();
    gRan.clear();
    a = NewView("A");
    b = NewView("B");
    c = NewView("C");
    d = NewView("D");
    MakeMaster(a, b);  // A is B's master
    MakeMaster(b, c);  // and C's, through B
  }
  TTestGridView* NewView(const char* AName) {
    auto* v = qcCreateGridView<TTestGridView>(form);
    v->SetName(AName);
    return v;
  }
  // Both controllers take part: the master's adds the relation to the detail view, and the
  // detail's is then told which relation it hangs on.
  static void MakeMaster(TqcCustomGridView* AMaster, TqcCustomGridView* ADetail) {
    TqcCustomDataRelation* relation = AMaster->DataController()->GetRelations()->Add(ADetail);
    ADetail->DataController()->SetMasterMode(relation, false);
  }
  TTestGridView *a, *b, *c, *d;
};

TEST_F(GridQueue, MasterChainIsSeen) {
  EXPECT_EQ(c->MasterGridView(), b);
  EXPECT_EQ(b->MasterGridView(), a);
  EXPECT_EQ(a->MasterGridView(), nullptr);
  EXPECT_TRUE(c->IsDetail());
  EXPECT_FALSE(c->IsPattern());
}

TEST_F(GridQueue, ScenarioTable) {
  struct TCase {
    const char* name;
    // Called while the grid is already locked, so what it adds waits until the loop's EndUpdate
    // unless it cannot queue; ran is the whole log afterwards, in order.
    std::function<void(TqcCustomGrid*)> queue;
    std::vector<String> ran;
  };
  TRect r1(0, 0, 10, 10);
  std::vector<TCase> cases = {
      {"a view's layout then the grid's: the grid's runs once, at its place",
       [&](TqcCustomGrid* g) {
         g->AddChange(new TLogLayoutChange(a));
         g->AddChange(new TLogLayoutChange(d));
         g->AddChange(new TLogLayoutChange(nullptr));
       },
       {"L-"}},
      {"two equal layouts of a view run once",
       [&](TqcCustomGrid* g) {
         g->AddChange(new TLogLayoutChange(a));
         g->AddChange(new TLogLayoutChange(a));
       },
       {"LA"}},
      {"two repaints of one rectangle both run",
       [&](TqcCustomGrid* g) {
         g->AddChange(new TLogViewChange(a, r1));
         g->AddChange(new TLogViewChange(a, r1));
       },
       {"VA", "VA"}},
      {"a data change runs at once and covers nothing",
       [&](TqcCustomGrid* g) {
         // The size change is queued first but logged second: the data change cannot queue and
         // runs inside AddChange, despite the lock.
         g->AddChange(new TLogSizeChange(a, false, false));
         g->AddChange(new TLogDataChange(a));
       },
       {"DA", "SA"}},
      {"the grid's layout before a view's: both",
       [&](TqcCustomGrid* g) {
         // Only a later change can cover an earlier one. With the grid-wide layout last, as in the
         // first case, it alone would be left.
         g->AddChange(new TLogLayoutChange(nullptr));
         g->AddChange(new TLogLayoutChange(a));
       },
       {"L-", "LA"}},
      {"a later grid-wide size change covers layouts",
       [&](TqcCustomGrid* g) {
         g->AddChange(new TLogLayoutChange(b));
         g->AddChange(new TLogLayoutChange(nullptr));
         g->AddChange(new TLogSizeChange(nullptr, false, false));
       },
       {"S-"}},
      {"a master's layout at any depth covers a detail's",
       [&](TqcCustomGrid* g) {
         // A covers C through B, two steps up the master chain. D has no master and keeps its
         // place ahead of A.
         g->AddChange(new TLogLayoutChange(c));
         g->AddChange(new TLogLayoutChange(d));
         g->AddChange(new TLogLayoutChange(a));
       },
       {"LD", "LA"}},
      {"a detail's layout covers not its master's",
       [&](TqcCustomGrid* g) {
         g->AddChange(new TLogLayoutChange(a));
         g->AddChange(new TLogLayoutChange(c));
       },
       {"LA", "LC"}},
      {"size changes differing in relayout are not equal",
       [&](TqcCustomGrid* g) {
         // The first two differ only in the keep flag and fold into one; the third differs in
         // relayout and stays, which makes two runs.
         g->AddChange(new TLogSizeChange(a, false, true));
         g->AddChange(new TLogSizeChange(a, true, true));
         g->AddChange(new TLogSizeChange(a, false, false));
       },
       {"SA", "SA"}},
      {"focus changes merge",
       [&](TqcCustomGrid* g) {
         g->AddChange(new TLogFocusChange(a));
         g->AddChange(new TLogFocusChange(b));
         g->AddChange(new TLogFocusChange(a));
       },
       {"FA", "FB"}},
      {"nested locks run at the outermost end",
       [&](TqcCustomGrid* g) {
         // The lock count goes from 2 to 1 at the inner EndUpdate, so "inner end" is logged before
         // any change, and D's change still joins the same queue.
         g->BeginUpdate();
         g->AddChange(new TLogLayoutChange(a));
         g->EndUpdate();
         gRan.push_back("inner end");
         g->AddChange(new TLogLayoutChange(d));
       },
       {"inner end", "LA", "LD"}},
  };
  for (TCase& tc : cases) {
    SCOPED_TRACE(tc.name);
    gRan.clear();
    grid->BeginUpdate();
    tc.queue(grid);
    grid->EndUpdate();
    EXPECT_EQ(gRan, tc.ran);
    EXPECT_EQ(grid->QueuedChangeCount(), 0);
  }
}

TEST_F(GridQueue, LockEdges) {
  // unlocked: runs before AddChange returns
  grid->AddChange(new TLogLayoutChange(a));
  EXPECT_EQ(gRan, std::vector<String>{"LA"});
  // EndUpdate without a lock changes nothing
  grid->EndUpdate();
  // A count of -1 would be raised to 0 by the next BeginUpdate, and changes would run although the
  // caller had locked the grid.
  EXPECT_EQ(grid->ChangesLockCount(), 0);
  // CancelUpdate at 1 frees without running
  gRan.clear();
  grid->BeginUpdate();
  grid->AddChange(new TLogLayoutChange(a));
  grid->AddChange(new TLogSizeChange(b, false, false));
  grid->CancelUpdate();
  EXPECT_TRUE(gRan.empty());
  EXPECT_EQ(grid->QueuedChangeCount(), 0);
  grid->CancelUpdate();
  EXPECT_EQ(grid->ChangesLockCount(), 0);
}

TEST_F(GridQueue, ViewsLeavingDropTheirChanges) {
  // a removed view's queued changes go, the others stay
  grid->BeginUpdate();
  grid->AddChange(new TLogLayoutChange(a));
  grid->AddChange(new TLogLayoutChange(d));
  grid->RemoveViewChanges(a);
  grid->EndUpdate();
  EXPECT_EQ(gRan, std::vector<String>{"LD"});
  // a view removed while the queue runs loses its changes in the running list
  gRan.clear();
  struct TRemoving : TLogLayoutChange {
    using TLogLayoutChange::TLogLayoutChange;
    TqcCustomGridView* Victim = nullptr;
    void Execute() override {
      // Logs its own run first, then takes out the victim's change, which by now is in the list
      // being worked through and not in the waiting queue.
      TLogLayoutChange::Execute();
      Control->RemoveViewChanges(Victim);
    }
  };
  auto* remover = new TRemoving(b);
  remover->Victim = d;
  grid->BeginUpdate();
  grid->AddChange(remover);
  grid->AddChange(new TLogLayoutChange(d));
  // Stands behind the removed change, so "VA" shows that the running list goes on after losing an
  // entry in the middle.
  grid->AddChange(new TLogViewChange(a, TRect(0, 0, 1, 1)));
  grid->EndUpdate();
  EXPECT_EQ(gRan, (std::vector<String>{"LB", "VA"}));
  // a view's CancelUpdate frees only that view's changes; the others run
  gRan.clear();
  auto* placed = AddView("Placed");
  placed->SetName("P");
  Pump();
  gRan.clear();
  grid->BeginUpdate();
  grid->AddChange(new TLogLayoutChange(d));
  placed->BeginUpdate();
  grid->AddChange(new TLogLayoutChange(placed));
  // The grid's own lock is still held here, so nothing may run yet and D's change has to survive
  // until EndUpdate.
  placed->CancelUpdate();
  EXPECT_TRUE(gRan.empty());
  grid->EndUpdate();
  EXPECT_EQ(gRan, std::vector<String>{"LD"});
}

// The plain merge the fast one must match: every change asked about every later one.
std::vector<int> PairwiseMerge(std::vector<TqcCustomGridChange*> AChanges) {
  // The function owns the changes it gets: dropped ones are freed on the way, survivors once their
  // ids are taken.
  std::vector<TqcCustomGridChange*> list;
  // First pass: a change equal to one already kept is dropped, so the earliest of its kind keeps
  // its place. CanMergeEqual is asked first, so a change that must not merge stays even beside an
  // equal one.
  for (auto* ch : AChanges) {
    bool merged = false;
    if (ch->CanMergeEqual())
      for (auto* x : list)
        if (x->IsEqual(ch)) merged = true;
    if (merged)
      delete ch;
    else
      list.push_back(ch);
  }
  size_t i = 0;
  // Second pass, looking forward only. For layout B, grid layout, grid size, B goes because of the
  // grid layout, which then goes because of the size change, and only the last is left.
  while (i < list.size()) {
    bool covered = false;
    for (size_t j = i + 1; j < list.size() && !covered; ++j) covered = list[i]->IsCoveredBy(list[j]);
    if (covered) {
      delete list[i];
      list.erase(list.begin() + ptrdiff_t(i));
    } else {
      // Moves on only when nothing was erased; after an erase the next change already sits at
      // position i.
      ++i;
    }
  }
  std::vector<int> ids;
  for (auto* ch : list) {
    ids.push_back(IdOf(ch));
    delete ch;
  }
  return ids;
}

TEST_F(GridQueue, LinearMergeKeepsThePairwiseSurvivors) {
  // A fixed seed gives the same 300 rounds on each run, so a round number from a failure message
  // can be reproduced.
  std::mt19937 rng(2026);
  TqcCustomGridView* views[] = {nullptr, a, b, c, d};
  const TRect rects[] = {TRect(0, 0, 5, 5), TRect(1, 1, 9, 9)};
  for (int round = 0; round < 300; ++round) {
    int count = 1 + int(rng() % 60);
    struct TSpec {
      int kind, view, flags;
    };
    std::vector<TSpec> specs;
    for (int i = 0; i < count; ++i) specs.push_back({int(rng() % 4), int(rng() % 5), int(rng() % 4)});
    auto make = [&](const TSpec& s, int id) -> TqcCustomGridChange* {
      TqcCustomGridView* v = views[s.view];
      switch (s.kind) {
        case 0: return new TLogLayoutChange(v, id);
        case 1: return new TLogSizeChange(v, s.flags & 1, s.flags & 2, id);
        case 2: return new TLogViewChange(v, rects[s.flags & 1], id);
        default: return new TLogFocusChange(v, id);
      }
    };
    // Two separate sets from the same specs, because each merge frees the changes it drops. Equal
    // ids then mean the same survivors in the same order.
    std::vector<TqcCustomGridChange*> fast, plain;
    for (int i = 0; i < count; ++i) {
      fast.push_back(make(specs[size_t(i)], i));
      plain.push_back(make(specs[size_t(i)], i));
    }
    std::vector<int> fastIds;
    for (auto* ch : qcMergeGridChanges(fast)) {
      fastIds.push_back(IdOf(ch));
      delete ch;
    }
    ASSERT_EQ(fastIds, PairwiseMerge(plain)) << "round " << round;
  }
}

TEST_F(GridQueue, HundredThousandChangesMerge) {
  std::vector<TqcCustomGridChange*> changes;
  TqcCustomGridView* views[] = {a, b, c, d};
  for (int i = 0; i < 100000; ++i) {
    TqcCustomGridView* v = views[i % 4];
    if (i % 3 == 0)
      changes.push_back(new TLogViewChange(v, TRect(0, i, 10, i + 1), i));
    else if (i % 3 == 1)
      changes.push_back(new TLogLayoutChange(v, i));
    else
      changes.push_back(new TLogSizeChange(v, (i / 3) % 2, false, i));
  }
  auto survivors = qcMergeGridChanges(std::move(changes));
  // repaints are never merged; equal layouts keep the first of each view (B at 1, A at 4,
  // D at 7, C at 10), and only B's has a master's layout after it
  int repaints = 0, layouts = 0;
  for (auto* ch : survivors) {
    if (dynamic_cast<TLogViewChange*>(ch)) ++repaints;
    if (dynamic_cast<TLogLayoutChange*>(ch)) ++layouts;
    delete ch;
  }
  // Multiples of 3 from 0 to 99999: 99999 / 3 + 1 = 33334.
  EXPECT_EQ(repaints, 33334);
  // A, D and C are left. C's at 10 stays because the first layouts of its masters, at 1 and 4,
  // come before it, and D's at 7 stays although a size change for D follows at 11.
  EXPECT_EQ(layouts, 3);
}

}  // namespace
}  // namespace qcgridtest
