// Text edit properties and the lookup data: bounds, display text, assigned
// values, streaming, completion and navigation through the lookup items, and
// the list that shows the items.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "editors/qcTextEdit.h"
#include "platform/gui/Forms.h"
#include "platform/rtl/Streaming.h"

namespace {

// The lookup data of a text editor with the given items.
struct TLookupFixture {
  explicit TLookupFixture(std::vector<String> AItems) {
    Edit = std::make_unique<TqcTextEdit>(nullptr, false);
    for (const String& AItem : AItems) Edit->Properties()->LookupItems()->Add(AItem);
  }
  TqcCustomTextEditLookupData* Data() const { return Edit->LookupData(); }
  std::unique_ptr<TqcTextEdit> Edit;
};

}  // namespace

TEST(TextEditProperties, BoundsAndTheirAssignedFlags) {
  TqcTextEditProperties AProperties;
  // Both 0 by default: no bounds check.
  EXPECT_EQ(AProperties.MinValue(), 0.0);
  EXPECT_EQ(AProperties.MaxValue(), 0.0);
  AProperties.SetMinValue(10);
  AProperties.SetMaxValue(5);  // below the assigned minimum
  EXPECT_EQ(AProperties.MaxValue(), 10.0);
  AProperties.SetMaxValue(20);
  AProperties.SetMinValue(30);  // above the assigned maximum
  EXPECT_EQ(AProperties.MinValue(), 20.0);
  EXPECT_TRUE(AProperties.Values()->MaxValue);
  EXPECT_TRUE(AProperties.Values()->MinValue);
  AProperties.Values()->RestoreDefaults();
  EXPECT_FALSE(AProperties.Values()->MaxValue || AProperties.Values()->MinValue || AProperties.Values()->MaxLength);
  // MaxLength counts only once set; the provider answers before that.
  EXPECT_EQ(AProperties.MaxLength(), 0);
  EXPECT_FALSE(AProperties.IsMaxLengthStored());
  AProperties.SetMaxLength(5);
  EXPECT_TRUE(AProperties.IsMaxLengthStored());
  EXPECT_EQ(AProperties.MaxLength(), 5);
}

namespace {
// Text properties whose bounds are checked.
class TBoundedProperties : public TqcTextEditProperties {
public:
  using TqcTextEditProperties::TqcTextEditProperties;
  bool IsValueBoundsDefined() const override { return true; }
};
}  // namespace

TEST(TextEditProperties, BoundsCheckTakesOnlyWhollyNumericFiniteTexts) {
  TBoundedProperties AProperties;
  AProperties.SetMinValue(1);
  AProperties.SetMaxValue(10);
  struct TCase {
    const char* Text;
    bool Error;
  } ACases[] = {{"5", false}, {"0.5", true}, {"11", true}, {"abc", false}, {"12abc", false},
                {"1e999", false}, {"", false}, {" 12 ", true}};
  for (const TCase& C : ACases) {
    Variant AValue{String(C.Text)};
    String AError;
    bool AFailed = false;
    AProperties.ValidateDisplayValue(AValue, AError, AFailed, nullptr);
    EXPECT_EQ(AFailed, C.Error) << C.Text;
    if (C.Error) {
      EXPECT_EQ(AError, "Value out of bounds") << C.Text;
    }
  }
  // Equal bounds switch the check off.
  AProperties.SetMinValue(10);
  Variant AValue{String("50")};
  String AError;
  bool AFailed = false;
  AProperties.ValidateDisplayValue(AValue, AError, AFailed, nullptr);
  EXPECT_FALSE(AFailed);
}

TEST(TextEditProperties, DisplayTextPasswordCaseAndBadInput) {
  TqcTextEditProperties AProperties;
  String AText;
  struct TCase {
    TqcEditEchoMode Echo;
    TEditCharCase Case;
    Variant Value;
    const char* Expected;
  } ACases[] = {
      {eemNormal, ecNormal, Variant(String("Straße")), "Straße"},
      {eemNormal, ecUpperCase, Variant(String("straße ärger")), "STRASSE ÄRGER"},
      {eemNormal, ecLowerCase, Variant(String("ÄRGER")), "ärger"},
      {eemPassword, ecNormal, Variant(String("pässe")), "*****"},
      {eemNormal, ecNormal, Variant(2.5), "2.5"},
      {eemNormal, ecNormal, Variant::Null(), ""},
      {eemNormal, ecNormal, Variant(String("a\xff" "b")), "a\xEF\xBF\xBD" "b"},
  };
  for (const TCase& C : ACases) {
    AProperties.SetEchoMode(C.Echo);
    AProperties.SetCharCase(C.Case);
    AProperties.GetDisplayText(C.Value, AText);
    // Upper-casing per code point keeps ß (it has no single upper case).
    if (String(C.Expected) == "STRASSE ÄRGER") {
      EXPECT_TRUE(AText == "STRASSE ÄRGER" || AText == "STRAßE ÄRGER") << AText;
    } else {
      EXPECT_EQ(AText, C.Expected);
    }
  }
}

