// The grid data source over published properties, read through a data
// controller whose items stand in for grid columns: values and texts by
// property kind, dates by the clock, collections swapped, refused and emptied;
// the default editors its value types choose, each made when first asked for.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "controls/qcData.h"
#include "editors/qcEditDataRegisteredRepositoryItems.h"
#include "editors/qcEditRepositoryItems.h"
#include "engine/QM1DataObjects.h"
#include "engine/uClient.h"
#include "ui/QM1qcGridRttiData.h"

namespace {

enum TShade { shLight, shDark, shDeep };

const TTypeInfo* TypeInfo_TShade() {
  static const TTypeInfo t = MakeEnumTypeInfo("TShade", {"shLight", "shDark", "shDeep"});
  return &t;
}
const TTypeInfo* TypeInfo_TShades() {
  static const TTypeInfo t = MakeSetTypeInfo("TShades", TypeInfo_TShade());
  return &t;
}
const TTypeInfo* TypeInfoOfKind(TTypeKind kind, const char* name) {
  static std::vector<std::unique_ptr<TTypeInfo>> made;
  made.push_back(std::make_unique<TTypeInfo>());
  made.back()->Kind = kind;
  made.back()->Name = name;
  return made.back().get();
}
const TTypeInfo* TypeInfo_TNotifyEvent() {
  static const TTypeInfo* t = TypeInfoOfKind(tkMethod, "TNotifyEvent");
  return t;
}
const TTypeInfo* TypeInfo_TPoint() {
  static const TTypeInfo* t = TypeInfoOfKind(tkRecord, "TPoint");
  return t;
}

// One property of each kind the data source reads.
class TKindsItem : public TCollectionItem {
  QM_DECLARE_CLASSINFO()
public:
  int32_t Count = 0;
  int64_t Letter = 'A';
  bool Done = false;
  int64_t Shade = shLight;
  double Ratio = 0;
  TDateTime Stamp = 0;
  String Name;
  int64_t Shades = 0;
  TPersistent* Ref = nullptr;
  Variant Extra;
  int64_t Big = 0;
  int64_t Handler = 0;
  int64_t Corner = 0;
};

const TClassInfo& TKindsItem::StaticClassInfo() {
  static const TClassInfo info = [] {
    TPublisher<TKindsItem> p;
    p.Int("Count", &TKindsItem::Count);
    p.Char("Letter", &TKindsItem::Letter, &TKindsItem::Letter);
    p.Bool("Done", &TKindsItem::Done);
    p.Ordinal("Shade", TypeInfo_TShade(), &TKindsItem::Shade, &TKindsItem::Shade);
    p.Double("Ratio", &TKindsItem::Ratio);
    p.DateTime("Stamp", &TKindsItem::Stamp);
    p.Str("Name", &TKindsItem::Name);
    p.Ordinal("Shades", TypeInfo_TShades(), &TKindsItem::Shades, &TKindsItem::Shades);
    p.Obj("Ref", &TKindsItem::Ref, &TKindsItem::Ref, &TPersistent::StaticClassInfo());
    p.Var("Extra", &TKindsItem::Extra, &TKindsItem::Extra);
    p.Int64("Big", &TKindsItem::Big);
    p.Ordinal("OnChange", TypeInfo_TNotifyEvent(), &TKindsItem::Handler, &TKindsItem::Handler);
    p.Ordinal("Corner", TypeInfo_TPoint(), &TKindsItem::Corner, &TKindsItem::Corner);
    return p.Build("TKindsItem", &TCollectionItem::StaticClassInfo());
  }();
  return info;
}

class TKindsList : public TCollection {
public:
  TKindsList() : TCollection(TKindsItem::StaticClassInfo()) {}
  TKindsItem* Add() { return static_cast<TKindsItem*>(TCollection::Add()); }
};

// A column as the data source sees one: an item of the data controller whose
// binding keeps the bound property and sets the item's value type.
class TColumn;
struct TColumnBinding {
  TColumn* Owner;
  void* Data = nullptr;
  TColumn* Item() const { return Owner; }
  void SetValueTypeClass(TqcValueTypeClass Value);
};

class TColumn : public TObject {
public:
  TColumn(TqcDataController* dc) : DC(dc) {}
  TColumnBinding* DataBinding() { return &Binding; }
  TqcDataController* DC;
  TColumnBinding Binding{this};
};

void TColumnBinding::SetValueTypeClass(TqcValueTypeClass Value) {
  Owner->DC->SetItemValueTypeClass(Owner->DC->GetItemIndex(Owner), Value);
}

// A column whose TColumn part does not start the object: another polymorphic
// base comes first, so the column sits at an offset inside it.
struct TBadge {
  virtual ~TBadge() = default;
  int Colour = 0;
};
class TBadgedColumn : public TBadge, public TColumn {
public:
  using TColumn::TColumn;
};

// An object with two TObject parts, reachable through either of them.
struct TTagObject : TObject {
  int Tag = 0;
};
class TTaggedItem : public TTagObject, public TCollectionItem {};

class RttiDataSource : public ::testing::Test {
protected:
  void TearDown() override {
    DC.SetCustomDataSource(nullptr);
    SetNowClock(nullptr);
  }
  // A column bound to the property; answers its item index.
  int Bind(TQM1RttiCustomDataSource& source, const String& property) {
    Columns.push_back(std::make_unique<TColumn>(&DC));
    DC.AddItem(Columns.back().get());
    source.BindColumn(Columns.back()->DataBinding(), property);
    return DC.ItemCount() - 1;
  }
  TqcDataController DC;
  std::vector<std::unique_ptr<TColumn>> Columns;
};

}  // namespace

