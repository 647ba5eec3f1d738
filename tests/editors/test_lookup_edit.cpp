// The lookup combo box over SQLite tables: typing completes a record's text,
// the navigation keys, the text and key round trip, the open list's size and
// its incremental filtering, grid mode's display-text cache, the binding to a
// lookup field with its two errors, and the field-type map of default editors.
#include <gtest/gtest.h>

#include "editors/qcDBEdit.h"
#include "editors/qcDBEditRepository.h"
#include "editors/qcDBLookupComboBox.h"
#include "editors/qcEditDBRegisteredRepositoryItems.h"
#include "editors/qcEditors.h"
#include "test_lookup_support.h"

namespace {

// Puts a lookup combo box over an open SQLite table on a shown form, so a test can drive it with
// real keys. Typed or pasted text goes to Combo, which finds a record through the properties
// object P(); the record's title becomes the text, and its id becomes the edit value once Commit
// has run. List-side rules are checked on P() directly, without focusing the editor.
// LookupFieldBindingTest builds on this fixture with a second properties object whose list comes
// from a lookup field. The tests at the end need no form: they check the class registry and the
// map from field types to default editors.
class LookupEditTest : public TEditFormTest<> {
protected:
  void SetUp() override {
    MakeForm(420, 360);
    Db = std::make_unique<TLookupDatabase>();
    Db->Cats.Open();
    Combo = new TqcLookupComboBox(Form);
    Combo->SetParent(Form);
    Combo->SetBounds(10, 10, 160, 21);
    P()->SetListSource(&Db->CatsSource);
    P()->SetKeyFieldNames("id");
    // The display text comes from the column at ListFieldIndex, which stays 0 unless a test
    // changes it, so the titles are what tests type and read; the codes are the second column.
    P()->SetListFieldNames("title;code");
    ShowForm();
  }
  void TearDown() override {
    // The form goes first: the combo on it still has its list bound to Db->CatsSource, so the
    // database must outlive it.
    FreeForm();
    Db.reset();
  }
  TqcLookupComboBoxProperties* P() const { return Combo->Properties(); }
  void Focus() {
    Combo->SetFocus();
    Pump();
    // A failed ASSERT leaves this helper but not the calling test, which then goes on without
    // focus; the first failure in the log is the one to read.
    ASSERT_TRUE(Combo->Focused());
  }
  int SelStart() { return Combo->SelStart(); }
  int SelEnd() { return Combo->SelStart() + Combo->SelLength(); }
  // Enter, and Enter again once the list has closed: the text is taken as the value.
  void Commit() {
    Key(VK_RETURN);
    // The second Enter is sent only when the list is still down after the first, so the same
    // helper serves an open and a closed list.
    if (Combo->DroppedDown()) Key(VK_RETURN);
    ASSERT_FALSE(Combo->DroppedDown());
    // Until this call the chosen record is only pending in the editor; tests read EditValue after
    // it.
    Combo->ValidateEdit(true);
  }
  // The id of a title (ids follow the titles' order from 1).
  static int IdOf(const std::string& ATitle) {
    // The first title gives 0 + 1 = 1. A title that is not in the list makes find return end(), so
    // the result is the title count + 1 rather than an error: a misspelt title shows up as a wrong
    // id.
    const auto& T = TLookupDatabase::Titles();
    return int(std::find(T.begin(), T.end(), ATitle) - T.begin()) + 1;
  }

