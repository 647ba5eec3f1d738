// A form with a grid, its levels and views, and a style repository with
// styles and sheets, written to a stream and read back; stored forms that name
// what is not there, or chain sheets in a circle, are refused whole. A banded
// view streams its columns as its children, in their bands, rows and places.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <tuple>
#include <vector>

#include "grid/qcGridBandedTableView.h"
#include "grid/qcStyles.h"
#include "grid_test_support.h"
#include "platform/rtl/Streaming.h"

namespace qcgridtest {
namespace {

// A view that stores its styles, as the views of the program do.
class TStyledView : public TTestGridView {
  QM_DECLARE_CLASSINFO()
public:
  using TTestGridView::TTestGridView;
  // Assigns into the styles object the view already has, so the reader can set the published
  // property without swapping that object for another.
  void SetStyles(const TqcCustomGridViewStyles* Value) { Styles()->Assign(Value); }
};
const TClassInfo& TStyledView::StaticClassInfo() {
  // Built on the first call and kept for the rest of the run. The name given to Build,
  // TStreamedStyledView, is the one the class is known by when streamed, not its C++ name, and the
  // base class info brings in what the test view publishes itself.
  static const TClassInfo info = [] {
    TPublisher<TStyledView> p;
    p.Obj("Styles", &TStyledView::Styles, &TStyledView::SetStyles, &TqcCustomGridViewStyles::StaticClassInfo());
    return p.Build("TStreamedStyledView", &TTestGridView::StaticClassInfo());
  }();
  return info;
}

// A sheet of view styles.
class TViewSheet : public TqcCustomStyleSheet {
  QM_DECLARE_CLASSINFO()
public:
  using TqcCustomStyleSheet::TqcCustomStyleSheet;
  // Decides which class of styles object the sheet holds; the downcast in ViewStyles relies on it.
  TqcCustomStylesClass GetStylesClass() const override { return qcStylesClass<TqcCustomGridViewStyles>(); }
  TqcCustomGridViewStyles* ViewStyles() const {
    // The static_cast holds because GetStylesClass names TqcCustomGridViewStyles. The const is
    // cast away so that this getter can be const and still call Styles() on the sheet.
    return static_cast<TqcCustomGridViewStyles*>(const_cast<TViewSheet*>(this)->Styles());
  }
  void SetViewStyles(const TqcCustomGridViewStyles* Value) { SetStyles(Value); }
};
const TClassInfo& TViewSheet::StaticClassInfo() {
  // Same pattern as for the view: the sheet publishes its styles under "Styles", so both its slots
  // and its link to the next sheet go through the stream.
  static const TClassInfo info = [] {
    TPublisher<TViewSheet> p;
    p.Obj("Styles", &TViewSheet::ViewStyles, &TViewSheet::SetViewStyles, &TqcCustomGridViewStyles::StaticClassInfo());
    return p.Build("TStreamedViewSheet", &TqcCustomStyleSheet::StaticClassInfo());
  }();
  return info;
}

// Builds one form with a repository of two styles and four chained sheets, and a grid with a level
// inside a level, each with a view. The tests write that form to a string, sometimes patch the
// bytes, and read it into a second form or back into the same one.
class GridStreaming : public QcGridTest {
protected:
  void SetUp() override {
    QcGridTest::SetUp();
    // The reader makes components from the class names in the stream, so both test classes must be
    // registered before the first Read.
    RegisterClass(TStyledView::StaticClassInfo());
    RegisterClass(TViewSheet::StaticClassInfo());
    grid->SetName("Grid1");
    // A value that the round trip checks and that the negative-value test finds again in the bytes
    // as 700.
    grid->SetDragOpeningWaitTime(700);
    repo = new TqcStyleRepository(form);
    repo->SetName("Repo");
    // The repository lists the style, but the form is passed as its owner, so the tests find it
    // with FindComponent on the form and not on the repository.
    red = static_cast<TqcStyle*>(repo->CreateItemEx(qcComponentClass<TqcStyle>(), form));
    red->SetName("Red");
    red->SetColor(clRed);
    blue = static_cast<TqcStyle*>(repo->CreateItemEx(qcComponentClass<TqcStyle>(), form));
    blue->SetName("Blue");
    blue->SetTextColor(clBlue);
    for (int i = 0; i < 4; ++i) {
      sheets[i] = static_cast<TViewSheet*>(repo->CreateStyleSheetEx(qcComponentClass<TViewSheet>(), form));
      sheets[i]->SetName("Sheet" + IntToStr(i + 1));
    }
    // A chain: Sheet3 -> Sheet1 -> Sheet2 -> Sheet4.
    sheets[0]->ViewStyles()->SetBackground(red);
    // Sheet1 sets red and Sheet2 sets blue for the same slot, so a lookup that enters the chain at
    // Sheet1 or before it must stop at red and not go on to blue.
    sheets[0]->ViewStyles()->SetStyleSheet(sheets[1]);
    sheets[1]->ViewStyles()->SetBackground(blue);
    sheets[1]->ViewStyles()->SetStyleSheet(sheets[3]);
    // Sheet3 gets no background of its own. A view that uses it has to follow the link to find
    // one.
    sheets[2]->ViewStyles()->SetStyleSheet(sheets[0]);

    top = grid->RootLevel()->Add();
    top->SetName("Top");
    top->SetCaption("Top level");
    top->Styles()->SetTab(blue);
    detail = top->Add();
    // Nested under Top, so the stored form has a level within a level.
    detail->SetName("Detail");
    detail->SetMaxDetailHeight(90);
    views[0] = qcCreateGridView<TStyledView>(form);
    views[0]->SetName("Orders");
    top->SetGridView(views[0]);
    // Orders takes its background only through the sheets, while Lines below has red in its own
    // slot; the two ways are checked apart after the read.
    views[0]->Styles()->SetStyleSheet(sheets[2]);
    views[1] = qcCreateGridView<TStyledView>(form);
    views[1]->SetName("Lines");
    detail->SetGridView(views[1]);
    views[1]->Styles()->SetBackground(red);
  }
  String Write(TComponent* root) {
    TMemoryStream s;
    // The writer is a temporary that ends with this statement, before the bytes are taken from the
    // stream.
    TWriter(s).WriteRootObject(root, root->Name());
    return s.DataString();
  }
  // Fills the given root from the bytes and lets an EReadError pass to the caller, which the
  // refusal tests wait for.
  static void Read(const String& bytes, TComponent* root) {
    TMemoryStream s;
    s.WriteBuffer(bytes.data(), int64_t(bytes.size()));
    // Writing leaves the position at the end, so without this step the reader would start behind
    // the data.
    s.SetPosition(0);
    TReader(s).ReadRootObject(root);
  }
  // Replaces the first match only, so the text to find must be exact enough to hit the intended
  // place. A missing match fails the test but does not end it; the bytes then come back unchanged.
  static String Patched(String bytes, const String& from, const String& to) {
    size_t at = bytes.find(from);
    EXPECT_NE(at, String::npos) << from;
    if (at != String::npos) bytes.replace(at, from.size(), to);
    return bytes;
  }
  // A stored reference to a name.
  static String Ref(const String& name) { return String(1, '\x07') + String(1, char(name.size())) + name; }

