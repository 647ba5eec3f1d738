// Class registries, the persistent and component bases, the owning list, the
// auto-width distribution, and the integer helpers beneath them (MulDiv,
// qcDivRoundUp).
#include <gtest/gtest.h>

#include <climits>
#include <random>

#include "controls/qcClasses.h"

namespace {

// A small hierarchy: TBase <- TMiddle <- TLeaf, and an unrelated TOther.
const TClassInfo& BaseInfo() {
  static const TClassInfo info("TqcTestBase", &TPersistent::StaticClassInfo(), nullptr, {});
  return info;
}
const TClassInfo& MiddleInfo() {
  static const TClassInfo info("TqcTestMiddle", &BaseInfo(), nullptr, {});
  return info;
}
const TClassInfo& LeafInfo() {
  static const TClassInfo info("TqcTestLeaf", &MiddleInfo(), nullptr, {});
  return info;
}
const TClassInfo& OtherInfo() {
  static const TClassInfo info("TqcTestOther", &TPersistent::StaticClassInfo(), nullptr, {});
  return info;
}
// Classes that are only registered against the ones above.
const TClassInfo& HelperInfo(int n) {
  static const TClassInfo h1("TqcTestHelper1", nullptr, nullptr, {});
  static const TClassInfo h2("TqcTestHelper2", nullptr, nullptr, {});
  static const TClassInfo h3("TqcTestHelper3", nullptr, nullptr, {});
  return n == 1 ? h1 : n == 2 ? h2 : h3;
}

}  // namespace

// ---------------------------------------------------------------- integer helpers

TEST(QcIntegerHelpers, MulDivRoundsHalfAwayFromZeroAndAnswersMinusOneWhenItCannot) {
  struct Case {
    int a, b, c, expected;
  } cases[] = {
      {100, 200, 300, 67},  {200, 200, 300, 133}, {3, 1, 2, 2},        {-3, 1, 2, -2},         {3, -1, 2, -2},
      {-3, -1, 2, 2},       {5, 1, 4, 1},         {-5, 1, 4, -1},      {1, 1, 3, 0},           {2, 1, 3, 1},
      {7, 0, 3, 0},         {7, 3, 0, -1},        {0, 0, 0, -1},       {INT_MAX, 2, 1, -1},    {INT_MAX, 2, 2, INT_MAX},
      {INT_MIN, 1, 1, INT_MIN}, {INT_MIN, -1, 1, -1}, {INT_MIN, INT_MIN, INT_MIN, INT_MIN},
      {INT_MAX, INT_MAX, INT_MAX, INT_MAX}, {INT_MIN, 1, -1, -1},
  };
  for (const Case& t : cases)
    EXPECT_EQ(MulDiv(t.a, t.b, t.c), t.expected) << t.a << " * " << t.b << " / " << t.c;
}

TEST(QcIntegerHelpers, DivRoundUpAddsOneForARemainderAndRefusesZero) {
  struct Case {
    int a, b, expected;
  } cases[] = {{7, 2, 4}, {8, 2, 4}, {0, 5, 0}, {-7, 2, -2}, {7, -2, -2}, {-8, 2, -4}, {1, INT_MAX, 1},
               {INT_MAX, 1, INT_MAX}, {INT_MAX, 2, 1073741824}, {INT_MIN, -1, INT_MAX}};
  for (const Case& t : cases) EXPECT_EQ(qcDivRoundUp(t.a, t.b), t.expected) << t.a << " / " << t.b;
  try {
    qcDivRoundUp(1, 0);
    FAIL() << "no exception";
  } catch (const EDivByZero& e) {
    EXPECT_EQ(e.Message(), "Division by zero");
    EXPECT_STREQ(e.ClassName(), "EDivByZero");
  }
}

TEST(QcIntegerHelpers, SizeAndResourceString) {
  EXPECT_EQ(qcSize(3, -4), (TSize{3, -4}));
  static const TResStringRec rec = {"sqcTestResourceText", "Built-in text"};
  EXPECT_EQ(qcGetResourceString(rec), "Built-in text");
  SetResStringTranslation("sqcTestResourceText", "Translated");
  EXPECT_EQ(qcGetResourceString(&rec), "Translated");
  ClearResStringTranslations();
  EXPECT_EQ(qcGetResourceString(nullptr), "");
}

// ---------------------------------------------------------------- registries

