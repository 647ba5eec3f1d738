// Descendant classes through the controller's factories, grid mode, a provider
// that hands over its records one by one, and the editors' pending values.
#include <gtest/gtest.h>

#include "DataControllerTestSupport.h"

namespace {
const TqcValueTypeClass kInt = qcValueType<TqcIntegerValueType>();
using Rows = std::vector<String>;

class TTestSelection : public TqcDataSelection {
public:
  using TqcDataSelection::TqcDataSelection;
};

class TTestField : public TqcCustomDataField {
public:
  using TqcCustomDataField::TqcCustomDataField;
};

class TTestRelation : public TqcCustomDataRelation {
public:
  using TqcCustomDataRelation::TqcCustomDataRelation;
};

// A provider with data of its own: a cursor over rows, and a grid-mode switch.
class TCursorProvider : public TqcCustomDataProvider {
public:
  using TqcCustomDataProvider::TqcCustomDataProvider;
  bool IsGridMode() override { return GridMode; }
  bool IsBOF() override { return Position <= 0; }
  bool IsEOF() override { return Position >= int(Data.size()); }
  void First() override { Moves += "First "; Position = 0; }
  void Last() override { Moves += "Last "; Position = int(Data.size()) - 1; }
  void Next() override { Moves += "Next "; ++Position; }
  void Prior() override { Moves += "Prior "; --Position; }
  void MoveBy(int d) override { Moves += Format("MoveBy(%d) ", d); Position += d; }
  void Scroll(int d) override { Moves += Format("Scroll(%d) ", d); }
  Variant GetValue(int ARecordIndex, TqcCustomDataField* AField) override {
    if (ARecordIndex < 0 || Position < 0 || Position >= int(Data.size()))
      return TqcCustomDataProvider::GetValue(ARecordIndex, AField);
    return Data[size_t(Position)].at(size_t(AField->Index()));
  }

  std::vector<std::vector<Variant>> Data;
  int Position = 0;
  bool GridMode = false;
  String Moves;
};

class TFactoryController : public TTestController {
public:
  TFactoryController() { CreateParts(); }
  std::unique_ptr<TqcCustomDataField> CreateField(TqcCustomDataFieldList* l, TObject* item, bool internal) override {
    return std::make_unique<TTestField>(l, item, internal);
  }
  std::unique_ptr<TqcCustomDataRelation> CreateRelation(TqcCustomDataRelationList* l, TObject* item) override {
    return std::make_unique<TTestRelation>(l, item);
  }
  TCursorProvider* Cursor() const { return static_cast<TCursorProvider*>(Provider()); }
  bool DoSearchInGridMode(const String& text, bool forward, bool next) override {
    Searches.push_back(Format("%s,%d,%d", text.c_str(), int(forward), int(next)));
    ChangeFocusedRowIndex(GetRowCount() - 1);  // the provider moved: its row is focused
    return true;
  }
  void RemakeParts() { CreateParts(); }
  std::vector<String> Searches;

protected:
  std::unique_ptr<TqcCustomDataProvider> CreateProvider() override { return std::make_unique<TCursorProvider>(this); }
  std::unique_ptr<TqcDataSelection> CreateSelection() override { return std::make_unique<TTestSelection>(Info()); }
};
}  // namespace

TEST(qcDataControllerFactories, DescendantClassesAreUsed) {
  TFactoryController dc;
  EXPECT_NE(dynamic_cast<TCursorProvider*>(dc.Provider()), nullptr);
  EXPECT_NE(dynamic_cast<TTestSelection*>(dc.Info()->Selection()), nullptr);
  dc.AddTestItem(kInt);
  EXPECT_NE(dynamic_cast<TTestField*>(dc.GetItemField(0)), nullptr);

  TTestItem detailItem(7, "D");
  EXPECT_NE(dynamic_cast<TTestRelation*>(dc.GetRelations()->Add(&detailItem)), nullptr);
  TFactoryController other;
  other.GetRelations()->Assign(dc.GetRelations());
  ASSERT_EQ(other.GetRelations()->Count(), 1);
  EXPECT_NE(dynamic_cast<TTestRelation*>(other.GetRelations()->Items(0)), nullptr);
  EXPECT_EQ(other.GetRelations()->Items(0)->Item(), &detailItem);

  // The selection works as before through the descendant's class.
  dc.SetMultiSelect(true);
  dc.Fill({{Variant(1)}, {Variant(2)}});
  dc.SelectAll();
  EXPECT_EQ(dc.GetSelectedCount(), 2);
}

