#include <gtest/gtest.h>

#include "Persistent.h"

namespace {

class TPoint : public TCollectionItem {
  QM_DECLARE_CLASSINFO()
public:
  int X = 0;
  String Label;
  void Assign(const TPersistent* Source) override {
    if (auto* p = dynamic_cast<const TPoint*>(Source)) {
      X = p->X;
      Label = p->Label;
      return;
    }
    TCollectionItem::Assign(Source);
  }
};

const TClassInfo& TPoint::StaticClassInfo() {
  static const TClassInfo info = [] {
    TPublisher<TPoint> p;
    p.Int("X", &TPoint::X);
    p.Str("Label", &TPoint::Label);
    return p.Build("TPoint", &TCollectionItem::StaticClassInfo());
  }();
  return info;
}

// Counts what the collection reports.
class TPoints : public TCollection {
public:
  TPoints() : TCollection(TPoint::StaticClassInfo()) {}
  TPoint* Items(int i) const { return static_cast<TPoint*>(TCollection::Items(i)); }
  TPoint* Add() { return static_cast<TPoint*>(TCollection::Add()); }
  int Updates = 0;
  int Added = 0, Deleting = 0, Extracting = 0;

protected:
  void Update(TCollectionItem*) override { ++Updates; }
  void Notify(TCollectionItem*, TCollectionNotification a) override {
    if (a == cnAdded) ++Added;
    if (a == cnDeleting) ++Deleting;
    if (a == cnExtracting) ++Extracting;
  }
};

std::string Labels(const TPoints& c) {
  std::string r;
  for (int i = 0; i < c.Count(); ++i) r += c.Items(i)->Label;
  return r;
}

void AddLabels(TPoints& c, const std::string& labels) {
  for (char ch : labels) c.Add()->Label = std::string(1, ch);
}

}  // namespace

TEST(Collection, AddsItemsOfItsClassAndOwnsThem) {
  TPoints c;
  TPoint* a = c.Add();
  TPoint* b = c.Add();
  EXPECT_EQ(c.Count(), 2);
  EXPECT_EQ(a->Collection(), &c);
  EXPECT_EQ(a->Index(), 0);
  EXPECT_EQ(b->Index(), 1);
  EXPECT_NE(a->ID(), b->ID());
  EXPECT_EQ(c.FindItemID(b->ID()), b);
  EXPECT_EQ(a->DisplayName(), "TPoint");  // default display name: the class
  EXPECT_EQ(c.Added, 2);
  EXPECT_THROW(c.Items(2), EListError);
  c.Delete(0);
  EXPECT_EQ(c.Count(), 1);
  EXPECT_EQ(c.Items(0), b);
  EXPECT_EQ(c.Deleting, 1);
}

TEST(Collection, UpdatesAreReportedOnceAfterEndUpdate) {
  TPoints c;
  c.Add();
  EXPECT_EQ(c.Updates, 1);
  c.BeginUpdate();
  AddLabels(c, "abc");
  c.Delete(0);
  c.Items(0)->SetIndex(1);
  EXPECT_EQ(c.Updates, 1);
  c.EndUpdate();
  EXPECT_EQ(c.Updates, 2);
  c.Clear();
  EXPECT_EQ(c.Updates, 3);
  EXPECT_EQ(c.Count(), 0);
}

TEST(Collection, SetIndexMovesAnItem) {
  TPoints c;
  AddLabels(c, "abcd");
  c.Items(3)->SetIndex(0);
  EXPECT_EQ(Labels(c), "dabc");
  c.Items(0)->SetIndex(2);
  EXPECT_EQ(Labels(c), "abdc");
  EXPECT_THROW(c.Items(0)->SetIndex(9), EListError);
  EXPECT_EQ(Labels(c), "abdc");
  TPoint* ins = static_cast<TPoint*>(c.Insert(1));
  ins->Label = "x";
  EXPECT_EQ(Labels(c), "axbdc");
}

TEST(Collection, ItemsMoveBetweenCollectionsAndLeaveWhenDestroyed) {
  TPoints a, b;
  AddLabels(a, "pq");
  TPoint* q = a.Items(1);
  q->SetCollection(&b);
  EXPECT_EQ(Labels(a), "p");
  EXPECT_EQ(Labels(b), "q");
  EXPECT_EQ(q->Collection(), &b);
  EXPECT_EQ(a.Extracting, 1);

  delete b.Items(0);  // destroyed by someone else: no dangling entry
  EXPECT_EQ(b.Count(), 0);

  std::unique_ptr<TCollectionItem> p = a.Extract(a.Items(0));
  EXPECT_EQ(a.Count(), 0);
  EXPECT_EQ(p->Collection(), nullptr);
}

TEST(Collection, AssignCopiesEveryItemThroughItsAssign) {
  TPoints a, b;
  AddLabels(a, "xyz");
  a.Items(1)->X = 7;
  AddLabels(b, "old");
  b.Assign(&a);
  EXPECT_EQ(Labels(b), "xyz");
  EXPECT_EQ(b.Items(1)->X, 7);
  EXPECT_NE(b.Items(1), a.Items(1));

  TPoint single;
  try {
    b.Assign(&single);
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "Cannot assign a TPoint to a TCollection");
  }
  EXPECT_EQ(Labels(b), "xyz");
}

TEST(Collection, ItemsCarryPublishedProperties) {
  TPoints c;
  TPoint* p = c.Add();
  SetOrdProp(p, "X", 5);
  SetStrProp(p, "Label", "five");
  EXPECT_EQ(p->X, 5);
  EXPECT_EQ(GetStrProp(p, "Label"), "five");
  EXPECT_EQ(GetPropList(p).size(), 2u);
  EXPECT_EQ(p->GetNamePath(), "TCollection[0]");
}