TEST(QcRegisteredClasses, RegistersOnceFindsByExactNameAndUnregisters) {
  TqcRegisteredClasses list;
  list.Register(&BaseInfo(), "Base|the base");
  list.Register(&LeafInfo(), "Leaf|a leaf");
  list.Register(&BaseInfo(), "Base again");
  ASSERT_EQ(list.GetCount(), 2);
  EXPECT_EQ(list.GetItem(0), &BaseInfo());
  EXPECT_EQ(list.GetDescription(0), "Base|the base");
  EXPECT_EQ(list.GetIndexByClass(&LeafInfo()), 1);
  EXPECT_EQ(list.GetIndexByClass(&OtherInfo()), -1);

  EXPECT_EQ(list.FindByClassName("TqcTestLeaf"), &LeafInfo());
  EXPECT_EQ(list.FindByClassName("tqctestleaf"), nullptr) << "names compare with case";
  EXPECT_EQ(list.FindByClassName("TqcTestMiddle"), nullptr);

  list.Unregister(&BaseInfo());
  list.Unregister(&OtherInfo());
  ASSERT_EQ(list.GetCount(), 1);
  EXPECT_EQ(list.FindByClassName("TqcTestBase"), nullptr);
  EXPECT_EQ(GetClass("TqcTestLeaf"), nullptr) << "a list without the flag leaves streaming alone";
}

TEST(QcRegisteredClasses, TheFlagAlsoRegistersForComponentStreaming) {
  TqcRegisteredClasses list(true);
  list.Register(&MiddleInfo(), "Middle");
  EXPECT_EQ(GetClass("TqcTestMiddle"), &MiddleInfo());
  UnRegisterClass(MiddleInfo());
}

TEST(QcRegisteredClassList, AncestorsStandBeforeDescendantsAndTheNearestRegistrationWins) {
  // Registration order -> expected order of item classes in the list.
  struct Case {
    std::vector<const TClassInfo*> registered;
    std::vector<const TClassInfo*> order;
  } cases[] = {
      {{&BaseInfo(), &LeafInfo()}, {&BaseInfo(), &LeafInfo()}},
      {{&LeafInfo(), &BaseInfo()}, {&BaseInfo(), &LeafInfo()}},
      {{&LeafInfo(), &MiddleInfo(), &BaseInfo()}, {&BaseInfo(), &MiddleInfo(), &LeafInfo()}},
      {{&BaseInfo(), &LeafInfo(), &MiddleInfo()}, {&BaseInfo(), &MiddleInfo(), &LeafInfo()}},
      {{&OtherInfo(), &LeafInfo(), &BaseInfo()}, {&OtherInfo(), &BaseInfo(), &LeafInfo()}},
  };
  for (const Case& t : cases) {
    TqcRegisteredClassList list;
    for (size_t i = 0; i < t.registered.size(); ++i) list.Register(t.registered[i], &HelperInfo(int(i % 3) + 1));
    ASSERT_EQ(list.GetCount(), int(t.order.size()));
    for (size_t i = 0; i < t.order.size(); ++i) EXPECT_EQ(list.GetItemClass(int(i)), t.order[i]) << i;
  }

  TqcRegisteredClassList list;
  list.Register(&BaseInfo(), &HelperInfo(1));
  EXPECT_EQ(list.FindClass(&LeafInfo()), &HelperInfo(1)) << "a derived class gets its ancestor's registration";
  EXPECT_EQ(list.FindClass(&OtherInfo()), nullptr);
  EXPECT_EQ(list.FindClass(nullptr), nullptr);
  list.Register(&MiddleInfo(), &HelperInfo(2));
  EXPECT_EQ(list.FindClass(&LeafInfo()), &HelperInfo(2));
  EXPECT_EQ(list.FindClass(&BaseInfo()), &HelperInfo(1));

  int index = -1;
  TqcRegisteredClassList onlyLeaf;
  onlyLeaf.Register(&OtherInfo(), &HelperInfo(3));
  onlyLeaf.Register(&LeafInfo(), &HelperInfo(1));
  EXPECT_FALSE(onlyLeaf.Find(&BaseInfo(), index));
  EXPECT_EQ(index, 1) << "a failed find points at the descendant's pair";

  list.Unregister(&MiddleInfo(), &HelperInfo(1));  // not this pair
  EXPECT_EQ(list.GetCount(), 2);
  list.Unregister(&MiddleInfo(), &HelperInfo(2));
  EXPECT_EQ(list.GetCount(), 1);
  EXPECT_EQ(list.FindClass(&LeafInfo()), &HelperInfo(1));
}

// ---------------------------------------------------------------- bases

namespace {

struct IqcTestInterface {
  virtual ~IqcTestInterface() = default;
  virtual int Answer() = 0;
};

class TqcTestImplementer : public TqcInterfacedPersistent, public IqcTestInterface {
public:
  using TqcInterfacedPersistent::TqcInterfacedPersistent;
  int Answer() override { return 42; }
};

}  // namespace