  TqcStyleRepository* repo = nullptr;
  TqcStyle* red = nullptr;
  TqcStyle* blue = nullptr;
  TViewSheet* sheets[4] = {};
  TqcGridLevel* top = nullptr;
  TqcGridLevel* detail = nullptr;
  TStyledView* views[2] = {};
};

// Gives null both when the owner has no component of that name and when it has one of another
// type, so a non-null result checks the name and the type at once.
template <class T>
T* Find(TComponent* owner, const char* name) {
  return dynamic_cast<T*>(owner->FindComponent(name));
}

}  // namespace

TEST_F(GridStreaming, AFormWithAGridSheetsAndStylesComesBackEqual) {
  form->SetName("Form1");
  // Kept as the reference: the form that is read back must write exactly these bytes again.
  const String stored = Write(form);

  TForm back(nullptr);
  back.SetName("Form1");  // the caller names the root it reads into
  Read(stored, &back);
  EXPECT_EQ(Write(&back), stored) << "written again, the same bytes";

  auto* g = Find<TqcGrid>(&back, "Grid1");
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->Parent(), &back);
  EXPECT_EQ(g->DragOpeningWaitTime(), 700);
  ASSERT_EQ(g->RootLevel()->Count(), 1);
  TqcGridLevel* t = g->RootLevel()->Items(0);
  EXPECT_EQ(t->Name(), "Top");
  EXPECT_EQ(t->Caption(), "Top level");
  ASSERT_EQ(t->Count(), 1);
  TqcGridLevel* d = t->Items(0);
  EXPECT_EQ(d->MaxDetailHeight(), 90);
  EXPECT_EQ(g->ViewCount(), 2);
  ASSERT_NE(t->GridView(), nullptr);
  // Compared with the component found by name in the new form, so a link that still led to the
  // writing form's view would fail here.
  EXPECT_EQ(t->GridView(), Find<TStyledView>(&back, "Orders"));
  EXPECT_EQ(d->GridView(), Find<TStyledView>(&back, "Lines"));
  EXPECT_EQ(t->GridView()->Grid(), g);
  // The link is checked from both ends: the level knows its view, and the view knows its level and
  // its grid.
  EXPECT_EQ(t->GridView()->Level(), t);