  std::unique_ptr<TLookupDatabase> Db;
  // Built with the form passed to its constructor and not deleted here; it must not be used after
  // FreeForm.
  TqcLookupComboBox* Combo = nullptr;
};

// Two typed letters become the record's own "AB" and the rest is filled in: the caret stays at 2
// and the selection runs to 3, so the next keystroke overwrites the completion.
TEST_F(LookupEditTest, TypingCompletesInTheRecordsLetterCase) {
  Focus();
  Type("ab");
  EXPECT_EQ(Combo->Text(), "ABC");
  EXPECT_EQ(SelStart(), 2);
  EXPECT_EQ(SelEnd(), 3) << "the completion \"C\" is selected";
  Commit();
  EXPECT_EQ(Combo->EditValue().AsInteger(), IdOf("ABC"));
  // typing on replaces the completion and finds the next match
  Combo->SetEditValue(Variant::Null());
  Focus();
  // Three letters are needed to get past "Apple", which shares "Ap" with "Apricot"; the caret then
  // stands at 3, after the typed part.
  Type("apr");
  EXPECT_EQ(Combo->Text(), "Apricot");
  EXPECT_EQ(SelStart(), 3);
  Commit();
  EXPECT_EQ(Combo->EditValue().AsInteger(), IdOf("Apricot"));
}

// Covers both directions of the conversion: from key to text through the editor and through the
// properties alone, then from text back to key, where the whole title has to match but its letter
// case does not.
TEST_F(LookupEditTest, EditValueIsTheKeyAndTheTextItsRecord) {
  Combo->SetEditValue(Variant(IdOf("Mango")));
  EXPECT_EQ(Combo->Text(), "Mango");
  String AText;
  P()->GetDisplayText(Variant(IdOf("Kiwi")), AText);
  EXPECT_EQ(AText, "Kiwi") << "the properties paint cells without an editor";
  P()->GetDisplayText(Variant(999), AText);
  EXPECT_EQ(AText, "") << "an unknown key shows nothing";
  // Id is compared only when Null is false, so the 0 in the two null cases is a filler and not an
  // expected key.
  struct TCase {
    const char* Text;
    bool Null;
    int Id;
  } const ACases[] = {{"Plum", false, IdOf("Plum")}, {"plum", false, IdOf("Plum")}, {"Plu", true, 0}, {"", true, 0}};
  for (const TCase& C : ACases) {
    // "Plu" is the start of "Plum" but still gives null: completion belongs to typing, while this
    // conversion wants the whole text.
    Variant AValue = P()->TextToEditValue(C.Text, Variant::Null());
    EXPECT_EQ(AValue.IsNull(), C.Null) << C.Text;
    if (!C.Null) {
      EXPECT_EQ(AValue.AsInteger(), C.Id) << C.Text;
    }
  }
}

// A paste is matched as a whole, unlike typing: "Cher" would complete to "Cherry" when typed, but
// pasted it leaves both the text and the current key empty.
TEST_F(LookupEditTest, PastedTextFindsItsWholeRecord) {
  Focus();
  Combo->PasteText("Cher");
  EXPECT_EQ(Combo->Text(), "") << "a text of no record is refused by the fixed list, not completed";
  EXPECT_TRUE(Combo->LookupEditData()->CurrentKeyValue().IsNull());
  Combo->PasteText("Cherry");
  EXPECT_EQ(Combo->Text(), "Cherry");
  // The key of the found record is already known here, before Commit turns it into the edit value.
  EXPECT_EQ(Combo->LookupEditData()->CurrentKeyValue().AsInteger(), IdOf("Cherry"));
  Commit();
  EXPECT_EQ(Combo->EditValue().AsInteger(), IdOf("Cherry"));
}

// The steps form a chain: each one starts from the record the step before it left, so a step
// inserted or reordered changes what the later ones must expect.
TEST_F(LookupEditTest, NavigationKeysMoveTheCurrentRecord) {
  Combo->SetEditValue(Variant(IdOf("Date")));
  Focus();
  struct TStep {
    Word Key;
    std::vector<Word> Modifiers;
    const char* Text;
  } const ASteps[] = {
      {VK_DOWN, {}, "Elder"},
      {VK_UP, {}, "Date"},
      {VK_NEXT, {}, "Mango"},                 // DropDownRows (8) on
      {VK_PRIOR, {}, "Date"},
      {VK_END, {}, "Date"},                   // End without Ctrl stays in the text
      {VK_END, {VK_CONTROL}, "Yuzu"},
      {VK_DOWN, {}, "Yuzu"},                  // no wrapping
      {VK_HOME, {VK_CONTROL}, "ABC"},
  };
  for (const TStep& S : ASteps) {
    Key(S.Key, S.Modifiers);
    EXPECT_EQ(Combo->Text(), S.Text) << "key " << S.Key;
  }
  // The moves above are checked by text alone; the value is read after committing the last record
  // reached, "ABC".
  Commit();
  EXPECT_EQ(Combo->EditValue().AsInteger(), IdOf("ABC"));
}

TEST_F(LookupEditTest, TheOpenListIsSizedByItsColumnsAndRows) {
  Focus();
  Key(VK_F4);
  ASSERT_TRUE(Combo->DroppedDown());
  TqcLookupDBGrid* AGrid = P()->Grid();
  EXPECT_EQ(AGrid->Parent(), Combo->PopupWindowIfMade());
  EXPECT_TRUE(AGrid->DropDownMode());
  EXPECT_EQ(AGrid->ClientHeight(), AGrid->HeightForRows(8)) << "DropDownRows rows";
  // This exact sum holds only while the columns, the scroll bar and the popup's borders together
  // reach the editor's 160 pixels; with narrower columns the popup keeps the editor's width and
  // the list fills it.
  EXPECT_EQ(AGrid->Width(), P()->GetListColumnsWidth() + AGrid->VScrollBar()->Width());
  // typing while the list is open filters it; the popup follows the row count
  Type("b");
  EXPECT_EQ(Combo->Text(), "Banana");
  EXPECT_EQ(AGrid->RecordCount(), 2) << "Banana and Blueberry";
  EXPECT_EQ(AGrid->ClientHeight(), AGrid->HeightForRows(2));
  // Down moves within the filtered rows, from the first match to the second, and does not widen
  // the filter to the new text.
  Key(VK_DOWN);
  EXPECT_EQ(Combo->Text(), "Blueberry");
  // One Enter takes the row and closes the list, and the value is then validated directly, so the
  // close-up can be checked between the two.
  Key(VK_RETURN);
  EXPECT_FALSE(Combo->DroppedDown());
  EXPECT_TRUE(Combo->IsEditFocused()) << "the editor keeps the keyboard";
  EXPECT_NE(GetFocus(), nullptr);
  Combo->ValidateEdit(true);
  EXPECT_EQ(Combo->EditValue().AsInteger(), IdOf("Blueberry"));
  EXPECT_EQ(AGrid->RecordCount(), TLookupDatabase::Count()) << "closing drops the filter";
}

// DropDownWidth and DropDownHeight size the whole popup when set; the popup
// is never narrower than the editor (160) and shows one row at the least.
TEST_F(LookupEditTest, DropDownWidthAndHeightSizeThePopup) {
  struct TCase {
    int Width, Height;  // DropDownWidth, DropDownHeight
    int PopupWidth;     // 0: the columns' width, -1: the editor's
    int PopupHeight;    // 0: DropDownRows rows, -1: one row
  };
  for (const TCase& C : {TCase{0, 0, 0, 0}, TCase{300, 0, 300, 0}, TCase{90, 0, -1, 0}, TCase{0, 120, 0, 120},
                         TCase{340, 150, 340, 150}, TCase{0, 4, 0, -1}}) {
    SCOPED_TRACE(testing::Message() << C.Width << " x " << C.Height);
    // Both sizes are set while the list is closed, and each round opens it anew on the same combo,
    // so a size left over from the previous case would show here.
    P()->SetDropDownWidth(C.Width);
    P()->SetDropDownHeight(C.Height);
    Focus();
    Key(VK_F4);
    ASSERT_TRUE(Combo->DroppedDown());
    TqcCustomEditPopupWindow* APopup = Combo->PopupWindowIfMade();
    TqcLookupDBGrid* AGrid = P()->Grid();
    // The two settings measure the popup from outside, while the grid is measured inside, so the
    // border extents are added to or taken from both sides in the sums below.
    TRect B = APopup->PopupViewInfo()->GetBorderExtents();
    int AColumns = P()->GetListColumnsWidth() + AGrid->VScrollBar()->Width() + B.Left + B.Right;
    // For the case of 90 the expected width is the combo's own 160, since 90 is below that
    // minimum; 300 is taken as it is.
    int AWidth = C.PopupWidth == 0 ? std::max(AColumns, Combo->Width()) : C.PopupWidth < 0 ? Combo->Width() : C.PopupWidth;
    // A height of 4 cannot hold a row, so one row is expected. ARows is not used when the case
    // names a positive popup height.
    int ARows = C.PopupHeight == 0 ? 8 : 1;
    int AHeight = C.PopupHeight > 0 ? C.PopupHeight : AGrid->HeightForRows(ARows) + B.Top + B.Bottom;
    EXPECT_EQ(APopup->Width(), AWidth);
    EXPECT_EQ(APopup->Height(), AHeight);
    EXPECT_EQ(AGrid->Width(), APopup->Width() - B.Left - B.Right) << "the list fills the popup";
    EXPECT_TRUE(AGrid->IsVScrollBarVisible()) << "more records than rows";
    // Closes the list without taking a row, so the next case starts from a closed popup.
    Key(VK_ESCAPE);
    ASSERT_FALSE(Combo->DroppedDown());
  }
}

TEST_F(LookupEditTest, AFixedListKeepsItsFilterWhenNothingMatches) {
  Focus();
  Key(VK_F4);
  Type("gr");
  EXPECT_EQ(Combo->Text(), "Grape");
  EXPECT_EQ(P()->Grid()->RecordCount(), 1);
  // "grx" starts no title, so the key changes neither the text nor the filter: the list still
  // holds the one row found for "gr".
  Type("x");
  EXPECT_EQ(Combo->Text(), "Grape") << "a character that matches nothing is refused";
  EXPECT_EQ(P()->Grid()->RecordCount(), 1) << "the previous filter stays";
  Key(VK_ESCAPE);
}

// Counts the dataset's AfterScroll events as a measure of reads: a key that has to be looked up
// moves the dataset's cursor, and one answered by the cache does not.
TEST_F(LookupEditTest, GridModeAsksTheDatasetOncePerKey) {
  P()->SetGridMode(true);
  ASSERT_NE(P()->LookupCache(), nullptr);
  EXPECT_FALSE(P()->IncrementalFiltering()) << "no filtering over a window";
  int AScrolls = 0;
  Db->Cats.AfterScroll = [&](TObject*) { ++AScrolls; };
  const Variant AKey(IdOf("Vanilla"));
  EXPECT_EQ(P()->GetDisplayLookupText(AKey), "Vanilla");
  // The number of moves per lookup is not fixed by the test, just that there is at least one;
  // later counts are compared with this one.
  const int AFirst = AScrolls;
  EXPECT_GT(AFirst, 0) << "the first ask reads the dataset";
  EXPECT_EQ(P()->GetDisplayLookupText(AKey), "Vanilla");
  EXPECT_EQ(AScrolls, AFirst) << "the second is answered by the cache";
  // a key of no record is asked once too, and shows nothing
  EXPECT_EQ(P()->GetDisplayLookupText(Variant(999)), "");
  const int AAfterMiss = AScrolls;
  EXPECT_EQ(P()->GetDisplayLookupText(Variant(999)), "");
  EXPECT_EQ(AScrolls, AAfterMiss);
  // One entry for "Vanilla" and one for 999: a miss is stored like a hit, otherwise a cell with an
  // unknown key would search the dataset each time it is painted.
  EXPECT_EQ(P()->LookupCache()->Count(), 2);
  // the dataset's record is where it was
  EXPECT_EQ(Db->Cats.RecNo(), 1);
  P()->SetGridMode(false);
  EXPECT_EQ(P()->LookupCache(), nullptr);
}

TEST_F(LookupEditTest, GridModeFindsTypedTextInTheDataset) {
  P()->SetGridMode(true);
  // Five records per window put "Tamarind" outside the loaded part, so the search has to go to the
  // dataset instead of the rows in memory.
  P()->Grid()->DataController()->DataModeController()->SetGridModeBufferCount(5);
  int ARecord = P()->FindByText(0, "tam", true);
  ASSERT_GE(ARecord, 0);
  // The returned index can be passed straight to GetRecordText, so the window must have moved to
  // hold the found record.
  EXPECT_EQ(P()->GetRecordText(ARecord), "Tamarind") << "found beyond the first window";
  EXPECT_EQ(P()->FindByText(0, "tam", false), -1) << "the whole text only";
}

TEST_F(LookupEditTest, ListFieldIndexAndEmptyKey) {
  ASSERT_EQ(P()->GetListColumnCount(), 2);
  // Out-of-range indexes are limited, not refused: with two columns 5 becomes 1, and -3 becomes 0
  // further down.
  P()->SetListFieldIndex(5);
  EXPECT_EQ(P()->ListFieldIndex(), 1);
  EXPECT_EQ(P()->GetRecordText(0), "C100") << "the text comes from the list column";
  P()->SetListFieldIndex(-3);
  EXPECT_EQ(P()->ListFieldIndex(), 0);
  EXPECT_TRUE(P()->GetEmptyKey().IsNull());
  // With two key fields a key is an array with one item per field, in the order of the names, and
  // the empty key is an array of two nulls instead of a single null.
  P()->SetKeyFieldNames("id;code");
  Variant AEmpty = P()->GetEmptyKey();
  ASSERT_TRUE(AEmpty.IsArray());
  ASSERT_EQ(AEmpty.ArrayData()->Items.size(), 2u);
  EXPECT_TRUE(AEmpty.ArrayData()->Items[0].IsNull());
  EXPECT_TRUE(AEmpty.ArrayData()->Items[1].IsNull());
  // a record's key is then the pair
  Variant AKey = P()->GetRecordKey(1);
  ASSERT_TRUE(AKey.IsArray());
  EXPECT_EQ(AKey.ArrayData()->Items[1].AsString(), "C101");
  // The pair works as a lookup key too, and the text is a title again because ListFieldIndex was
  // brought back to 0 above.
  EXPECT_EQ(P()->GetDisplayLookupText(AKey), "Apple");
}

// When the key and the shown text are the same field, a text is its own key, so one without a
// record is returned unchanged where other lists give null.
TEST_F(LookupEditTest, TheKeyMayBeTheListFieldItself) {
  P()->SetKeyFieldNames("title");
  P()->SetListFieldNames("title");
  EXPECT_TRUE(P()->IsKeyListField());
  EXPECT_EQ(P()->TextToEditValue("not in the list", Variant::Null()).AsString(), "not in the list");
}

// Adds a string lookup field on the orders table: the order's cat is looked up in cats.id and
// title is the result. Props stands alone, without an editor, and learns of the field through
// Provider.
class LookupFieldBindingTest : public LookupEditTest {
protected:
  void SetUp() override {
    LookupEditTest::SetUp();
    Lookup.SetFieldName("category");
    Lookup.SetFieldKind(fkLookup);
    Lookup.SetLookupDataSet(&Db->Cats);
    Lookup.SetKeyFields("cat");
    Lookup.SetLookupKeyFields("id");
    Lookup.SetLookupResultField("title");
    Lookup.SetDataSet(&Db->Orders);
    Db->Orders.Open();
    // Set before binding, since the setter raises an error while a lookup field defines the list.
    Props.SetListFieldNames("code");
  }
  void TearDown() override {
    // Undone in the reverse order of Bind: the properties let go of the provider, the provider of
    // the field, and only then does the base class free the datasets.
    Props.SetIDefaultValuesProvider(nullptr);
    Provider.SetField(nullptr);
    LookupEditTest::TearDown();
  }
  void Bind() {
    // The provider gets its field first, so the properties find the lookup field as soon as they
    // receive the provider.
    Provider.SetField(&Lookup);
    Props.SetIDefaultValuesProvider(&Provider);
  }
  static void ExpectDefinedByLookupField(const std::function<void()>& AProc) {
    try {
      AProc();
      // Reached when AProc returns normally, so a setter that silently accepts the value fails the
      // test too.
      ADD_FAILURE() << "no error";
    } catch (const EDatabaseError& E) {
      EXPECT_EQ(E.Message(), "Property already defined by lookup field");
    }
  }
  static void ExpectCircular(const std::function<void()>& AProc) {
    try {
      AProc();
      ADD_FAILURE() << "no error";
    } catch (const EDatabaseError& E) {
      EXPECT_EQ(E.Message(), "Circular datalinks are not allowed");
    }
  }