TEST(QcInterfacedPersistent, CountsNothingAndKeepsItsOwner) {
  TqcInterfacedPersistent owner;
  TqcTestImplementer owned(&owner);
  EXPECT_EQ(owner._AddRef(), -1);
  EXPECT_EQ(owner._Release(), -1);
  EXPECT_EQ(owned._AddRef(), -1) << "goes to the owner";
  EXPECT_EQ(owned._Release(), -1);
  EXPECT_EQ(owned.Owner(), &owner);
  EXPECT_EQ(owner.Owner(), nullptr);

  EXPECT_TRUE(qcSupports<IqcTestInterface>(&owned));
  EXPECT_FALSE(qcSupports<IqcTestInterface>(&owner));
  EXPECT_FALSE(qcSupports<IqcTestInterface>(nullptr));
  IqcTestInterface* intf = nullptr;
  ASSERT_NE(qcSupports(static_cast<TObject*>(&owned), intf), nullptr);
  EXPECT_EQ(intf->Answer(), 42);
}

namespace {

class TqcTestLinkedComponent : public TqcComponent {
public:
  using TqcComponent::TqcComponent;
  std::vector<TComponent*> Links;

protected:
  void GetFakeComponentLinks(std::vector<TComponent*>& AList) override { AList = Links; }
};

}  // namespace

TEST(QcComponent, FakeLinksAreFilledOnlyWhileDesignedOwnedAndAlive) {
  TComponent form;
  auto* c = new TqcTestLinkedComponent(&form);
  auto* a = new TComponent(&form);
  auto* b = new TComponent(&form);
  auto* d = new TComponent(&form);
  auto* e = new TComponent(&form);
  c->Links = {a, b, d, e};

  c->UpdateFakeComponentLinks();
  EXPECT_EQ(c->FakeComponentLink1(), nullptr) << "not designed";

  form.SetDesigning(true);
  c->Loaded();
  EXPECT_EQ(c->FakeComponentLink1(), a);
  EXPECT_EQ(c->FakeComponentLink2(), b);
  EXPECT_EQ(c->FakeComponentLink3(), d);

  c->Links = {b};
  c->UpdateFakeComponentLinks();
  EXPECT_EQ(c->FakeComponentLink1(), b);
  EXPECT_EQ(c->FakeComponentLink2(), nullptr);
  EXPECT_EQ(c->FakeComponentLink3(), nullptr);

  delete b;  // a link to a destroyed component goes
  EXPECT_EQ(c->FakeComponentLink1(), nullptr);

  TqcTestLinkedComponent unowned;
  unowned.SetDesigning(true);
  unowned.Links = {a};
  unowned.UpdateFakeComponentLinks();
  EXPECT_EQ(unowned.FakeComponentLink1(), nullptr) << "no owner";

  c->BeforeDestruction();
  EXPECT_TRUE(c->ComponentState() & csDestroying);
  c->Links = {a};
  c->UpdateFakeComponentLinks();
  EXPECT_EQ(c->FakeComponentLink1(), nullptr) << "being destroyed";
  const TPropInfo* link = TqcComponent::StaticClassInfo().FindProp("FakeComponentLink1");
  ASSERT_NE(link, nullptr);
  EXPECT_FALSE(link->StoredConst) << "nothing of a designer's to stream";
}

namespace {

class TqcTestTracked : public TObject {
public:
  TqcTestTracked(std::vector<int>& log, int id) : FLog(log), FId(id) {}
  ~TqcTestTracked() override { FLog.push_back(FId); }

private:
  std::vector<int>& FLog;
  int FId;
};

}  // namespace

TEST(QcObjectList, OwnsItsObjectsAndDestroysThemFirstToLast) {
  std::vector<int> destroyed;
  {
    TqcObjectList list;
    EXPECT_EQ(list.Add(new TqcTestTracked(destroyed, 1)), 0);
    EXPECT_EQ(list.Add(std::make_unique<TqcTestTracked>(destroyed, 2)), 1);
    EXPECT_EQ(list.GetCount(), 2);
    list.Clear();
    EXPECT_EQ(destroyed, (std::vector<int>{1, 2}));
    EXPECT_EQ(list.GetCount(), 0);
    list.Add(new TqcTestTracked(destroyed, 3));
    list.Add(new TqcTestTracked(destroyed, 4));
    EXPECT_THROW(list.GetItem(2), EListError);
    EXPECT_THROW(list.GetItem(-1), EListError);
  }
  EXPECT_EQ(destroyed, (std::vector<int>{1, 2, 3, 4}));
}

// ---------------------------------------------------------------- auto width