  auto* r = Find<TqcStyle>(&back, "Red");
  auto* b = Find<TqcStyle>(&back, "Blue");
  ASSERT_TRUE(r && b);
  EXPECT_EQ(r->Color(), clRed);
  EXPECT_EQ(b->TextColor(), clBlue);
  EXPECT_EQ(t->Styles()->Tab(), b);
  auto* repoBack = Find<TqcStyleRepository>(&back, "Repo");
  ASSERT_NE(repoBack, nullptr);
  EXPECT_EQ(repoBack->Count(), 2);
  // The sheets are owned by the form, so finding them there does not prove that the repository has
  // them again; the counts and Repository() below do.
  EXPECT_EQ(repoBack->StyleSheetCount(), 4);
  TViewSheet* s[4];
  for (int i = 0; i < 4; ++i) {
    s[i] = Find<TViewSheet>(&back, ("Sheet" + IntToStr(i + 1)).c_str());
    ASSERT_NE(s[i], nullptr);
    EXPECT_EQ(s[i]->Repository(), repoBack);
  }
  EXPECT_EQ(s[2]->ViewStyles()->StyleSheet(), s[0]);
  EXPECT_EQ(s[0]->ViewStyles()->StyleSheet(), s[1]);
  EXPECT_EQ(s[1]->ViewStyles()->StyleSheet(), s[3]);
  auto* orders = static_cast<TStyledView*>(t->GridView());
  EXPECT_EQ(orders->Styles()->StyleSheet(), s[2]);
  // Orders has no own background: Sheet3 is empty, Sheet1 gives red, and the blue of Sheet2 is not
  // reached.
  EXPECT_EQ(orders->Styles()->Background(), r) << "through the chain of sheets";
  EXPECT_EQ(static_cast<TStyledView*>(d->GridView())->Styles()->Background(), r);
  // A component left in a loading or reading state would show that the read did not finish for it.
  for (int i = 0; i < back.ComponentCount(); ++i)
    EXPECT_EQ(back.Components(i)->ComponentState() & (csLoading | csReading), 0u) << back.Components(i)->Name();
}

// Each case changes one stored reference so that it no longer fits, and the whole read must then
// fail. Ref puts the length before the name, so replacing Sheet3 by the shorter Red still leaves a
// well-formed stream, and the refusal comes from the link and not from broken bytes.
TEST_F(GridStreaming, StoredFormsThatDoNotHoldTogetherAreRefused) {
  form->SetName("Form1");
  const String stored = Write(form);
  struct Case {
    const char* What;
    String Bytes;
  } cases[] = {
      {"a level naming a missing view", Patched(stored, Ref("Orders"), Ref("Orderz"))},
      {"a level naming a missing style", Patched(stored, "Tab" + Ref("Blue"), "Tab" + Ref("Bluu"))},
      {"a view naming a missing sheet", Patched(stored, Ref("Sheet3"), Ref("Sheet9"))},
      {"a view naming a style as its sheet", Patched(stored, Ref("Sheet3"), Ref("Red"))},
      // Sheet2 -> Sheet4 becomes Sheet2 -> Sheet3, which leads back to Sheet2.
      {"sheets forming a cycle", Patched(stored, Ref("Sheet4"), Ref("Sheet3"))},
  };
  // A new form for each case, so nothing left by one refused read can change the count of the
  // next.
  for (const Case& c : cases) {
    TForm back(nullptr);
    EXPECT_THROW(Read(c.Bytes, &back), EReadError) << c.What;
    EXPECT_EQ(back.ComponentCount(), 0) << c.What << ": no half-linked tree is left";
  }
}