TEST_F(RttiDataSource, EachPropertyKindGivesItsValueTypeValueAndText) {
  TKindsList list;
  TPersistent referenced;
  TKindsItem* item = list.Add();
  item->Count = -42;
  item->Letter = 'Q';
  item->Done = true;
  item->Shade = shDeep;
  item->Ratio = 2.5;
  item->Name = "Harbour & Co";
  item->Shades = (1 << shLight) | (1 << shDeep);
  item->Ref = &referenced;
  item->Extra = Variant(7);
  item->Big = int64_t(1) << 40;
  TQM1RttiCustomDataSource source(&list);
  struct TCase {
    const char* property;
    TqcValueTypeClass type;
    Variant value;
    String text;
  };
  const TCase cases[] = {
      {"Count", qcValueType<TqcIntegerValueType>(), Variant(-42), "-42"},
      {"Letter", qcValueType<TqcVariantValueType>(), Variant(int('Q')), "81"},
      {"Done", qcValueType<TqcBooleanValueType>(), Variant(true), "True"},
      {"Shade", qcValueType<TqcVariantValueType>(), Variant("shDeep"), "shDeep"},
      {"Ratio", qcValueType<TqcFloatValueType>(), Variant(2.5), FloatToStr(2.5)},
      {"Name", qcValueType<TqcStringValueType>(), Variant("Harbour & Co"), "Harbour & Co"},
      {"Shades", qcValueType<TqcVariantValueType>(), Variant("shLight,shDeep"), "shLight,shDeep"},
      {"Ref", qcValueType<TqcVariantValueType>(), Variant(int64_t(reinterpret_cast<intptr_t>(&referenced))),
       IntToStr(int64_t(reinterpret_cast<intptr_t>(&referenced)))},
      {"Extra", qcValueType<TqcVariantValueType>(), Variant(7), "7"},
      {"Big", qcValueType<TqcVariantValueType>(), Variant(double(int64_t(1) << 40)), "1099511627776"},
      {"OnChange", qcValueType<TqcVariantValueType>(), Variant("TNotifyEvent"), "TNotifyEvent"},
  };
  for (const TCase& c : cases) Bind(source, c.property);
  DC.SetCustomDataSource(&source);
  ASSERT_EQ(DC.GetRecordCount(), 1);
  for (int i = 0; i < int(std::size(cases)); ++i) {
    const TCase& c = cases[i];
    EXPECT_EQ(DC.GetItemValueTypeClass(i), c.type) << c.property;
    SCOPED_TRACE(c.property);
    Variant v = source.GetValue(source.GetRecordHandleByIndex(0), source.GetItemHandle(i));
    EXPECT_EQ(VarType(v), VarType(c.value)) << c.property;
    EXPECT_EQ(VarToStr(v), VarToStr(c.value)) << c.property << ": " << VarToStr(v);
    EXPECT_EQ(DC.GetDisplayText(0, i), c.text) << c.property;
  }
  // the data controller's copy follows the column's value type
  EXPECT_EQ(DC.GetValue(0, 0).AsInteger(), -42);
  EXPECT_TRUE(DC.GetValue(0, 2).AsBoolean());
}

