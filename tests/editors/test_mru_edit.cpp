// The most-recently-used editor: remembering and trimming the list, the
// ellipsis button with and without a glyph, Assign, texts remembered when the
// editor validates or posts, the ellipsis click, and the editor in every look.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "editors/qcMRUEdit.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Windows.h"
#include "test_edit_paint_looks.h"

namespace {

// Focus changes and simulated input arrive as messages, so tests call this after each such step
// and before they look at the result.
void Pump() { ProcessPendingMessages(); }

// Copies the list in its own order, newest text first, into a vector that a test can compare in
// one go and that is printed when it differs.
std::vector<std::string> ItemsOf(const TqcCustomMRUEditProperties& P) {
  std::vector<std::string> A;
  for (int I = 0; I < P.LookupItems()->Count(); ++I) A.push_back(P.LookupItems()->Get(I));
  return A;
}

void AddAll(TqcCustomMRUEditProperties& P, std::initializer_list<const char*> ATexts) {
  // The texts are added from left to right, so the last one given ends up at the top of the list.
  for (const char* T : ATexts) P.AddItem(T);
}

// The caller owns the bitmap. A white rim one pixel wide surrounds a red square of 6 by 6.
TBitmap* MakeGlyph() {
  // the corner colour is the transparent one: a red square on white
  auto* AGlyph = new TBitmap(8, 8);
  AGlyph->Canvas().Brush().SetColor(clWhite);
  AGlyph->Canvas().FillRect(TRect(0, 0, 8, 8));
  AGlyph->Canvas().Brush().SetColor(clRed);
  AGlyph->Canvas().FillRect(TRect(1, 1, 7, 7));
  return AGlyph;
}

}  // namespace

TEST(MRUEditProperties, Defaults) {
  TqcMRUEditProperties P;
  ASSERT_EQ(P.Buttons()->Count(), 2);
  EXPECT_EQ(P.Buttons()->Items(0)->Kind(), bkDown);
  EXPECT_EQ(P.Buttons()->Items(1)->Kind(), bkEllipsis);
  EXPECT_TRUE(P.Buttons()->Items(1)->Default());
  EXPECT_TRUE(P.Buttons()->Items(1)->Visible());
  EXPECT_EQ(P.DropDownListStyle(), lsEditList);
  EXPECT_EQ(P.MaxItemCount(), 0);
  EXPECT_TRUE(P.ShowEllipsis());
  EXPECT_FALSE(P.BeepOnError);
  // 16397 is 16384 + 13, the Ctrl flag of a shortcut plus VK_RETURN. This Ctrl+Enter presses the
  // default button, which is the ellipsis here, as the click test below shows.
  EXPECT_EQ(P.ClickKey, 16397);
  EXPECT_TRUE(P.ImmediateDropDown());
  EXPECT_EQ(P.DropDownRows(), 8);
}

TEST(MRUEditProperties, RememberingAndTrimming) {
  // A new text goes to the top, and the oldest falls off when the limit is passed: with 3 places,
  // adding "d" to "c", "b", "a" drops "a". A known text moves up in place of being added, and
  // keeps its stored spelling: "B" brings up "b". An empty text in the row with limit 2 would have
  // pushed "a" out.
  struct TCase {
    const char* Name;
    int MaxItemCount;
    std::initializer_list<const char*> Texts;
    std::vector<std::string> Items;
  };
  const TCase ACases[] = {
      {"trimmed to 3", 3, {"a", "b", "c", "d"}, {"d", "c", "b"}},
      {"found again moves up", 0, {"a", "b", "c", "b"}, {"b", "c", "a"}},
      {"case is ignored", 0, {"a", "b", "c", "B"}, {"b", "c", "a"}},
      {"the top stays", 0, {"a", "b", "b"}, {"b", "a"}},
      {"empty is never remembered", 2, {"a", "", "b", ""}, {"b", "a"}},
      {"negative keeps every text", -1, {"a", "b", "c", "d", "e"}, {"e", "d", "c", "b", "a"}},
  };
  for (const TCase& C : ACases) {
    SCOPED_TRACE(C.Name);
    TqcMRUEditProperties P;
    P.SetMaxItemCount(C.MaxItemCount);
    // A negative limit is stored as 0, and 0 means no limit.
    EXPECT_EQ(P.MaxItemCount(), std::max(C.MaxItemCount, 0));
    AddAll(P, C.Texts);
    EXPECT_EQ(ItemsOf(P), C.Items);
  }
}