TEST_F(GridStreaming, NegativeWidthsAndTimesStoreTheirFloors) {
  form->SetName("Form1");
  // Gives the stored form a frame width of 3 for the patch below to find.
  top->Options()->SetDetailFrameWidth(3);
  const String stored = Write(form);
  // One marker byte, then the low byte and the high byte. 700 is 0x02BC and gives BC 02; -700 is
  // 0xFD44 and gives 44 FD.
  auto int16At = [](int16_t v) {
    String s(1, '\x03');
    s += char(v & 0xFF);
    s += char((v >> 8) & 0xFF);
    return s;
  };
  // The byte before a property name is its length, 0x13 being 19 letters. The literal is split
  // after it because the D of Drag is a hex digit and would otherwise be read as part of the
  // escape.
  String bad = Patched(stored, "\x13" "DragOpeningWaitTime" + int16At(700), "\x13" "DragOpeningWaitTime" + int16At(-700));
  // One signed byte holds the value: Z is 0x5A, which is 90, and 0xA6 is 256 - 90, so it reads as
  // -90.
  bad = Patched(bad, "\x0f" "MaxDetailHeight\x02" "Z", "\x0f" "MaxDetailHeight\x02\xA6");           // 90 -> -90
  bad = Patched(bad, "\x18" "Options.DetailFrameWidth\x02\x03", "\x18" "Options.DetailFrameWidth\x02\xFD");  // 3 -> -3
  TForm back(nullptr);
  Read(bad, &back);
  auto* g = Find<TqcGrid>(&back, "Grid1");
  ASSERT_NE(g, nullptr);
  // The negative values are not refused as broken links are: the read goes through and each of the
  // three becomes 0.
  EXPECT_EQ(g->DragOpeningWaitTime(), 0);
  TqcGridLevel* t = g->RootLevel()->Items(0);
  EXPECT_EQ(t->Options()->DetailFrameWidth(), 0);
  EXPECT_EQ(t->Items(0)->MaxDetailHeight(), 0);
}

// ---------------------------------------------------------------- columns of a table view

namespace {

// What a column shows of its stored settings, in one comparable row.
struct TColumnLook {
  // The name is compared too, so two lists are equal only if the columns also stand in the same
  // order.
  String Name;
  int Width, MinWidth, GroupIndex;
  TqcDataSortOrder SortOrder;
  TAlignment HeaderHorz;
  TqcAlignmentVert HeaderVert;
  bool Grouping, HorzSizing, Moving, Sorting;
  // The names of the styles and not pointers to them, since the form read back has style objects
  // of its own.
  String Content, Header;
  bool operator==(const TColumnLook&) const = default;
};

// Lets the test library print a column in words when a comparison of two lists fails.
std::ostream& operator<<(std::ostream& os, const TColumnLook& c) {
  return os << c.Name << " width " << c.Width << " min " << c.MinWidth << " group " << c.GroupIndex << " sort "
            << int(c.SortOrder) << " header " << int(c.HeaderHorz) << "/" << int(c.HeaderVert) << " options "
            << c.Grouping << c.HorzSizing << c.Moving << c.Sorting << " styles " << c.Content << "/" << c.Header;
}

// Lists the columns in the order of the view. The values are given by position, so their order
// must follow the fields of TColumnLook.
std::vector<TColumnLook> LooksOf(TqcGridTableView* AView) {
  std::vector<TColumnLook> looks;
  // An empty slot reads "-", which keeps it apart from a style without a name.
  auto nameOf = [](TqcStyle* AStyle) { return AStyle ? AStyle->Name() : String("-"); };
  for (int i = 0; i < AView->ColumnCount(); ++i) {
    TqcGridColumn* c = AView->Columns(i);
    TqcGridColumnOptions* o = c->Options();
    looks.push_back({c->Name(), c->Width(), c->MinWidth(), c->GroupIndex(), c->SortOrder(), c->HeaderAlignmentHorz(),
                     c->HeaderAlignmentVert(), o->Grouping(), o->HorzSizing(), o->Moving(), o->Sorting(),
                     nameOf(c->Styles()->Content()), nameOf(c->Styles()->Header())});
  }
  return looks;
}

}  // namespace