TEST_F(RttiDataSource, APropertyOfAKindWithoutAVariantFormIsRefusedByName) {
  TKindsList list;
  list.Add();
  TQM1RttiCustomDataSource source(&list);
  int corner = Bind(source, "Corner");
  try {
    source.GetValue(source.GetRecordHandleByIndex(0),
                    reinterpret_cast<TqcDataItemHandle>(Columns[size_t(corner)]->Binding.Data));
    FAIL() << "a record property has no value";
  } catch (const EPropertyConvertError& e) {
    EXPECT_STREQ(e.what(), "Invalid property type: TPoint");
  }
}

TEST_F(RttiDataSource, AnUnknownPropertyNameRaisesNamingIt) {
  TQM1RttiCustomDataSource source(TKindsItem::StaticClassInfo());
  TColumn column(&DC);
  DC.AddItem(&column);
  try {
    source.BindColumn(column.DataBinding(), "Colour");
    FAIL() << "no such property";
  } catch (const EPropertyError& e) {
    EXPECT_NE(String(e.what()).find("Colour"), String::npos) << e.what();
  }
  EXPECT_EQ(column.Binding.Data, nullptr) << "nothing is bound";
  // names compare without regard to case, as published names do
  source.BindColumn(column.DataBinding(), "count");
  EXPECT_EQ(static_cast<const TPropInfo*>(column.Binding.Data)->Name, "Count");
  DC.RemoveItem(&column);
}

TEST_F(RttiDataSource, DatesShowEmptyTimeOnlyTodayOrDateAndTime) {
  FormatSettings().ShortDateFormat = "yyyy-mm-dd";
  FormatSettings().LongTimeFormat = "hh:nn:ss";
  const TDateTime today = EncodeDate(2026, 12, 12);
  SetNowClock([&] { return today + EncodeTime(20, 0, 0, 0); });
  TKindsList list;
  struct TCase {
    TDateTime stamp;
    const char* text;
  };
  const TCase cases[] = {
      {0, ""},                                                   // the zero date
      {0.5, ""},                                                 // below one day: no date either
      {today + EncodeTime(14, 5, 0, 0), "14:05:00"},             // today: only the time
      {today - 1 + EncodeTime(14, 5, 0, 0), "2026-12-11 14:05:00"},  // yesterday: date and time
      {today + 1, "2026-12-13"},                                 // tomorrow at midnight: the date alone
  };
  for (const TCase& c : cases) list.Add()->Stamp = c.stamp;
  TQM1RttiCustomDataSource source(&list);
  int stamp = Bind(source, "Stamp");
  DC.SetCustomDataSource(&source);
  for (int r = 0; r < int(std::size(cases)); ++r) EXPECT_EQ(DC.GetDisplayText(r, stamp), cases[r].text) << r;
  // sorting by the date orders the records by time
  DC.ChangeSorting(stamp, soDescending);
  EXPECT_EQ(DC.GetRowInfo(0).RecordIndex, 4);
  EXPECT_EQ(DC.GetRowInfo(4).RecordIndex, 0);
  GetFormatSettings();
}