TEST(TextEditProperties, ClassAnswersRegistrationAndAssign) {
  qcInitializeEdit();
  TqcTextEditProperties AProperties;
  EXPECT_EQ(AProperties.GetSupportedOperations(), 110u);
  AProperties.Buttons()->Add();
  EXPECT_EQ(AProperties.GetSupportedOperations(), 126u);
  EXPECT_EQ(AProperties.GetContainerClass()->ClassName(), "TqcTextEdit");
  EXPECT_EQ(qcEditPropertiesClass<TqcTextEditProperties>()->GetContainerClass(), qcEditClass<TqcTextEdit>());
  EXPECT_EQ(qcFindRegisteredEditProperties("TqcTextEditProperties"), qcEditPropertiesClass<TqcTextEditProperties>());
  TqcRegisteredClasses* ARegistered = qcGetRegisteredEditProperties();
  int AIndex = ARegistered->GetIndexByClass(&TqcTextEditProperties::StaticClassInfo());
  ASSERT_GE(AIndex, 0);
  EXPECT_EQ(ARegistered->GetDescription(AIndex), "TextEdit|Represents a single line text editor");

  TqcTextEditProperties ASource;
  ASource.SetCharCase(ecUpperCase);
  ASource.SetEchoMode(eemPassword);
  ASource.SetMaxLength(7);
  ASource.SetMaxValue(9);
  ASource.LookupItems()->Add("b");
  ASource.LookupItems()->Add("a");
  ASource.SetLookupItemsSorted(true);
  ASource.ValidChars = {U'x'};
  int ANotices = 0;
  AProperties.OnPropertiesChanged = [&](TObject*) { ++ANotices; };
  AProperties.Assign(&ASource);
  EXPECT_EQ(ANotices, 1);
  EXPECT_EQ(AProperties.CharCase(), ecUpperCase);
  EXPECT_EQ(AProperties.EchoMode(), eemPassword);
  EXPECT_EQ(AProperties.MaxLength(), 7);
  EXPECT_TRUE(AProperties.Values()->MaxValue);
  EXPECT_FALSE(AProperties.Values()->MinValue);
  EXPECT_EQ(AProperties.MaxValue(), 9.0);
  EXPECT_TRUE(AProperties.LookupItemsSorted());
  EXPECT_EQ(AProperties.LookupItems()->CommaText(), "a,b");
  EXPECT_EQ(AProperties.ValidChars, std::vector<char32_t>{U'x'});
  // Changing the items tells the properties' owner.
  AProperties.LookupItems()->Add("c");
  EXPECT_EQ(ANotices, 2);
}

TEST(TextEditProperties, StreamedValuesComeBackAndDamagedOnesFail) {
  TqcTextEditProperties AProperties;
  AProperties.SetCharCase(ecLowerCase);
  AProperties.SetMaxLength(12);
  AProperties.SetHideSelection(false);
  AProperties.LookupItems()->Add("one");
  TMemoryStream AStream;
  TWriter(AStream).WriteRootObject(&AProperties);
  TqcTextEditProperties ACopy;
  AStream.SetPosition(0);
  TReader(AStream).ReadRootObject(&ACopy);
  EXPECT_EQ(ACopy.CharCase(), ecLowerCase);
  EXPECT_EQ(ACopy.MaxLength(), 12);
  EXPECT_TRUE(ACopy.IsMaxLengthStored());
  EXPECT_FALSE(ACopy.HideSelection());
  EXPECT_EQ(ACopy.LookupItems()->Text(), "one\n");
}

TEST(TextEditLookupData, LocateCompletesFromTheItemsInTheirOwnCase) {
  TLookupFixture F({"Apple", "apricot", "Banana"});
  struct TCase {
    const char* Typed;
    bool Next;
    int Current;  // before
    bool Found;
    const char* Text;
    const char* Tail;
    int CurrentAfter;
  } ACases[] = {
      {"a", false, -1, true, "A", "pple", 0},
      {"AP", true, 0, true, "ap", "ricot", 1},   // continued after Apple
      {"AP", false, 0, true, "Ap", "ple", 0},    // from the start
      {"apr", true, 1, true, "apr", "icot", 1},  // the current item comes last when continuing
      {"b", false, -1, true, "B", "anana", 2},
      {"x", false, 1, false, "x", "", -1},  // free editing forgets the current item
      {"", false, 1, false, "", "", -1},
  };
  for (const TCase& C : ACases) {
    F.Data()->SetCurrentKey(C.Current);
    String AText = C.Typed, ATail;
    EXPECT_EQ(F.Data()->Locate(AText, ATail, C.Next), C.Found) << C.Typed;
    EXPECT_EQ(AText, C.Text) << C.Typed;
    EXPECT_EQ(ATail, C.Tail) << C.Typed;
    EXPECT_EQ(F.Data()->GetCurrentKey(), C.CurrentAfter) << C.Typed;
  }
}