  TStringField Lookup;
  TqcCustomDBEditDefaultValuesProvider Provider;
  TqcLookupComboBoxProperties Props;
};

TEST_F(LookupFieldBindingTest, TheListComesFromTheLookupField) {
  Bind();
  ASSERT_TRUE(Props.IsLookupFieldBound());
  EXPECT_EQ(Props.LookupField(), &Lookup);
  EXPECT_EQ(Props.InnerDataSource()->DataSet(), &Db->Cats);
  EXPECT_EQ(Props.Grid()->DataSource(), Props.InnerDataSource());
  EXPECT_EQ(Props.ListSource(), nullptr) << "reads none while bound";
  EXPECT_EQ(Props.KeyFieldNames(), "id");
  EXPECT_EQ(Props.ListFieldNames(), "code;title") << "the result field is added";
  EXPECT_EQ(Props.ListFieldIndex(), 0);
  // The code is shown and not the title: the added result field stands second, and the index is
  // still 0.
  EXPECT_EQ(Props.GetDisplayLookupText(Variant(IdOf("Cherry"))), "C105");
  // unbound again when the provider goes
  Props.SetIDefaultValuesProvider(nullptr);
  EXPECT_FALSE(Props.IsLookupFieldBound());
  EXPECT_EQ(Props.Grid()->DataSource(), nullptr);
}

// The result field title is found in the list without regard to letter case, so nothing is
// appended and the names keep the spelling they were given.
TEST_F(LookupFieldBindingTest, TheResultFieldIsNotAddedTwice) {
  Props.SetListFieldNames("TITLE;code");
  Bind();
  EXPECT_EQ(Props.ListFieldNames(), "TITLE;code");
}

TEST_F(LookupFieldBindingTest, WhileBoundTheListCannotBeSetElsewhere) {
  Bind();
  ExpectDefinedByLookupField([&] { Props.SetKeyFieldNames("code"); });
  ExpectDefinedByLookupField([&] { Props.SetListFieldNames("code"); });
  ExpectDefinedByLookupField([&] { Props.SetListSource(&Db->CatsSource); });
  EXPECT_EQ(Props.KeyFieldNames(), "id") << "nothing changed";
  EXPECT_EQ(Props.Grid()->DataSource(), Props.InnerDataSource());
}

TEST_F(LookupFieldBindingTest, AListThatDependsOnTheEditorsOwnDatasetIsRefused) {
  // the editor edits orders: a list of orders, or of a detail of orders, would loop
  Provider.SetField(Db->Orders.FieldByName("item"));
  Props.SetIDefaultValuesProvider(&Provider);
  EXPECT_FALSE(Props.IsLookupFieldBound()) << "not a lookup field";
  ExpectCircular([&] { Props.SetListSource(&Db->OrdersSource); });
  TSQLiteTable ADetail;
  ADetail.SetConnection(&Db->Conn);
  ADetail.SetTableName("cats");
  // The detail table is never opened: its master link to the orders source is enough for the
  // circular check to follow.
  ADetail.SetMasterSource(&Db->OrdersSource);
  ADetail.SetMasterFields("id=cat");
  TDataSource ADetailSource;
  ADetailSource.SetDataSet(&ADetail);
  ExpectCircular([&] { Props.SetListSource(&ADetailSource); });
  EXPECT_EQ(Props.ListSource(), nullptr) << "the refused source is not taken";
  Props.SetListSource(&Db->CatsSource);
  EXPECT_EQ(Props.ListSource(), &Db->CatsSource);
  Props.SetIDefaultValuesProvider(nullptr);
}

// The list side and the edited side are judged apart: the lookup dataset and its key are intact,
// so the list is bound, but without the key field in orders there is nowhere to write a chosen
// key.
TEST_F(LookupFieldBindingTest, ALookupFieldWithAMissingKeyFieldCannotBeModified) {
  Lookup.SetKeyFields("nosuchfield");
  Db->Orders.Close();
  Db->Orders.Open();
  Bind();
  EXPECT_TRUE(Props.IsLookupFieldBound()) << "the list still comes from the field";
  EXPECT_FALSE(Provider.CanModify());
}

// One properties object serves the lookup columns of every view and outlives
// their datasets: a destroyed lookup field lets the list go, and the next
// field bound (which may take the old one's address) brings its own.
TEST_F(LookupFieldBindingTest, ADestroyedLookupFieldLetsTheListGo) {
  Db->Orders.Close();
  // Held by the test with no owner, so that it can be destroyed at a chosen moment while Provider
  // and Props still refer to it.
  auto AGone = std::make_unique<TStringField>(nullptr);
  AGone->SetFieldName("gone");
  AGone->SetFieldKind(fkLookup);
  AGone->SetLookupDataSet(&Db->Cats);
  AGone->SetKeyFields("cat");
  AGone->SetLookupKeyFields("id");
  AGone->SetLookupResultField("title");
  AGone->SetDataSet(&Db->Orders);
  Db->Orders.Open();
  Provider.SetField(AGone.get());
  Props.SetIDefaultValuesProvider(&Provider);
  ASSERT_EQ(Props.LookupField(), AGone.get());
  // Orders is closed before the field is destroyed and reopened afterwards, so the dataset is not
  // open while its set of fields changes.
  Db->Orders.Close();
  AGone.reset();
  EXPECT_FALSE(Props.IsLookupFieldBound());
  EXPECT_EQ(Props.Grid()->DataSource(), nullptr);
  EXPECT_EQ(Props.InnerDataSource()->DataSet(), nullptr);
  Db->Orders.Open();
  Bind();
  EXPECT_EQ(Props.LookupField(), &Lookup);
  EXPECT_EQ(Props.GetDisplayLookupText(Variant(IdOf("Cherry"))), "C105");
}

// ---------------------------------------------------------------- default editors by field

TEST(LookupEditorsRegistration, TheLookupComboBoxIsRegistered) {
  qcInitializeEditors();
  TqcCustomEditPropertiesClass AClass = qcFindRegisteredEditProperties("TqcLookupComboBoxProperties");
  ASSERT_NE(AClass, nullptr);
  // The lookup by name and the one by C++ type must give the same class reference, as the index
  // search below goes by its class info.
  EXPECT_EQ(AClass, qcEditPropertiesClass<TqcLookupComboBoxProperties>());
  TqcRegisteredClasses* ARegistered = qcGetRegisteredEditProperties();
  int AIndex = ARegistered->GetIndexByClass(AClass->ClassInfo());
  ASSERT_GE(AIndex, 0);
  EXPECT_EQ(ARegistered->GetDescription(AIndex), "LookupComboBox|Represents a lookup combo box control");
  EXPECT_NE(GetClass("TqcEditRepositoryLookupComboBoxItem"), nullptr) << "the item streams";
}

TEST(EditDBRegisteredRepositoryItems, ItemsByFieldType) {
  TqcEditDBRegisteredRepositoryItems* AMap = qcGetDefaultEditDBRepositoryItems();
  auto AClassOf = [&](TFieldType AType) { return AMap->GetItemByFieldType(AType)->ClassName(); };
  struct TCase {
    TFieldType Type;
    const char* Item;
  } const ACases[] = {
      {ftUnknown, "TqcEditRepositoryMaskItem"},      {ftString, "TqcEditRepositoryMaskItem"},
      {ftInteger, "TqcEditRepositoryMaskItem"},      {ftBoolean, "TqcEditRepositoryCheckBoxItem"},
      {ftCurrency, "TqcEditRepositoryCurrencyItem"}, {ftBCD, "TqcEditRepositoryCurrencyItem"},
      {ftDate, "TqcEditRepositoryDateItem"},         {ftDateTime, "TqcEditRepositoryDateItem"},
      {ftTime, "TqcEditRepositoryTimeItem"},         {ftMemo, "TqcEditRepositoryMemoItem"},
      {ftGraphic, "TqcEditRepositoryImageItem"},     {ftBlob, "TqcEditRepositoryBlobItem"},
      {ftTypedBinary, "TqcEditRepositoryBlobItem"},  {ftGuid, "TqcEditRepositoryMaskItem"},
  };
  for (const TCase& C : ACases) EXPECT_EQ(AClassOf(C.Type), C.Item) << int(C.Type);
  // The two types share an item class but not an item, so properties changed for one do not carry
  // over to the other.
  EXPECT_NE(AMap->GetItemByFieldType(ftCurrency), AMap->GetItemByFieldType(ftBCD)) << "an item each";
  EXPECT_EQ(AMap->GetItemByField(nullptr), AMap->GetDefaultItem());
  // the lookup item shows a plain list
  auto* ALookup = dynamic_cast<TqcEditRepositoryLookupComboBoxItem*>(AMap->GetLookupItem());
  ASSERT_NE(ALookup, nullptr);
  EXPECT_EQ(ALookup->Properties()->ListOptions()->GridLines(), glNone);
  EXPECT_FALSE(ALookup->Properties()->ListOptions()->ShowHeader());
  EXPECT_EQ(ALookup->Properties()->DropDownListStyle(), lsEditFixedList);
}

// Checks the order of choice for a lookup field: the lookup item, then the default item. The
// Boolean type is picked because it has an item of its own, which must not be chosen at either
// stage.
TEST(EditDBRegisteredRepositoryItems, ALookupFieldGetsTheLookupItem) {
  TLookupDatabase ADb;
  TBooleanField ALookup;
  ALookup.SetFieldName("flag");
  ALookup.SetFieldKind(fkLookup);
  // A map local to the test, so its registrations do not reach the shared default map. The
  // repository is declared after it and is therefore destroyed before it.
  TqcEditDBRegisteredRepositoryItems AMap;
  TqcEditRepository ARepository(nullptr);
  TqcEditRepositoryItem* AMask = ARepository.CreateItem(qcEditRepositoryItemClass<TqcEditRepositoryMaskItem>());
  TqcEditRepositoryItem* ACheck = ARepository.CreateItem(qcEditRepositoryItemClass<TqcEditRepositoryCheckBoxItem>());
  AMap.RegisterDefaultItem(-1, AMask);
  AMap.RegisterFieldTypeItem(ftBoolean, -1, ACheck);
  EXPECT_EQ(AMap.GetItemByField(&ALookup), AMask) << "no lookup item: the default";
  TqcEditRepositoryItem* ACombo =
      ARepository.CreateItem(qcEditRepositoryItemClass<TqcEditRepositoryLookupComboBoxItem>());
  // The result is the entry's index. Registering ACheck under the same numbers returns 0 again
  // without replacing ACombo, as the next check shows.
  EXPECT_EQ(AMap.RegisterLookupItem(-1, ACombo), 0);
  EXPECT_EQ(AMap.RegisterLookupItem(-1, ACheck), 0) << "the same (key, subkey) keeps its entry";
  EXPECT_EQ(AMap.GetItemByField(&ALookup), ACombo) << "even though Boolean has an item";
  // a destroyed item leaves no entry behind
  delete ACombo;
  EXPECT_TRUE(AMap.LookupList().empty());
  // With the lookup entry gone the field falls back to the default item, and not to the Boolean
  // item that is still registered.
  EXPECT_EQ(AMap.GetItemByField(&ALookup), AMask);
  delete ACheck;
  EXPECT_TRUE(AMap.TypedList().empty());
}

}  // namespace