TEST_F(RttiDataSource, CollectionsAreSwappedEmptiedAndRefusedWhenOfAnotherClass) {
  THistoryList first, second;
  TTestReportList reports;
  for (const char* action : {"Online", "Connected"}) static_cast<THistoryItem*>(first.Add())->Action = action;
  static_cast<THistoryItem*>(second.Add())->Action = "Offline";
  TQM1RttiCustomDataSource source(&first);
  EXPECT_EQ(&source.ItemClass(), &THistoryItem::StaticClassInfo());
  int action = Bind(source, "Action");
  DC.SetCustomDataSource(&source);
  ASSERT_EQ(DC.GetRecordCount(), 2);
  EXPECT_EQ(DC.GetDisplayText(1, action), "Connected");

  source.SetCollection(&second);
  ASSERT_EQ(DC.GetRecordCount(), 1);
  EXPECT_EQ(DC.GetDisplayText(0, action), "Offline");

  try {
    source.SetCollection(&reports);
    FAIL() << "test reports are not history entries";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "List of different type");
  }
  EXPECT_EQ(source.Collection(), &second) << "the collection stays";
  EXPECT_EQ(DC.GetDisplayText(0, action), "Offline");

  source.SetCollection(nullptr);
  EXPECT_EQ(DC.GetRecordCount(), 0);
  EXPECT_EQ(source.GetRecordHandleByIndex(0), 0);

  // the records follow the list when it changes and the change is signalled
  source.SetCollection(&first);
  static_cast<THistoryItem*>(first.Add())->Action = "Disconnect";
  source.DataChanged();
  ASSERT_EQ(DC.GetRecordCount(), 3);
  EXPECT_EQ(DC.GetDisplayText(2, action), "Disconnect");
}

TEST_F(RttiDataSource, WithoutACollectionOrABindingNothingIsRead) {
  TQM1RttiCustomDataSource source(TSiteServerEx::StaticClassInfo());
  int code = Bind(source, "SiteCode");
  int online = Bind(source, "Online");
  DC.SetCustomDataSource(&source);
  EXPECT_EQ(DC.GetRecordCount(), 0);
  EXPECT_EQ(DC.GetItemValueTypeClass(online), qcValueType<TqcBooleanValueType>());
  EXPECT_TRUE(source.GetValue(0, source.GetItemHandle(code)).IsNull());
  EXPECT_EQ(source.GetItemHandle(99), 0);
  // an item that no binding names reads as Null
  TColumn unbound(&DC);
  DC.AddItem(&unbound);
  TSiteServerListEx sites;
  sites.Add()->SiteCode = "S1";
  source.SetCollection(&sites);
  EXPECT_EQ(DC.GetDisplayText(0, code), "S1");
  EXPECT_TRUE(DC.GetValue(0, DC.ItemCount() - 1).IsNull());
  DC.RemoveItem(&unbound);
}

TEST_F(RttiDataSource, ALargeListIsShownAndSorted) {
  THistoryList list;
  const int n = 100000;
  for (int i = 0; i < n; ++i) {
    auto* h = static_cast<THistoryItem*>(list.Add());
    h->HistoryID = i + 1;
    h->Timestamp = 46000.0 + double((i * 7919) % n) / 24.0;
  }
  TQM1RttiCustomDataSource source(&list);
  int stamp = Bind(source, "Timestamp");
  DC.SetCustomDataSource(&source);
  ASSERT_EQ(DC.GetRecordCount(), n);
  DC.ChangeSorting(stamp, soAscending);
  double previous = -1;
  for (int r = 0; r < n; r += 997) {
    double t = DC.GetValue(DC.GetRowInfo(r).RecordIndex, stamp).AsDouble();
    EXPECT_GE(t, previous);
    previous = t;
  }
}

TEST(RememberedCast, AnswersAsDynamicCastWhateverClassesAndPartsComeInTurn) {
  TKindsItem kinds;
  TCollectionItem plainItem;
  TPersistent notAnItem;
  TTaggedItem tagged;
  TObject* taggedAsTag = static_cast<TTagObject*>(&tagged);
  TObject* taggedAsItem = static_cast<TCollectionItem*>(&tagged);
  ASSERT_NE(static_cast<void*>(taggedAsTag), static_cast<void*>(taggedAsItem));
  // repeats let a remembered class answer; the changes of class and of part
  // must not reuse what was remembered for another
  TObject* const turns[] = {&kinds,       &kinds,       &notAnItem,   &kinds,        &plainItem, &plainItem,
                            taggedAsItem, taggedAsItem, taggedAsTag,  taggedAsTag,   nullptr,    taggedAsItem,
                            &notAnItem,   &notAnItem,   taggedAsTag,  &kinds};
  TRememberedCast<TCollectionItem> cast;
  for (size_t i = 0; i < std::size(turns); ++i)
    EXPECT_EQ(cast(turns[i]), turns[i] ? dynamic_cast<TCollectionItem*>(turns[i]) : nullptr) << "turn " << i;
  EXPECT_EQ(cast(taggedAsTag), static_cast<TCollectionItem*>(&tagged));
}