// Columns come back with their widths, grouping (in the order of the groups,
// though the columns are read in another), sorting, header alignments,
// options and styles; a column without an assigned width keeps its default.
TEST_F(GridStreaming, GroupedSortedSizedAndAlignedColumnsComeBackAsWritten) {
  form->SetName("Form1");
  auto* table = qcCreateGridView<TqcGridTableView>(form);
  table->SetName("Table");
  TqcGridLevel* level = grid->RootLevel()->Add();
  level->SetName("TableLevel");
  level->SetGridView(table);
  auto add = [&](const char* AName) {
    TqcGridColumn* column = table->CreateColumn();
    column->SetName(AName);
    return column;
  };
  // The columns are made in this order, so Region is column 0, City 1, Street 2, Price 3, Notes 4
  // and Plain 5; the indexes used below rest on it.
  TqcGridColumn* region = add("Region");
  TqcGridColumn* city = add("City");
  TqcGridColumn* street = add("Street");
  TqcGridColumn* price = add("Price");
  TqcGridColumn* notes = add("Notes");
  TqcGridColumn* plain = add("Plain");
  region->SetWidth(150);
  region->SetHeaderAlignmentHorz(taCenter);
  region->SetHeaderAlignmentVert(vaBottom);
  region->Options()->SetMoving(false);
  // the groups run against the columns' order
  street->SetGroupIndex(0);
  // Street, City and Region are columns 2, 1 and 0 but groups 0, 1 and 2, so a read that grouped
  // the columns as they arrive would end up with the reverse order.
  city->SetGroupIndex(1);
  region->SetGroupIndex(2);
  city->SetSortOrder(soDescending);
  price->SetMinWidth(30);
  price->SetWidth(90);
  price->SetSortOrder(soDescending);
  price->SetHeaderAlignmentHorz(taRightJustify);
  notes->SetSortOrder(soAscending);
  notes->SetWidth(10);  // below the minimum: stored as 20
  plain->Options()->SetGrouping(false);
  plain->Options()->SetHorzSizing(false);
  plain->Options()->SetSorting(false);
  plain->Styles()->SetContent(red);
  plain->Styles()->SetHeader(blue);
  const std::vector<TColumnLook> made = LooksOf(table);
  ASSERT_EQ(table->GroupedColumnCount(), 3);
  // Street, made third: confirms the reversed grouping before anything is written.
  ASSERT_EQ(made[2].GroupIndex, 0);
  EXPECT_EQ(made[5].Width, 64) << "an unassigned width is the default";
  const String stored = Write(form);

  TForm back(nullptr);
  back.SetName("Form1");
  Read(stored, &back);
  auto* tableBack = Find<TqcGridTableView>(&back, "Table");
  ASSERT_NE(tableBack, nullptr);
  EXPECT_EQ(LooksOf(tableBack), made);
  ASSERT_EQ(tableBack->GroupedColumnCount(), 3);
  EXPECT_EQ(tableBack->GroupedColumns(0)->Name(), "Street");
  EXPECT_EQ(tableBack->GroupedColumns(1)->Name(), "City");
  EXPECT_EQ(tableBack->GroupedColumns(2)->Name(), "Region");
  // TColumnLook leaves out the sort index, so the place of both sorted, ungrouped columns is
  // compared here.
  EXPECT_EQ(Find<TqcGridColumn>(&back, "Notes")->SortIndex(), table->Columns(4)->SortIndex());
  EXPECT_EQ(Find<TqcGridColumn>(&back, "Price")->SortIndex(), table->Columns(3)->SortIndex());
  // The width of 64 alone would not tell a default from a stored 64; the flag does.
  EXPECT_EQ(Find<TqcGridColumn>(&back, "Plain")->IsWidthAssigned(), false);
  // grouped columns hide (ColumnHidingOnGrouping): the visible list follows the read
  EXPECT_EQ(tableBack->VisibleColumnCount(), 3);
  EXPECT_EQ(Write(&back), stored) << "written again, the same bytes";

  // read over the form that wrote it: nothing moves
  Read(stored, form);
  // The existing columns are matched with the stored ones and not added again, or the list would
  // be longer than before.
  EXPECT_EQ(LooksOf(table), made);
  EXPECT_EQ(Write(form), stored);
}