TEST(qcDataControllerFactories, RemadePartsKeepTheAttachedSource) {
  TFactoryController dc;
  dc.AddTestItem(kInt);
  TTableSource source;
  source.Rows = {{Variant(5)}, {Variant(6)}};
  dc.SetCustomDataSource(&source);
  dc.ChangeFocusedRowIndex(1);
  dc.SetMultiSelect(true);
  dc.ChangeRowSelection(0, true);
  TqcCustomDataProvider* old = dc.Provider();
  dc.RemakeParts();
  EXPECT_NE(dc.Provider(), old);
  EXPECT_EQ(dc.CustomDataSource(), &source);
  EXPECT_EQ(source.Provider(), dc.Provider());
  EXPECT_EQ(dc.GetRecordCount(), 2);
  EXPECT_EQ(dc.GetValue(1, 0).AsInteger(), 6);
  EXPECT_EQ(dc.GetSelectedCount(), 0) << "the new selection starts empty";
}

TEST(qcDataControllerGridMode, TheProviderMovesAndAnswers) {
  TFactoryController dc;
  dc.AddTestItem(kInt);
  TCursorProvider* p = dc.Cursor();
  dc.SetRecordCount(3);
  p->GridMode = true;
  p->Data.resize(3);
  dc.ChangeFocusedRowIndex(1);
  dc.Log.clear();

  dc.GotoFirst();
  dc.GotoNext();
  dc.GotoPrev();
  dc.GotoLast();
  EXPECT_EQ(dc.MoveBy(-2), -2);
  EXPECT_EQ(p->Moves, "First Next Prior Last MoveBy(-2) ");
  EXPECT_EQ(dc.GetFocusedRowIndex(), 1) << "the rows stay: the provider's window moves";
  EXPECT_TRUE(dc.Log.empty());

  p->Position = 0;
  EXPECT_TRUE(dc.IsBOF()) << "the focused row is 1, but the provider is at its start";
  EXPECT_FALSE(dc.IsEOF());
  p->Position = 3;
  EXPECT_TRUE(dc.IsEOF());

  dc.ClearSelection();
  EXPECT_EQ(dc.GetSelectedCount(), 0);
  EXPECT_TRUE(dc.Scroll(2));
  EXPECT_EQ(p->Moves.substr(p->Moves.size() - 10), "Scroll(2) ");
  EXPECT_TRUE(dc.IsRowSelected(1)) << "scrolling marks the focused row selected";

  p->GridMode = false;
  p->Moves.clear();
  EXPECT_FALSE(dc.Scroll(2));
  dc.GotoFirst();
  EXPECT_EQ(p->Moves, "");
  EXPECT_EQ(dc.GetFocusedRowIndex(), 0);
}

TEST(qcDataControllerGridMode, NoSortFilterOrRecordSummaries) {
  TFactoryController dc;
  dc.AddTestItem(kInt);
  dc.Fill({{Variant(1)}, {Variant(3)}, {Variant(2)}});
  dc.ChangeSorting(0, soDescending);
  EXPECT_EQ(dc.RowRecords(), (std::vector<int>{1, 2, 0}));

  dc.Cursor()->GridMode = true;
  dc.ChangeSorting(0, soAscending);
  EXPECT_EQ(dc.RowRecords(), (std::vector<int>{0, 1, 2})) << "the provider's order stands";

  dc.Filter()->AddItem(nullptr, dc.Items[0].get(), foEqual, Variant(1), "1");
  dc.Filter()->SetActive(true);
  EXPECT_FALSE(dc.Filter()->IsFiltering());
  EXPECT_EQ(dc.GetRowCount(), 3);

  int after = 0;
  dc.Summary()->OnAfterSummary = [&](TObject*) { ++after; };
  TqcDataSummaryItem* sum = dc.Summary()->FooterSummaryItems()->Add();
  sum->SetItemLink(dc.Items[0].get());
  sum->SetKind(skSum);
  EXPECT_GE(after, 1) << "the summary still reports";
  EXPECT_TRUE(dc.Summary()->FooterSummaryValue(0).IsNull()) << "no sum over a window of records";

  auto list = dc.Filter()->CreateDataValueList();
  list->Load(0);
  std::vector<String> texts;
  for (int i = 0; i < list->Count(); ++i) texts.push_back(list->Items(i).DisplayText);
  EXPECT_EQ(texts, (std::vector<String>{"(All)", "(Custom...)", "(Blanks)", "(NonBlanks)"}));

  dc.Cursor()->GridMode = false;
  dc.ChangeSorting(0, soDescending);
  EXPECT_EQ(dc.RowRecords(), (std::vector<int>{0})) << "back outside grid mode the filter and sort apply";
  EXPECT_EQ(dc.Summary()->FooterSummaryValue(0).AsInteger(), 1);
}