TEST(CollectionAdd, AFactoryThatStopsMakingItemsIsRefusedEveryTime) {
  // a class whose factory makes an item first and then something else
  int made = 0;
  const TClassInfo fickle("TFickle", &TCollectionItem::StaticClassInfo(),
                          [&made]() -> TObject* {
                            if (made++ % 2 == 0) return static_cast<TCollectionItem*>(new TTaggedItem);
                            return new TTagObject;
                          },
                          {});
  TCollection list(fickle);
  for (int round = 0; round < 2; ++round) {
    TCollectionItem* item = list.Add();
    ASSERT_NE(dynamic_cast<TTaggedItem*>(item), nullptr);
    EXPECT_EQ(item->Collection(), &list);
    EXPECT_THROW(list.Add(), EInvalidOperation) << "round " << round;
  }
  EXPECT_EQ(list.Count(), 2);
}

TEST_F(RttiDataSource, ColumnsOfSeveralClassesAndOtherItemsKeepTheirOwnProperties) {
  TKindsList list;
  TKindsItem* item = list.Add();
  item->Count = 5;
  item->Name = "Quay";
  item->Ratio = 0.25;
  TQM1RttiCustomDataSource source(&list);
  int count = Bind(source, "Count");
  // a column of a derived class sitting at an offset, and an item that is no column
  TBadgedColumn badged(&DC);
  DC.AddItem(&badged);
  source.BindColumn(badged.DataBinding(), "Name");
  const int name = DC.ItemCount() - 1;
  TPersistent stranger;
  DC.AddItem(&stranger);
  const int strange = DC.ItemCount() - 1;
  int ratio = Bind(source, "Ratio");
  DC.SetCustomDataSource(&source);
  // in turns, so that each read follows a read of another kind of item
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(DC.GetDisplayText(0, name), "Quay");
    EXPECT_EQ(DC.GetValue(0, count).AsInteger(), 5);
    EXPECT_TRUE(DC.GetValue(0, strange).IsNull());
    EXPECT_EQ(DC.GetValue(0, ratio).AsDouble(), 0.25);
    EXPECT_EQ(source.GetItemHandle(strange), 0);
  }
  DC.RemoveItem(&stranger);
  DC.RemoveItem(&badged);
}

// ---------------------------------------------------------------- default editors

namespace {

// Every test begins with a new map of default editors (the editors are started
// for the whole test program) and leaves none behind: the next use makes one.
class DefaultEditors : public ::testing::Test {
protected:
  void SetUp() override { qcFinalizeEditDataRegisteredRepositoryItems(); }
  void TearDown() override { qcFinalizeEditDataRegisteredRepositoryItems(); }
  static int CountOf(const char* AClassName) {
    TqcEditRepository* ARepository = GetDefaultEditRepository();
    int N = 0;
    for (int I = 0; I < ARepository->Count(); ++I) N += ARepository->Items(I)->ClassName() == AClassName;
    return N;
  }
};

String ClassOf(const TqcEditRepositoryItem* AItem) { return AItem ? AItem->ClassName() : String("none"); }

}  // namespace