TEST(MRUEditProperties, ReducingMaxItemCountDropsTheOldestAtOnce) {
  TqcMRUEditProperties P;
  P.SetMaxItemCount(5);
  AddAll(P, {"a", "b", "c", "d", "e"});
  int AChanges = 0;
  // The handler is attached after the texts are added, so only the change of the limit is counted.
  P.OnPropertiesChanged = [&](TObject*) { ++AChanges; };
  P.SetMaxItemCount(2);
  EXPECT_EQ(ItemsOf(P), (std::vector<std::string>{"e", "d"}));
  EXPECT_GE(AChanges, 1);
  // Lifting the limit does not bring back the dropped texts; it just lets "f" join without pushing
  // anything out.
  P.SetMaxItemCount(0);
  P.AddItem("f");
  EXPECT_EQ(ItemsOf(P), (std::vector<std::string>{"f", "e", "d"}));
}

TEST(MRUEditProperties, ButtonsFollowShowEllipsisAndTheGlyph) {
  std::unique_ptr<TBitmap> AGlyph(MakeGlyph());
  struct TCase {
    bool ShowEllipsis;
    bool Glyph;
    TqcEditButtonKind DropDown;
    TqcEditButtonKind Second;
    bool SecondVisible;
  };
  // The glyph belongs to the ellipsis button while that is shown and to the drop-down button
  // otherwise; a button without it goes back to its plain kind. The last row repeats the second to
  // see the glyph return after it was on the drop-down button and then removed.
  const TCase ACases[] = {{true, false, bkDown, bkEllipsis, true},
                          {true, true, bkDown, bkGlyph, true},
                          {false, true, bkGlyph, bkEllipsis, false},
                          {false, false, bkDown, bkEllipsis, false},
                          {true, true, bkDown, bkGlyph, true}};
  TqcMRUEditProperties P;  // one object through the steps: each follows the last
  for (const TCase& C : ACases) {
    SCOPED_TRACE(testing::Message() << "ellipsis " << C.ShowEllipsis << " glyph " << C.Glyph);
    // The glyph of the step before is still set at this point. In the third step it therefore has
    // to move from the ellipsis to the drop-down button.
    P.SetShowEllipsis(C.ShowEllipsis);
    P.SetButtonGlyph(C.Glyph ? AGlyph.get() : nullptr);
    EXPECT_EQ(P.Buttons()->Items(0)->Kind(), C.DropDown);
    EXPECT_EQ(P.Buttons()->Items(1)->Kind(), C.Second);
    EXPECT_EQ(P.Buttons()->Items(1)->Visible(), C.SecondVisible);
    EXPECT_EQ(P.Buttons()->Items(0)->HasGlyph(), C.DropDown == bkGlyph);
    EXPECT_EQ(P.Buttons()->Items(1)->HasGlyph(), C.Second == bkGlyph);
  }
}

TEST(MRUEditProperties, AssignCopiesSettingsAndTexts) {
  TqcMRUEditProperties A, B;
  int AClicks = 0;
  A.SetMaxItemCount(4);
  A.SetShowEllipsis(false);
  A.OnButtonClick = [&](TObject*) { ++AClicks; };
  AddAll(A, {"x", "y"});
  B.Assign(&A);
  EXPECT_EQ(B.MaxItemCount(), 4);
  EXPECT_FALSE(B.ShowEllipsis());
  EXPECT_FALSE(B.Buttons()->Items(1)->Visible());
  EXPECT_EQ(ItemsOf(B), (std::vector<std::string>{"y", "x"}));
  ASSERT_TRUE(static_cast<bool>(B.OnButtonClick));
  // Calls the handler through B and counts in the variable that A's handler captured, which proves
  // that the handler itself was copied.
  B.OnButtonClick(nullptr);
  EXPECT_EQ(AClicks, 1);
}

TEST(MRUEditProperties, Registered) {
  qcInitializeEdit();
  qcInitializeMRUEdit();
  TqcRegisteredClasses* AClasses = qcGetRegisteredEditProperties();
  const int AIndex = AClasses->GetIndexByClass(&TqcMRUEditProperties::StaticClassInfo());
  ASSERT_GE(AIndex, 0);
  EXPECT_EQ(AClasses->GetDescription(AIndex),
            "MRUEdit|Represents a text editor displaying the list of most recently used items (MRU) within a "
            "dropdown window");
  for (const char* AName : {"MaxItemCount", "ShowEllipsis", "DropDownListStyle", "LookupItems", "ClickKey"})
    EXPECT_NE(TqcMRUEditProperties::StaticClassInfo().FindProp(AName), nullptr) << AName;
  // Taken down in the reverse order of the set-up, since the MRU editor was registered after the
  // basic editors.
  qcFinalizeMRUEdit();
  qcFinalizeEdit();
}

// ---------------------------------------------------------------- the editor

