// What lies at a point of a table view with every part shown: the hit test
// of each part and of the elements inside it, with what it carries.
#include "test_grid_table_keys_fixture.h"

namespace qcgridtablekeys {
namespace {

// Asks a shown table view what lies at chosen points and checks the hit's code, class, cursor and
// the column or row it carries. The points come from the bounds the layout itself reports, so they
// follow the look's sizes, and are in the site's client coordinates. MakeFull builds the grouped,
// filtered view that all tests but the last start from; At then asks the view's current layout.
// The view has to be shown and pumped before bounds are read, which MakeView and MakeFull see to.
class QcGridTableHitTest : public QcGridTableViewTest {
protected:
  // History rows grouped by Site, expanded, with the group-by box, header,
  // indicator, footer, group footers and the filter bar (a condition on Action).
  void MakeFull() {
    MakeView({"Timestamp", "Action", "Site"}, HistoryRows(2, 3), [](TqcGridTableView* v) {
      ConfigureHistory(v);
      v->OptionsView()->SetGroupByBox(true);
      v->OptionsView()->SetIndicator(true);
      v->OptionsView()->SetFooter(true);
      v->OptionsView()->SetGroupFooters(gfVisibleWhenExpanded);
      v->OptionsCustomize()->SetDataRowSizing(true);
      v->Filtering()->SetVisible(fvAlways);
      // HistoryRows names its actions "Connect 0", "Connect 1" and so on, so the condition gives
      // the filter bar a text but drops no row.
      v->Columns(1)->DataBinding()->AddToFilter(nullptr, foLike, Variant(String("Connect%")), "Connect%");
      v->DataController()->Filter()->SetActive(true);
    });
    // The tests rely on the record order this gives: 0 is the group row of S1 and 1 to 3 are its
    // entries.
    Data()->Groups()->FullExpand();
    Pump();
  }
  TqcCustomGridHitTest* At(const TPoint& P) { return Layout()->GetHitTestAt(P); }
};

TEST_F(QcGridTableHitTest, EachPartAnswersWithItsCode) {
  MakeFull();
  TqcGridTableViewInfo* layout = Layout();
  TqcGridHeaderViewInfo* header = layout->HeaderViewInfo();
  TqcGridGroupByBoxViewInfo* box = layout->GroupByBoxViewInfo();
  TqcGridFooterViewInfo* footer = layout->FooterViewInfo();
  TqcGridFilterViewInfo* filter = layout->FilterViewInfo();
  TqcGridIndicatorViewInfo* indicator = layout->IndicatorViewInfo();
  // ASSERT leaves the test here, before a missing part is dereferenced in the table of points
  // below.
  ASSERT_TRUE(header && box && footer && filter && indicator);
  ASSERT_GT(header->Count(), 0);
  ASSERT_GT(box->Count(), 0);
  TqcGridColumnHeaderViewInfo* cell = header->Items(0);
  TqcGridFilterButtonsViewInfo* buttons = filter->Buttons();
  ASSERT_NE(buttons, nullptr);
  // RowLayout takes a record index, not a position on screen, and answers null for a row that is
  // not laid out.
  TqcCustomGridRowViewInfo* data = RowLayout(1);
  TqcCustomGridRowViewInfo* group = RowLayout(0);
  ASSERT_TRUE(data && group);

  struct TCase {
    const char* Name;
    TPoint P;
    int Code;
  };
  // Right and Bottom lie one past the last pixel, so Right - 1 is still inside the cell. The level
  // indent ends at Left + LevelIndentWidth(): 2 pixels from the left is inside it, 3 pixels past
  // its end is in the data cell.
  std::vector<TCase> cases = {
      {"group-by box beside its items", TPoint(box->Bounds.Right - 5, box->Bounds.Top + 3), 201},
      {"header cell", Middle(cell->Bounds), 202},
      {"header cell's right edge", TPoint(cell->Bounds.Right - 1, Middle(cell->Bounds).Y), 203},
      {"grouped header in the box", Middle(box->Items(0)->Bounds), 202},
      {"footer cell", Middle(footer->Items(0)->Bounds), 206},
      {"filter bar text", Middle(filter->TextBounds), 209},
      {"indicator beside a row", TPoint(indicator->Bounds.Left + 2, Middle(data->Bounds).Y), 213},
      {"row sizing edge", TPoint(indicator->Bounds.Left + 2, data->Bounds.Bottom - 1), 214},
      {"indicator beside the header", TPoint(indicator->Bounds.Left + 2, Middle(header->Bounds).Y), 215},
      {"level indent left of a data row", TPoint(data->Bounds.Left + 2, Middle(data->Bounds).Y), 216},
      {"data cell right of the level indent", TPoint(data->Bounds.Left + Layout()->LevelIndentWidth() + 3,
                                                     Middle(data->Bounds).Y), 102},
      {"group row's expand button", Middle(group->ExpandButtonBounds), 103},
  };
  // A filter button without a place in this layout is left out of the cases instead of failing
  // them.
  if (buttons->CloseButton() && !buttons->CloseButton()->Bounds.IsEmpty())
    cases.push_back({"filter close button", Middle(buttons->CloseButton()->Bounds), 211});
  if (buttons->ActivateButton() && !buttons->ActivateButton()->Bounds.IsEmpty())
    cases.push_back({"filter activate button", Middle(buttons->ActivateButton()->Bounds), 210});
  if (buttons->CustomizeButton() && !buttons->CustomizeButton()->Bounds.IsEmpty())
    cases.push_back({"filter customize button", Middle(buttons->CustomizeButton()->Bounds), 212});
  if (TqcGridColumnHeaderAreaViewInfo* button = cell->FindArea("TqcGridColumnHeaderFilterButtonViewInfo"))
    cases.push_back({"header filter button", Middle(button->Bounds), 204});
  if (header->Bounds.Right < layout->ClientBounds.Right || cell->Bounds.Right < header->Bounds.Right) {
    TqcGridColumnHeaderViewInfo* lastCell = header->Items(header->Count() - 1);
    // The band is probed only with room to spare: if the cells end at 300 the band must end at 307
    // or later, so the point at Right - 2 is at least 5 pixels past the last cell.
    if (lastCell->Bounds.Right + 6 < header->Bounds.Right)
      cases.push_back({"header band right of the cells", TPoint(header->Bounds.Right - 2, Middle(header->Bounds).Y), 218});
  }
  for (const TCase& c : cases) {
    TqcCustomGridHitTest* hit = At(c.P);
    // A null hit ends the test, while a wrong code only marks its case and the loop goes on.
    ASSERT_NE(hit, nullptr) << c.Name;
    EXPECT_EQ(hit->HitTestCode(), c.Code) << c.Name << " at " << c.P.X << "," << c.P.Y << ": " << hit->ClassName();
  }
}

TEST_F(QcGridTableHitTest, HeaderHitsCarryTheColumnAndItsContainer) {
  MakeFull();
  TqcGridColumnHeaderViewInfo* cell = Layout()->HeaderViewInfo()->Items(1);
  auto* inHeader = dynamic_cast<TqcGridColumnHeaderHitTest*>(At(Middle(cell->Bounds)));
  ASSERT_NE(inHeader, nullptr);
  EXPECT_EQ(inHeader->Column, cell->Column());
  // The same hit class answers for headers in both places; only the container kind tells them
  // apart.
  EXPECT_EQ(inHeader->ColumnContainerKind, cckHeader);
  TqcGridColumnHeaderViewInfo* grouped = Layout()->GroupByBoxViewInfo()->Items(0);
  auto* inBox = dynamic_cast<TqcGridColumnHeaderHitTest*>(At(Middle(grouped->Bounds)));
  ASSERT_NE(inBox, nullptr);
  // Columns are indexed in order of creation, so Site stays 2 although it is item 0 of the box.
  EXPECT_EQ(inBox->Column, view->Columns(2));
  EXPECT_EQ(inBox->ColumnContainerKind, cckGroupByBox);
  // Bounds.Right is the first pixel outside the cell.
  auto* edge = dynamic_cast<TqcGridColumnHeaderHorzSizingEdgeHitTest*>(
      At(TPoint(cell->Bounds.Right, Middle(cell->Bounds).Y)));
  ASSERT_NE(edge, nullptr) << "the sizing edge sticks out past the cell";
  EXPECT_EQ(edge->Cursor(), crqcHorzSize);
  auto* row = dynamic_cast<TqcGridRowSizingEdgeHitTest*>(
      At(TPoint(Layout()->IndicatorViewInfo()->Bounds.Left + 2, RowLayout(1)->Bounds.Bottom - 1)));
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->Cursor(), crqcVertSize);
  EXPECT_EQ(row->GridRecord(), view->ViewData()->GetRecordByIndex(1));
}

TEST_F(QcGridTableHitTest, TheLevelIndentHitCarriesItsRow) {
  MakeFull();
  TqcCustomGridRowViewInfo* data = RowLayout(2);
  ASSERT_NE(data, nullptr);
  auto* hit = dynamic_cast<TqcGridRowLevelIndentHitTest*>(At(TPoint(data->Bounds.Left + 1, data->Bounds.Top + 1)));
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(hit->GridRecord(), view->ViewData()->GetRecordByIndex(2));
}

TEST_F(QcGridTableHitTest, TheCustomizationFormAnswersBeforeWhatLiesUnderIt) {
  MakeFull();
  Controller()->SetCustomization(true);
  Pump();
  ASSERT_TRUE(Controller()->Customization());
  TRect form = Controller()->CustomizationForm()->BoundsRect();
  // BoundsRect is in screen coordinates, the hit test in the site's. The form's middle may lie
  // beside the grid, so the next step clamps it: with a client 400 wide, an X of 450 becomes 398.
  TPoint inside = view->Site()->ScreenToClient(Middle(form));
  TRect client = view->Site()->ClientRect();
  // a point of the grid under the form: the form answers
  TPoint under(std::clamp(inside.X, 0, client.Right - 2), std::clamp(inside.Y, 0, client.Bottom - 2));
  TPoint screenUnder = view->Site()->ClientToScreen(under);
  // Clamping can push the point out from under the form, which would make the check below
  // meaningless.
  ASSERT_TRUE(PtInRect(form, screenUnder)) << "the form lies over the grid's bottom right";
  EXPECT_EQ(At(under)->HitTestCode(), 217);
  Controller()->SetCustomization(false);
  Pump();
  EXPECT_NE(At(under)->HitTestCode(), 217) << "a closed form answers nothing";
}

TEST_F(QcGridTableHitTest, AnEmptyViewStillAnswersEverywhere) {
  MakeView({}, {}, [](TqcGridTableView* v) {
    v->OptionsView()->SetIndicator(true);
    v->OptionsView()->SetGroupByBox(true);
    v->OptionsView()->SetFooter(true);
  });
  TRect client = view->Site()->ClientRect();
  // The sweep starts and ends outside the client on purpose: at 400 wide, x runs -5, 6, 17 up to
  // 402. Points out there must get a hit object too, not null.
  for (int x = -5; x < client.Right + 5; x += 11)
    for (int y = -5; y < client.Bottom + 5; y += 7) EXPECT_NE(At(TPoint(x, y)), nullptr) << x << "," << y;
  EXPECT_EQ(At(Middle(Layout()->GroupByBoxViewInfo()->Bounds))->HitTestCode(), 201);
}

}  // namespace
}  // namespace qcgridtablekeys