TEST_F(DefaultEditors, ThePropertyKindsOfTheClientsListsMakeNoDateOrCurrencyEditor) {
  // The client's grids are bound to published properties: a date-time property
  // is a floating-point value to them, shown as text. Choosing their editors
  // makes the text and check box items alone.
  const int ADates = CountOf("TqcEditRepositoryDateItem"), ACurrencies = CountOf("TqcEditRepositoryCurrencyItem");
  TqcEditDataRegisteredRepositoryItems* AMap = qcGetDefaultEditDataRepositoryItems();
  for (const TPropInfo* AProp : TKindsItem::StaticClassInfo().PropList()) {
    TqcEditRepositoryItem* AItem = AMap->GetItemByValueType(TQM1RttiCustomDataSource::ValueTypeClassOf(AProp));
    EXPECT_EQ(ClassOf(AItem), AProp->Name == "Done" ? "TqcEditRepositoryCheckBoxItem" : "TqcEditRepositoryTextItem")
        << AProp->Name;
  }
  EXPECT_EQ(CountOf("TqcEditRepositoryDateItem"), ADates);
  EXPECT_EQ(CountOf("TqcEditRepositoryCurrencyItem"), ACurrencies);
  EXPECT_EQ(AMap->WaitingCount(), 2);
  // a date-time column made later gets its date editor then, once
  TqcEditRepositoryItem* ADate = AMap->GetItemByValueType(qcValueType<TqcDateTimeValueType>());
  EXPECT_EQ(ClassOf(ADate), "TqcEditRepositoryDateItem");
  EXPECT_EQ(AMap->GetItemByValueType(qcValueType<TqcDateTimeValueType>()), ADate);
  EXPECT_EQ(CountOf("TqcEditRepositoryDateItem"), ADates + 1);
  EXPECT_EQ(AMap->WaitingCount(), 1);
}

TEST_F(DefaultEditors, ItemsNotMadeYetAnswerAsThoughTheyWereMade) {
  // What happens to the map, then what a Boolean column gets and how many
  // entries of value types the map holds (as many as with every item made at once).
  const struct {
    const char* Event;
    void (*Do)(TqcEditDataRegisteredRepositoryItems*);
    const char* Boolean;
    size_t Typed;
  } ACases[] = {
      {"nothing", [](TqcEditDataRegisteredRepositoryItems*) {}, "TqcEditRepositoryCheckBoxItem", 1},
      {"another item registered under the key (the first one stays)",
       [](TqcEditDataRegisteredRepositoryItems* M) {
         M->RegisterItem(TqcEditDataRegisteredRepositoryItems::KeyOf(qcValueType<TqcBooleanValueType>()), -1,
                         GetDefaultEditRepository()->CreateItem(qcEditRepositoryItemClass<TqcEditRepositoryTextItem>()));
       },
       "TqcEditRepositoryCheckBoxItem", 1},
      {"the default item unregistered",
       [](TqcEditDataRegisteredRepositoryItems* M) { M->UnregisterDefaultItem(-1); }, "TqcEditRepositoryCheckBoxItem",
       3},
      {"the default item destroyed alone",
       [](TqcEditDataRegisteredRepositoryItems* M) { delete M->GetDefaultItem(); }, "TqcEditRepositoryCheckBoxItem", 3},
      {"the Boolean entry unregistered",
       [](TqcEditDataRegisteredRepositoryItems* M) {
         M->UnregisterItem(TqcEditDataRegisteredRepositoryItems::KeyOf(qcValueType<TqcBooleanValueType>()), -1);
       },
       "TqcEditRepositoryTextItem", 0},
      {"the waiting items forgotten", [](TqcEditDataRegisteredRepositoryItems* M) { M->ForgetWaitingItems(); },
       "TqcEditRepositoryTextItem", 0},
  };
  for (const auto& C : ACases) {
    qcFinalizeEditDataRegisteredRepositoryItems();
    TqcEditDataRegisteredRepositoryItems* AMap = qcGetDefaultEditDataRepositoryItems();
    EXPECT_EQ(AMap->WaitingCount(), 3) << C.Event;
    EXPECT_TRUE(AMap->TypedList().empty()) << C.Event;
    C.Do(AMap);
    TqcEditRepositoryItem* AItem = AMap->GetItemByValueType(qcValueType<TqcBooleanValueType>());
    EXPECT_EQ(ClassOf(AItem), C.Boolean) << C.Event;
    if (AItem) {
      EXPECT_EQ(AItem->Repository(), GetDefaultEditRepository()) << C.Event;
    }
    EXPECT_EQ(AMap->TypedList().size(), C.Typed) << C.Event;
  }
}