TEST(qcDataControllerGridMode, SearchGoesThroughTheController) {
  TFactoryController dc;
  dc.AddTestItem(kInt);
  dc.SetRecordCount(3);
  dc.Cursor()->GridMode = true;
  dc.ChangeFocusedRowIndex(0);
  EXPECT_TRUE(dc.Search()->Locate(0, "ab"));
  EXPECT_TRUE(dc.Search()->Searching()) << "the focus change of the search does not cancel it";
  EXPECT_EQ(dc.GetFocusedRowIndex(), 2);
  EXPECT_TRUE(dc.Search()->LocateNext(false));
  EXPECT_EQ(dc.Searches, (std::vector<String>{"ab,1,0", "ab,0,1"}));
  EXPECT_EQ(dc.Search()->SearchText(), "ab");
}

TEST(qcDataControllerGridMode, AProviderHandsOverItsRecordsOneByOne) {
  TFactoryController dc;
  dc.AddTestItem(kInt);
  dc.AddTestItem(qcValueType<TqcStringValueType>());
  TCursorProvider* p = dc.Cursor();
  p->Data = {{Variant(3), Variant("c")}, {Variant(1), Variant::Null()}, {Variant(2), Variant("b")}};
  p->Position = 2;
  dc.Log.clear();
  dc.LoadData();
  EXPECT_EQ(p->Moves, "First Next Next Next ");
  ASSERT_EQ(dc.GetRecordCount(), 3);
  EXPECT_EQ(dc.GetValue(0, 0).AsInteger(), 3);
  EXPECT_EQ(dc.GetValue(2, 1).AsString(), "b");
  EXPECT_TRUE(dc.GetValue(1, 1).IsNull());
  EXPECT_EQ(dc.Log, (Rows{"Data(4,-1,-1)"}));
  dc.ChangeSorting(0, soAscending);
  EXPECT_EQ(dc.RowRecords(), (std::vector<int>{1, 2, 0}));

  // In grid mode nothing is read ahead: the provider keeps its own window.
  p->GridMode = true;
  p->Moves.clear();
  dc.LoadData();
  EXPECT_EQ(p->Moves, "");
  EXPECT_EQ(dc.GetRecordCount(), 0);
}

// ---------------------------------------------------------------- editors' pending values

namespace {
// A view whose editor holds a value until the controller asks for it.
class TEditorView : public TTestController {
public:
  using TTestController::TTestController;
  void UpdateData() override {
    ++UpdateDataCalls;
    if (Refuse) throw Exception("Invalid value");
    SetEditValue(0, EditorValue);
  }
  int UpdateDataCalls = 0;
  Variant EditorValue;
  bool Refuse = false;
};
}  // namespace

TEST(qcDataControllerEdit, PendingEditorValuesAreWrittenOnPost) {
  TEditorView dc({kInt});
  dc.Fill({{Variant(1)}, {Variant(2)}});
  dc.ChangeFocusedRowIndex(0);
  TqcCustomDataProvider* p = dc.Provider();

  dc.Edit();
  dc.Post();
  EXPECT_EQ(dc.UpdateDataCalls, 0) << "nothing flagged, nothing asked";

  dc.Edit();
  p->SetEditorsPendingValues();
  dc.EditorValue = Variant(42);
  dc.Post();
  EXPECT_EQ(dc.UpdateDataCalls, 1);
  EXPECT_FALSE(p->EditorsHavePendingValues());
  EXPECT_FALSE(dc.IsEditingRecord());
  EXPECT_EQ(dc.GetValue(0, 0).AsInteger(), 42);

  // A refused value keeps the flag and the edit; cancelling drops both.
  dc.Edit();
  p->SetEditorsPendingValues();
  dc.Refuse = true;
  EXPECT_THROW(dc.Post(), Exception);
  EXPECT_TRUE(p->EditorsHavePendingValues());
  EXPECT_TRUE(dc.IsEditingRecord());
  dc.Cancel();
  EXPECT_FALSE(p->EditorsHavePendingValues());
  EXPECT_FALSE(dc.IsEditingRecord());
  EXPECT_EQ(dc.UpdateDataCalls, 2);

  // Moving the focus posts, and so writes the editors' values first.
  dc.Refuse = false;
  dc.Edit();
  p->SetEditorsPendingValues();
  dc.EditorValue = Variant(7);
  dc.ChangeFocusedRowIndex(1);
  EXPECT_EQ(dc.GetValue(0, 0).AsInteger(), 7);
  EXPECT_EQ(dc.UpdateDataCalls, 3);
}
