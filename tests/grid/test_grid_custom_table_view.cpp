// The custom table view: copying rows to the clipboard, the stored layout
// (filter and summary values, items and summary children) round-tripped
// through a name-to-value map with untrusted values ignored, the navigator's
// actions, the filter builder's link and the choice of filter dialog, the
// multi-select anchor, assigning and renaming views.
#include <gtest/gtest.h>

#include <map>

#include "test_grid_table_items_fixture.h"  // first: the dialog header needs the window system's types
#include "controls/qcStorage.h"
#include "editors/qcButtons.h"
#include "editors/qcEditors.h"
#include "grid/qcFilterControlDialog.h"
#include "grid/qcFilterDialog.h"
#include "platform/gui/Clipbrd.h"
#include "platform/gui/Pictures.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/StringList.h"

namespace qcgridtest {
namespace {

// Drives a custom table view through its data controller and checks what comes out as text, stored
// values, focus, filter and item properties. Tests build a view with MakeView or MakeSites, change
// it through the items or DC(), then read the result back through the view's own interfaces.
// Layout tests send values through TLayoutMap, which walks stored objects and later rebuilds them
// in a second view. Modal dialogs are answered from handlers or a timer set up before the call
// that opens them. Row indexes count group rows too, so the expected numbers depend on grouping
// and expansion.
class GridCustomTableView : public GridTableItemsTest {
protected:
  // The base fixture is set up first and the filter control utilities after it; TearDown undoes
  // them in the opposite order to the calls in its body, base first. The shared dialog bounds are
  // reset here so that a builder opened by one test does not pass its size or position to the
  // next.
  void SetUp() override {
    GridTableItemsTest::SetUp();
    qcInitializeFilterControlUtils();
    qcFilterControlDialogBounds() = TqcFilterControlDialogBounds();
  }
  void TearDown() override {
    GridTableItemsTest::TearDown();
    qcFinalizeFilterControlUtils();
  }
  // Sites and names: rows {site, name}, grouped by site when asked.
  void MakeSites(bool AGrouped) {
    // The view starts with no generated rows and two items, and the rows are then written by hand.
    // DataSourceChanged has to follow every direct change to source.Rows, because the controller
    // is not told of it otherwise.
    MakeView(0, 2);
    source.Rows = {{Variant("S2"), Variant("c")}, {Variant("S1"), Variant("a")}, {Variant("S1"), Variant("b")}};
    DC()->DataSourceChanged();
    view->Items(0)->SetCaption("Site");
    view->Items(1)->SetCaption("Name");
    if (AGrouped) {
      view->Items(0)->SetGroupIndex(0);
      // Expanding gives the data rows their own row indexes. Grouped by site the rows are 0 = S1,
      // 1 = a, 2 = b, 3 = S2, 4 = c, and the clipboard test selects by these numbers.
      DC()->FullExpand();
    }
  }
  String StoredText(IqcGridStoredObject* AObject, const String& AName) {
    Variant value;
    // The result of the call is not looked at: a name the object does not handle leaves the
    // variant empty, and the caller gets an empty string. The cases with unknown names rely on
    // this.
    AObject->GetStoredPropertyValue(AName, value);
    return VarToStr(value);
  }
};

// ---------------------------------------------------------------- clipboard

TEST_F(GridCustomTableView, CopyingGivesCaptionsThenEveryRowWithGroupRowsUpToTheirLevel) {
  MakeSites(true);
  // The list is taken before any text is read and compared afterwards, so a copy that created
  // record objects just to get at their texts would fail the test.
  std::vector<int> madeBefore = MadeRecords();
  // A group row gives only the values up to its own level, here the site alone with no tab after
  // it, while a data row gives both columns. The grouped column stays in the output.
  EXPECT_EQ(view->GetClipboardText(true),
            "Site\tName\r\n"
            "S1\r\n"
            "S1\ta\r\n"
            "S1\tb\r\n"
            "S2\r\n"
            "S2\tc\r\n");
  // selected rows only: a group row and a data row
  view->OptionsSelection()->SetMultiSelect(true);
  DC()->ClearSelection();
  // Index 2 is the data row S1/b and index 3 the group row S2. The row c under S2 is not selected,
  // so it must be missing although its group row is copied.
  DC()->ChangeRowSelection(2, true);
  DC()->ChangeRowSelection(3, true);
  EXPECT_EQ(view->GetClipboardText(false), "Site\tName\r\nS1\tb\r\nS2\r\n");
  // no record was made to read the texts
  EXPECT_EQ(MadeRecords(), madeBefore);
  view->CopyToClipboard(false);
  EXPECT_EQ(Clipboard()->AsText(), "Site\tName\r\nS1\tb\r\nS2\r\n");
}

TEST_F(GridCustomTableView, CopyingShowsTextsAsTheViewDoesAndKeepsOddBytes) {
  MakeSites(false);
  // The length of 14 is given because the text holds a zero byte, at which a plain literal would
  // end. The tab, the line feed and the last byte 0xFF must also come through unchanged and
  // unquoted.
  source.Rows[0][1] = Variant(String("t\tab\nline\0nul\xff", 14));
  DC()->DataSourceChanged();
  // Only the text "a" is replaced, which shows that the copy takes the display text and not the
  // stored value, and that the other rows pass through the handler untouched.
  view->Items(1)->OnGetDisplayText = [](TqcCustomGridTableItem*, TqcCustomGridRecord*, String& AText) {
    if (AText == "a") AText = "A!";
  };
  String huge(1 << 20, 'h');
  view->Items(0)->SetCaption(huge);
  String text = view->GetClipboardText(true);
  // The seven extra characters are the tab, the four letters of Name and the two of the line end.
  // Comparing just this prefix checks that a caption of 1,048,576 characters is not cut.
  EXPECT_EQ(text.substr(0, huge.size() + 7), huge + "\tName\r\n");
  EXPECT_NE(text.find(String("t\tab\nline\0nul\xff", 14)), String::npos);
  EXPECT_NE(text.find("S1\tA!\r\n"), String::npos);
  // without visible items only the line ends are left
  view->Items(0)->SetVisible(false);
  view->Items(1)->SetVisible(false);
  // Four line ends remain: one for the caption row and one for each of the three data rows.
  EXPECT_EQ(view->GetClipboardText(true), "\r\n\r\n\r\n\r\n");
}

// ---------------------------------------------------------------- stored layout

// Writes an object's stored values and children into a map ("path.Name" for
// values, "path/child" = class name for children, in order) and reads them back.
class TLayoutMap {
public:
  // Goes down recursively. An object may offer values, children, both or neither, so the two
  // interfaces are asked for separately. With the root path "View", a filter value gets the key
  // "View.Filter" and the item with identifier 0 the path "View/0".
  void Store(TObject* AObject, const String& APath) {
    if (auto* stored = dynamic_cast<IqcGridStoredObject*>(AObject)) {
      TStringList names;
      stored->GetStoredProperties(&names);
      for (int i = 0; i < names.Count(); ++i) {
        Variant value;
        stored->GetStoredPropertyValue(names[i], value);
        Values[APath + "." + names[i]] = value;
      }
    }
    if (auto* parent = dynamic_cast<IqcGridStoredParent*>(AObject)) {
      std::vector<TqcGridStoredChild> children;
      parent->GetStoredChildren(children);
      for (const TqcGridStoredChild& child : children) {
        // The child is recorded before the recursion into it, so a parent precedes its own
        // children in the list. Restore goes through the list once from the front and needs this
        // order to find each parent already made.
        Children.push_back({APath, child.Name, child.Object->ClassName()});
        Store(child.Object, APath + "/" + child.Name);
      }
    }
  }
  // Children first, so that the values naming them find them.
  void Restore(TObject* ARoot, const String& APath) {
    std::map<String, TObject*> objects{{APath, ARoot}};
    for (const TChild& child : Children) {
      // A parent that was not made is looked up as null, the cast then gives null too, and the
      // child is skipped together with everything below it.
      auto* parent = dynamic_cast<IqcGridStoredParent*>(objects[child.Parent]);
      TObject* made = parent ? parent->CreateStoredChild(child.Name, child.ClassName) : nullptr;
      if (made) objects[child.Parent + "/" + child.Name] = made;
    }
    // The map returns values sorted by key, not in the order they were stored, so no value may
    // depend on another having been set before it.
    for (const auto& [key, value] : Values) {
      // The last dot separates path and name: "View/0.Caption" becomes the object "View/0" and the
      // value "Caption". A value whose object was not made is passed over without an error.
      size_t dot = key.rfind('.');
      auto* stored = dynamic_cast<IqcGridStoredObject*>(objects[key.substr(0, dot)]);
      if (stored) stored->SetStoredPropertyValue(key.substr(dot + 1), value);
    }
  }
  struct TChild {
    String Parent, Name, ClassName;
  };
  std::map<String, Variant> Values;
  std::vector<TChild> Children;
};

TEST_F(GridCustomTableView, TheStoredLayoutRoundTripsThroughANameToValueMap) {
  MakeView(4, 3);
  // With this bit the items are stored under their identifiers, which is why the expected child
  // names begin with "0", "1" and "2" and why the second view can give its items the same numbers.
  view->SetStorageOptions(view->StorageOptions() | qcGridStorageBit(gsoItemsByID));
  view->Items(0)->SetCaption("Code");
  view->Items(1)->SetSortOrder(soDescending);
  view->Items(2)->SetVisible(false);
  TqcDataFilterCriteria* filter = DC()->Filter();
  view->Items(1)->DataBinding()->AddToFilter(nullptr, foNotEqual, Variant("r2c1"));
  filter->SetActive(true);
  filter->SetPercentWildcard('*');
  filter->SetOptions({fcoCaseInsensitive, fcoSoftNull});
  filter->SetMaxValueListCount(7);
  filter->SetDateTimeFormat("yyyy");
  TqcDataSummary* summary = DC()->Summary();
  summary->SetOptions(qcSummaryOptionBit(soNullIgnore));
  summary->FooterSummaryItems()->Add();
  TqcDataSummaryGroup* group = summary->SummaryGroups()->Add();
  group->SummaryItems()->Add();
  group->Links()->Add();
  group->Links()->Add();
  TLayoutMap layout;
  layout.Store(view, "View");
  std::vector<String> childNames;
  for (const auto& child : layout.Children) childNames.push_back(child.Name);
  // The order is part of the check: items, then the footer item, then the group followed by its
  // own item and links. A group has to exist before the children whose names refer to it can be
  // made.
  EXPECT_EQ(childNames, (std::vector<String>{"0", "1", "2", "FooterSummaryItem0", "SummaryGroup0",
                                             "SummaryGroup0_Item0", "SummaryGroup0_Link0", "SummaryGroup0_Link1"}));
  EXPECT_EQ(VarToStr(layout.Values["View.Filter"]).substr(0, 4), "Hex:");
  EXPECT_EQ(VarToStr(layout.Values["View.FilterOptions"]), "[fcoCaseInsensitive,fcoSoftNull]");
  EXPECT_EQ(VarToStr(layout.Values["View.SummaryOptions"]), "[soNullIgnore]");

  // a second view of the same rows, without items, takes the layout
  TqcCustomDataController* sourceDC = DC();
  TTableTestView* first = view;
  TqcGridLevel* level = grid->RootLevel()->Add();
  auto* second = qcCreateGridView<TTableTestView>(form);
  // Bound to the same rows but with no items, so the three items found later can only come from
  // the stored layout.
  second->Bind(&source, 0);
  level->SetGridView(second);
  // The root path must be the one given to Store, since all the keys and parent paths begin with
  // it.
  layout.Restore(second, "View");
  TqcCustomDataController* dc = second->TqcCustomGridView::DataController();
  ASSERT_EQ(second->ItemCount(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(second->Items(i)->ID(), i);
  // The next identifier lies beyond the highest restored one, 2, so an item added later cannot
  // share an identifier with a restored one.
  EXPECT_EQ(second->NextID(), 3);
  EXPECT_EQ(second->Items(0)->Caption(), "Code");
  EXPECT_EQ(second->Items(1)->SortOrder(), soDescending);
  EXPECT_FALSE(second->Items(2)->Visible());
  for (const char* name : {"Filter", "FilterActive", "FilterPercentWildcard", "FilterOptions", "FilterMaxValueListCount",
                           "FilterDateTimeFormat", "SummaryOptions"})
    EXPECT_EQ(StoredText(second, name), StoredText(first, name)) << name;
  EXPECT_EQ(dc->Filter()->Root()->Count(), 1);
  // Equal counts show that the restored condition really works on the second view's items and is
  // not merely present in the filter.
  EXPECT_EQ(dc->GetFilteredRecordCount(), sourceDC->GetFilteredRecordCount());
  EXPECT_EQ(dc->Summary()->FooterSummaryItems()->Count(), 1);
  ASSERT_EQ(dc->Summary()->SummaryGroups()->Count(), 1);
  EXPECT_EQ(dc->Summary()->SummaryGroups()->Items(0)->SummaryItems()->Count(), 1);
  EXPECT_EQ(dc->Summary()->SummaryGroups()->Items(0)->Links()->Count(), 2);
}

TEST_F(GridCustomTableView, StoredValuesThatDoNotConvertLeaveTheViewAsItWas) {
  MakeView(4, 2);
  view->Items(0)->DataBinding()->AddToFilter(nullptr, foEqual, Variant("r1c0"));
  TqcDataFilterCriteria* filter = DC()->Filter();
  // The cases below keep pointers into this string's buffer, so it must stay alive and unchanged
  // until the loop has ended.
  String goodFilter = StoredText(view, "Filter");
  struct TCase {
    const char* Name;
    Variant Value;
    const char* Expected;  // read back afterwards
  };
  // a valid filter stream behind any four characters is taken
  String otherFilter = "XXXX" + goodFilter.substr(4);
  // The cases run in order on one view, and each starts from what the one before it left.
  // FilterActive stays False after "yes", turns True after "true" and goes back with false. The
  // filter streams fail in different ways: no hex digits, wrong content, no colon, and only the
  // first six characters of a good stream. In an option set an unknown name is dropped and the
  // others kept, but a missing bracket leaves the set empty.
  const std::vector<TCase> cases = {
      {"Filter", Variant("Hex:zz"), goodFilter.c_str()},
      {"Filter", Variant("Hex:FFFFFFFF"), goodFilter.c_str()},
      {"Filter", Variant("Hex"), goodFilter.c_str()},
      {"Filter", Variant("Hex:" + goodFilter.substr(4, 6)), goodFilter.c_str()},
      {"Filter", Variant(otherFilter), goodFilter.c_str()},
      {"FilterActive", Variant("yes"), "False"},
      {"FilterActive", Variant("true"), "True"},
      {"FilterActive", Variant(false), "False"},
      {"FilterPercentWildcard", Variant(""), " "},
      {"FilterPercentWildcard", Variant("*?"), "*"},
      {"FilterUnderscoreWildcard", Variant("#"), "#"},
      {"FilterOptions", Variant("fcoSoftNull"), "[]"},
      {"FilterOptions", Variant("[fcoSoftNull,nonsense]"), "[fcoSoftNull]"},
      {"FilterMaxValueListCount", Variant("many"), "0"},
      {"FilterMaxValueListCount", Variant(12), "12"},
      {"SummaryOptions", Variant("[soSelectedRecords"), "[]"},
      {"SummaryOptions", Variant("[SOSELECTEDRECORDS]"), "[soSelectedRecords]"},
      {"FilterAutoDataSetFilter", Variant(true), ""},
      {"NoSuchValue", Variant(1), ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(String(c.Name) + " := " + VarToStr(c.Value));
    view->SetStoredPropertyValue(c.Name, c.Value);
    EXPECT_EQ(StoredText(view, c.Name), c.Expected);
  }
  // One condition still, so the refused streams neither cleared the filter nor added to it, and
  // the accepted one replaced the old condition instead of joining it.
  EXPECT_EQ(filter->Root()->Count(), 1);
  // without the filter and summary bits no value takes part
  view->SetStorageOptions(0);
  TStringList names;
  EXPECT_FALSE(view->GetStoredProperties(&names));
  view->SetStorageOptions(qcGridStorageBit(gsoUseSummary));
  EXPECT_TRUE(view->GetStoredProperties(&names));
  // The same list is used for both calls, so this also shows that the earlier call with no bits
  // set added nothing to it.
  EXPECT_EQ(names.CommaText(), "SummaryOptions");
}

TEST_F(GridCustomTableView, StoredChildrenAreMadeOnlyFromNamesThatFit) {
  MakeView(2, 1);
  TqcDataSummary* summary = DC()->Summary();
  struct TCase {
    const char* Name;
    const char* ClassName;
    bool Made;
  };
  // The order matters here as well, because each case that succeeds changes the summary.
  // SummaryGroup0_Item0 fails while there is no group, but SummaryGroup0_Item3 works once group 0
  // exists. Group numbers must be plain digits naming an existing group: a sign, a blank, no
  // digits at all or a number too large for an int is refused.
  const std::vector<TCase> cases = {
      {"SummaryGroup0_Item0", "", false},  // no group yet
      {"SummaryGroup0", "", true},
      {"SummaryGroup1", "", true},
      {"SummaryGroup1_Link0", "", true},
      {"SummaryGroup0_Item3", "", true},
      {"SummaryGroup2_Item0", "", false},
      {"SummaryGroup-1", "", false},
      {"SummaryGroup+1_Item0", "", false},
      {"SummaryGroup 1", "", false},
      {"SummaryGroup99999999999999_Link0", "", false},
      {"SummaryGroup", "", false},
      {"FooterSummaryItem7", "", true},
      {"DefaultGroupSummaryItem0", "", true},
      {"Column1", "TSomethingElse", false},
  };
  for (const TCase& c : cases) EXPECT_EQ(view->CreateStoredChild(c.Name, c.ClassName) != nullptr, c.Made) << c.Name;
  EXPECT_EQ(summary->SummaryGroups()->Count(), 2);
  // The item was stored as number 3 but is the only one in its group: the number at the end of the
  // name does not reserve a position.
  EXPECT_EQ(summary->SummaryGroups()->Items(0)->SummaryItems()->Count(), 1);
  EXPECT_EQ(summary->SummaryGroups()->Items(1)->Links()->Count(), 1);
  EXPECT_EQ(summary->FooterSummaryItems()->Count(), 1);
  EXPECT_EQ(summary->DefaultGroupSummaryItems()->Count(), 1);
  // an item by its class name takes the stored identifier; later ones go beyond it
  TObject* item = view->CreateStoredChild("7", "TTableTestItem");
  ASSERT_NE(dynamic_cast<TqcCustomGridTableItem*>(item), nullptr);
  EXPECT_EQ(static_cast<TqcCustomGridTableItem*>(item)->ID(), 7);
  EXPECT_EQ(view->CreateItem()->ID(), 8);
  // A name that is not a number still gives an item, as long as the class name fits.
  EXPECT_EQ(view->CreateStoredChild("x1", "TTableTestItem") != nullptr, true);
  // without the summary bit summary children are not made
  view->SetStorageOptions(0);
  EXPECT_EQ(view->CreateStoredChild("SummaryGroup0", ""), nullptr);
  std::vector<TqcGridStoredChild> children;
  view->GetStoredChildren(children);
  // Only the items are left in the list; the groups and summary items made above still exist but
  // are not reported.
  EXPECT_EQ(int(children.size()), view->ItemCount());
}

// ---------------------------------------------------------------- navigator

TEST_F(GridCustomTableView, NavigatorButtonsMoveTheFocusAndKeepABookmark) {
  MakeView(8, 2);
  ShowForm();
  DC()->ChangeFocusedRowIndex(0);
  EXPECT_TRUE(view->IsBof());
  EXPECT_EQ(view->NavigatorButtons()->Navigator(), view);
  struct TCase {
    int Button;
    int FocusedRow;
  };
  // Starting at row 0 of 8: two steps forward reach 2, where the bookmark is set; last goes to 7,
  // prior to 6, first to 0, and the bookmark leads back to 2. Refreshing must keep the focused
  // row.
  for (const TCase& c : {TCase{NBDI_NEXT, 1}, TCase{NBDI_NEXT, 2}, TCase{NBDI_SAVEBOOKMARK, 2}, TCase{NBDI_LAST, 7},
                         TCase{NBDI_PRIOR, 6}, TCase{NBDI_FIRST, 0}, TCase{NBDI_GOTOBOOKMARK, 2},
                         TCase{NBDI_REFRESH, 2}}) {
    view->DoAction(c.Button);
    EXPECT_EQ(DC()->GetFocusedRowIndex(), c.FocusedRow) << c.Button;
  }
  EXPECT_TRUE(view->IsBookmarkAvailable());
  view->ClearBookmark();
  EXPECT_FALSE(view->IsBookmarkAvailable());
  view->DoAction(NBDI_NEXTPAGE);
  // How far a page goes depends on how many rows fit in the window, so only the direction is
  // checked, here and for the page back from row 7.
  EXPECT_GT(DC()->GetFocusedRowIndex(), 2);
  view->DoAction(NBDI_LAST);
  EXPECT_TRUE(view->IsEof());
  view->DoAction(NBDI_PRIORPAGE);
  EXPECT_LT(DC()->GetFocusedRowIndex(), 7);
  EXPECT_FALSE(view->IsActionSupported(qcNavigatorButtonCount));
  EXPECT_FALSE(view->GetNavigatorShowHint());
  view->OptionsBehavior()->SetNavigatorHints(true);
  EXPECT_TRUE(view->GetNavigatorShowHint());
}

TEST_F(GridCustomTableView, AFocusTheSelectionHandlingDidNotMakeMovesTheAnchor) {
  MakeView(8, 1);
  ShowForm();
  view->OptionsSelection()->SetMultiSelect(true);
  DC()->ChangeFocusedRowIndex(1);
  DC()->SetSelectionAnchor(1);
  // the navigator moves the focus: a later Shift selection starts from there
  view->DoAction(NBDI_NEXT);
  view->DoAction(NBDI_NEXT);
  // Each of the two steps from row 1 took the anchor along, to 2 and then to 3.
  EXPECT_EQ(DC()->Info()->Selection()->AnchorRowIndex(), 3);
  // the controller's own selection handling keeps the anchor where it puts it
  {
    TqcCustomGridTableView::TSelectionHandlingScope scope(view);
    DC()->ChangeFocusedRowIndex(5);
  }
  // Read after the scope has closed, so leaving it must not move the anchor to the focused row 5
  // either.
  EXPECT_EQ(DC()->Info()->Selection()->AnchorRowIndex(), 3);
  DC()->SelectFromAnchor(DC()->GetFocusedRowIndex(), false);
  // Rows 3, 4 and 5: the range runs from the anchor to the focused row and includes both ends.
  EXPECT_EQ(DC()->GetSelectedCount(), 3);
  // a handler inside the scope may free the view: the scope lets go of it
  {
    TqcCustomGridTableView::TSelectionHandlingScope scope(view);
    // The view is freed while the scope still refers to it, and the scope's destructor runs after
    // that, at the closing brace. The fixture's pointer is cleared so that nothing later uses the
    // freed view.
    delete view;
    view = nullptr;
  }
}

TEST_F(GridCustomTableView, WithoutMultiSelectionNoFocusChangeMovesTheAnchor) {
  MakeView(8, 1);
  ShowForm();
  DC()->ChangeFocusedRowIndex(0);
  DC()->SetSelectionAnchor(0);
  view->DoAction(NBDI_NEXT);
  view->DoAction(NBDI_NEXT);
  EXPECT_EQ(DC()->GetFocusedRowIndex(), 2);
  // The focus went from 0 to 2 as in the test before, but with multi-selection off the anchor
  // stays at the row set by hand.
  EXPECT_EQ(DC()->Info()->Selection()->AnchorRowIndex(), 0);
}

// ---------------------------------------------------------------- filter link and dialogs

TEST_F(GridCustomTableView, TheFilterBuilderSeesTheFilterableItemsByName) {
  MakeView(3, 3);
  view->Items(1)->Options()->SetFiltering(false);
  view->Items(2)->SetCaption("City");
  IqcFilterControl* link = view;
  // The link counts only the items that can be filtered, so its indexes differ from the view's:
  // with item 1 left out, link index 1 is the view's item 2.
  ASSERT_EQ(link->GetCount(), 2);
  EXPECT_EQ(link->GetFieldName(1), "ViewCol2");
  EXPECT_EQ(link->GetCaption(1), "City");
  // The link is the item's identifier cast to a pointer, not the address of an object. It may be
  // compared or cast back but never dereferenced.
  EXPECT_EQ(link->GetItemLink(1), reinterpret_cast<TObject*>(intptr_t(view->Items(2)->ID())));
  EXPECT_EQ(link->GetProperties(0), view->Items(0)->PropertiesValue());
  EXPECT_EQ(link->GetValueType(0), qcValueType<TqcStringValueType>());
  EXPECT_EQ(link->GetCriteria(), DC()->Filter());
}

TEST_F(GridCustomTableView, TheFilterButtonOpensTheBuilderWhichAppliesItsFilter) {
  MakeView(4, 2);
  int shown = 0;
  // The handler is set before the action, fills in the dialog as it shows and clicks OK, so the
  // dialog closes without a user.
  view->OnFilterControlDialogShow = [&](TObject* Sender) {
    ++shown;
    auto* d = static_cast<TfmFilterControlDialog*>(Sender);
    // The new condition is left with its default item and operator. The checks below show that
    // these are the first item and a comparison that lets just one of the four rows through.
    TqcConditionViewInfo* c = d->FilterControl->AddCondition(d->FilterControl->Root());
    c->Values.Values[0].Value = Variant("r2c0");
    c->Values.Values[0].DisplayText = "r2c0";
    d->btOk->Click();
  };
  view->DoAction(NBDI_FILTER);
  EXPECT_EQ(shown, 1);
  EXPECT_TRUE(DC()->Filter()->Active());
  ASSERT_EQ(DC()->Filter()->Root()->Count(), 1);
  auto* condition = static_cast<TqcFilterCriteriaItem*>(DC()->Filter()->Root()->Items(0));
  EXPECT_EQ(static_cast<TqcDataFilterCriteriaItem*>(condition)->GetItem(), view->Items(0));
  EXPECT_EQ(DC()->GetFilteredRecordCount(), 1);
}

TEST_F(GridCustomTableView, AnItemWhoseConditionsFitOpensTheCustomDialogElseTheBuilder) {
  MakeView(4, 2);
  int builderShown = 0;
  // If the builder opens it is counted and cancelled at once, so it cannot hold up the test and
  // changes no filter.
  view->OnFilterControlDialogShow = [&](TObject* Sender) {
    ++builderShown;
    static_cast<TfmFilterControlDialog*>(Sender)->btCancel->Click();
  };
  auto* timer = new TTimer(form);
  timer->SetInterval(10);
  // ShowFilterDialog does not return until its dialog is closed, so the timer answers it from
  // within that call. It switches itself off first so that it cannot fire again while the dialog
  // is being filled in.
  timer->SetOnTimer([timer](TObject*) {
    timer->SetEnabled(false);
    auto* d = dynamic_cast<TqcFilterDialog*>(Screen()->ActiveForm());
    ASSERT_NE(d, nullptr);
    d->ValueEdit(1)->SetEditValue(Variant(String("r1c1")));
    d->btnOK->Click();
  });
  EXPECT_TRUE(view->ShowFilterDialog(view->Items(1)));
  EXPECT_EQ(builderShown, 0);
  EXPECT_TRUE(DC()->Filter()->Active());
  EXPECT_EQ(DC()->GetFilteredRecordCount(), 1);
  // conditions joined by OR at the top do not fit the custom dialog
  DC()->Filter()->Root()->SetBoolOperatorKind(fboOr);
  // False because the builder was cancelled, whereas the custom dialog closed with OK gave true
  // above.
  EXPECT_FALSE(view->ShowFilterDialog(view->Items(1)));
  EXPECT_EQ(builderShown, 1);
}

// ---------------------------------------------------------------- assign, rename, defaults

TEST_F(GridCustomTableView, AssigningAViewMakesItsItemsAnewWithTheirIdentifiersAndOptions) {
  MakeView(2, 3);
  delete view->Items(1);  // identifiers 0 and 2 stay
  // After the deletion, index 1 is the item with identifier 2. Position and identifier now differ,
  // so a copy that numbered its items afresh would be caught.
  view->Items(1)->SetCaption("Last");
  view->OptionsData()->SetDeleting(false);
  view->OptionsBehavior()->SetBestFitMaxRecordCount(9);
  view->Filtering()->SetMaxDropDownCount(4);
  int clicks = 0;
  view->OnCellClick = [&](TqcCustomGridTableView*, TqcCustomGridCellViewInfo*, TMouseButton, TShiftState, bool&) {
    ++clicks;
  };
  auto* copy = qcCreateGridView<TTableTestView>(form);
  // This item is there to be replaced: the copy must end with two items, not three.
  copy->CreateItem();
  copy->Assign(view);
  ASSERT_EQ(copy->ItemCount(), 2);
  EXPECT_EQ(copy->Items(0)->ID(), 0);
  EXPECT_EQ(copy->Items(1)->ID(), 2);
  EXPECT_EQ(copy->Items(1)->Caption(), "Last");
  // The counter is copied too, so an item added to the copy gets the same identifier it would get
  // in the source view.
  EXPECT_EQ(copy->NextID(), view->NextID());
  EXPECT_FALSE(copy->OptionsData()->Deleting());
  EXPECT_EQ(copy->OptionsBehavior()->BestFitMaxRecordCount(), 9);
  EXPECT_EQ(copy->Filtering()->MaxDropDownCount(), 4);
  bool handled = false;
  // The event is called directly to show that the handler was copied. It ignores its arguments, so
  // a null cell will do here.
  copy->OnCellClick(copy, nullptr, mbLeft, 0, handled);
  EXPECT_EQ(clicks, 1);
}

TEST_F(GridCustomTableView, RenamingTheViewRenamesTheItemsNamedAfterIt) {
  MakeView(1, 2);
  auto* viewer = new TTableTestItem(form);
  viewer->SetName("Viewer");  // begins with the view's name: renamed too
  view->AddItem(viewer);
  TComponent otherOwner(nullptr);
  auto* foreign = new TTableTestItem(&otherOwner);
  foreign->SetName("ViewCol9");  // another owner's: left alone
  view->AddItem(foreign);
  view->Items(1)->SetName("Other");
  view->SetName("Sites");
  EXPECT_EQ(view->Items(0)->Name(), "SitesCol0");
  EXPECT_EQ(view->Items(1)->Name(), "Other");
  // Only the leading "View" is exchanged for "Sites", and the remaining "er" is kept. The test is
  // a plain prefix match and does not look for a word boundary.
  EXPECT_EQ(viewer->Name(), "Siteser");
  EXPECT_EQ(foreign->Name(), "ViewCol9");
  // the comparison ignores case
  view->Items(1)->SetName("sitesName");
  view->SetName("Hist");
  // "sitesName" matches the view's name "Sites" despite the small letter, and the part after the
  // prefix keeps its own spelling.
  EXPECT_EQ(view->Items(1)->Name(), "HistName");
}

TEST_F(GridCustomTableView, RestoringDefaultsForgetsAssignedCaptionsAndWidths) {
  MakeView(1, 2);
  view->Items(0)->SetCaption("Code");
  view->RestoreDefaults();
  for (int i = 0; i < 2; ++i) {
    EXPECT_FALSE(view->Items(i)->IsCaptionAssigned());
    EXPECT_FALSE(view->Items(i)->IsWidthAssigned());
    // With no assigned width the item falls back to the default of 64.
    EXPECT_EQ(view->Items(i)->Width(), 64);
  }
  // the content bitmap has no fallback to the background's
  TBitmap background;
  // The bitmap is given a size so that it is not empty itself; otherwise the check on the content
  // bitmap could not tell a fallback from none.
  background.SetSize(4, 4);
  view->BackgroundBitmaps()->SetBackground(&background);
  EXPECT_TRUE(view->BackgroundBitmaps()->Content()->Empty());
}

}  // namespace
}  // namespace qcgridtest
