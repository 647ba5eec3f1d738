// The banded view's model: bands, band rows and column positions, their rules
// for moves, hiding, deletion and loading, the invariants under random
// changes, stored layouts restored in any order, and bad stored values.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <set>

#include "grid/qcGridBandedTableController.h"
#include "grid/qcGridBandedTableView.h"
#include "grid_test_support.h"
#include "platform/rtl/Streaming.h"

namespace qcgridbandedmodel {

// Each test starts with one view on a root level of its own and builds bands and columns through
// the helpers. Place, Rows and VisibleBands turn the model into short strings, so an expected
// layout reads as one literal. CheckInvariants then rebuilds the lists from the single columns and
// bands and compares them with what the model keeps.
class GridBandedModel : public qcgridtest::QcGridTest {
public:
  void SetUp() override {
    QcGridTest::SetUp();
    view = NewView();
  }
  // Hangs the new view on a new root level, so one grid can hold several views side by side. The
  // member view is not changed; a caller that wants the helpers to use the new view must assign
  // it.
  TqcGridBandedTableView* NewView() {
    auto* v = qcCreateGridView<TqcGridBandedTableView>(form);
    TqcGridLevel* level = grid->RootLevel()->Add();
    level->SetGridView(v);
    return v;
  }
  void AddBands(int ACount, TqcGridBandedTableView* AView = nullptr) {
    AView = AView ? AView : view;
    // The caption takes its number from the count after the add, so the first band is B0. Captions
    // are not unique once bands are deleted: with B0 B1 B2, deleting B0 and adding one gives a
    // second B2.
    for (int i = 0; i < ACount; ++i) AView->Bands()->Add()->SetCaption("B" + IntToStr(AView->Bands()->Count() - 1));
  }
  // No band is set here. Outside loading the view itself puts the column into its first visible
  // band, and the tests rely on that for their starting layout.
  TqcGridBandedColumn* AddColumn(const String& ACaption, TqcGridBandedTableView* AView = nullptr) {
    TqcGridBandedColumn* column = (AView ? AView : view)->CreateColumn();
    column->SetCaption(ACaption);
    return column;
  }
  TqcGridBand* Band(int AIndex) { return view->Bands()->Items(AIndex); }
  // "row/col" of a column, "-" without band.
  static String Place(TqcGridBandedColumn* AColumn) {
    const TqcGridBandedColumnPosition* p = AColumn->Position();
    if (p->BandIndex() < 0) return "-";
    // The band index stands before the colon: the second column in the first row of band 0 gives
    // "0:0/1".
    return IntToStr(p->BandIndex()) + ":" + IntToStr(p->RowIndex()) + "/" + IntToStr(p->ColIndex());
  }
  // The captions of a band's rows: "a b|c".
  static String Rows(TqcGridBand* ABand) {
    // Lists hidden columns too, as it goes over the items and not the visible items. A band
    // without rows and a band with one empty row both give an empty text, so tests that care about
    // the difference ask for the row count.
    String text;
    for (int r = 0; r < ABand->Rows()->Count(); ++r) {
      if (r) text += "|";
      TqcGridBandRow* row = ABand->Rows()->Items(r);
      for (int c = 0; c < row->Count(); ++c) text += (c ? " " : "") + row->Items(c)->Caption();
    }
    return text;
  }
  static String VisibleBands(TqcGridBandedTableView* AView) {
    // The captions are joined without a separator, which stays readable because the tests use
    // single letters or B with one digit.
    String text;
    for (int i = 0; i < AView->Bands()->VisibleCount(); ++i) text += AView->Bands()->VisibleItems(i)->Caption();
    return text;
  }