// ---------------------------------------------------------------- a banded view and its columns

namespace {

// Adds a banded view with three bands and five columns to the form of the base fixture. Specs is
// both the plan the columns are built from and the table ExpectSpecs checks them against.
class GridStreamingBanded : public GridStreaming {
protected:
  // Band, Row and Col are the expected place, Lines the height in lines. The position of an entry
  // in Specs is the expected column index.
  struct TColumnSpec {
    const char* Name;
    int Band, Row, Col, Lines, Width;
  };
  // Stored in view order: the second-row column comes before those of the
  // first row, so the places must come from the stored indexes.
  static constexpr TColumnSpec Specs[] = {
      {"Notes", 1, 1, 0, 2, 200}, {"Code", 0, 0, 0, 1, 50}, {"Name", 1, 0, 0, 1, 90},
      {"Address", 1, 0, 1, 1, 110}, {"Flag", 2, 0, 0, 1, 40},
  };
  void SetUp() override {
    // Must come first, as it makes the repository and the other named components this form also
    // streams, and the level below is added beside its Top level.
    GridStreaming::SetUp();
    form->SetName("Form1");
    banded = qcCreateGridView<TqcGridBandedTableView>(form);
    banded->SetName("Banded");
    TqcGridLevel* level = grid->RootLevel()->Add();
    level->SetName("BandedLevel");
    level->SetGridView(banded);
    const struct {
      const char* Caption;
      TqcGridBandFixedKind Kind;
      int Width;
    } bands[] = {{"Site", fkLeft, 120}, {"Details", fkNone, 0}, {"Flags", fkRight, 60}};
    for (const auto& b : bands) {
      TqcGridBand* band = banded->Bands()->Add();
      band->SetCaption(b.Caption);
      band->SetFixedKind(b.Kind);
      band->SetWidth(b.Width);
    }
    // made in the stored order, then placed band by band, row by row, left
    // to right, so each lands at the end of its row
    for (const TColumnSpec& c : Specs) {
      TqcGridBandedColumn* column = banded->CreateColumn();
      column->SetName(c.Name);
      column->SetCaption(String(c.Name) + " caption");
      column->SetWidth(c.Width);
      column->Position()->SetLineCount(c.Lines);
    }
    // A sorted copy, so Specs itself keeps the stored order. It runs Code, Name, Address, Notes,
    // Flag.
    std::vector<TColumnSpec> places(std::begin(Specs), std::end(Specs));
    std::sort(places.begin(), places.end(), [](const TColumnSpec& A, const TColumnSpec& B) {
      return std::tie(A.Band, A.Row, A.Col) < std::tie(B.Band, B.Row, B.Col);
    });
    for (const TColumnSpec& c : places) {
      TqcGridBandedColumnPosition* p = Find<TqcGridBandedColumn>(form, c.Name)->Position();
      // Going through -1 makes the next call a real change of band even for a column that already
      // stands in that band.
      p->SetBandIndex(-1);
      p->SetBandIndex(c.Band);
      // Set after the band, as the row counts within it. The place in the row is not set at all:
      // Name goes into band 1, row 0 before Address, which gives them 0 and 1.
      p->SetRowIndex(c.Row);
    }
  }
  // Checks the columns and bands under the given root against Specs; AWhen tells the calls apart
  // in a failure. A failed ASSERT leaves only this helper, and the calling test goes on.
  void ExpectSpecs(TComponent* root, const char* AWhen) {
    auto* v = Find<TqcGridBandedTableView>(root, "Banded");
    ASSERT_NE(v, nullptr) << AWhen;
    ASSERT_EQ(v->ColumnCount(), int(std::size(Specs))) << AWhen;
    for (size_t i = 0; i < std::size(Specs); ++i) {
      const TColumnSpec& c = Specs[i];
      auto* column = Find<TqcGridBandedColumn>(root, c.Name);
      ASSERT_NE(column, nullptr) << AWhen << ": " << c.Name;
      EXPECT_EQ(column->GridView(), v) << AWhen << ": " << c.Name;
      // The index follows Specs and not the sorted places: Notes is column 0 although it stands in
      // the second row of band 1.
      EXPECT_EQ(column->Index(), int(i)) << AWhen << ": " << c.Name;
      EXPECT_EQ(column->Caption(), String(c.Name) + " caption") << AWhen;
      EXPECT_EQ(column->Width(), c.Width) << AWhen << ": " << c.Name << " width";
      const TqcGridBandedColumnPosition* p = column->Position();
      // Compared as one list, so a failure shows band, row, place and lines together.
      EXPECT_EQ((std::vector<int>{p->BandIndex(), p->RowIndex(), p->ColIndex(), p->LineCount()}),
                (std::vector<int>{c.Band, c.Row, c.Col, c.Lines}))
          << AWhen << ": " << c.Name << " band, row, place, lines";
    }
    ASSERT_EQ(v->Bands()->Count(), 3) << AWhen;
    EXPECT_EQ(v->Bands()->Items(0)->Caption(), "Site") << AWhen;
    EXPECT_EQ(v->Bands()->Items(0)->FixedKind(), fkLeft) << AWhen;
    EXPECT_EQ(v->Bands()->Items(2)->FixedKind(), fkRight) << AWhen;
    EXPECT_EQ(v->Bands()->Items(2)->Width(), 60) << AWhen;
  }
  TqcGridBandedTableView* banded = nullptr;
};

}  // namespace