namespace {

// Fixture with two editors on one form. Edit is the one under test; Other is there to take the
// focus, because leaving Edit is what makes it validate and remember its text.
class MRUEditTest : public ::testing::Test {
protected:
  void SetUp() override {
    Application();
    qcInitializeEdit();
    qcInitializeMRUEdit();
    Form = new TForm(nullptr);
    Form->SetBounds(100, 100, 420, 300);
    Form->SetBorderStyle(bsNone);
    Edit = new TqcCustomMRUEdit(Form);
    Edit->SetParent(Form);
    Edit->SetBounds(10, 10, 180, 21);
    Other = new TqcCustomMRUEdit(Form);
    Other->SetParent(Form);
    Other->SetBounds(10, 60, 180, 21);
    Form->Show();
    // Simulated keys go to the active window, so the form is made active before a test types.
    SetActiveWindow(Form->Handle());
    Pump();
  }
  void TearDown() override {
    // The form owns both editors and frees them. Messages still waiting are handled before the
    // registrations are withdrawn.
    delete Form;
    Pump();
    qcFinalizeMRUEdit();
    qcFinalizeEdit();
  }
  // Enters the editor, types a text over its own and leaves it.
  void Enter(const char* AText) {
    Edit->SetFocus();
    Pump();
    InputText(AText);  // over the text selected on entry
    Pump();
    Other->SetFocus();
    Pump();
  }
  TForm* Form = nullptr;
  TqcCustomMRUEdit* Edit = nullptr;
  TqcCustomMRUEdit* Other = nullptr;
};

}  // namespace

TEST_F(MRUEditTest, TextsEnteredAreRememberedNewestFirst) {
  Edit->ActiveProperties()->SetMaxItemCount(3);
  // typed without the list: a combo box left while its list is open loses
  // the typed text (a fault of the combo box, reported)
  Edit->ActiveProperties()->SetImmediateDropDown(false);
  // Four texts for three places: "alpha" is the oldest and drops out when "delta" comes in.
  for (const char* T : {"alpha", "beta", "gamma", "delta"}) Enter(T);
  EXPECT_EQ(ItemsOf(*Edit->ActiveProperties()), (std::vector<std::string>{"delta", "gamma", "beta"}));
  // leaving without a change remembers nothing again; a text found moves up
  Edit->SetFocus();
  Pump();
  Other->SetFocus();
  Pump();
  Enter("BETA");
  EXPECT_EQ(ItemsOf(*Edit->ActiveProperties()), (std::vector<std::string>{"beta", "delta", "gamma"}));
  // TextAtEnter holds what the editor contained when the focus last came in, before "BETA" was
  // typed over it.
  EXPECT_EQ(Edit->TextAtEnter(), "delta");
}

TEST_F(MRUEditTest, PostingRemembersTheText) {
  Edit->SetFocus();
  Pump();
  Edit->SelectAll();
  InputText("posted");
  Pump();
  // Posting stores the text although the focus has not left the editor.
  Edit->PostEditValue();
  EXPECT_EQ(ItemsOf(*Edit->ActiveProperties()), (std::vector<std::string>{"posted"}));
  // a validation that remembered the text is not followed by a second entry
  Edit->ActiveProperties()->AddItem("other");
  Edit->SelectAll();
  InputText("again");
  Pump();
  // The validation puts "again" on top of "other" and "posted". The post that follows finds the
  // text already dealt with, so the list stays at three entries.
  EXPECT_TRUE(Edit->ValidateEdit(false));
  Edit->PostEditValue();
  EXPECT_EQ(ItemsOf(*Edit->ActiveProperties()), (std::vector<std::string>{"again", "other", "posted"}));
}

TEST_F(MRUEditTest, AReadOnlyEditorRemembersNothing) {
  Edit->ActiveProperties()->SetReadOnly(true);
  // The text is set from code, since a read-only editor takes no typing. Neither posting nor
  // leaving may put it in the list.
  Edit->SetText("fixed");
  Edit->SetFocus();
  Pump();
  Edit->PostEditValue();
  Other->SetFocus();
  Pump();
  EXPECT_TRUE(ItemsOf(*Edit->ActiveProperties()).empty());
}

