// The hyperlink editor: what starts the link (Ctrl+Enter, a double click, a
// single click) and what does not (Enter, blanks, a click that ends a
// selection), OnStartClick in place of the opener, link texts that reach the
// opener as its one argument whatever they hold, the link view's font and
// colour, and editors and cells painted in every look.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "../common/ScopedEnvDir.h"
#include "edit_form_fixture.h"
#include "editors/qcHyperLinkEdit.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Pictures.h"
#include "platform/gui/Windows.h"
#include "test_edit_paint_looks.h"
#include "tests/support/RecordingOpener.h"

namespace {

TEST(HyperLinkProperties, DefaultsAssignAndOperations) {
  TqcHyperLinkEditProperties P;
  EXPECT_EQ(P.LinkColor(), TColor(16711680));
  EXPECT_FALSE(P.SingleClick());
  EXPECT_EQ(P.StartKey, 16397);
  EXPECT_FALSE(P.AutoSelect());
  TqcCustomTextEditProperties AText;
  EXPECT_EQ(P.GetSupportedOperations(), AText.GetSupportedOperations());
  int ANotices = 0;
  P.OnPropertiesChanged = [&](TObject*) { ++ANotices; };
  P.SetLinkColor(clBlue);
  EXPECT_EQ(ANotices, 0);
  P.SetSingleClick(true);
  EXPECT_EQ(ANotices, 1);
  EXPECT_EQ(P.GetSupportedOperations(), AText.GetSupportedOperations() | esoActivateByMouse);
  int AStarts = 0;
  P.OnStartClick = [&](TObject*) { ++AStarts; };
  P.SetLinkColor(clRed);
  P.StartKey = scCtrl | 'L';
  TqcHyperLinkEditProperties ACopy;
  ACopy.Assign(&P);
  EXPECT_EQ(ACopy.LinkColor(), clRed);
  EXPECT_TRUE(ACopy.SingleClick());
  EXPECT_EQ(ACopy.StartKey, TShortCut(scCtrl | 'L'));
  ASSERT_TRUE(bool(ACopy.OnStartClick));
  ACopy.OnStartClick(nullptr);
  EXPECT_EQ(AStarts, 1);
  qcInitializeEdit();
  qcInitializeHyperLinkEdit();
  EXPECT_NE(qcGetRegisteredEditProperties()->FindByClassName("TqcHyperLinkEditProperties"), nullptr);
  qcFinalizeHyperLinkEdit();
}

class HyperLinkTest : public TEditFormTest<> {
protected:
  void SetUp() override {
    MakeForm(360, 120);
    ShowForm();
  }
  void TearDown() override { FreeForm(); }
  // An editor whose starts are recorded (OnStartClick) with the text it showed.
  TqcHyperLinkEdit* MakeEdit(const String& AText, bool ASingleClick = false, bool ARecord = true) {
    auto* AEdit = new TqcHyperLinkEdit(Form);
    AEdit->SetParent(Form);
    AEdit->SetBounds(10, 10, 250, 21);
    AEdit->OwnProperties()->SetSingleClick(ASingleClick);
    if (ARecord)
      AEdit->OwnProperties()->OnStartClick = [this, AEdit](TObject* Sender) {
        Starts.push_back(AEdit->Text());
        Senders.push_back(Sender);
      };
    AEdit->SetText(AText);
    AEdit->SetFocus();
    ProcessPendingMessages();
    return AEdit;
  }
  // A click at the inner edit's point (X, middle), or a press there and a
  // release at X2.
  static void Click(TqcHyperLinkEdit* AEdit, int X, int X2 = -1) {
    TWinControl* AInner = AEdit->InnerControl();
    TPoint P = AInner->ClientToScreen(TPoint{X, AInner->Height() / 2});
    TPoint P2 = AInner->ClientToScreen(TPoint{X2 < 0 ? X : X2, AInner->Height() / 2});
    InputMouseMove(P.X, P.Y);
    InputMouseButton(ibLeft, true);
    if (X2 >= 0) InputMouseMove(P2.X, P2.Y);
    InputMouseButton(ibLeft, false);
    ProcessPendingMessages();
  }