TEST_F(GridStreamingBanded, ColumnsAreStoredAsChildrenOfTheirViewAndComeBackInTheirPlaces) {
  // Checks the fixture before writing, so a wrong place later on can be put down to the read.
  ExpectSpecs(form, "as made");
  const String stored = Write(form);
  EXPECT_NE(stored.find("Banded"), String::npos);
  {
    TForm back(nullptr);
    back.SetName("Form1");
    Read(stored, &back);
    ExpectSpecs(&back, "read into a new form");
    EXPECT_EQ(Write(&back), stored) << "written again, the same bytes";
    for (int i = 0; i < back.ComponentCount(); ++i)
      EXPECT_EQ(back.Components(i)->ComponentState() & (csLoading | csReading | csUpdating), 0u) << back.Components(i)->Name();
  }
  // read over the form that wrote it: the same places, the same bytes
  Read(stored, form);
  ExpectSpecs(form, "read over the writer");
  EXPECT_EQ(Write(form), stored);
}

// A form read into a view that exists keeps the view's columns where they
// stand: stored rows and places only fill columns the read makes.
TEST_F(GridStreamingBanded, ReadIntoAnExistingViewKeepsItsColumnsPlaces) {
  // Stored while Name is at place 0 and Address at place 1; the move below makes the form differ
  // from these bytes.
  const String stored = Write(form);
  auto* address = Find<TqcGridBandedColumn>(form, "Address");
  address->Position()->SetColIndex(0);
  // Without a real move the checks after the read would pass for the wrong reason.
  ASSERT_EQ(address->Position()->ColIndex(), 0);
  Read(stored, form);
  EXPECT_EQ((std::vector<int>{address->Position()->BandIndex(), address->Position()->RowIndex(), address->Position()->ColIndex()}),
            (std::vector<int>{1, 0, 0}));
  // Moving Address to the front pushed Name to place 1, and the stored place 0 does not bring it
  // back.
  EXPECT_EQ(Find<TqcGridBandedColumn>(form, "Name")->Position()->ColIndex(), 1);
  for (int i = 0; i < form->ComponentCount(); ++i)
    EXPECT_EQ(form->Components(i)->ComponentState() & (csLoading | csReading | csUpdating), 0u) << form->Components(i)->Name();
}

TEST_F(GridStreamingBanded, AColumnStoredUnderAViewThatCannotHoldItRefusesTheForm) {
  const String stored = Write(form);
  // a plain table column under the banded view
  const String banded = String(1, char(19)) + "TqcGridBandedColumn" + String(1, char(4)) + "Flag";
  const String plain = String(1, char(13)) + "TqcGridColumn" + String(1, char(4)) + "Flag";
  TForm back(nullptr);
  back.SetName("Form1");
  // The grouped-columns test reads TqcGridColumn under a plain table view, so it is the banded
  // parent that makes the same class unacceptable here.
  EXPECT_THROW(Read(Patched(stored, banded, plain), &back), EReadError);
  EXPECT_EQ(back.ComponentCount(), 0) << "no half-linked tree is left";
}

}  // namespace qcgridtest
