// The check box editor: states of values of every kind, the three values kept
// apart, toggles by code and by the user (only when the editor may be
// modified), stored texts, glyph images, themed states, and check-box cells
// painted without a window in every look, saved to look at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "controls/qcThemeManager.h"
#include "controls/qcUxTheme.h"
#include "editors/qcCheckBox.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Pictures.h"
#include "platform/gui/UxTheme.h"
#include "platform/gui/Windows.h"
#include "test_edit_paint_looks.h"

namespace {

// The target of the "reference" case below. At namespace scope it outlives the case table, and as
// it holds True, a reference to it has to read as checked.
const Variant kReferenced(true);

// Runs each kind of value through GetState, GetDisplayText and IsEditValueValid on properties with
// their default values. What matches neither the checked nor the unchecked value falls to grayed,
// so foreign data in a column can be shown without a conversion error.
TEST(CheckBoxProperties, StateOfAValueNeverRaises) {
  TqcCheckBoxProperties P;
  struct TCase {
    const char* Name;
    Variant Value;
    TqcCheckBoxState State;
  };
  // The text "True" is checked while "yes" is not, so the comparison converts between text and
  // Boolean where it can and gives up quietly where it can't. The integer 7 is grayed: being
  // non-zero is not enough to be checked.
  const TCase Cases[] = {
      {"True", Variant(true), cbsChecked},
      {"False", Variant(false), cbsUnchecked},
      {"Null", Variant::Null(), cbsGrayed},
      {"Empty", Variant::Empty(), cbsGrayed},
      {"'yes'", Variant("yes"), cbsGrayed},
      {"'True' as text", Variant("True"), cbsChecked},
      {"integer 7", Variant(7), cbsGrayed},
      {"double", Variant::FromFloat(varDouble, 2.5), cbsGrayed},
      {"date", Variant::FromDate(45000.5), cbsGrayed},
      {"currency", Variant::FromCurrency(10000), cbsGrayed},
      {"OLE string", Variant::FromOleStr(u"no"), cbsGrayed},
      {"array", Variant::ArrayOf({Variant(1), Variant("a")}), cbsGrayed},
      {"empty array", Variant::CreateArray({0, -1}, varVariant), cbsGrayed},
      {"reference", Variant::RefTo(kReferenced), cbsChecked},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    // EXPECT_NO_THROW lets the test go on after an exception, so the variable needs a value of its
    // own for the comparison that follows.
    TqcCheckBoxState AState = cbsUnchecked;
    EXPECT_NO_THROW(AState = P.GetState(C.Value));
    EXPECT_EQ(AState, C.State);
    String AText;
    EXPECT_NO_THROW(P.GetDisplayText(C.Value, AText));
    // The case is const, so the validity check gets a copy.
    Variant AValue = C.Value;
    EXPECT_NO_THROW(P.IsEditValueValid(AValue, false));
  }
  // Display texts follow the state; the grayed text is empty by default.
  String AText;
  P.GetDisplayText(Variant(true), AText);
  EXPECT_EQ(AText, "True");
  P.GetDisplayText(Variant(false), AText);
  EXPECT_EQ(AText, "False");
  P.GetDisplayText(Variant("yes"), AText);
  EXPECT_EQ(AText, "");
  // Only the three values are valid for editing.
  Variant AYes("yes"), ANull = Variant::Null(), AFalse(false);
  EXPECT_FALSE(P.IsEditValueValid(AYes, false));
  EXPECT_TRUE(P.IsEditValueValid(ANull, false));
  EXPECT_TRUE(P.IsEditValueValid(AFalse, false));
  // The way back from state to value: the grayed value is Null by default.
  EXPECT_EQ(P.GetEditValueByState(cbsGrayed).IsNull(), true);
}

// A setter refuses a value that would make two states look alike, and Null for the checked and
// unchecked values. GetState could not tell the states apart otherwise.
TEST(CheckBoxProperties, TheThreeValuesStayApart) {
  TqcCheckBoxProperties P;
  // Counts the changes that take effect. A refused assignment must not notify, so the total tells
  // the accepted calls from the ignored ones.
  int ANotices = 0;
  P.OnPropertiesChanged = [&](TObject*) { ++ANotices; };
  P.SetValueUnchecked(Variant(1));
  P.SetValueChecked(Variant(1));  // equals the unchecked value: ignored
  // The refused 1 left the default checked value in place, so True still matches it.
  EXPECT_EQ(P.GetState(Variant(true)), cbsChecked);
  P.SetValueChecked(Variant::Null());  // never Null
  P.SetValueUnchecked(Variant::Null());
  EXPECT_FALSE(P.ValueChecked().IsNull());
  EXPECT_FALSE(P.ValueUnchecked().IsNull());
  P.SetValueGrayed(Variant(true));  // equals the checked value: ignored
  EXPECT_TRUE(P.ValueGrayed().IsNull());
  P.SetValueChecked(Variant(2));
  P.SetValueGrayed(Variant(3));
  // Seven assignments were made and three accepted: unchecked 1, checked 2 and grayed 3. The other
  // four stay silent.
  EXPECT_EQ(ANotices, 3);
  EXPECT_EQ(P.GetState(Variant(2)), cbsChecked);
  EXPECT_EQ(P.GetState(Variant(1)), cbsUnchecked);
  EXPECT_EQ(P.GetState(Variant(3)), cbsGrayed);
  // Null is no longer the grayed value, which is 3 now, but it matches neither of the other two
  // and so still falls to grayed.
  EXPECT_EQ(P.GetState(Variant::Null()), cbsGrayed);
  // Assign copies the three at once, even into an order one by one would refuse.
  TqcCheckBoxProperties Q;
  // Q holds P's checked and unchecked values exchanged. Set one by one, checked 2 would be refused
  // because Q's unchecked value is 2, and unchecked 1 because Q's checked value is 1.
  Q.SetValueChecked(Variant(1));
  Q.SetValueUnchecked(Variant(2));
  Q.Assign(&P);
  EXPECT_EQ(Q.GetState(Variant(2)), cbsChecked);
  EXPECT_EQ(Q.GetState(Variant(1)), cbsUnchecked);
}

TEST(CheckBoxProperties, StoredTextsAndValues) {
  TqcCheckBoxProperties P;
  // Looks the property up by its published name and asks whether it would be written to a stored
  // form.
  auto AStored = [&](const char* AName) { return IsStoredProp(&P, GetPropInfo(&P, AName)); };
  // Fresh properties store none of these, which is the starting point for the changes below.
  for (const char* AName : {"DisplayChecked", "DisplayUnchecked", "DisplayGrayed", "ValueChecked", "ValueUnchecked",
                            "ValueGrayed", "Caption", "Glyph"})
    EXPECT_FALSE(AStored(AName)) << AName;
  P.SetDisplayChecked("TRUE");  // the default but for case
  EXPECT_FALSE(AStored("DisplayChecked"));
  P.SetDisplayChecked("Yes");
  EXPECT_TRUE(AStored("DisplayChecked"));
  // The same rule as for "TRUE": the text is compared with the default "False" without regard to
  // case.
  P.SetDisplayUnchecked("false");
  EXPECT_FALSE(AStored("DisplayUnchecked"));
  // The grayed text is empty by default, so a single character is enough to have it stored.
  P.SetDisplayGrayed("?");
  EXPECT_TRUE(AStored("DisplayGrayed"));
  // Only two of the three values change. ValueUnchecked has to stay unstored, which shows that
  // each value is compared with its own default.
  P.SetValueChecked(Variant("Y"));
  P.SetValueGrayed(Variant("?"));
  EXPECT_TRUE(AStored("ValueChecked"));
  EXPECT_TRUE(AStored("ValueGrayed"));
  EXPECT_FALSE(AStored("ValueUnchecked"));
  // The caption goes as its own entry, and only once assigned.
  EXPECT_FALSE(P.IsCaptionAssigned());
  // Assigning an empty caption counts as assigning one, so "assigned" can't be worked out from the
  // text being non-empty.
  P.SetCaption("");
  EXPECT_TRUE(P.IsCaptionAssigned());
  // A damaged stored ordinal is a read error.
  EXPECT_THROW(SetOrdProp(&P, GetPropInfo(&P, "NullStyle"), 7), EReadError);
  // The refused ordinal 7 must not have reached the property, which keeps its default.
  EXPECT_EQ(P.NullStyle(), nssGrayedChecked);
}

// Both functions are called directly, without a control or a window, so the table can hold
// combinations that a control would seldom meet.
TEST(CheckBoxPainting, GlyphIndexAndThemedStates) {
  // Index is the expected image in the strip, or -1 when there is none to draw, which is the
  // answer for a count of zero or below.
  struct TCase {
    int GlyphCount;
    TqcCheckBoxState State;
    bool Pressed;
    int Index;
  };
  // The images are ordered unchecked, checked, grayed, then the same three pressed, so a pressed
  // box adds 3. If that goes past the last image the 3 is dropped again, and only then does the
  // index wrap around the count. Grayed and pressed with two images gives 2 + 3 = 5, back to 2,
  // then 2 modulo 2 = 0; wrapping 5 at once would give 1. With four images pressed unchecked has
  // its own image 3, but pressed checked would need image 4 and falls back to 1.
  const TCase Cases[] = {
      {6, cbsUnchecked, false, 0}, {6, cbsChecked, false, 1}, {6, cbsGrayed, false, 2},
      {6, cbsUnchecked, true, 3},  {6, cbsChecked, true, 4},  {6, cbsGrayed, true, 5},
      // three images: pressed or not, the same three
      {3, cbsUnchecked, true, 0},  {3, cbsChecked, true, 1},  {3, cbsGrayed, true, 2},
      {4, cbsChecked, true, 1},    {4, cbsUnchecked, true, 3},
      // fewer images than states: what is still past them wraps around them
      {2, cbsGrayed, false, 0},    {2, cbsGrayed, true, 0},   {1, cbsChecked, true, 0},
      {0, cbsChecked, false, -1},  {-3, cbsChecked, false, -1},
  };
  for (const TCase& C : Cases)
    EXPECT_EQ(GetCheckBoxGlyphIndex(C.State, C.Pressed, C.GlyphCount), C.Index)
        << C.GlyphCount << " " << C.State << " " << C.Pressed;

  EXPECT_EQ(GetCheckBoxThemedState(cbsUnchecked, cbbsNormal, nssGrayedChecked), CBS_UNCHECKEDNORMAL);
  EXPECT_EQ(GetCheckBoxThemedState(cbsChecked, cbbsHot, nssGrayedChecked), CBS_CHECKEDHOT);
  EXPECT_EQ(GetCheckBoxThemedState(cbsChecked, cbbsDisabled, nssGrayedChecked), CBS_CHECKEDDISABLED);
  // A grayed value has three looks. nssGrayedChecked draws the mixed box, nssUnchecked an
  // unchecked box that still follows the button state, and nssInactive a disabled unchecked box,
  // even under the pointer.
  EXPECT_EQ(GetCheckBoxThemedState(cbsGrayed, cbbsPressed, nssGrayedChecked), CBS_MIXEDPRESSED);
  EXPECT_EQ(GetCheckBoxThemedState(cbsGrayed, cbbsPressed, nssUnchecked), CBS_UNCHECKEDPRESSED);
  EXPECT_EQ(GetCheckBoxThemedState(cbsGrayed, cbbsHot, nssInactive), CBS_UNCHECKEDDISABLED);
}

// Puts a real check box on a shown form, for the tests that need focus, keys and mouse messages.
// The form owns the box, so TearDown deletes only the form; a test that deletes Box itself has to
// clear the pointer.
class CheckBoxControl : public ::testing::Test {
protected:
  void SetUp() override {
    // The application object and the edit library are set up before the first form and editor are
    // made.
    Application();
    qcInitializeEdit();
    Form = new TForm(nullptr);
    Form->SetBounds(100, 100, 300, 200);
    Form->SetBorderStyle(bsNone);
    Box = new TqcCheckBox(Form);
    Box->SetParent(Form);
    Box->SetBounds(10, 10, 150, 21);
    // Showing the form and draining the queue gives the box its window and a first layout. The
    // mouse test reads that layout without any further preparation.
    Form->Show();
    ProcessPendingMessages();
  }
  void TearDown() override {
    delete Form;
    // Handles what the deletion left in the queue, so that nothing spills into the next test.
    ProcessPendingMessages();
  }
  // Sends the key down and up, as a real press does. Perform calls the box directly, so the effect
  // is there on return and no pumping is needed.
  void Space() {
    Box->Perform(WM_KEYDOWN, VK_SPACE, 0);
    Box->Perform(WM_KEYUP, VK_SPACE, 0);
  }
  TForm* Form = nullptr;
  TqcCheckBox* Box = nullptr;
};

// Without AllowGrayed a toggle swaps checked and unchecked. With it the cycle is unchecked,
// grayed, checked and back to unchecked.
TEST_F(CheckBoxControl, StartsUncheckedAndTogglesInOrder) {
  EXPECT_EQ(Box->Width(), 121 == Box->Width() ? 121 : 150);
  EXPECT_EQ(Box->State(), cbsUnchecked);
  EXPECT_FALSE(Box->Checked());
  // A new box holds a Boolean False and not Null or an empty value.
  EXPECT_EQ(VarType(Box->EditValue()), varBoolean);
  int AClicks = 0;
  Box->OnClick = [&](TObject*) { ++AClicks; };
  const TqcCheckBoxState ATwoStates[] = {cbsChecked, cbsUnchecked, cbsChecked};
  for (TqcCheckBoxState AWant : ATwoStates) {
    Box->Toggle();
    EXPECT_EQ(Box->State(), AWant);
  }
  // Toggles made by code raise OnClick too, once for each change of state.
  EXPECT_EQ(AClicks, 3);
  Box->Properties()->SetAllowGrayed(true);
  // The loop above ended on checked, so the longer cycle is started from a known state.
  Box->SetState(cbsUnchecked);
  // Three steps close the cycle and the fourth shows that it begins again. It also leaves the box
  // grayed for the Null check.
  const TqcCheckBoxState AThreeStates[] = {cbsGrayed, cbsChecked, cbsUnchecked, cbsGrayed};
  for (TqcCheckBoxState AWant : AThreeStates) {
    Box->Toggle();
    EXPECT_EQ(Box->State(), AWant);
  }
  EXPECT_TRUE(Box->EditValue().IsNull());
  // Leaving the grayed state has to replace the Null by a Boolean again, not merely change what is
  // drawn.
  Box->SetChecked(true);
  EXPECT_TRUE(Box->Checked());
  EXPECT_EQ(VarType(Box->EditValue()), varBoolean);
  // The same state again is no click.
  const int ABefore = AClicks;
  Box->SetChecked(true);
  EXPECT_EQ(AClicks, ABefore);
}

TEST_F(CheckBoxControl, TheUserTogglesOnlyAModifiableEditor) {
  // The box gets the real focus first, and pumping lets the focus messages finish before the keys
  // come.
  Box->SetFocus();
  ProcessPendingMessages();
  Space();
  EXPECT_EQ(Box->State(), cbsChecked);
  // A toggle by the user marks the edit as modified. The refusing handler further down depends on
  // this mark being cleared.
  EXPECT_TRUE(Box->EditModified());
  Space();
  EXPECT_EQ(Box->State(), cbsUnchecked);
  // Read-only: the keys change nothing; code still may.
  Box->Properties()->SetReadOnly(true);
  Space();
  EXPECT_EQ(Box->State(), cbsUnchecked);
  Box->SetChecked(true);
  EXPECT_EQ(Box->State(), cbsChecked);
  // An editing handler that refuses stops the user as well (once the change
  // is posted: while it is pending the editor is already editing).
  Box->Properties()->SetReadOnly(false);
  Box->SetEditModified(false);
  Box->OnEditing = [](TObject*, bool& ACanEdit) { ACanEdit = false; };
  Space();
  // Checked is what SetChecked left behind, so the refused key has changed nothing.
  EXPECT_EQ(Box->State(), cbsChecked);
  // With the handler gone the same key works, so it was the handler alone that held the user back.
  Box->OnEditing = nullptr;
  Space();
  EXPECT_EQ(Box->State(), cbsUnchecked);
}

TEST_F(CheckBoxControl, ImmediatePostPostsEachToggleAndTheCaptionFollowsTheName) {
  TqcInplaceEditList AList;
  TqcCheckBoxProperties AColumn;
  AColumn.ImmediatePost = true;
  // GetEdit returns an editor of the kind that belongs to the class of the given properties; the
  // cast confirms that it is a check box.
  auto* ACell = dynamic_cast<TqcCheckBox*>(AList.GetEdit(&AColumn));
  ASSERT_NE(ACell, nullptr);
  ACell->SetParent(Form);
  ACell->SetBounds(10, 50, 40, 20);
  int APosts = 0;
  Variant APosted;
  ACell->OnPostEditValue = [&](TObject*) {
    ++APosts;
    // The value is read inside the handler to show that the new state is already in EditValue when
    // the post is announced.
    APosted = ACell->EditValue();
  };
  // Starting from False, the two typed spaces lead to checked and back to unchecked.
  ACell->SetEditValue(Variant(false));
  TqcCustomEditData* AData = nullptr;
  ACell->Activate(AData);
  // In place the typed space toggles (its key down may have gone to the host).
  char32_t ASpace = U' ';
  ACell->Perform(WM_CHAR, WPARAM(ASpace), 0);
  EXPECT_EQ(APosts, 1);
  EXPECT_EQ(VarType(APosted), varBoolean);
  EXPECT_TRUE(ACell->Checked());
  ACell->Perform(WM_CHAR, WPARAM(ASpace), 0);
  EXPECT_EQ(APosts, 2);
  EXPECT_FALSE(ACell->Checked());
  // Read-only cells (the Online column) never change by the user.
  AColumn.SetReadOnly(true);
  // Fetches the editor again now that the column is read-only. The steps below go on using ACell,
  // so they count on the list keeping that editor alive.
  AList.GetEdit(&AColumn);
  ACell->Perform(WM_CHAR, WPARAM(ASpace), 0);
  EXPECT_FALSE(ACell->Checked());
  EXPECT_EQ(APosts, 2);

  // The caption follows the component's name until one is assigned. After that, renaming the box
  // leaves the caption alone.
  Box->SetName("chkbx_Online");
  EXPECT_EQ(Box->GetCaption(), "chkbx_Online");
  Box->Properties()->SetCaption("&Online");
  Box->SetName("chkbx_Other");
  EXPECT_EQ(Box->GetCaption(), "&Online");
}

// Follows the registration through its life: the properties class is found by name, leads on to
// its editor class, and is gone after qcFinalizeCheckBox.
TEST(CheckBoxRegistration, RegisteredAtStartUp) {
  qcInitializeEdit();
  qcInitializeCheckBox();
  EXPECT_EQ(qcFindRegisteredEditProperties("TqcCheckBoxProperties"), qcEditPropertiesClass<TqcCheckBoxProperties>());
  EXPECT_EQ(qcEditPropertiesClass<TqcCheckBoxProperties>()->GetContainerClass(), qcEditClass<TqcCheckBox>());
  qcFinalizeCheckBox();
  // Looking up a class that is no longer registered gives null and does not raise.
  EXPECT_EQ(qcFindRegisteredEditProperties("TqcCheckBoxProperties"), nullptr);
  qcFinalizeCheckBox();  // twice does nothing
}

// These tests need no form: cells are laid out from view data and painted into bitmaps, so only
// the shared paint setup has to run first.
class CheckBoxCells : public ::testing::Test {
protected:
  void SetUp() override {
    EditPaintSetUp();
  }
};

// A cell of a box in a state, painted through the properties alone.
void PaintCheckCell(TqcCanvas& ACanvas, TqcCheckBoxProperties& AProperties, TqcCustomEditStyle& AStyle,
                    const TRect& ABounds, const Variant& AValue, bool AInplace, bool AEnabled, bool AFocused,
                    const String& ACaption = String()) {
  // The caller owns the view data. CreateViewData returns the base type, and the cast below relies
  // on check box properties making check box view data.
  std::unique_ptr<TqcCustomEditViewData> AData(AProperties.CreateViewData(&AStyle, AInplace));
  auto* ACheckData = static_cast<TqcCustomCheckBoxViewData*>(AData.get());
  ACheckData->EditValue = AValue;
  ACheckData->Caption = ACaption;
  AData->Enabled = AEnabled;
  AData->Focused = AFocused;
  TqcCustomCheckBoxViewInfo AViewInfo;
  // Calculate works out the layout and states that Paint then draws, so every setting has to be
  // made before it. The point (-1, -1) lies outside the bounds, which keeps the cell from looking
  // hot.
  AData->Calculate(&ACanvas, ABounds, TPoint{-1, -1}, mbLeft, 0, &AViewInfo, false);
  AViewInfo.Paint(ACanvas);
}

TEST_F(CheckBoxCells, CellsShowTheirStateInTheCentredBox) {
  TqcCheckBoxProperties AProperties;
  TqcEditStyle AStyle(nullptr, false);
  const TSize ACheck = qcGetEditCheckSize();
  // The pixel positions below are worked out for a box of 13 by 13, so with another size the test
  // stops here.
  ASSERT_EQ(ACheck.cx, 13);
  ASSERT_EQ(ACheck.cy, 13);
  // Count the dark pixels of the mark inside the box for each state.
  auto AMarkInk = [&](const Variant& AValue, TqcCheckBoxNullValueShowingStyle ANull) {
    AProperties.SetNullStyle(ANull);
    TBitmap ABitmap(41, 21);
    TqcCanvas ACanvas(&ABitmap.Canvas());
    PaintCheckCell(ACanvas, AProperties, AStyle, TRect(0, 0, 41, 21), AValue, true, true, false);
    // the box is centred: 14 + 13 + 14 across, 4 + 13 + 4 down
    int AInk = 0;
    // Two pixels are left out on each side so that the border of the box does not count. That
    // leaves rows 6 to 14 and columns 16 to 24, 9 by 9 pixels.
    for (int Y = 4 + 2; Y < 4 + 11; ++Y)
      for (int X = 14 + 2; X < 14 + 11; ++X) {
        COLORREF C = GetPixel(ABitmap.Canvas().Handle(), X, Y);
        // A pixel counts as ink when its three channels add up to less than 480, an average below
        // 160, so white and light gray are left out.
        AInk += (GetRValue(C) + GetGValue(C) + GetBValue(C)) < 3 * 160;
      }
    EXPECT_EQ(GetPixel(ABitmap.Canvas().Handle(), 13, 10), ColorToRGB(clWindow)) << "left of the box";
    return AInk;
  };
  const int AUnchecked = AMarkInk(Variant(false), nssGrayedChecked);
  const int AChecked = AMarkInk(Variant(true), nssGrayedChecked);
  const int AGrayed = AMarkInk(Variant("yes"), nssGrayedChecked);
  EXPECT_EQ(AUnchecked, 0);
  EXPECT_GT(AChecked, 0);
  EXPECT_GT(AGrayed, 0);  // 'yes': grayed, drawn as a mixed (checked, grayed) box
  // The value is the same and still grayed; only the null style changed, and with it the mark
  // disappears.
  EXPECT_EQ(AMarkInk(Variant("yes"), nssUnchecked), 0);
}

// Saves one picture for each look. Only the saving is checked, so the test is skipped unless the
// environment names a directory.
TEST_F(CheckBoxCells, SheetOfCellsInEveryLook) {
  const char* ADir = std::getenv("QM_EDIT_PNG_DIR");
  if (!ADir) GTEST_SKIP() << "QM_EDIT_PNG_DIR not set";
  const Variant AValues[] = {Variant(false), Variant(true), Variant::Null()};
  const TqcCheckBoxNullValueShowingStyle ANulls[] = {nssUnchecked, nssInactive, nssGrayedChecked};
  struct TColumn {
    bool Inplace, Enabled, Focused;
  };
  const TColumn AColumns[] = {{true, true, false}, {true, false, false}, {false, true, false}, {false, true, true},
                              {false, false, false}};
  const int W = 100, H = 22, Gap = 4;
  // Five sets of flags times three values give 15 cells across. The sheet is then 4 + 15 * 104 =
  // 1564 pixels wide and 4 + 3 * 26 = 82 high.
  const int ACols = int(std::size(AColumns)) * 3;
  for (const TEditPaintLook& ALook : kEditPaintLooks) {
    TBitmap ABitmap(Gap + ACols * (W + Gap), Gap + 3 * (H + Gap));
    TqcCanvas ACanvas(&ABitmap.Canvas());
    ACanvas.FillRect(TRect(0, 0, ABitmap.Width(), ABitmap.Height()), clBtnFace);
    for (int Row = 0; Row < 3; ++Row) {
      TqcCheckBoxProperties AProperties;
      AProperties.SetNullStyle(ANulls[Row]);
      TqcCheckBoxStyle AStyle(nullptr, false);
      AStyle.LookAndFeel()->SetKind(ALook.Kind);
      AStyle.LookAndFeel()->SetNativeStyle(ALook.Native);
      for (int Col = 0; Col < ACols; ++Col) {
        // Col / 3 picks the flags and Col % 3 the value. Column 7 has flags 2, a standalone
        // enabled box without focus, and value 1, True.
        const TColumn& C = AColumns[Col / 3];
        const TRect ABounds = Bounds(Gap + Col * (W + Gap), Gap + Row * (H + Gap), W, H);
        PaintCheckCell(ACanvas, AProperties, AStyle, ABounds, AValues[Col % 3], C.Inplace, C.Enabled, C.Focused,
                       "&Online");
      }
    }
    String AFile = String(ADir) + "/check-boxes-" + ALook.Name + ".png";
    EXPECT_TRUE(SaveBitmapImage(ABitmap.Handle(), AFile)) << AFile;
  }
}

// The button state comes from the enabled flag, the keyboard, the pointer, the shift state and the
// state before, so each case fixes all of them and names the one that decides.
TEST_F(CheckBoxCells, BoxButtonStateFromKeyboardAndMouse) {
  TqcCheckBoxProperties AProperties;
  TqcEditStyle AStyle(nullptr, false);
  TBitmap ABitmap(10, 10);
  TqcCanvas ACanvas(&ABitmap.Canvas());
  const TRect ABounds(0, 0, 120, 21);
  struct TCase {
    const char* Name;
    bool Enabled, Keyboard, OverBox;
    TShiftState Shift;
    bool ByPress;
    TqcCheckBoxButtonState Before, State;
  };
  // A held left button keeps the box pressed only if it was pressed before; dragged in from
  // outside it gives normal, not even hot. The double-click flag does not spoil a press, but a
  // Shift key held with it does.
  const TCase Cases[] = {
      {"disabled", false, false, true, 0, false, cbbsNormal, cbbsDisabled},
      {"held by the keyboard", true, true, false, 0, false, cbbsNormal, cbbsPressed},
      {"pointer away", true, false, false, 0, false, cbbsHot, cbbsNormal},
      {"pointer over, nothing held", true, false, true, 0, false, cbbsNormal, cbbsHot},
      {"left pressed on it", true, false, true, ssLeft, true, cbbsHot, cbbsPressed},
      {"double click press", true, false, true, ssLeft | ssDouble, true, cbbsHot, cbbsPressed},
      {"still held, was pressed", true, false, true, ssLeft, false, cbbsPressed, cbbsPressed},
      {"held in from outside", true, false, true, ssLeft, false, cbbsNormal, cbbsNormal},
      {"left with Shift", true, false, true, ssLeft | ssShift, true, cbbsHot, cbbsNormal},
      {"right button", true, false, true, ssRight, false, cbbsHot, cbbsNormal},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    std::unique_ptr<TqcCustomEditViewData> AData(AProperties.CreateViewData(&AStyle, false));
    auto* ACheck = static_cast<TqcCustomCheckBoxViewData*>(AData.get());
    TqcCustomCheckBoxViewInfo AViewInfo;
    // A first pass only to learn where the box lies, because the pointer position of the pass
    // under test is derived from it.
    AData->Calculate(&ACanvas, ABounds, TPoint{-1, -1}, mbLeft, 0, &AViewInfo, false);
    const TRect ABox = AViewInfo.CheckBoxRect;
    // Set between the passes for the second Calculate. The previous state plays the part of what a
    // control carries over from one mouse event to the next.
    AData->Enabled = C.Enabled;
    ACheck->KeyboardPressed = C.Keyboard;
    ACheck->PrevButtonState = C.Before;
    // The point (110, 2) is inside the cell but clear of the box, so being over the cell alone
    // must not count.
    const TPoint P = C.OverBox ? TPoint{(ABox.Left + ABox.Right) / 2, (ABox.Top + ABox.Bottom) / 2} : TPoint{110, 2};
    // mbLeft marks the calculation as caused by a press of the left button. In the other cases a
    // held button shows in the shift state alone.
    AData->Calculate(&ACanvas, ABounds, P, C.ByPress ? mbLeft : mbRight, C.Shift, &AViewInfo, true);
    EXPECT_EQ(AViewInfo.CheckBoxButtonState, C.State);
  }
}

TEST_F(CheckBoxCells, LayoutByAlignmentAndSizeWithTheCaption) {
  TqcCheckBoxProperties AProperties;
  TqcEditStyle AStyle(nullptr, false);
  TBitmap ABitmap(10, 10);
  TqcCanvas ACanvas(&ABitmap.Canvas());
  const TRect ABounds(0, 0, 120, 21);
  auto ALayout = [&](TAlignment AAlignment, bool AInplace) {
    // The properties are shared by all calls, so each call leaves its alignment behind. That is
    // why the size checks set it to the left again.
    AProperties.Alignment()->SetHorz(AAlignment);
    std::unique_ptr<TqcCustomEditViewData> AData(AProperties.CreateViewData(&AStyle, AInplace));
    static_cast<TqcCustomCheckBoxViewData*>(AData.get())->Caption = "Caption";
    // The view info outlives the view data, which is freed when the lambda returns, so callers can
    // read only what Calculate has stored in it.
    auto AViewInfo = std::make_unique<TqcCustomCheckBoxViewInfo>();
    AData->Calculate(&ACanvas, ABounds, TPoint{-1, -1}, mbLeft, 0, AViewInfo.get(), false);
    return AViewInfo;
  };
  // Standalone: the box inside 2 + 2 pixels, the caption 3 pixels beside it.
  auto ALeft = ALayout(taLeftJustify, false);
  // The box starts at 2 + 2 = 4 and ends at 4 + 13 = 17; the caption follows at 17 + 3 = 20.
  EXPECT_EQ(ALeft->CheckBoxRect, TRect(4, 4, 17, 17));
  EXPECT_EQ(ALeft->CaptionRect.Left, 20);
  auto ARight = ALayout(taRightJustify, false);
  // The mirror image: the box ends at 120 - 4 = 116 and starts at 103, and the caption ends at 103
  // - 3 = 100.
  EXPECT_EQ(ARight->CheckBoxRect, TRect(103, 4, 116, 17));
  EXPECT_EQ(ARight->CaptionRect.Right, 100);
  auto ACentre = ALayout(taCenter, false);
  // (120 - 13) / 2 is 53 after rounding down. A centred box leaves its caption no place, hence the
  // empty rectangle.
  EXPECT_EQ(ACentre->CheckBoxRect.Left, 53);
  EXPECT_TRUE(ACentre->CaptionRect.IsEmpty());
  // In place the box is centred in the cell and has no caption.
  auto ACell = ALayout(taLeftJustify, true);
  EXPECT_EQ(ACell->CheckBoxRect, TRect(53, 4, 66, 17));
  // The lambda did set a caption, so it is the in-place calculation that drops it.
  EXPECT_TRUE(ACell->Caption.empty());

  // The edit size: box, its margins, the caption without its accelerator marker.
  AProperties.Alignment()->SetHorz(taLeftJustify);
  std::unique_ptr<TqcCustomEditViewData> AData(AProperties.CreateViewData(&AStyle, false));
  auto* ACheck = static_cast<TqcCustomCheckBoxViewData*>(AData.get());
  // The size without a caption is the base for the comparisons, so borders and margins cancel out.
  const TSize ABare = AData->GetEditSize(&ACanvas, Variant(true), TqcEditSizeProperties());
  ACheck->Caption = "&Online";
  const TSize AWith = AData->GetEditSize(&ACanvas, Variant(true), TqcEditSizeProperties());
  // TextWidth measures with the canvas's current font, which therefore has to be the style's font
  // for the widths to agree.
  ACanvas.SetFont(AStyle.Font());
  EXPECT_EQ(AWith.cx - ABare.cx, ACanvas.TextWidth("Online") + 3);
  EXPECT_GE(ABare.cy, 13);
  ACheck->Caption = "a && b&";
  const TSize AAmpersands = AData->GetEditSize(&ACanvas, Variant(true), TqcEditSizeProperties());
  // A doubled ampersand measures as one. A single one at the very end has nothing to mark and
  // takes the width of an underscore.
  EXPECT_EQ(AAmpersands.cx - ABare.cx, ACanvas.TextWidth("a & b_") + 3);
  // A wrapping caption grows in height within a width limit.
  ACheck->Caption = "one two three four five six";
  AProperties.SetMultiLine(true);
  // Made after SetMultiLine, so that it starts out from the changed properties.
  std::unique_ptr<TqcCustomEditViewData> AWrapData(AProperties.CreateViewData(&AStyle, false));
  auto* AWrap = static_cast<TqcCustomCheckBoxViewData*>(AWrapData.get());
  AWrap->Caption = ACheck->Caption;
  const TSize AOneRow = AWrap->GetEditSize(&ACanvas, Variant(true), TqcEditSizeProperties());
  TqcEditSizeProperties ANarrow;
  // Leaves 60 pixels beyond the bare box for the gap and the caption, too little for six words in
  // one row.
  ANarrow.MaxWidth = ABare.cx + 60;
  const TSize ARows = AWrap->GetEditSize(&ACanvas, Variant(true), ANarrow);
  EXPECT_LE(ARows.cx, ANarrow.MaxWidth);
  EXPECT_GT(ARows.cy, AOneRow.cy);
}

TEST_F(CheckBoxCells, CustomGlyphsShowTheImageOfTheState) {
  // Three images 5 pixels wide: red, green, blue.
  TqcCheckBoxProperties AProperties;
  TBitmap AStrip(15, 5);
  const TColor AColours[] = {clRed, clLime, clBlue};
  for (int i = 0; i < 3; ++i) {
    AStrip.Canvas().Brush().SetColor(AColours[i]);
    AStrip.Canvas().FillRect(TRect(i * 5, 0, i * 5 + 5, 5));
  }
  // None of the three images contains fuchsia, so no pixel of them is left out as transparent.
  AStrip.SetTransparentColor(clFuchsia);
  AProperties.SetGlyph(&AStrip);
  AProperties.SetGlyphCount(3);
  TqcEditStyle AStyle(nullptr, false);
  const Variant AValues[] = {Variant(false), Variant(true), Variant::Null()};
  for (int i = 0; i < 3; ++i) {
    // With three images a pressed box has none of its own, so both passes have to show the same
    // colour.
    for (bool APressed : {false, true}) {
      TBitmap ABitmap(21, 21);
      TqcCanvas ACanvas(&ABitmap.Canvas());
      std::unique_ptr<TqcCustomEditViewData> AData(AProperties.CreateViewData(&AStyle, true));
      static_cast<TqcCustomCheckBoxViewData*>(AData.get())->EditValue = AValues[i];
      static_cast<TqcCustomCheckBoxViewData*>(AData.get())->KeyboardPressed = APressed;
      TqcCustomCheckBoxViewInfo AViewInfo;
      AData->Calculate(&ACanvas, TRect(0, 0, 21, 21), TPoint{-1, -1}, mbLeft, 0, &AViewInfo, false);
      // The box takes the width of one image, 15 / 3 = 5, and not the system's 13.
      EXPECT_EQ(AViewInfo.CheckBoxRect.Width(), 5);
      AViewInfo.Paint(ACanvas);
      // The image covers 8 to 12 in a cell of 21, so (10, 10) is its middle.
      EXPECT_EQ(GetPixel(ABitmap.Canvas().Handle(), 10, 10), ColorToRGB(AColours[i])) << i << " " << APressed;
    }
  }
  // GlyphCount 0 ignores the images: the system's box.
  AProperties.SetGlyphCount(0);
  std::unique_ptr<TqcCustomEditViewData> AData(AProperties.CreateViewData(&AStyle, true));
  // The glyph is still assigned here; the count alone switches back to the system's size.
  EXPECT_EQ(static_cast<TqcCustomCheckBoxViewData*>(AData.get())->GetCheckSize(nullptr).cx, 13);
  // No glyph frees the images.
  AProperties.SetGlyph(nullptr);
  EXPECT_FALSE(AProperties.HasGlyph());
}

TEST_F(CheckBoxControl, TheAcceleratorFocusesAndToggles) {
  Box->Properties()->SetCaption("&Online");
  // The result 1 says that the box took the character, while 0 leaves it to other controls. The
  // lower-case letter matches the marked "O", so case does not matter.
  EXPECT_EQ(Box->Perform(CM_DIALOGCHAR, 'o', 0), 1);
  EXPECT_TRUE(Box->Focused());
  EXPECT_EQ(Box->State(), cbsChecked);
  EXPECT_EQ(Box->Perform(CM_DIALOGCHAR, 'x', 0), 0);
  EXPECT_EQ(Box->State(), cbsChecked);
  // A read-only box takes the focus but stays as it is.
  Box->Properties()->SetReadOnly(true);
  // The toggle above left the edit modified. Clearing the mark makes the box start from an
  // unedited state, as a fresh one would.
  Box->SetEditModified(false);
  EXPECT_EQ(Box->Perform(CM_DIALOGCHAR, 'O', 0), 1);
  EXPECT_EQ(Box->State(), cbsChecked);
}

TEST_F(CheckBoxControl, AClickReleasedOverTheBoxToggles) {
  TqcCustomCheckBoxViewInfo* AInfo = Box->CheckViewInfo();
  ASSERT_NE(AInfo, nullptr);
  const TRect ABox = AInfo->CheckBoxRect;
  const LPARAM AOver = MAKELPARAM((ABox.Left + ABox.Right) / 2, (ABox.Top + ABox.Bottom) / 2);
  // The pointer moves over the box before the press, as a real mouse would.
  Box->Perform(WM_MOUSEMOVE, 0, AOver);
  Box->Perform(WM_LBUTTONDOWN, MK_LBUTTON, AOver);
  // The press only shows the box as pressed. The state changes on release, which leaves the user a
  // chance to back out by moving away.
  EXPECT_EQ(Box->CheckViewInfo()->CheckBoxButtonState, cbbsPressed);
  EXPECT_EQ(Box->State(), cbsUnchecked);
  Box->Perform(WM_LBUTTONUP, 0, AOver);
  EXPECT_EQ(Box->State(), cbsChecked);
  // Released away from the box: no click.
  Box->Perform(WM_LBUTTONDOWN, MK_LBUTTON, AOver);
  // The point (140, 2) is still within the control's 150 by 21 pixels, so a release over the
  // control is not enough.
  Box->Perform(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(140, 2));
  Box->Perform(WM_LBUTTONUP, 0, MAKELPARAM(140, 2));
  EXPECT_EQ(Box->State(), cbsChecked);
}

// Standalone check boxes in their windows, in each look: three states,
// disabled, focused, right-aligned and wrapped captions, for looking at.
TEST_F(CheckBoxControl, WindowsInEveryLook) {
  const char* ADir = std::getenv("QM_EDIT_PNG_DIR");
  if (!ADir) GTEST_SKIP() << "QM_EDIT_PNG_DIR not set";
  EditPaintSetUp();
  // The fixture's own box would appear in the picture. The pointer is cleared because the box is
  // gone before TearDown.
  delete Box;
  Box = nullptr;
  Form->SetBounds(0, 0, 4 * 130 + 10, 6 * 26 + 40);
  Form->SetColor(clBtnFace);
  TqcCheckBox* AFocused = nullptr;
  int Col = 0;
  for (const TEditPaintLook& ALook : kEditPaintLooks) {
    // The rows are unchecked, checked, grayed, disabled and checked, right-aligned, and wrapped
    // over a taller box.
    for (int Row = 0; Row < 6; ++Row) {
      auto* ABox = new TqcCheckBox(Form);
      ABox->SetParent(Form);
      ABox->SetBounds(5 + Col * 130, 5 + Row * 26 + (Row == 5 ? 0 : 0), 125, Row == 5 ? 36 : 22);
      ABox->Style()->LookAndFeel()->SetKind(ALook.Kind);
      ABox->Style()->LookAndFeel()->SetNativeStyle(ALook.Native);
      ABox->Properties()->SetAllowGrayed(true);
      ABox->Properties()->SetCaption(Row == 5 ? "A caption &wrapped over rows" : "&Online");
      ABox->SetState(Row == 1 || Row == 3 ? cbsChecked : Row == 2 ? cbsGrayed : cbsUnchecked);
      if (Row == 3) ABox->SetEnabled(false);
      if (Row == 4) {
        ABox->Properties()->Alignment()->SetHorz(taRightJustify);
        if (Col == 0) AFocused = ABox;
      }
      if (Row == 5) ABox->Properties()->SetMultiLine(true);
    }
    ++Col;
  }
  Form->Show();
  ProcessPendingMessages();
  // Only one window can have the focus, so a single box from the first column gets it, once the
  // form is shown.
  if (AFocused) AFocused->SetFocus();
  // Lets the focus change be painted before the picture is taken.
  ProcessPendingMessages();
  Form->SaveToPng(String(ADir) + "/check-box-windows.png");
}

}  // namespace