  std::vector<String> Starts;
  std::vector<TObject*> Senders;
};

TEST_F(HyperLinkTest, TheStartKeyStartsAndOtherKeysDoNot) {
  struct TCase {
    const char* Name;
    Word Key;
    std::vector<Word> Modifiers;
    int Starts;
  };
  const TCase ACases[] = {
      {"Ctrl+Enter", VK_RETURN, {VK_CONTROL}, 1},
      {"Enter", VK_RETURN, {}, 0},
      {"Shift+Enter", VK_RETURN, {VK_SHIFT}, 0},
      {"Space", VK_SPACE, {}, 0},
      {"Ctrl+L", 'L', {VK_CONTROL}, 0},
  };
  for (const TCase& C : ACases) {
    SCOPED_TRACE(C.Name);
    Starts.clear();
    TqcHyperLinkEdit* AEdit = MakeEdit("https://example.org/");
    Key(C.Key, C.Modifiers);
    EXPECT_EQ(int(Starts.size()), C.Starts);
    if (C.Starts) {
      EXPECT_EQ(AEdit->Text(), "https://example.org/");  // the start key types nothing
      EXPECT_EQ(Senders.back(), AEdit);  // the properties' owner
    }
    delete AEdit;
  }
  // Another start key.
  Starts.clear();
  TqcHyperLinkEdit* AEdit = MakeEdit("x");
  AEdit->OwnProperties()->StartKey = scCtrl | 'L';
  Key(VK_RETURN, {VK_CONTROL});
  Key('L', {VK_CONTROL});
  EXPECT_EQ(Starts.size(), 1u);
}

TEST_F(HyperLinkTest, ClicksStartByTheClickMode) {
  // Without SingleClick: a double click starts, a click does not.
  TqcHyperLinkEdit* AEdit = MakeEdit("https://example.org/");
  Click(AEdit, 20);
  EXPECT_TRUE(Starts.empty());
  Click(AEdit, 20);  // the second click of a double click
  EXPECT_EQ(Starts.size(), 1u);
  delete AEdit;
  Starts.clear();
  // With SingleClick: a click starts; a press and drag that selects does not.
  AEdit = MakeEdit("https://example.org/", true);
  Click(AEdit, 5, 80);
  EXPECT_GT(AEdit->SelLength(), 0);
  EXPECT_TRUE(Starts.empty());
  Click(AEdit, 120);  // far from the last press: no double click
  EXPECT_EQ(Starts.size(), 1u);
}

TEST_F(HyperLinkTest, LinkTextsReachTheOpenerAsOneArgument) {
  qmtest::TRecordingOpener AOpener;
  const TScopedTempDir ARunDir;
  const String APwned = ARunDir / "pwned";
  const std::vector<String> ATexts = {
      "https://example.org/a?b=1&c=2",
      "it's \"quoted\"",
      "$(touch " + APwned + ")",
      "-n --help",
      " leading blank",
  };
  TqcHyperLinkEdit* AEdit = MakeEdit("", false, false);
  // Blanks start nothing: the next start is the first record.
  AEdit->SetText("   ");
  Key(VK_RETURN, {VK_CONTROL});
  for (size_t i = 0; i < ATexts.size(); ++i) {
    SCOPED_TRACE(ATexts[i]);
    AEdit->SetText(ATexts[i]);
    AEdit->SetFocus();
    Key(VK_RETURN, {VK_CONTROL});
    bool AFound = false;
    std::vector<std::string> AArgs = AOpener.Arguments(int(i), &AFound);
    ASSERT_TRUE(AFound);
    EXPECT_EQ(AOpener.ArgumentCount(int(i)), 1);
    EXPECT_EQ(AArgs, std::vector<std::string>{ATexts[i]});
  }
  EXPECT_EQ(AOpener.Count(), int(ATexts.size()));
  EXPECT_NE(::access(APwned.c_str(), F_OK), 0);
  // A line break cannot be typed into the single-line editor; the start
  // itself hands any text on whole.
  AEdit->SetEditValue(Variant(String("a\r\nb")));
  AEdit->DoStart();
  std::vector<std::string> AArgs = AOpener.Arguments(int(ATexts.size()));
  ASSERT_EQ(AArgs.size(), 1u);
  EXPECT_EQ(AArgs[0], AEdit->Text());
}

TEST_F(HyperLinkTest, OnStartClickReplacesTheOpener) {
  qmtest::TRecordingOpener AOpener;
  TqcHyperLinkEdit* AEdit = MakeEdit("https://example.org/");
  Key(VK_RETURN, {VK_CONTROL});
  AEdit->DoStart();
  EXPECT_EQ(Starts.size(), 2u);
  // The handler gone, the opener runs.
  AEdit->OwnProperties()->OnStartClick = nullptr;
  AEdit->DoStart();
  bool AFound = false;
  EXPECT_EQ(AOpener.Arguments(0, &AFound), std::vector<std::string>{"https://example.org/"});
  EXPECT_TRUE(AFound);
  EXPECT_EQ(AOpener.Count(), 1);
}

class HyperLinkCells : public ::testing::Test {
protected:
  void SetUp() override {
    Application();
    EditPaintSetUp();
  }
  static void Calc(TqcCanvas& ACanvas, TqcHyperLinkEditProperties& AProperties, TqcCustomEditStyle& AStyle,
                   const TRect& ABounds, const String& AText, bool AEnabled, bool AFocused, bool ASelected,
                   TqcHyperLinkEditViewInfo& AView) {
    std::unique_ptr<TqcCustomEditViewData> AData(AProperties.CreateViewData(&AStyle, true));
    auto* ATextData = static_cast<TqcCustomTextEditViewData*>(AData.get());
    ATextData->Enabled = AEnabled;
    ATextData->Focused = AFocused;
    ATextData->Selected = ASelected;
    ATextData->Calculate(&ACanvas, ABounds, TPoint{-1, -1}, mbLeft, 0, &AView, false);
    ATextData->EditValueToDrawValue(&ACanvas, Variant(AText), &AView);
  }
};

TEST_F(HyperLinkCells, UnderlinedInTheLinkColourUnlessSelected) {
  TBitmap ABitmap(150, 22);
  TqcCanvas ACanvas(&ABitmap.Canvas());
  TqcEditStyle AStyle(nullptr, false);
  TqcHyperLinkEditProperties AProperties;
  AProperties.SetLinkColor(clRed);
  TqcHyperLinkEditViewInfo AView;
  Calc(ACanvas, AProperties, AStyle, TRect(0, 0, 150, 22), "link", true, false, false, AView);
  ASSERT_NE(AView.Font, nullptr);
  EXPECT_TRUE(AView.Font->Style() & fsUnderline);
  EXPECT_EQ(AView.TextColor, clRed);
  EXPECT_FALSE(AStyle.Font()->Style() & fsUnderline);  // the style's own font is untouched
  TqcHyperLinkEditViewInfo ASelected;
  Calc(ACanvas, AProperties, AStyle, TRect(0, 0, 150, 22), "link", true, false, true, ASelected);
  EXPECT_NE(ASelected.TextColor, clRed);
  TqcHyperLinkEditViewInfo AEditing;
  Calc(ACanvas, AProperties, AStyle, TRect(0, 0, 150, 22), "link", true, true, true, AEditing);
  EXPECT_EQ(AEditing.TextColor, clRed);
  // A copied view keeps a font of its own.
  auto ACopy = std::make_unique<TqcHyperLinkEditViewInfo>();
  ACopy->Assign(AView);
  EXPECT_NE(ACopy->Font, AView.Font);
  EXPECT_TRUE(ACopy->Font->Style() & fsUnderline);
  EXPECT_EQ(ACopy->LinkColor, clRed);
  // Painted: red ink where the text is.
  ACanvas.FillRect(TRect(0, 0, 150, 22), clWindow);
  AView.Paint(ACanvas);
  int ARed = 0;
  for (int Y = 0; Y < 22; ++Y)
    for (int X = 0; X < 150; ++X)
      if (GetPixel(ABitmap.Canvas().Handle(), X, Y) == ColorToRGB(clRed)) ++ARed;
  EXPECT_GT(ARed, 0);
}

TEST_F(HyperLinkCells, SheetOfCellsInEveryLook) {
  const char* ADir = std::getenv("QM_EDIT_PNG_DIR");
  if (!ADir) GTEST_SKIP() << "QM_EDIT_PNG_DIR not set";
  struct TColumn {
    bool Enabled, Focused, Selected;
  };
  const TColumn AColumns[] = {{true, false, false}, {false, false, false}, {true, true, false}, {true, false, true}};
  const int W = 170, H = 22, Gap = 4;
  for (const TEditPaintLook& ALook : kEditPaintLooks) {
    TBitmap ABitmap(Gap + 4 * (W + Gap), Gap + H + Gap);
    TqcCanvas ACanvas(&ABitmap.Canvas());
    ACanvas.FillRect(TRect(0, 0, ABitmap.Width(), ABitmap.Height()), clBtnFace);
    TqcEditStyle AStyle(nullptr, false);
    AStyle.LookAndFeel()->SetKind(ALook.Kind);
    AStyle.LookAndFeel()->SetNativeStyle(ALook.Native);
    TqcHyperLinkEditProperties AProperties;
    for (int Col = 0; Col < 4; ++Col) {
      const TColumn& C = AColumns[Col];
      TqcHyperLinkEditViewInfo AView;
      Calc(ACanvas, AProperties, AStyle, Bounds(Gap + Col * (W + Gap), Gap, W, H), "https://example.org/docs",
           C.Enabled, C.Focused, C.Selected, AView);
      AView.Paint(ACanvas);
    }
    String AFile = String(ADir) + "/hyperlink-cells-" + ALook.Name + ".png";
    EXPECT_TRUE(SaveBitmapImage(ABitmap.Handle(), AFile)) << AFile;
  }
}

TEST_F(HyperLinkTest, EditorsInEveryLook) {
  const char* ADir = std::getenv("QM_EDIT_PNG_DIR");
  if (!ADir) GTEST_SKIP() << "QM_EDIT_PNG_DIR not set";
  EditPaintSetUp();
  Form->SetBounds(0, 0, 4 * 190 + 10, 3 * 30 + 10);
  Form->SetColor(clBtnFace);
  TqcHyperLinkEdit* AFocused = nullptr;
  int Col = 0;
  for (const TEditPaintLook& ALook : kEditPaintLooks) {
    for (int Row = 0; Row < 3; ++Row) {
      auto* AEdit = new TqcHyperLinkEdit(Form);
      AEdit->SetParent(Form);
      AEdit->SetBounds(5 + Col * 190, 5 + Row * 30, 180, 21);
      AEdit->Style()->LookAndFeel()->SetKind(ALook.Kind);
      AEdit->Style()->LookAndFeel()->SetNativeStyle(ALook.Native);
      AEdit->SetText("https://example.org/docs");
      if (Row == 1) AEdit->SetEnabled(false);
      if (Row == 2 && Col == 0) AFocused = AEdit;
    }
    ++Col;
  }
  ProcessPendingMessages();
  if (AFocused) AFocused->SetFocus();
  ProcessPendingMessages();
  Form->SaveToPng(String(ADir) + "/hyperlink-edits.png");
}

}  // namespace