namespace {

struct TAutoWidthCase {
  const char* name;
  int available;
  std::vector<int> widths, minWidths;
  std::vector<bool> fixed;
  std::vector<int> expected;
};

std::vector<int> RunAutoWidth(int available, const std::vector<int>& widths, const std::vector<int>& mins,
                              const std::vector<bool>& fixed) {
  TqcAutoWidthObject obj(int(widths.size()));
  obj.AvailableWidth = available;
  for (size_t i = 0; i < widths.size(); ++i) {
    TqcAutoWidthItem* item = obj.AddItem();
    EXPECT_EQ(item->AutoWidth, -1);
    item->Width = widths[i];
    item->MinWidth = i < mins.size() ? mins[i] : 0;
    item->Fixed = i < fixed.size() && fixed[i];
  }
  obj.Calculate();
  std::vector<int> result;
  for (int i = 0; i < obj.GetCount(); ++i) result.push_back(obj.GetItem(i)->AutoWidth);
  return result;
}

}  // namespace

TEST(QcAutoWidthObject, SharesInProportionWithCumulativeRoundingMinimumsAndFixedItems) {
  const TAutoWidthCase cases[] = {
      {"thirds", 200, {100, 100, 100}, {}, {}, {67, 66, 67}},
      {"exact", 300, {100, 200}, {}, {}, {100, 200}},
      {"minimum takes its share", 150, {100, 100, 100}, {0, 90, 0}, {}, {30, 90, 30}},
      {"share equal to minimum", 150, {100, 100, 100}, {50, 0, 0}, {}, {50, 50, 50}},
      {"two minimums in one pass", 100, {10, 80, 10}, {30, 0, 30}, {}, {30, 40, 30}},
      {"a minimum settles in a later pass", 150, {100, 100, 100}, {0, 60, 45}, {}, {45, 60, 45}},
      {"the rest shared again", 120, {50, 50, 100}, {0, 40, 0}, {}, {27, 40, 53}},
      {"fixed keeps its width", 100, {50, 100, 100}, {}, {true, false, false}, {50, 25, 25}},
      {"fixed wider than available", 10, {50, 100, 100}, {0, 5, 5}, {true, false, false}, {50, 5, 5}},
      {"zero total gives minimums", 100, {0, 0}, {7, 9}, {}, {7, 9}},
      {"all fixed", 100, {10, 20}, {}, {true, true}, {10, 20}},
      {"zero-width item", 100, {0, 100}, {3, 0}, {}, {3, 97}},
      {"no items", 100, {}, {}, {}, {}},
  };
  for (const TAutoWidthCase& t : cases)
    EXPECT_EQ(RunAutoWidth(t.available, t.widths, t.minWidths, t.fixed), t.expected) << t.name;
}

TEST(QcAutoWidthObject, SumsNearThe32BitLimitsNeverOverflow) {
  std::vector<int> r = RunAutoWidth(INT_MAX, {INT_MAX, INT_MAX, INT_MAX}, {}, {});
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(int64_t(r[0]) + r[1] + r[2], int64_t(INT_MAX));
  for (int w : r) EXPECT_NEAR(w, INT_MAX / 3, 1);

  r = RunAutoWidth(INT_MIN, {INT_MAX, 1}, {INT_MIN, INT_MIN}, {});
  EXPECT_EQ(int64_t(r[0]) + r[1], int64_t(INT_MIN));

  r = RunAutoWidth(INT_MAX, {INT_MAX, INT_MAX}, {INT_MAX, 0}, {});
  EXPECT_EQ(r, (std::vector<int>{INT_MAX, 0}));

  r = RunAutoWidth(1000, {INT_MAX, INT_MAX, 5}, {0, 0, 0}, {false, true, false});
  EXPECT_EQ(r[1], INT_MAX);
  EXPECT_EQ(r[0], 0) << "nothing is left once the fixed item took more than there is";
}

TEST(QcAutoWidthObject, RandomDistributionsRespectMinimumsAndAddUpToTheAvailableWidth) {
  std::mt19937 rng(20261212);
  for (int round = 0; round < 2000; ++round) {
    int n = int(rng() % 8) + 1;
    std::vector<int> widths, mins;
    std::vector<bool> fixed;
    for (int i = 0; i < n; ++i) {
      widths.push_back(int(rng() % 300));
      mins.push_back(int(rng() % 60));
      fixed.push_back(rng() % 5 == 0);
    }
    int available = int(rng() % 1500);
    std::vector<int> r = RunAutoWidth(available, widths, mins, fixed);
    int64_t total = 0;
    bool anyShared = false;
    for (int i = 0; i < n; ++i) {
      total += r[size_t(i)];
      if (fixed[size_t(i)]) {
        EXPECT_EQ(r[size_t(i)], widths[size_t(i)]);
      } else {
        EXPECT_GE(r[size_t(i)], mins[size_t(i)]) << "round " << round;
        if (r[size_t(i)] != mins[size_t(i)]) anyShared = true;
      }
    }
    // Whenever an item took a proportional share, the shares used up what the
    // fixed items and minimums left exactly.
    if (anyShared) {
      EXPECT_EQ(total, available) << "round " << round;
    }
  }
}