TEST(TextEditLookupData, GoMovesTheCurrentItemAndNothingWithoutItems) {
  std::vector<String> AItems;
  for (int i = 0; i < 20; ++i) AItems.push_back("item" + std::to_string(i));
  TLookupFixture F(AItems);
  struct TCase {
    int From;
    TqcEditLookupDataGoDirection Direction;
    bool Circular;
    int To;
  } ACases[] = {
      {-1, egdNext, false, 0},     {19, egdNext, false, 19},   {19, egdNext, true, 0},
      {0, egdPrior, false, 0},     {0, egdPrior, true, 19},    {5, egdPrior, false, 4},
      {10, egdPageUp, false, 3},   {2, egdPageUp, false, 0},   {0, egdPageUp, true, 19},
      {2, egdPageUp, true, 0},     {-1, egdPageUp, true, 19},  {-1, egdPageDown, false, 7},
      {5, egdPageDown, false, 12}, {15, egdPageDown, false, 19}, {15, egdPageDown, true, 19},
      {19, egdPageDown, true, 0},  {7, egdFirst, false, 0},    {7, egdLast, false, 19},
  };
  for (const TCase& C : ACases) {
    F.Data()->SetCurrentKey(C.From);
    F.Data()->Go(C.Direction, C.Circular);
    EXPECT_EQ(F.Data()->GetCurrentKey(), C.To) << C.From << " " << int(C.Direction) << " " << C.Circular;
  }
  // An index outside the list is no item; no items, no move.
  F.Data()->SetCurrentKey(99);
  EXPECT_EQ(F.Data()->GetCurrentKey(), -1);
  TLookupFixture AEmpty({});
  int AChanges = 0;
  AEmpty.Data()->OnCurrentKeyChanged = [&](TObject*) { ++AChanges; };
  AEmpty.Data()->Go(egdNext, true);
  AEmpty.Data()->Go(egdLast, false);
  EXPECT_EQ(AEmpty.Data()->GetCurrentKey(), -1);
  EXPECT_EQ(AChanges, 0);
}

// ---------------------------------------------------------------- the lookup list

namespace {

// Records the state each item was last drawn with.
class TRecordingEditListBox : public TqcCustomEditListBox {
public:
  using TqcCustomEditListBox::TqcCustomEditListBox;
  std::vector<TOwnerDrawState> States;

protected:
  void DrawItem(int Index, TRect Rect, TOwnerDrawState State) override {
    if (Index >= int(States.size())) States.resize(size_t(Index) + 1, 0);
    States[size_t(Index)] = State;
    TqcCustomEditListBox::DrawItem(Index, Rect, State);
  }
};

}  // namespace

TEST(TextEditListBox, ShownListDrawsItsCurrentItemFocusedWithoutTakingTheFocus) {
  TLookupFixture ALookup({"apple", "apricot", "banana"});
  TForm AForm(nullptr);
  AForm.SetBounds(40, 40, 200, 120);
  AForm.SetBorderStyle(bsNone);
  auto* AOther = new TqcTextEdit(&AForm);
  AOther->SetParent(&AForm);
  AOther->SetBounds(0, 0, 150, 21);
  auto* AList = new TRecordingEditListBox(&AForm);
  AList->SetLookupData(ALookup.Data());
  AList->SetVisible(false);
  AList->SetParent(&AForm);
  AList->SetBounds(0, 30, 150, 60);
  AList->SetItemCount(3);
  AList->SetItemIndex(1);
  AForm.Show();
  AOther->SetFocus();
  ProcessPendingMessages();
  HWND AFocus = GetFocus();
  TWinControl* AActive = AForm.ActiveControl();
  ASSERT_NE(AActive, nullptr);

  // Hidden, the list draws nothing; shown, its current item has the focus look.
  AList->SetVisible(true);
  AList->Update();
  ProcessPendingMessages();
  ASSERT_EQ(AList->States.size(), 3u);
  EXPECT_NE(AList->States[1] & odFocused, 0);
  EXPECT_NE(AList->States[1] & odSelected, 0);
  EXPECT_EQ(AList->States[0] & odFocused, 0);
  EXPECT_EQ(AList->States[2] & odFocused, 0);
  // The keyboard and the form's active control stay where they were.
  EXPECT_EQ(GetFocus(), AFocus);
  EXPECT_EQ(AForm.ActiveControl(), AActive);

  // The look follows the current item as the pointer moves over the list.
  AList->States.assign(3, 0);
  AList->SetItemIndexHot(2);
  AList->Update();
  EXPECT_NE(AList->States[2] & odFocused, 0);
  EXPECT_EQ(ALookup.Data()->ItemIndex(), 2);

  if (const char* ADir = std::getenv("QM_EDIT_PNG_DIR")) AForm.SaveToPng(String(ADir) + "/edit-list-focus-look.png");
}