TEST_F(MRUEditTest, EllipsisClickTellsTheEditor) {
  std::vector<TObject*> ASenders;
  Edit->ActiveProperties()->OnButtonClick = [&](TObject* Sender) { ASenders.push_back(Sender); };
  Edit->SetFocus();
  Pump();
  // by the mouse
  TqcCustomEditViewInfo* AInfo = Edit->EditViewInfo();
  ASSERT_NE(AInfo, nullptr);
  ASSERT_GE(AInfo->ButtonCount(), 2);
  // The button's rectangle is in the editor's own coordinates, so its centre is converted to
  // screen coordinates for the mouse input.
  TRect R = AInfo->Buttons(1)->Bounds;
  TPoint P = Edit->ClientToScreen(TPoint{(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2});
  InputMouseMove(P.X, P.Y);
  InputMouseButton(ibLeft, true);
  InputMouseButton(ibLeft, false);
  Pump();
  // by the click key (Ctrl+Enter) on the default button
  InputKeyStroke(VK_RETURN, {VK_CONTROL});
  Pump();
  // One entry for the mouse and one for the key. The sender is the editor, although the handler is
  // set on its properties.
  EXPECT_EQ(ASenders, (std::vector<TObject*>{Edit, Edit}));
  EXPECT_FALSE(Edit->DroppedDown()) << "the ellipsis does not drop the list down";
  // the drop-down button still opens the remembered list
  Edit->ActiveProperties()->AddItem("one");
  // Turned off before the list opens so that the test goes on after F4 and can check the list and
  // send Escape itself.
  Edit->PopupWindow()->ModalMode = false;
  InputKeyStroke(VK_F4);
  Pump();
  EXPECT_TRUE(Edit->DroppedDown());
  InputKeyStroke(VK_ESCAPE);
  Pump();
}

TEST_F(MRUEditTest, EditorsInEveryLook) {
  EditPaintSetUp();
  std::unique_ptr<TBitmap> AGlyph(MakeGlyph());
  // Clears the form for the sheet. Other is set to null after it is deleted, while Edit is just
  // hidden and stays alive until TearDown.
  delete Other;
  Other = nullptr;
  Edit->SetVisible(false);
  Form->SetBounds(0, 0, 4 * 190 + 10, 140);
  Form->SetColor(clWhite);
  std::vector<TqcCustomMRUEdit*> AEdits;
  // Each look fills a column of four: plain, disabled, plain and with a glyph. AEdits therefore
  // holds look I, row R at I * 4 + R, so index 2 is the third editor of the first look and index 4
  // the first editor of the second.
  for (size_t I = 0; I < std::size(kEditPaintLooks); ++I)
    for (int ARow = 0; ARow < 4; ++ARow) {
      auto* A = new TqcCustomMRUEdit(Form);
      A->SetParent(Form);
      A->SetBounds(5 + int(I) * 190, 5 + ARow * 32, 180, 21);
      A->Style()->LookAndFeel()->SetKind(kEditPaintLooks[I].Kind);
      A->Style()->LookAndFeel()->SetNativeStyle(kEditPaintLooks[I].Native);
      A->SetText(ARow == 1 ? "disabled" : "C:\\reports\\today.txt");
      if (ARow == 1) A->SetEnabled(false);
      if (ARow == 3) A->ActiveProperties()->SetButtonGlyph(AGlyph.get());
      AEdits.push_back(A);
    }
  Form->Show();
  AEdits[2]->SetFocus();
  Pump();
  // the pointer over one editor's ellipsis button: hot where the look tracks it
  TqcCustomEditViewInfo* AHotInfo = AEdits[4 + 0]->EditViewInfo();
  TRect RH = AHotInfo->Buttons(1)->Bounds;
  TPoint PH = AEdits[4]->ClientToScreen(TPoint{(RH.Left + RH.Right) / 2, (RH.Top + RH.Bottom) / 2});
  InputMouseMove(PH.X, PH.Y);
  Pump();
  // Forces a full paint with the pointer and focus in place, so the pictures and the button
  // rectangles read below reflect the final state.
  Form->Repaint();
  Pump();
  for (TqcCustomMRUEdit* A : AEdits) {
    TqcCustomEditViewInfo* AInfo = A->EditViewInfo();
    ASSERT_NE(AInfo, nullptr);
    ASSERT_GE(AInfo->ButtonCount(), 2);
    EXPECT_FALSE(AInfo->Buttons(1)->Bounds.IsEmpty()) << "the ellipsis button is shown";
  }
  const char* ADir = std::getenv("QM_EDIT_PNG_DIR");
  // The checks run with or without the directory; only the pictures depend on it, so this test is
  // not skipped like the sheets that do nothing else.
  if (ADir) Form->SaveToPng(String(ADir) + "/mru-edit-looks.png");
  // the list dropped down with remembered texts
  TqcCustomMRUEdit* A = AEdits[0];
  for (const char* T : {"C:\\reports\\monday.txt", "C:\\reports\\tuesday.txt", "C:\\reports\\today.txt"})
    A->ActiveProperties()->AddItem(T);
  A->SetFocus();
  Pump();
  A->PopupWindow()->ModalMode = false;
  A->DropDown();
  Pump();
  ASSERT_TRUE(A->DroppedDown());
  A->PopupWindowIfMade()->Repaint();
  Pump();
  if (ADir) A->PopupWindowIfMade()->SaveToPng(String(ADir) + "/mru-edit-list.png");
  InputKeyStroke(VK_ESCAPE);
  Pump();
}
