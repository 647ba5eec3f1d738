// Items of table-like views: the editor they use, what they may do, caption,
// widths, header alignment, best fit read through the data controller, the
// shared editor style, stored values (untrusted input ignored) and the cells
// that show them.
#include <gtest/gtest.h>

#include "editors/qcEditViewInfo.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/Streaming.h"
#include "test_grid_table_items_fixture.h"

namespace qcgridtest {
namespace {

using GridTableItems = GridTableItemsTest;

// ---------------------------------------------------------------- the editor in effect

TEST_F(GridTableItems, TheRepositoryItemWinsOverOwnPropertiesAndUnknownClassNamesGiveNone) {
  // The arguments are rows, then items.
  MakeView(2, 1);
  TqcCustomGridTableItem* item = view->Items(0);
  auto* repository = new TTextRepositoryItem(form);
  item->SetPropertiesClassName("TqcCheckBoxProperties");
  ASSERT_NE(item->Properties(), nullptr);
  EXPECT_EQ(item->PropertiesClassName(), "TqcCheckBoxProperties");
  EXPECT_EQ(item->PropertiesValue(), item->Properties());
  // The item's own check box properties stay in place and are only overridden, which is why they
  // can come back when the repository item goes.
  item->SetRepositoryItem(repository);
  EXPECT_EQ(item->PropertiesValue(), repository->Properties());
  // The item registers itself with the repository item once. That registration is how it learns
  // below that the repository item is being freed.
  EXPECT_EQ(repository->ListenerCount(), 1);
  // freeing the explicit repository item clears it: the own properties are back
  delete repository;
  EXPECT_EQ(item->RepositoryItem(), nullptr);
  EXPECT_EQ(item->PropertiesValue(), item->Properties());
  // a class name nobody registered (names are case-sensitive) leaves no own properties
  for (const char* name : {"TqcNoSuchProperties", "tqccheckboxproperties", ""}) {
    // Assigning an unusable name is not ignored: the first one removes the check box properties
    // set above, and the class name then reads back empty.
    item->SetPropertiesClassName(name);
    EXPECT_EQ(item->Properties(), nullptr) << name;
    EXPECT_EQ(item->PropertiesClassName(), "") << name;
  }
  // outside a view an item uses no editor at all
  auto* loose = new TTableTestItem(form);
  loose->SetPropertiesClassName("TqcCheckBoxProperties");
  // Own properties can be created without a view, but PropertiesValue, the editor in effect, stays
  // null until the item belongs to one.
  EXPECT_NE(loose->Properties(), nullptr);
  EXPECT_EQ(loose->PropertiesValue(), nullptr);
}

TEST_F(GridTableItems, WithoutOwnPropertiesTheValueTypeChoosesTheEditor) {
  MakeView(2, 1);
  TqcCustomGridTableItem* item = view->Items(0);
  // Own properties would win over the value type, so they are cleared to let the default choice
  // show.
  item->SetPropertiesClass(nullptr);
  struct TCase {
    TqcValueTypeClass ValueType;
    const char* PropertiesClass;
  };
  for (const TCase& c : {TCase{qcValueType<TqcBooleanValueType>(), "TqcCheckBoxProperties"},
                         TCase{qcValueType<TqcCurrencyValueType>(), "TqcCurrencyEditProperties"},
                         TCase{qcValueType<TqcDateTimeValueType>(), "TqcDateEditProperties"},
                         TCase{qcValueType<TqcIntegerValueType>(), "TqcTextEditProperties"},
                         TCase{qcValueType<TqcStringValueType>(), "TqcTextEditProperties"},
                         TCase{nullptr, "TqcTextEditProperties"}}) {
    item->DataBinding()->SetValueTypeClass(c.ValueType);
    ASSERT_NE(item->PropertiesValue(), nullptr) << c.PropertiesClass;
    EXPECT_EQ(item->PropertiesValue()->ClassName(), c.PropertiesClass);
    // The default editor belongs to a repository item that the grid item remembers, so both must
    // lead to the same properties object.
    EXPECT_EQ(item->LastUsedDefaultRepositoryItem()->Properties(), item->PropertiesValue());
  }
  // own properties win over the default; a repository item over both
  item->SetPropertiesClassName("TqcCheckBoxProperties");
  EXPECT_EQ(item->PropertiesValue(), item->Properties());
  // With own properties in effect no default is used, and the remembered one is let go.
  EXPECT_EQ(item->LastUsedDefaultRepositoryItem(), nullptr);
  auto* repository = new TTextRepositoryItem(form);
  item->SetRepositoryItem(repository);
  EXPECT_EQ(item->PropertiesValue(), repository->Properties());
  delete repository;
  // a default repository item that goes makes the item choose again: the
  // check box of Boolean data gives way to the default text editor, and
  // when that goes too nothing is left
  item->SetPropertiesClass(nullptr);
  item->DataBinding()->SetValueTypeClass(qcValueType<TqcBooleanValueType>());
  TqcEditRepositoryItem* checkBox = item->LastUsedDefaultRepositoryItem();
  ASSERT_NE(checkBox, nullptr);
  // The value type is still Boolean, but its editor no longer exists, so the item must choose
  // again instead of keeping a pointer to the freed one.
  delete checkBox;
  ASSERT_NE(item->PropertiesValue(), nullptr);
  EXPECT_EQ(item->PropertiesValue()->ClassName(), "TqcTextEditProperties");
  delete item->LastUsedDefaultRepositoryItem();
  EXPECT_EQ(item->PropertiesValue(), nullptr);
  EXPECT_EQ(item->LastUsedDefaultRepositoryItem(), nullptr);
  // the map no longer names them either
  item->RecreateProperties();
  EXPECT_EQ(item->PropertiesValue(), nullptr);
}

TEST_F(GridTableItems, PropertiesChangesReachTheLayoutAndTheFilterableList) {
  MakeView(2, 2);
  TqcCustomGridTableItem* item = view->Items(1);
  EXPECT_EQ(view->FilterableItemCount(), 2);
  // The filterable list follows the option at once: with item 1 out, item 0 alone is left at
  // position 0.
  item->Options()->SetFiltering(false);
  EXPECT_EQ(view->FilterableItemCount(), 1);
  EXPECT_EQ(view->FilterableItems(0), view->Items(0));
  item->Options()->SetFiltering(true);
  // an item whose editor cannot filter (a picture) is not filterable
  item->SetPropertiesClassName("TqcImageProperties");
  EXPECT_EQ(view->FilterableItemCount(), 1);
}

// ---------------------------------------------------------------- capabilities

TEST_F(GridTableItems, EachCapabilityNeedsTheEditorTheViewAndTheItemToAllowIt) {
  MakeView(2, 2);
  TqcCustomGridTableItem* item = view->Items(0);
  // Incremental search is off by default in the view. Switched on here, every capability in the
  // table starts out allowed.
  view->OptionsBehavior()->SetIncSearch(true);
  struct TCase {
    const char* Name;
    std::function<bool()> Ask;
    std::function<void(bool)> ViewOption;
    std::function<void(bool)> ItemOption;
  };
  // Filtering has no switch in the view's options here, so its ViewOption is null and the loop
  // skips that half.
  const std::vector<TCase> cases = {
      {"filter", [&] { return item->CanFilter(); }, nullptr, [&](bool v) { item->Options()->SetFiltering(v); }},
      {"sort", [&] { return item->CanSort(); }, [&](bool v) { view->OptionsCustomize()->SetItemSorting(v); },
       [&](bool v) { item->Options()->SetSorting(v); }},
      {"group", [&] { return item->CanGroup(); }, [&](bool v) { view->OptionsCustomize()->SetItemGrouping(v); },
       [&](bool v) { item->Options()->SetGrouping(v); }},
      {"move", [&] { return item->CanMove(); }, [&](bool v) { view->OptionsCustomize()->SetItemMoving(v); },
       [&](bool v) { item->Options()->SetMoving(v); }},
      {"search", [&] { return item->CanIncSearch(); }, [&](bool v) { view->OptionsBehavior()->SetIncSearch(v); },
       [&](bool v) { item->Options()->SetIncSearch(v); }},
      {"focus", [&] { return item->CanFocus(); }, [&](bool v) { view->OptionsSelection()->SetCellSelect(v); },
       [&](bool v) { item->Options()->SetFocusing(v); }},
  };
  // Each switch is turned off alone and then on again, so a refusal can only come from that switch
  // and the next case starts with everything allowed.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_TRUE(c.Ask());
    if (c.ViewOption) {
      c.ViewOption(false);
      EXPECT_FALSE(c.Ask());
      c.ViewOption(true);
    }
    c.ItemOption(false);
    EXPECT_FALSE(c.Ask());
    c.ItemOption(true);
    EXPECT_TRUE(c.Ask());
  }
  // an item hides only while another stays visible and it can move
  EXPECT_TRUE(item->CanHide());
  // Item 0 is now the only visible item, and hiding it would leave the view without any.
  view->Items(1)->SetVisible(false);
  EXPECT_FALSE(item->CanHide());
  // with an editor that neither filters, sorts nor searches (a picture) none of these is possible
  item->SetPropertiesClassName("TqcImageProperties");
  // The view's and the item's options are all on again at this point, so the refusals come from
  // the picture editor alone.
  EXPECT_FALSE(item->CanFilter());
  EXPECT_FALSE(item->CanSort());
  EXPECT_FALSE(item->CanIncSearch());
}

TEST_F(GridTableItems, EditingNeedsALaidOutCellOfTheFocusedRecordAndAnEditableView) {
  MakeView(3, 2);
  ShowForm();
  // Editing needs a cell of the focused record that is laid out, so a row is focused and the
  // messages are pumped before asking.
  DC()->ChangeFocusedRowIndex(0);
  Pump();
  TqcCustomGridTableItem* item = view->Items(0);
  EXPECT_TRUE(item->CanEdit());
  EXPECT_TRUE(item->HasDataControllerFlag(dccItemsEditing));
  view->OptionsData()->SetEditing(false);
  EXPECT_FALSE(item->CanEdit());
  // Switched back on so that the last refusal is due to the hidden item and not to the view.
  view->OptionsData()->SetEditing(true);
  // a hidden item has no cell in the focused record
  item->SetVisible(false);
  EXPECT_FALSE(item->CanEdit());
}

TEST_F(GridTableItems, GivingUpTheFocusPassesItOnToTheNextItemThatTakesIt) {
  MakeView(2, 4);
  // Item 0 refuses the focus, so the search for the next item has to step over it.
  view->Items(0)->Options()->SetFocusing(false);
  struct TCase {
    int From, To;  // -1: none
  };
  // From item 1 the focus goes to 2. From item 3 the search runs past the end, starts again at 0,
  // finds it refusing and stops at 1.
  for (const TCase& c : {TCase{1, 2}, TCase{3, 1}}) {
    view->Items(c.From)->SetFocused(true);
    ASSERT_TRUE(view->Items(c.From)->Focused());
    view->Items(c.From)->SetFocused(false);
    EXPECT_TRUE(view->Items(c.To)->Focused()) << c.From;
  }
  // the only item that takes the focus leaves none focused
  for (int i : {2, 3}) view->Items(i)->Options()->SetFocusing(false);
  // Item 1 still has the focus from the last case. Items 0, 2 and 3 all refuse it now, so there is
  // nobody to pass it to.
  view->Items(1)->SetFocused(false);
  EXPECT_EQ(view->GetFocusedItem(), nullptr);
}

TEST_F(GridTableItems, EditButtonsShowByTheItemsSettingElseByTheViews) {
  MakeView(1, 1);
  TqcCustomGridTableItem* item = view->Items(0);
  struct TCase {
    TqcGridItemShowEditButtons Item;
    TqcGridShowEditButtons View;
    bool Focused, Unfocused;
  };
  // In the first two cases the view says the opposite of the item, and the item wins. In the
  // others isebDefault hands the decision to the view, and only gsebForFocusedRecord makes the
  // argument matter.
  for (const TCase& c : {TCase{isebAlways, gsebNever, true, true}, TCase{isebNever, gsebAlways, false, false},
                         TCase{isebDefault, gsebAlways, true, true}, TCase{isebDefault, gsebNever, false, false},
                         TCase{isebDefault, gsebForFocusedRecord, true, false}}) {
    item->Options()->SetShowEditButtons(c.Item);
    view->OptionsView()->SetShowEditButtons(c.View);
    EXPECT_EQ(item->ShowButtons(true), c.Focused) << int(c.Item) << " " << int(c.View);
    EXPECT_EQ(item->ShowButtons(false), c.Unfocused) << int(c.Item) << " " << int(c.View);
  }
}

// ---------------------------------------------------------------- caption, widths, alignment

TEST_F(GridTableItems, AnEmptyCaptionSetOnPurposeSurvivesStreaming) {
  MakeView(1, 1);
  TqcCustomGridTableItem* emptied = view->CreateItem();
  emptied->SetName("Emptied");
  TqcCustomGridTableItem* named = view->Items(0);
  emptied->SetCaption("");  // the default caption is empty too: nothing changes
  EXPECT_FALSE(emptied->IsCaptionAssigned());
  // Going through "x" makes the return to an empty text a real change, so the caption counts as
  // assigned although it equals the default.
  emptied->SetCaption("x");
  emptied->SetCaption("");
  EXPECT_TRUE(emptied->IsCaptionAssigned());
  named->SetCaption("Site");
  for (TqcCustomGridTableItem* item : {emptied, named}) {
    TMemoryStream stream;
    TWriter(stream).WriteRootObject(item, item->Name());
    // Writing leaves the position at the end of the stream; without going back to 0 the reader
    // would find nothing to read.
    stream.SetPosition(0);
    TTableTestItem copy(nullptr);
    TReader(stream).ReadRootObject(&copy);
    // For the emptied item the text alone proves nothing, since a fresh item has an empty caption
    // too. The assigned state has to come through the stream.
    EXPECT_TRUE(copy.IsCaptionAssigned()) << item->Name();
    EXPECT_EQ(copy.Caption(), item->Caption());
  }
}

TEST_F(GridTableItems, HeaderAlignmentsAreKeptWhenAssignedAndStoredOnlyOffTheirDefaults) {
  MakeView(1, 1);
  TqcCustomGridTableItem* item = view->Items(0);
  EXPECT_EQ(item->HeaderAlignmentHorz(), taLeftJustify);
  EXPECT_EQ(item->HeaderAlignmentVert(), vaTop);
  EXPECT_FALSE(item->IsHeaderAlignmentHorzStored());
  item->SetHeaderAlignmentHorz(taRightJustify);
  item->SetHeaderAlignmentVert(vaCenter);
  EXPECT_EQ(item->HeaderAlignmentHorz(), taRightJustify);
  EXPECT_EQ(item->HeaderAlignmentVert(), vaCenter);
  EXPECT_TRUE(item->IsHeaderAlignmentHorzStored());
  EXPECT_TRUE(item->IsHeaderAlignmentVertStored());
  // Storing depends on the value, not on whether it was ever set: back at the default, the
  // alignment is no longer stored.
  item->SetHeaderAlignmentHorz(taLeftJustify);
  EXPECT_FALSE(item->IsHeaderAlignmentHorzStored());
  // assigning copies them, with the other settings
  TqcCustomGridTableItem* other = view->CreateItem();
  item->SetCaption("Name");
  // The new item would be 64 wide by itself, so the width of 60 checked below shows that Assign
  // copied it.
  other->Assign(item);
  EXPECT_EQ(other->HeaderAlignmentVert(), vaCenter);
  EXPECT_EQ(other->Caption(), "Name");
  EXPECT_EQ(other->Width(), 60);
  EXPECT_EQ(other->PropertiesClassName(), item->PropertiesClassName());
}

TEST_F(GridTableItems, WidthsStayWithinTheirFloorAndTheLargestWidth) {
  MakeView(1, 1);
  TqcCustomGridTableItem* item = view->CreateItem();
  EXPECT_EQ(item->Width(), 64);  // unbound, not assigned
  struct TCase {
    int MinWidth, Width;
    int ExpectedMin, ExpectedWidth;
  };
  // The width is held between the minimum and qcGridMaxItemWidth. In the last case the minimum
  // itself is cut to that largest width, and the width of 10 is then raised to it.
  for (const TCase& c : {TCase{20, 5, 20, 20}, TCase{-3, -3, 0, 0}, TCase{20, 2147483647, 20, qcGridMaxItemWidth},
                         TCase{2000000000, 10, qcGridMaxItemWidth, qcGridMaxItemWidth}}) {
    // The minimum is set first because the width is clamped against it; the other way round, a
    // width would meet the previous case's floor.
    item->SetMinWidth(c.MinWidth);
    item->SetWidth(c.Width);
    EXPECT_EQ(item->MinWidth(), c.ExpectedMin) << c.MinWidth << " " << c.Width;
    EXPECT_EQ(item->Width(), c.ExpectedWidth) << c.MinWidth << " " << c.Width;
  }
}

TEST_F(GridTableItems, GroupingAHiddenItemRemembersItWasHidden) {
  MakeView(4, 2);
  TqcCustomGridTableItem* item = view->Items(1);
  // The item is hidden before it is grouped, because grouping records the visibility found at that
  // moment.
  item->SetVisible(false);
  item->SetGroupIndex(0);
  EXPECT_EQ(item->GroupIndex(), 0);
  EXPECT_FALSE(item->WasVisibleBeforeGrouping());
  EXPECT_EQ(view->GroupedItemCount(), 1);
  EXPECT_EQ(view->GroupedItems(0), item);
  item->SetGroupIndex(-1);
  // The counterpart: an item that is visible when grouped must remember that instead.
  view->Items(0)->SetGroupIndex(0);
  EXPECT_TRUE(view->Items(0)->WasVisibleBeforeGrouping());
}

// ---------------------------------------------------------------- best fit and the editor style

TEST_F(GridTableItems, BestFitMeasuresTheWidestValueWithoutMakingRecords) {
  MakeView(6, 2);
  // The widest text of item 0 is in row 4 and that of item 1 in row 1. The limit of three rows
  // further down tells the two apart.
  source.Rows[4][0] = Variant(String(40, 'W'));
  source.Rows[1][1] = Variant(String(20, 'W'));
  // The rows were changed behind the controller's back, so it has to be told before anything is
  // measured.
  DC()->DataSourceChanged();
  ShowForm();
  // Taken after the form is shown, so the records the layout made are already counted and any
  // further one would come from measuring.
  std::vector<int> madeBefore = MadeRecords();
  TqcCustomGridTableItem* wide = view->Items(0);
  TqcCustomGridTableItem* narrow = view->Items(1);
  int wideFit = wide->GetBestFitWidth();
  int narrowFit = narrow->GetBestFitWidth();
  EXPECT_GT(wideFit, narrowFit);
  EXPECT_GT(narrowFit, 0);
  EXPECT_EQ(MadeRecords(), madeBefore);
  // only the first rows from the top record count when a maximum is set
  view->OptionsBehavior()->SetBestFitMaxRecordCount(3);
  // With a maximum of 3 only rows 0 to 2 are measured. Row 4 with its 40 letters is left out and
  // the width shrinks, while item 1 keeps its width because row 1 is still inside.
  EXPECT_LT(wide->GetBestFitWidth(), wideFit);
  EXPECT_EQ(narrow->GetBestFitWidth(), narrowFit);
  // 0 lifts the limit, so ApplyBestFit measures all six rows again and arrives at the first width.
  view->OptionsBehavior()->SetBestFitMaxRecordCount(0);
  wide->ApplyBestFit();
  EXPECT_EQ(wide->Width(), wideFit);
  EXPECT_FALSE(wide->IsWidthForcing());
  // without own properties the default editor of the texts measures them alike
  wide->SetPropertiesClass(nullptr);
  EXPECT_EQ(wide->GetBestFitWidth(), wideFit);
  EXPECT_EQ(wide->EditStyle(), nullptr);  // every measuring released the shared style
  // an item outside a view has no editor and nothing to measure
  TTableTestItem loose(nullptr);
  EXPECT_EQ(loose.GetBestFitWidth(), 0);
}

TEST_F(GridTableItems, TheSharedStyleTakesTheParamsAndLivesWhileHeld) {
  MakeView(1, 1);
  TqcCustomGridTableItem* item = view->Items(0);
  TqcCustomEditStyle* style = item->AcquireEditStyle();
  ASSERT_NE(style, nullptr);
  // The style is shared and counted: the second call hands out the same object, so it takes two
  // releases before the item lets it go.
  EXPECT_EQ(item->AcquireEditStyle(), style);
  TFont font;
  font.SetColor(clBlue);
  TqcViewParams params;
  params.Color = clYellow;
  params.Font = &font;
  params.TextColor = clRed;
  item->Options()->SetShowEditButtons(isebNever);
  // The buttons follow the item's setting: isebNever gives ebtHideInactive here, and isebAlways
  // below gives ebtNone.
  item->InitStyle(style, params, true);
  EXPECT_EQ(style->Color(), clYellow);
  // The text colour of the params goes onto the style's own font, replacing the blue of the font
  // passed in.
  EXPECT_EQ(style->Font()->Color(), clRed);
  EXPECT_EQ(font.Color(), clBlue);  // the font of the params (a site's) is left alone
  EXPECT_EQ(style->ButtonTransparency(), ebtHideInactive);
  EXPECT_TRUE(style->HotTrack());
  item->Options()->SetShowEditButtons(isebAlways);
  item->InitStyle(style, params, false);
  EXPECT_EQ(style->ButtonTransparency(), ebtNone);
  item->ReleaseEditStyle();
  // One of the two holders is still there, so the style has to survive this release.
  EXPECT_EQ(item->EditStyle(), style);
  item->ReleaseEditStyle();
  EXPECT_EQ(item->EditStyle(), nullptr);
  item->ReleaseEditStyle();  // one release too many does nothing
  // the default cell height is the editor's height for a Null value, two more
  EXPECT_GT(item->GetDefaultCellHeight(qcGetScreenCanvas(), &font), 2);
  TTableTestItem loose(nullptr);
  // Outside a view there is no editor to ask for a height, and the answer is 0, without the two
  // extra pixels.
  EXPECT_EQ(loose.GetDefaultCellHeight(qcGetScreenCanvas(), &font), 0);
}

TEST_F(GridTableItems, TheSharedViewDataGoesWithThePropertiesItWasMadeFor) {
  MakeView(1, 1);
  TqcCustomGridTableItem* item = view->Items(0);
  auto* repository = new TTextRepositoryItem(form);
  auto share = [&] { item->HoldSharedViewData(); };
  // The steps run in this order on one item and build on each other: the repository item freed in
  // the last step is the one assigned in the step before.
  const std::vector<std::pair<const char*, std::function<void()>>> changes = {
      {"own properties changed", [&] { item->PropertiesValue()->SetReadOnly(true); }},
      {"own properties replaced", [&] { item->SetPropertiesClassName("TqcCheckBoxProperties"); }},
      {"repository item assigned", [&] { item->SetRepositoryItem(repository); }},
      {"repository item freed", [&] { delete repository; }},
  };
  for (const auto& [name, change] : changes) {
    // The previous change dropped the view data, so it is made again before each step; otherwise
    // the null check would pass without testing anything.
    share();
    ASSERT_NE(item->SharedViewData(), nullptr) << name;
    change();
    EXPECT_EQ(item->SharedViewData(), nullptr) << name;
  }
  // a change that keeps the properties keeps it
  share();
  // The pointer is kept for comparison: the caption does not affect the editor, so the same object
  // must still be there afterwards.
  TqcCustomEditViewData* kept = item->SharedViewData();
  item->SetCaption("Kept");
  EXPECT_EQ(item->SharedViewData(), kept);
  share();
  EXPECT_EQ(item->SharedViewData(), kept) << "held again, not made again";
  item->DropSharedViewData();
  item->DropSharedViewData();  // a second drop releases nothing more
  EXPECT_EQ(item->SharedViewData(), nullptr);
  // an item with no properties in effect holds neither view data nor style
  TTableTestItem loose(nullptr);
  EXPECT_EQ(loose.HoldSharedViewData(), nullptr);
  EXPECT_EQ(loose.EditStyle(), nullptr);
}

// ---------------------------------------------------------------- cells

class TItemCell : public IqcGridItemCellLink {
public:
  // The cell is registered with the item for as long as it lives. The item then holds a pointer to
  // it, so whichever of the two goes first must tell the other.
  explicit TItemCell(TqcCustomGridTableItem* AItem) : Item(AItem) { Item->AddCellViewInfo(this); }
  ~TItemCell() override {
    // A null Item means the item was freed first and has already called ForgetItem, so there is
    // nothing left to unregister from.
    if (Item) Item->RemoveCellViewInfo(this);
  }
  // Called while the item is being destroyed. Clearing the pointer is enough, and it keeps the
  // destructor from calling into a freed item.
  void ForgetItem() override { Item = nullptr; }
  TqcCustomGridTableItem* Item;
};

TEST_F(GridTableItems, CellsOfAFreedItemForgetIt) {
  MakeView(1, 2);
  TqcCustomGridTableItem* item = view->Items(0);
  TItemCell first(item), second(item);
  {
    TItemCell gone(item);
    EXPECT_EQ(item->CellViewInfoCount(), 3);
  }
  // The inner cell went out of scope and took itself off the item's list, leaving two.
  EXPECT_EQ(item->CellViewInfoCount(), 2);
  // Two cells are still registered here. Both must be told, as their destructors run at the end of
  // the test, after the item is gone.
  delete item;
  EXPECT_EQ(first.Item, nullptr);
  EXPECT_EQ(second.Item, nullptr);
}

// ---------------------------------------------------------------- stored values

TEST_F(GridTableItems, StoredValuesReadBackAndValuesThatDoNotConvertAreIgnored) {
  MakeView(3, 3);
  TqcCustomGridTableItem* item = view->Items(1);
  TStringList names;
  EXPECT_TRUE(item->GetStoredProperties(&names));
  EXPECT_EQ(names.CommaText(), "Index,Visible,Caption,SortOrder,SortIndex");
  EXPECT_EQ(item->GetStoredObjectName(), "ViewCol1");
  // With this option the stored name is the item's identifier, 1, instead of the "ViewCol1" used
  // before.
  view->SetStorageOptions(view->StorageOptions() | qcGridStorageBit(gsoItemsByID));
  EXPECT_EQ(item->GetStoredObjectName(), "1");

  struct TCase {
    const char* Name;
    Variant Value;
    const char* Expected;  // the stored value read back, as text
  };
  // The cases run in order on one item, so the result expected after a refused value is what the
  // last accepted one left. Index becomes 2, and "two" and the number too large for an int both
  // leave it at 2.
  const std::vector<TCase> cases = {
      {"Index", Variant(2), "2"},
      {"Index", Variant("two"), "2"},
      {"Index", Variant("99999999999"), "2"},
      {"Visible", Variant("FALSE"), "False"},
      {"Visible", Variant("maybe"), "False"},
      {"Visible", Variant(true), "True"},
      {"Caption", Variant("Relay"), "Relay"},
      {"Caption", Variant::Null(), "Relay"},
      {"SortOrder", Variant(2), "2"},
      {"SortOrder", Variant(3), "2"},
      {"SortOrder", Variant(-1), "2"},
      {"SortOrder", Variant("x"), "2"},
      {"SortOrder", Variant(1), "1"},
      {"SortIndex", Variant(0), "0"},
      {"Unknown", Variant(5), ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(String(c.Name) + " := " + VarToStr(c.Value));
    item->SetStoredPropertyValue(c.Name, c.Value);
    Variant value;
    // Reading back through the getter tests both directions. For "Unknown" it gives Null, which
    // VarToStr turns into an empty text.
    item->GetStoredPropertyValue(c.Name, value);
    EXPECT_EQ(VarToStr(value), c.Expected);
  }
  EXPECT_EQ(item->Index(), 2);
  EXPECT_EQ(item->SortOrder(), soAscending);
  // Starts as 1 so that a Null afterwards shows the getter wrote to it; "index" in lower case does
  // not match "Index" and counts as unknown.
  Variant unknown(1);
  item->GetStoredPropertyValue("index", unknown);  // names are compared exactly
  EXPECT_TRUE(VarIsNull(unknown));
}

}  // namespace
}  // namespace qcgridtest