  // Every rule of the model, checked whole.
  static void CheckInvariants(TqcGridBandedTableView* AView) {
    TqcGridBands* bands = AView->Bands();
    for (int i = 0; i < AView->ColumnCount(); ++i) {
      TqcGridBandedColumn* column = AView->Columns(i);
      SCOPED_TRACE(column->Caption());
      TqcGridBand* band = column->Band();
      // The search goes through every band and does not stop at the first hit, so a column listed
      // twice, in one band or in two, is counted twice and fails.
      int listed = 0;
      for (int b = 0; b < bands->Count(); ++b)
        for (int c = 0; c < bands->Items(b)->ColumnCount(); ++c)
          if (bands->Items(b)->Columns(c) == column) {
            ++listed;
            EXPECT_EQ(bands->Items(b), band);
          }
      EXPECT_EQ(listed, band ? 1 : 0) << "in at most one band, and in its band's list";
      // Without a band all three indexes must be -1 together and the column cannot be shown. There
      // is no row to look in, so the row check is skipped.
      if (!band) {
        EXPECT_EQ(column->Position()->BandIndex(), -1);
        EXPECT_EQ(column->Position()->RowIndex(), -1);
        EXPECT_EQ(column->Position()->ColIndex(), -1);
        EXPECT_FALSE(column->GetActuallyVisible());
        continue;
      }
      // The indexes a column reports are compared with the place where it is really found, so an
      // index left stale by a move or a deletion shows up here.
      int rows = 0;
      for (int r = 0; r < band->Rows()->Count(); ++r)
        for (int c = 0; c < band->Rows()->Items(r)->Count(); ++c)
          if (band->Rows()->Items(r)->Items(c) == column) {
            ++rows;
            EXPECT_EQ(column->Position()->RowIndex(), r);
            EXPECT_EQ(column->Position()->ColIndex(), c);
          }
      EXPECT_EQ(rows, 1) << "in exactly one row of its band";
      EXPECT_EQ(column->Position()->BandIndex(), band->Index());
    }
    for (int b = 0; b < bands->Count(); ++b) {
      TqcGridBand* band = bands->Items(b);
      std::vector<TqcGridBandRow*> visibleRows;
      for (int r = 0; r < band->Rows()->Count(); ++r) {
        TqcGridBandRow* row = band->Rows()->Items(r);
        // A test that makes an empty row through SetCount has to remove it again before this check
        // runs.
        EXPECT_GT(row->Count(), 0) << "no empty row in band " << b;
        std::vector<TqcGridBandedColumn*> visible;
        for (int c = 0; c < row->Count(); ++c) {
          EXPECT_EQ(row->Items(c)->Band(), band);
          // IsVisibleInRow is asked and not GetActuallyVisible, because a hidden band still keeps
          // the visible lists of its rows.
          if (row->Items(c)->IsVisibleInRow()) visible.push_back(row->Items(c));
        }
        // The next loop indexes by the expected size, so a wrong count has to stop here. ASSERT
        // returns from this function only; the calling test goes on unless it looks at HasFailure.
        ASSERT_EQ(row->VisibleCount(), int(visible.size()));
        for (size_t c = 0; c < visible.size(); ++c) EXPECT_EQ(row->VisibleItems(int(c)), visible[c]);
        // A row counts as visible as soon as one of its columns does.
        if (!visible.empty()) visibleRows.push_back(row);
      }
      ASSERT_EQ(band->Rows()->VisibleCount(), int(visibleRows.size()));
      for (size_t r = 0; r < visibleRows.size(); ++r) EXPECT_EQ(band->Rows()->VisibleItems(int(r)), visibleRows[r]);
    }
    // visible bands: left-fixed, unfixed, right-fixed, each in collection order
    std::vector<TqcGridBand*> expected;
    int left = 0, right = 0;
    // The outer loop gives the order of the groups and the inner one the collection order within a
    // group. Bands 0, 1, 2 fixed right, none, left give 2, 1, 0, with one left and one right.
    for (TqcGridBandFixedKind kind : {fkLeft, fkNone, fkRight})
      for (int b = 0; b < bands->Count(); ++b)
        if (bands->Items(b)->Visible() && bands->Items(b)->FixedKind() == kind) {
          expected.push_back(bands->Items(b));
          left += kind == fkLeft;
          right += kind == fkRight;
        }
    ASSERT_EQ(bands->VisibleCount(), int(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(bands->VisibleItems(int(i)), expected[i]);
    EXPECT_EQ(bands->LeftCount(), left);
    EXPECT_EQ(bands->RightCount(), right);
    // the view's visible columns: the columns shown, in band, row and place order
    std::vector<TqcCustomGridTableItem*> shown;
    for (int i = 0; i < AView->ColumnCount(); ++i)
      if (AView->Columns(i)->GetActuallyVisible()) shown.push_back(AView->Columns(i));
    // The comparison is the view's own, so this part checks that the visible list and each
    // VisibleIndex agree with it. The collection order in which the columns were gathered no
    // longer matters after the sort.
    std::sort(shown.begin(), shown.end(), &TqcGridBandedTableView::VisibleColumnBefore);
    ASSERT_EQ(AView->VisibleColumnCount(), int(shown.size()));
    for (size_t i = 0; i < shown.size(); ++i) {
      EXPECT_EQ(AView->VisibleItems(int(i)), shown[i]) << "visible column " << i;
      EXPECT_EQ(shown[i]->VisibleIndex(), int(i));
    }
  }

  // The view the helpers use when a test names no other. A test that deletes it must set a new one
  // before it calls a helper again.
  TqcGridBandedTableView* view = nullptr;
};

// ---------------------------------------------------------------- edge cases

TEST_F(GridBandedModel, EdgeCasesOfTheModel) {
  // Run receives the fixture as a parameter, so the lambdas in the table need no capture and reach
  // the helpers through t.
  struct TCase {
    const char* Name;
    std::function<void(GridBandedModel&)> Run;
  };
  const TCase cases[] = {
      {"a band index beyond the bands leaves the column in no band",
       [](GridBandedModel& t) {
         t.AddBands(2);
         TqcGridBandedColumn* a = t.AddColumn("a");
         EXPECT_EQ(Place(a), "0:0/0") << "a new column goes into the first visible band";
         // An index that is too high is not clamped to the last band, 1 here; it means no band,
         // and row and column index become -1 with it.
         a->Position()->SetBandIndex(5);
         EXPECT_EQ(a->Position()->BandIndex(), -1);
         EXPECT_EQ(a->Position()->RowIndex(), -1);
         EXPECT_EQ(a->Position()->ColIndex(), -1);
         EXPECT_FALSE(a->GetActuallyVisible());
         EXPECT_EQ(t.view->VisibleColumnCount(), 0);
       }},
      {"the only column of row 0 moved to row 1 ends in the row that was row 1",
       [](GridBandedModel& t) {
         t.AddBands(1);
         TqcGridBandedColumn* a = t.AddColumn("a");
         TqcGridBandedColumn* b = t.AddColumn("b");
         // Row 1 equals the row count, so a new row is appended, while row 0 stays because a is
         // still in it.
         b->Position()->SetRowIndex(1);
         EXPECT_EQ(Rows(t.Band(0)), "a|b");
         // The target row is settled before the emptied row goes. a joins the row of b at its end,
         // row 0 is dropped, and the joined row moves up to index 0, so a ends at 0:0/1.
         a->Position()->SetRowIndex(1);
         EXPECT_EQ(Rows(t.Band(0)), "b a");
         EXPECT_EQ(Place(a), "0:0/1");
       }},
      {"row index 3 appends a row, after the old one goes when it empties",
       [](GridBandedModel& t) {
         t.AddBands(2);
         TqcGridBandedColumn* a = t.AddColumn("a");
         t.AddColumn("b");
         a->Position()->SetRowIndex(3);
         EXPECT_EQ(a->Position()->RowIndex(), 1);
         EXPECT_EQ(Rows(t.Band(0)), "b|a");
         TqcGridBandedColumn* c = t.AddColumn("c");
         c->Position()->SetBandIndex(1);
         // c is alone in its band, so the row appended for it is the only one left once its old
         // row is dropped, and the index falls back to 0.
         c->Position()->SetRowIndex(3);
         EXPECT_EQ(c->Position()->RowIndex(), 0);
         EXPECT_EQ(t.Band(1)->Rows()->Count(), 1);
       }},
      {"column index 2 puts the first of three between the others, 3 puts it last",
       [](GridBandedModel& t) {
         t.AddBands(1);
         TqcGridBandedColumn* a = t.AddColumn("a");
         t.AddColumn("b");
         t.AddColumn("c");
         // The index is a gap in the row, counted with the moving column still in it. In a b c gap
         // 2 lies before c; once a has left its old place the gap is at 1, which is the index a
         // reports.
         a->Position()->SetColIndex(2);
         EXPECT_EQ(a->Position()->ColIndex(), 1);
         EXPECT_EQ(Rows(t.Band(0)), "b a c");
         // In b a c gap 3 is the end of the row, so a lands last, with index 2.
         a->Position()->SetColIndex(3);
         EXPECT_EQ(Rows(t.Band(0)), "b c a");
         a->Position()->SetColIndex(-4);
         EXPECT_EQ(Rows(t.Band(0)), "b c a") << "a negative index is ignored";
       }},
      {"rows of hidden columns are not shown, an empty row is",
       [](GridBandedModel& t) {
         t.AddBands(2);
         TqcGridBandedColumn* a = t.AddColumn("a");
         TqcGridBandedColumn* b = t.AddColumn("b");
         b->Position()->SetRowIndex(1);
         b->SetVisible(false);
         EXPECT_EQ(t.Band(0)->Rows()->VisibleCount(), 1);
         a->SetVisible(false);
         EXPECT_EQ(t.Band(0)->Rows()->VisibleCount(), 0);
         // A row without columns has nothing hidden in it and counts as visible. That makes band 1
         // the first non-empty band, although band 0 has two rows of hidden columns.
         t.Band(1)->Rows()->SetCount(1);
         EXPECT_EQ(t.Band(1)->Rows()->VisibleCount(), 1);
         EXPECT_EQ(t.view->Bands()->FirstVisibleNonEmpty(), t.Band(1));
         // the row counts set directly are the one way to an empty row
         t.Band(1)->Rows()->SetCount(0);
       }},
      {"bands right, unfixed, left are shown left, unfixed, right",
       [](GridBandedModel& t) {
         t.AddBands(3);
         t.Band(0)->SetCaption("A");
         t.Band(1)->SetCaption("B");
         t.Band(2)->SetCaption("C");
         t.Band(0)->SetFixedKind(fkRight);
         t.Band(2)->SetFixedKind(fkLeft);
         EXPECT_EQ(VisibleBands(t.view), "CBA");
         EXPECT_EQ(t.view->Bands()->LeftCount(), 1);
         EXPECT_EQ(t.view->Bands()->RightCount(), 1);
         // The indexes are positions in the visible order C B A. B is the only unfixed band, so
         // the first and the last index are both 1.
         EXPECT_EQ(t.view->Bands()->FirstIndexOf(fkNone), 1);
         EXPECT_EQ(t.view->Bands()->LastIndexOf(fkNone), 1);
       }},
      {"floors: line count, band header line count, band width",
       [](GridBandedModel& t) {
         t.AddBands(1);
         TqcGridBandedColumn* a = t.AddColumn("a");
         // Line counts stop at 1 and widths at 0; a value below the floor is raised to it, not
         // ignored.
         a->Position()->SetLineCount(0);
         EXPECT_EQ(a->Position()->LineCount(), 1);
         t.view->OptionsView()->SetBandHeaderLineCount(0);
         EXPECT_EQ(t.view->OptionsView()->BandHeaderLineCount(), 1);
         t.Band(0)->SetWidth(-5);
         EXPECT_EQ(t.Band(0)->Width(), 0);
         t.view->OptionsView()->SetFixedBandSeparatorWidth(-1);
         EXPECT_EQ(t.view->OptionsView()->FixedBandSeparatorWidth(), 0);
       }},
      {"a hidden band hides its columns, showing it brings them back",
       [](GridBandedModel& t) {
         t.AddBands(2);
         TqcGridBandedColumn* a = t.AddColumn("a");
         std::vector<bool> notices;
         // The two visibility questions part here: GetActuallyVisible depends on the band,
         // IsVisibleInRow does not, so the row lists need no rebuilding when the band comes back.
         t.Band(0)->SetVisible(false);
         EXPECT_FALSE(a->GetActuallyVisible());
         EXPECT_TRUE(a->IsVisibleInRow()) << "its row still counts it";
         EXPECT_EQ(VisibleBands(t.view), "B1");
         t.Band(0)->SetVisible(true);
         EXPECT_TRUE(a->GetActuallyVisible());
         EXPECT_EQ(t.view->VisibleColumns(0), a);
       }},
      {"a deleted band takes its columns out of every band first",
       [](GridBandedModel& t) {
         t.AddBands(2);
         TqcGridBandedColumn* a = t.AddColumn("a");
         TqcGridBandedColumn* b = t.AddColumn("b");
         b->Position()->SetBandIndex(1);
         t.view->Bands()->Delete(0);
         EXPECT_EQ(Place(a), "-");
         EXPECT_EQ(Place(b), "0:0/0") << "the band after it moved up";
         // Deleting the band object directly has to do the same as Delete on the collection: the
         // column survives and is left without a band.
         delete t.view->Bands()->Items(0);
         EXPECT_EQ(Place(b), "-");
         EXPECT_EQ(t.view->Bands()->VisibleCount(), 0);
       }},
      {"a destroyed column leaves its band and row",
       [](GridBandedModel& t) {
         t.AddBands(1);
         t.AddColumn("a");
         TqcGridBandedColumn* b = t.AddColumn("b");
         b->Position()->SetRowIndex(1);
         // b was alone in row 1, so the row has to go with it, or the check for empty rows fails
         // after the case.
         delete b;
         EXPECT_EQ(Rows(t.Band(0)), "a");
         EXPECT_EQ(t.Band(0)->ColumnCount(), 1);
       }},
      {"band moves keep each column with its band",
       [](GridBandedModel& t) {
         t.AddBands(3);
         TqcGridBandedColumn* a = t.AddColumn("a");
         // The index is the one the band has after the move: B0 ends last, and a reports band 2
         // without having been touched.
         t.Band(0)->SetIndex(2);
         EXPECT_EQ(Place(a), "2:0/0");
         EXPECT_EQ(VisibleBands(t.view), "B1B2B0");
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The cases share one view, so columns and bands both go first; each case counts its bands and
    // columns from zero.
    view->ClearItems();
    view->Bands()->Clear();
    c.Run(*this);
    CheckInvariants(view);
  }
}

// ---------------------------------------------------------------- random changes

TEST_F(GridBandedModel, RandomChangesKeepEveryRule) {
  // Fixed seeds make a failure repeatable. The distribution is left to the standard library, so
  // another library may walk through other changes with the same seed.
  for (unsigned seed : {1u, 7u, 42u, 2026u}) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    // Both ends are included and the low one must not exceed the high one. That is why column and
    // band are null when there is nothing to pick from, instead of drawing from 0 to -1.
    auto pick = [&](int ALow, int AHigh) { return std::uniform_int_distribution<int>(ALow, AHigh)(random); };
    view->ClearItems();
    view->Bands()->Clear();
    AddBands(3);
    for (int i = 0; i < 6; ++i) AddColumn("c" + IntToStr(i));
    for (int step = 0; step < 300; ++step) {
      int bands = view->Bands()->Count();
      TqcGridBandedColumn* column = view->ColumnCount() ? view->Columns(pick(0, view->ColumnCount() - 1)) : nullptr;
      TqcGridBand* band = bands ? view->Bands()->Items(pick(0, bands - 1)) : nullptr;
      int op = pick(0, 11);
      // Step and operation share one number in the trace: 1207 is step 12, operation 7.
      SCOPED_TRACE(step * 100 + op);
      switch (op) {
        // The range runs one past the valid indexes on both sides, so a column is sometimes sent
        // out of every band. The row and column picks overshoot in the same way.
        case 0: if (column) column->Position()->SetBandIndex(pick(-1, bands)); break;
        case 1: if (column) column->Position()->SetRowIndex(pick(-1, 3)); break;
        case 2:
        case 3: if (column) column->Position()->SetColIndex(pick(-1, 4)); break;
        case 4: if (column) column->SetVisible(!column->Visible()); break;
        case 5: if (band) band->SetFixedKind(TqcGridBandFixedKind(pick(0, 2))); break;
        case 6: if (band) band->SetVisible(!band->Visible()); break;
        case 7: if (band) band->SetIndex(pick(0, bands - 1)); break;
        case 8: if (band && bands > 1) view->Bands()->Delete(band->Index()); break;
        case 9: if (bands < 5) AddBands(1); break;
        // The last band is never deleted and the next case adds none from five on, so the count
        // stays between one and five.
        case 10:
          // A column is destroyed in about one of three draws and added otherwise, so the view
          // does not run empty for long. Without any column this always adds one.
          if (column && pick(0, 2) == 0)
            delete column;
          else
            AddColumn("n" + IntToStr(step));
          break;
        // Band and column are picked independently, so this covers moves within a band, moves
        // between bands and columns that had no band.
        case 11: if (band && column) band->MoveColumn(column, pick(-1, 3), pick(-1, 3)); break;
      }
      CheckInvariants(view);
      // Later steps would only repeat the failures of a model that is already broken, so the first
      // bad step ends the test and its trace names it.
      if (HasFailure()) return;
    }
  }
}

// ---------------------------------------------------------------- stored layouts

namespace {

// A stored layout as a name-to-value map: values by "path.Name", children by
// path in the order they were met.
struct TLayout {
  // Parent is the path of the object that has to create the child again; the class name tells that
  // parent which kind to make.
  struct TChild {
    String Parent, Name, ClassName;
  };
  // The map is sorted by key, so values are restored in alphabetical order and not in the order
  // they were stored. The result must not depend on the order in which an object gets its values.
  std::map<String, Variant> Values;
  // A parent stands before its own children, and Restore needs that to find the parent already
  // made.
  std::vector<TChild> Children;

  // Walks down from the object and adds one path step per child, as in "V/name.Property". Siblings
  // must have different names, or their paths and values would fall together.
  void Store(TObject* AObject, const String& APath) {
    if (auto* stored = dynamic_cast<IqcGridStoredObject*>(AObject)) {
      TStringList names;
      stored->GetStoredProperties(&names);
      // The subscript creates the entry, and the object fills it in place.
      for (int i = 0; i < names.Count(); ++i) stored->GetStoredPropertyValue(names[i], Values[APath + "." + names[i]]);
    }
    if (auto* parent = dynamic_cast<IqcGridStoredParent*>(AObject)) {
      std::vector<TqcGridStoredChild> children;
      parent->GetStoredChildren(children);
      for (const TqcGridStoredChild& child : children) {
        // The child is recorded before its own children are walked, which keeps parents ahead in
        // the list.
        Children.push_back({APath, child.Name, child.Object->ClassName()});
        Store(child.Object, APath + "/" + child.Name);
      }
    }
  }
  // Into a view in its updating state, as a storage restores a layout.
  void Restore(TqcGridBandedTableView* AView) {
    // The root path must be the one given to Store; the tests use "V" for both.
    std::map<String, TObject*> objects{{"V", AView}};
    // The updating state begins before the first child is made, so column places wait until all
    // columns exist. Applied one by one, each would be read against rows that are only partly
    // there.
    AView->Updating();
    for (const TChild& child : Children) {
      // An unknown parent gives a null entry and the cast keeps it null, so the child is skipped
      // and so are its values further down.
      auto* parent = dynamic_cast<IqcGridStoredParent*>(objects[child.Parent]);
      if (TObject* made = parent ? parent->CreateStoredChild(child.Name, child.ClassName) : nullptr)
        objects[child.Parent + "/" + child.Name] = made;
    }
    for (const auto& [key, value] : Values) {
      // The key is split at its last dot, so a dot in an object's name does no harm, but a
      // property name must not contain one.
      size_t dot = key.rfind('.');
      if (auto* stored = dynamic_cast<IqcGridStoredObject*>(objects[key.substr(0, dot)]))
        stored->SetStoredPropertyValue(key.substr(dot + 1), value);
    }
    // Ends the bracket, and with it the stored band, row and column indexes are applied together.
    AView->Updated();
  }
};

}  // namespace

TEST_F(GridBandedModel, AStoredLayoutComesBackWhateverOrderTheColumnsComeIn) {
  AddBands(3);
  Band(2)->SetFixedKind(fkLeft);
  Band(1)->SetWidth(120);
  std::vector<TqcGridBandedColumn*> columns;
  for (int i = 0; i < 9; ++i) {
    columns.push_back(AddColumn("c" + IntToStr(i)));
    columns.back()->SetName("Col" + IntToStr(i));
  }
  // band 0: c3 c0 | c5 ; band 1: c1 | c2 c4 | c6 ; band 2: c8 c7
  const int places[9][3] = {{0, 0, 1}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}, {1, 1, 1}, {0, 1, 0}, {1, 2, 0}, {2, 0, 1}, {2, 0, 0}};
  // Each call moves a column at once and can shift its neighbours, so a place given early depends
  // on columns that move later. c0 asks for place 1 while it stands first and stays there; it gets
  // to place 1 only when c3 is put before it. The second pass asks again with everything in
  // position and must disturb nothing.
  for (int pass = 0; pass < 2; ++pass)
    for (int i = 0; i < 9; ++i) {
      // Band, then row, then column: a row index counts within the band and a column index within
      // the row.
      columns[size_t(i)]->Position()->SetBandIndex(places[i][0]);
      columns[size_t(i)]->Position()->SetRowIndex(places[i][1]);
      columns[size_t(i)]->Position()->SetColIndex(places[i][2]);
    }
  columns[2]->Position()->SetLineCount(2);
  const String expected[] = {Rows(Band(0)), Rows(Band(1)), Rows(Band(2))};
  EXPECT_EQ(expected[0], "c3 c0|c5");
  EXPECT_EQ(expected[1], "c1|c2 c4|c6");
  EXPECT_EQ(expected[2], "c8 c7");
  TLayout layout;
  layout.Store(view, "V");

  for (unsigned seed : {3u, 11u, 29u}) {
    SCOPED_TRACE(seed);
    // Every seed shuffles a fresh copy, so one run does not build on the order of the one before.
    TLayout shuffled = layout;
    // the bands first, then the columns in another order
    auto first = std::find_if(shuffled.Children.begin(), shuffled.Children.end(),
                              [](const TLayout::TChild& c) { return c.ClassName == "TqcGridBandedColumn"; });
    // Only the tail from the first column on is shuffled, so the bands exist before any column
    // that refers to them.
    std::shuffle(first, shuffled.Children.end(), std::mt19937(seed));
    TqcGridBandedTableView* back = NewView();
    shuffled.Restore(back);
    ASSERT_EQ(back->Bands()->Count(), 3);
    ASSERT_EQ(back->ColumnCount(), 9);
    // Items goes by collection order, so the band that was fixed left is still number 2 here,
    // although it was shown first.
    for (int b = 0; b < 3; ++b) EXPECT_EQ(Rows(back->Bands()->Items(b)), expected[b]) << "band " << b;
    EXPECT_EQ(back->Bands()->Items(2)->FixedKind(), fkNone) << "the fixed kind is no stored value";
    EXPECT_EQ(back->Bands()->Items(1)->Width(), 120);
    for (int i = 0; i < back->ColumnCount(); ++i) {
      // The restored columns are new objects in a shuffled order, so the one with two lines is
      // found by its caption.
      if (back->Columns(i)->Caption() == "c2") {
        EXPECT_EQ(back->Columns(i)->Position()->LineCount(), 2);
      }
    }
    CheckInvariants(back);
  }
}

TEST_F(GridBandedModel, BadStoredValuesAreClampedOrIgnored) {
  AddBands(2);
  TqcGridBandedColumn* a = AddColumn("a");
  TqcGridBandedColumn* b = AddColumn("b");
  // Object selects the target: column a, column b, or whatever band a is in when the case runs.
  struct TCase {
    const char* Object;
    const char* Name;
    Variant Value;
    std::function<void()> Check;
  };
  const TCase cases[] = {
      {"a", "BandIndex", Variant(1000000000), [&] { EXPECT_EQ(Place(a), "-"); }},
      {"a", "BandIndex", Variant(int64_t(1) << 40),
       [&] { EXPECT_EQ(a->Position()->BandIndex(), 0) << "beyond 32 bits: ignored"; }},
      {"b", "RowIndex", Variant(-7), [&] { EXPECT_EQ(Place(b), "0:0/0"); }},
      {"b", "ColIndex", Variant("left"), [&] { EXPECT_EQ(Place(b), "0:0/0"); }},
      {"b", "LineCount", Variant(2147483647), [&] { EXPECT_EQ(b->Position()->LineCount(), qcGridMaxLineCount); }},
      {"b", "LineCount", Variant(-3), [&] { EXPECT_EQ(b->Position()->LineCount(), 1); }},
      {"band", "Index", Variant(99), [&] { EXPECT_EQ(a->Position()->BandIndex(), 1) << "clamped to the last index"; }},
      {"band", "Index", Variant(-99), [&] { EXPECT_EQ(a->Position()->BandIndex(), 0) << "clamped to the first"; }},
      {"band", "Width", Variant(2147483647), [&] { EXPECT_EQ(a->Band()->Width(), qcGridMaxSize); }},
      {"band", "Width", Variant(-10), [&] { EXPECT_EQ(a->Band()->Width(), 0); }},
      {"band", "Visible", Variant("perhaps"), [&] { EXPECT_TRUE(a->Band()->Visible()); }},
  };
  // the band cases work on a's band
  for (const TCase& c : cases) {
    SCOPED_TRACE(String(c.Object) + "." + c.Name);
    // The cases run on the same two columns and build on each other. The first leaves a without a
    // band; put back, it lands behind b, which is why the later cases expect b at 0:0/0. Index 99
    // likewise moves the band from 0 to 1, and -99 brings it back.
    if (!a->Band()) a->Position()->SetBandIndex(0);
    bool isBand = String(c.Object) == "band";
    // The casts give the branches one common type, which a column pointer and a band pointer do
    // not have by themselves.
    IqcGridStoredObject* target = String(c.Object) == "a" ? static_cast<IqcGridStoredObject*>(a)
                                  : isBand                ? static_cast<IqcGridStoredObject*>(a->Band())
                                                          : static_cast<IqcGridStoredObject*>(b);
    // column values wait for the view to put every column back; band values act at once
    if (!isBand) view->Updating();
    target->SetStoredPropertyValue(c.Name, c.Value);
    // The waiting value takes effect here, so the check has to come after it.
    if (!isBand) view->Updated();
    c.Check();
    CheckInvariants(view);
  }
  // the view's own options keep their limits too
  view->OptionsView()->SetBandHeaderLineCount(INT_MAX);
  EXPECT_EQ(view->OptionsView()->BandHeaderLineCount(), qcGridMaxLineCount);
  view->OptionsView()->SetBandHeaderHeight(INT_MAX);
  EXPECT_EQ(view->OptionsView()->BandHeaderHeight(), qcGridMaxSize);
  view->OptionsView()->SetFixedBandSeparatorWidth(INT_MAX);
  EXPECT_EQ(view->OptionsView()->FixedBandSeparatorWidth(), qcGridMaxSize);
}

// ---------------------------------------------------------------- loading

namespace {

// A view that enters the loading state as the component reader puts it in.
class TLoadingView : public TqcGridBandedTableView {
public:
  using TqcGridBandedTableView::TqcGridBandedTableView;
  // Adds the flag to the state already there, so other flags stay set. A test ends the state with
  // Loaded.
  void BeginLoading() { SetComponentState(ComponentState() | csLoading); }
};

}  // namespace

TEST_F(GridBandedModel, AColumnReadBeforeTheColumnOfAnEarlierRowKeepsItsRow) {
  auto* loading = qcCreateGridView<TLoadingView>(form);
  AddBands(1, loading);
  loading->BeginLoading();
  // read in this order: x (row 1, place 0), then y (row 0, place 0)
  TqcGridBandedColumn* x = AddColumn("x", loading);
  TqcGridBandedColumn* y = AddColumn("y", loading);
  EXPECT_EQ(x->Band(), nullptr) << "a column read from a form waits for its stored band";
  // x asks for row 1 before any row 0 exists. Applied at once, its only row would become row 0 and
  // the order would be lost; the stored index has to wait for y.
  for (auto [column, row] : {std::pair{x, 1}, std::pair{y, 0}}) {
    column->Position()->SetBandIndex(0);
    column->Position()->SetColIndex(0);
    column->Position()->SetRowIndex(row);
  }
  // The raw value is still kept before Loaded, not yet cut down to the rows that exist.
  EXPECT_EQ(x->Position()->StoredRowIndex(), 1);
  loading->Loaded();
  EXPECT_EQ(Rows(loading->Bands()->Items(0)), "y|x");
  CheckInvariants(loading);
}

TEST_F(GridBandedModel, ReadingIntoTheViewAsItIsKeepsThePlacesOfItsColumns) {
  AddBands(2);
  TqcGridBandedColumn* a = AddColumn("a");
  TqcGridBandedColumn* b = AddColumn("b");
  TqcGridBandedColumn* c = AddColumn("c");
  c->Position()->SetRowIndex(1);
  b->Position()->SetColIndex(0);
  ASSERT_EQ(Rows(Band(0)), "b a|c");
  // the reader brackets reading into existing components with these
  view->Updating();
  a->Updating();
  // Applied, these two would give "b|c a". The layout has to stay as it was, both inside the
  // bracket and after it ends.
  a->Position()->SetRowIndex(1);
  a->Position()->SetColIndex(3);
  EXPECT_EQ(Rows(Band(0)), "b a|c") << "nothing moves while the view is read into";
  view->Updated();
  a->Updated();
  EXPECT_EQ(Rows(Band(0)), "b a|c");
  CheckInvariants(view);
}

TEST_F(GridBandedModel, AssignCopiesBandsAndPlaces) {
  AddBands(2);
  Band(1)->SetFixedKind(fkRight);
  TqcGridBandedColumn* a = AddColumn("a");
  AddColumn("b")->Position()->SetBandIndex(1);
  // b has gone to band 1, so a is alone in band 0. The new row replaces the one it empties, and a
  // is back in row 0, which is the place the copy must show.
  a->Position()->SetRowIndex(1);
  // The handler does nothing; it is set only so that the copy can be seen to take it over.
  view->OnBandPosChanged = [](TqcGridBandedTableView*, TqcGridBand*) {};
  TqcGridBandedTableView* copy = NewView();
  copy->Assign(view);
  ASSERT_EQ(copy->Bands()->Count(), 2);
  EXPECT_EQ(copy->Bands()->Items(1)->FixedKind(), fkRight);
  EXPECT_TRUE(bool(copy->OnBandPosChanged));
  ASSERT_EQ(copy->ColumnCount(), 2);
  EXPECT_EQ(Place(copy->Columns(0)), "0:0/0");
  EXPECT_EQ(Place(copy->Columns(1)), "1:0/0");
  CheckInvariants(copy);
}

TEST_F(GridBandedModel, TheViewIsRegisteredAsBandedTableWithItsHelper) {
  TqcRegisteredClasses* views = qcGridRegisteredViews();
  int index = views->GetIndexByClass(&TqcGridBandedTableView::StaticClassInfo());
  ASSERT_GE(index, 0);
  EXPECT_EQ(views->GetDescription(index), "Banded Table");
  TqcCustomGridViewOperationHelper* helper = qcGetGridViewOperationHelper(view);
  ASSERT_NE(helper, nullptr);
  EXPECT_TRUE(helper->Serves(qcGridOpBandHeaders));
  EXPECT_TRUE(helper->Serves(qcGridOpFooter)) << "and the table view's numbers";
  TqcShowingGridOperationHelperParameters params(view, true, false);
  // With these parameters the operation must switch the band headers off, and the option shows
  // whether it reached the view.
  EXPECT_TRUE(helper->Perform(qcGridOpBandHeaders, params));
  EXPECT_FALSE(view->OptionsView()->BandHeaders());
  EXPECT_NE(dynamic_cast<TqcGridBandedTableController*>(view->Controller()), nullptr);
}


// ---------------------------------------------------------------- sorting through a stored form

namespace {

// The result serves both as input for ReadForm and for comparing two forms byte by byte.
String WriteForm(TComponent* ARoot) {
  TMemoryStream s;
  TWriter(s).WriteRootObject(ARoot, ARoot->Name());
  return s.DataString();
}

void ReadForm(const String& ABytes, TComponent* ARoot) {
  TMemoryStream s;
  s.WriteBuffer(ABytes.data(), int64_t(ABytes.size()));
  // Writing leaves the position at the end, and the reader would find nothing there.
  s.SetPosition(0);
  TReader(s).ReadRootObject(ARoot);
}

// Each column's sort order and index: "A0 - D1 ..." (A/D/-, then the index).
String Sorting(TqcGridBandedTableView* AView) {
  String text;
  for (int i = 0; i < AView->ColumnCount(); ++i) {
    TqcGridBandedColumn* c = AView->Columns(i);
    if (i) text += " ";
    // A grouped column has a sort order but the index -1, so it reads "A-1", while an unsorted one
    // is a bare dash.
    text += c->SortOrder() == soNone ? String("-") : String(c->SortOrder() == soAscending ? "A" : "D") + IntToStr(c->SortIndex());
  }
  return text;
}

}  // namespace

// A sorting by several columns comes back from a stored form in its own
// order, not in the order the columns stand or are read in.
TEST_F(GridBandedModel, ASortingBySeveralColumnsComesBackInItsOrderFromAStoredForm) {
  struct TCase {
    const char* Name;
    std::vector<std::pair<int, TqcDataSortOrder>> Sorts;  // column and order, in sorting order
    int Grouped;                                          // a grouped column, or -1
    const char* Expected;
  } const cases[] = {
      {"three against the column order", {{3, soDescending}, {0, soAscending}, {4, soAscending}}, -1, "A1 - - D0 A2"},
      {"beside a grouped column", {{4, soDescending}, {2, soAscending}}, 1, "- A-1 A1 - D0"},
      {"one column", {{2, soDescending}}, -1, "- - D0 - -"},
  };
  form->SetName("Form1");
  grid->SetName("Grid1");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The level is fetched while the view still exists to be asked for it. Both go, so each case
    // starts with a new view and the name Banded is free again.
    TqcGridLevel* level = view->Level();
    delete view;
    delete level;
    view = NewView();
    view->SetName("Banded");
    AddBands(2);
    for (int i = 0; i < 5; ++i) {
      TqcGridBandedColumn* column = AddColumn("s" + IntToStr(i));
      column->SetName("Sort" + IntToStr(i));
      // Columns 0, 2, 4 go to band 0 and 1, 3 to band 1, so the shown order differs from the order
      // of the collection.
      column->Position()->SetBandIndex(i % 2);
    }
    if (c.Grouped >= 0) view->Columns(c.Grouped)->SetGroupIndex(0);
    // The order of the calls makes the sort indexes: 3, 0, 4 get 0, 1, 2, which reads "A1 - - D0
    // A2".
    for (const auto& [column, order] : c.Sorts) view->Columns(column)->SetSortOrder(order);
    ASSERT_EQ(Sorting(view), c.Expected);
    const String stored = WriteForm(form);

    TForm back(nullptr);
    // The second form gets the same root name, which is written into the stream and so counts in
    // the byte comparison below.
    back.SetName("Form1");
    ReadForm(stored, &back);
    auto* read = dynamic_cast<TqcGridBandedTableView*>(back.FindComponent("Banded"));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(Sorting(read), c.Expected) << "read into a new form";
    EXPECT_EQ(WriteForm(&back), stored) << "written again, the same bytes";

    // read over the form that wrote it, its sorting changed meanwhile
    view->DataController()->ClearSorting(true);
    ReadForm(stored, form);
    EXPECT_EQ(Sorting(view), c.Expected) << "read over the writer";

    // a stored layout keeps it too
    TLayout layout;
    layout.Store(view, "V");
    TqcGridBandedTableView* restored = NewView();
    layout.Restore(restored);
    EXPECT_EQ(Sorting(restored), c.Expected) << "a stored layout";
  }
}

// Stored sort indexes out of range, on a grouped column or on a column
// without a sort order change nothing but the order: no column is sorted by
// them alone, and a grouped column stays sorted by its group.
TEST_F(GridBandedModel, BadStoredSortIndexesKeepTheSorting) {
  auto* loading = qcCreateGridView<TLoadingView>(form);
  AddBands(1, loading);
  std::vector<TqcGridBandedColumn*> columns;
  // The columns are created before loading begins, so only their sorting is set in the loading
  // state.
  for (int i = 0; i < 4; ++i) columns.push_back(AddColumn("c" + IntToStr(i), loading));
  loading->BeginLoading();
  columns[0]->SetGroupIndex(0);
  columns[0]->SetSortOrder(soAscending);
  columns[0]->SetStoredSortIndex(0);
  columns[1]->SetSortOrder(soAscending);
  // Only the order of the stored indexes counts: -5 comes before 1000000000, so column 2 becomes 0
  // and column 1 becomes 1.
  columns[1]->SetStoredSortIndex(1000000000);
  columns[2]->SetSortOrder(soDescending);
  columns[2]->SetStoredSortIndex(-5);
  columns[3]->SetStoredSortIndex(0);  // stored without a sort order
  // The columns finish loading before the view, whose Loaded comes last, when every stored index
  // has been set.
  for (TqcGridBandedColumn* column : columns) column->Loaded();
  loading->Loaded();
  EXPECT_EQ(Sorting(loading), "A-1 A1 D0 -");
  EXPECT_EQ(columns[0]->GroupIndex(), 0);
}

}  // namespace qcgridbandedmodel
