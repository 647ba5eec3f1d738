// The blob edit: texts and icons of the closed editor and of cells, the kind
// an automatic editor takes from its data, the popup's buttons, and which
// ways of closing the popup change the value.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "editors/qcBlobEdit.h"
#include "editors/qcButtons.h"
#include "editors/qcImage.h"
#include "platform/gui/FileDialogs.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Windows.h"
#include "test_edit_paint_looks.h"

namespace {

void Pump() { ProcessPendingMessages(); }

// A data binding's answer about its value's blob kind.
class BlobKindProvider : public TqcCustomEditDefaultValuesProvider {
public:
  explicit BlobKindProvider(int AKind) : FKind(AKind) {}
  TqcEditBlobKind DefaultBlobKind() const override { return TqcEditBlobKind(FKind); }

private:
  int FKind;
};

TEST(BlobEditProperties, TextsAndIconsOfAValue) {
  qcInitializeBlobEdit();
  const String ALine = " ab\tc\t" + std::string(200, 'x');
  struct TCase {
    TqcBlobEditKind Kind;
    TqcBlobPaintStyle Style;
    Variant Value;
    const char* Drawn;
    int Icon;
    const char* Display;
  };
  const TCase ACases[] = {
      {bekMemo, bpsDefault, Variant::Null(), "(memo)", -1, ""},
      {bekMemo, bpsDefault, Variant("text"), "(MEMO)", -1, "text"},
      {bekMemo, bpsIcon, Variant::Null(), "", 2, ""},
      {bekMemo, bpsIcon, Variant("text"), "", 3, "text"},
      {bekMemo, bpsText, Variant::Null(), "", -1, ""},
      {bekMemo, bpsText, Variant("  lead\r\nnext"), "lead  next", -1, "lead  next"},
      {bekMemo, bpsText, Variant(int64_t(5)), "", -1, ""},
      {bekPict, bpsDefault, Variant::Null(), "(picture)", -1, ""},
      {bekPict, bpsDefault, Variant("\x89PNG"), "(PICTURE)", -1, "(PICTURE)"},
      {bekPict, bpsIcon, Variant::Null(), "", 4, ""},
      {bekPict, bpsIcon, Variant("\x89PNG"), "", 5, "(PICTURE)"},
      {bekPict, bpsText, Variant("\x89PNG"), "", -1, "(PICTURE)"},
      {bekOle, bpsDefault, Variant("ole"), "", -1, "OLE"},
      {bekOle, bpsIcon, Variant::Null(), "", 6, ""},
      {bekOle, bpsIcon, Variant("ole"), "", 7, "OLE"},
      {bekBlob, bpsDefault, Variant("raw"), "", -1, "BLOB"},
      {bekBlob, bpsIcon, Variant::Null(), "", 0, ""},
      {bekBlob, bpsIcon, Variant("raw"), "", 1, "BLOB"},
  };
  for (const TCase& C : ACases) {
    TqcBlobEditProperties P;
    P.SetBlobEditKind(C.Kind);
    P.SetBlobPaintStyle(C.Style);
    SCOPED_TRACE(testing::Message() << "kind " << int(C.Kind) << " style " << int(C.Style) << " value "
                                    << VarToStr(C.Value));
    EXPECT_EQ(P.GetDrawText(C.Value), C.Drawn);
    EXPECT_EQ(P.GetIconIndex(C.Value), C.Icon);
    String ADisplay;
    P.GetDisplayText(C.Value, ADisplay);
    EXPECT_EQ(ADisplay, C.Display);
  }
  // a long line: no leading blank, 80 characters, tabs as blanks; whole when asked
  TqcBlobEditProperties P;
  P.SetBlobEditKind(bekMemo);
  P.SetBlobPaintStyle(bpsText);
  const String AShown = P.GetDrawText(Variant(ALine));
  EXPECT_EQ(AShown.size(), 80u);
  EXPECT_EQ(AShown.substr(0, 8), "ab c xxx");
  EXPECT_EQ(P.GetDrawText(Variant(ALine), true), ALine);
  // characters, not bytes, are counted
  EXPECT_EQ(Utf8ToUtf32(qcBlobMemoExcerpt(String(100, 'a') + "é")).size(), 80u);
  EXPECT_EQ(qcBlobMemoExcerpt(std::string(79, 'a') + "éé"), std::string(79, 'a') + "é");
  qcFinalizeBlobEdit();
}

TEST(BlobEditProperties, KindButtonAndDefaults) {
  TqcBlobEditProperties P;
  EXPECT_TRUE(P.AlwaysSaveData);
  EXPECT_EQ(P.BlobEditKind(), bekAuto);
  EXPECT_EQ(P.BlobPaintStyle(), bpsIcon);
  EXPECT_TRUE(P.ImmediatePopup());
  EXPECT_EQ(P.PopupWidth(), 250);
  EXPECT_EQ(P.PopupHeight(), 200);
  EXPECT_EQ(P.PopupMinWidth(), 160);
  EXPECT_EQ(P.PopupMinHeight(), 140);
  EXPECT_TRUE(P.MemoWantTabs);
  const struct {
    TqcBlobEditKind Kind;
    TqcEditButtonKind Button;
  } ACases[] = {{bekMemo, bkDown}, {bekPict, bkDown}, {bekOle, bkEllipsis}, {bekBlob, bkEllipsis}, {bekAuto, bkEllipsis}};
  for (const auto& C : ACases) {
    int AChanges = 0;
    P.OnPropertiesChanged = [&](TObject*) { ++AChanges; };
    P.SetBlobEditKind(C.Kind);
    EXPECT_EQ(P.Buttons()->Items(0)->Kind(), C.Button) << int(C.Kind);
  }
  // loose properties choosing pictures read them as bitmaps
  TqcBlobEditProperties ALoose;
  ALoose.SetBlobEditKind(bekPict);
  EXPECT_EQ(ALoose.PictureGraphicClassName, "TBitmap");
}

TEST(BlobEditProperties, AutomaticKindFollowsTheData) {
  const struct {
    int Reported;
    TqcBlobEditKind Kind;
  } ACases[] = {{0, bekBlob}, {1, bekBlob}, {2, bekPict}, {3, bekMemo}, {4, bekOle}, {5, bekBlob}, {-1, bekBlob}};
  for (const auto& C : ACases) {
    TqcBlobEditProperties P;
    BlobKindProvider AProvider(C.Reported);
    P.SetIDefaultValuesProvider(&AProvider);
    EXPECT_EQ(P.ActualBlobEditKind(), C.Kind) << C.Reported;
    P.SetIDefaultValuesProvider(nullptr);
  }
  TqcBlobEditProperties ANone;
  EXPECT_EQ(ANone.ActualBlobEditKind(), bekBlob);
  String AText;
  ANone.GetDisplayText(Variant("x"), AText);
  EXPECT_EQ(AText, "BLOB");
}

TEST(BlobEditProperties, AssignCopiesEverySetting) {
  TqcBlobEditProperties A, B;
  A.AlwaysSaveData = false;
  A.SetBlobEditKind(bekMemo);
  A.SetBlobPaintStyle(bpsText);
  A.MemoAutoReplace = true;
  A.MemoMaxLength = 12;
  A.MemoScrollBars = ssBoth;
  A.MemoWordWrap = false;
  A.PictureFilter = "*.png";
  A.ShowExPopupItems = false;
  A.SetPopupWidth(350);
  bool AAssigned = false;
  A.OnAssignPicture = [&](TObject*, TPicture*, TGraphic*, bool&) { AAssigned = true; };
  B.Assign(&A);
  EXPECT_FALSE(B.AlwaysSaveData);
  EXPECT_EQ(B.BlobEditKind(), bekMemo);
  EXPECT_EQ(B.BlobPaintStyle(), bpsText);
  EXPECT_TRUE(B.MemoAutoReplace);
  EXPECT_EQ(B.MemoMaxLength, 12);
  EXPECT_EQ(B.MemoScrollBars, ssBoth);
  EXPECT_FALSE(B.MemoWordWrap);
  EXPECT_EQ(B.PictureFilter, "*.png");
  EXPECT_FALSE(B.ShowExPopupItems);
  EXPECT_EQ(B.PopupWidth(), 350);
  EXPECT_TRUE(bool(B.OnAssignPicture));
  EXPECT_EQ(B.Buttons()->Items(0)->Kind(), bkDown);
}

TEST(BlobEditProperties, RegisteredAndPublished) {
  qcInitializeEdit();
  qcInitializeBlobEdit();
  EXPECT_NE(qcGetRegisteredEditProperties()->FindByClassName("TqcBlobEditProperties"), nullptr);
  ASSERT_NE(qcBlobEditImages(), nullptr);
  EXPECT_EQ(qcBlobEditImages()->Count(), 8);
  EXPECT_EQ(qcBlobEditImages()->Width(), 18);
  EXPECT_EQ(qcBlobEditImages()->Height(), 16);
  const TClassInfo& AInfo = TqcBlobEditProperties::StaticClassInfo();
  for (const char* AName : {"AlwaysSaveData", "BlobEditKind", "BlobPaintStyle", "ImmediatePopup", "MemoAutoReplace",
                            "MemoCharCase", "MemoMaxLength", "MemoOEMConvert", "MemoScrollBars", "MemoWantReturns",
                            "MemoWantTabs", "MemoWordWrap", "PictureAutoSize", "PictureFilter",
                            "PictureGraphicClassName", "PictureTransparency", "PopupHeight", "PopupWidth",
                            "ShowExPopupItems", "ShowPicturePopup", "ReadOnly", "ImmediatePost"})
    EXPECT_NE(AInfo.FindProp(AName), nullptr) << AName;
  EXPECT_EQ(TqcBlobEditProperties::ContainerClass()->ClassName(), "TqcBlobEdit");
  qcFinalizeBlobEdit();
}

// ---------------------------------------------------------------- the editor

class BlobEditTest : public ::testing::Test {
protected:
  void SetUp() override {
    Application();
    qcInitializeEdit();
    qcInitializeBlobEdit();
    Form = new TForm(nullptr);
    Form->SetBounds(100, 100, 520, 420);
    Form->SetBorderStyle(bsNone);
    Edit = new TqcBlobEdit(Form);
    Edit->SetParent(Form);
    Edit->SetBounds(10, 10, 150, 21);
    Edit->Properties()->SetBlobEditKind(bekMemo);
    Form->Show();
    SetActiveWindow(Form->Handle());
    Pump();
  }
  void TearDown() override {
    delete Form;
    Pump();
    qcFinalizeBlobEdit();
  }
  void Open() {
    Edit->PopupWindow()->ModalMode = false;
    Edit->DropDown();
    Pump();
  }
  // Replaces the open memo's text by typing, as the user would (a read-only
  // memo ignores the keys).
  void TypeIntoMemo(const char* AText) {
    Edit->PopupMemo()->SetFocus();
    Pump();
    Edit->PopupMemo()->SelectAll();
    for (const char* C = AText; *C; ++C) {
      InputKeyStroke(Word(std::toupper(static_cast<unsigned char>(*C))));
      Pump();
    }
  }
  TForm* Form = nullptr;
  TqcBlobEdit* Edit = nullptr;
};

TEST_F(BlobEditTest, PopupButtonsFollowReadOnly) {
  for (bool AReadOnly : {true, false}) {
    Edit->Properties()->SetReadOnly(AReadOnly);
    Edit->SetEditValue(Variant("report"));
    Open();
    ASSERT_TRUE(Edit->DroppedDown());
    ASSERT_NE(Edit->PopupMemo(), nullptr);
    EXPECT_EQ(Edit->PopupMemo()->Text(), "report");
    ASSERT_NE(Edit->CancelButton(), nullptr);
    EXPECT_EQ(Edit->CancelButton()->Caption(), AReadOnly ? "&Close" : "&Cancel");
    EXPECT_TRUE(Edit->CancelButton()->Cancel);
    EXPECT_EQ(Edit->CancelButton()->Parent(), Edit->PopupWindowIfMade());
    EXPECT_TRUE(Edit->CancelButton()->Visible());
    EXPECT_EQ(Edit->OKButton() != nullptr, !AReadOnly);
    if (!AReadOnly) {
      EXPECT_EQ(Edit->OKButton()->Caption(), "&OK");
      EXPECT_FALSE(Edit->OKButton()->Enabled()) << "nothing changed yet";
      TypeIntoMemo("x");
      EXPECT_TRUE(Edit->OKButton()->Enabled());
      EXPECT_TRUE(Edit->OKButton()->Default());
      EXPECT_LT(Edit->OKButton()->Left(), Edit->CancelButton()->Left());
      EXPECT_EQ(Edit->OKButton()->Top(), Edit->CancelButton()->Top());
    }
    // buttons sit in the panel, inside the popup
    TqcCustomEditPopupWindowViewInfo* AInfo = Edit->PopupWindowIfMade()->PopupViewInfo();
    EXPECT_GE(Edit->CancelButton()->Top(), AInfo->PanelRect.Top - 2);
    EXPECT_LE(Edit->CancelButton()->BoundsRect().Right, AInfo->PanelRect.Right);
    // the panel is a third higher than the buttons, whatever the system's panel
    EXPECT_GE(AInfo->PanelRect.Height(), Edit->ButtonHeight() + Edit->ButtonHeight() / 3);
    EXPECT_LE(Edit->CancelButton()->BoundsRect().Bottom, AInfo->PanelRect.Bottom);
    EXPECT_LE(AInfo->CloseButtonRect.Height(), AInfo->PanelRect.Height()) << "the close box keeps its size";
    EXPECT_GT(Edit->ButtonHeight(), 0);
    EXPECT_GE(Edit->Properties()->PopupMinWidth(),
              (Edit->ButtonHeight() / 3 + Edit->ButtonWidth()) * (AReadOnly ? 1 : 2));
    Edit->ClosePopupWith(mrCancel);
    Pump();
    EXPECT_FALSE(Edit->DroppedDown());
    EXPECT_FALSE(Edit->PopupMemo()->Visible()) << "the memo left the closed popup";
    EXPECT_FALSE(Edit->CancelButton()->Visible());
  }
}

// How the popup closes, and whether the changed memo becomes the value.
enum class Close { OkButton, CancelButton, Escape, F4, AltUp, CtrlEnter, Outside };

TEST_F(BlobEditTest, CloseRules) {
  struct TCase {
    bool ReadOnly, AlwaysSave;
    Close How;
    bool Saved;
  };
  const TCase ACases[] = {
      {false, true, Close::OkButton, true},       {false, true, Close::CancelButton, false},
      {false, true, Close::Escape, false},        {false, true, Close::F4, true},
      {false, false, Close::F4, false},           {false, true, Close::AltUp, true},
      {false, false, Close::AltUp, false},        {false, true, Close::CtrlEnter, true},
      {false, false, Close::CtrlEnter, true},     {false, true, Close::Outside, true},
      {false, false, Close::Outside, false},      {false, false, Close::OkButton, true},
      {true, true, Close::Escape, false},         {true, true, Close::F4, false},
      {true, true, Close::Outside, false},        {true, true, Close::CancelButton, false},
      {true, true, Close::CtrlEnter, false},
  };
  for (const TCase& C : ACases) {
    SCOPED_TRACE(testing::Message() << "read-only " << C.ReadOnly << " always " << C.AlwaysSave << " how "
                                    << int(C.How));
    Edit->Properties()->SetReadOnly(C.ReadOnly);
    Edit->Properties()->AlwaysSaveData = C.AlwaysSave;
    Edit->SetEditValue(Variant("old"));
    Edit->SetEditModified(false);
    int AChanges = 0;
    Edit->Properties()->OnChange = [&](TObject*) { ++AChanges; };
    Open();
    ASSERT_TRUE(Edit->DroppedDown());
    TqcPopupMemo* AMemo = Edit->PopupMemo();
    ASSERT_NE(AMemo, nullptr);
    TypeIntoMemo("new");
    // keys reach the focused memo as the user's would
    auto Key = [&](Word AKey, bool ACtrl, bool AAlt) {
      std::vector<Word> AModifiers;
      if (ACtrl) AModifiers.push_back(VK_CONTROL);
      if (AAlt) AModifiers.push_back(VK_MENU);
      InputKeyStroke(AKey, AModifiers);
    };
    switch (C.How) {
      case Close::OkButton:
        if (Edit->OKButton()) Edit->OKButton()->Click();
        else Edit->CancelButton()->Click();
        break;
      case Close::CancelButton: Edit->CancelButton()->Click(); break;
      case Close::Escape: Key(VK_ESCAPE, false, false); break;
      case Close::F4: Key(VK_F4, false, false); break;
      case Close::AltUp: Key(VK_UP, false, true); break;
      case Close::CtrlEnter: Key(VK_RETURN, true, false); break;
      case Close::Outside: Edit->PopupWindowIfMade()->ClosePopup(false); break;
    }
    Pump();
    EXPECT_FALSE(Edit->DroppedDown());
    EXPECT_EQ(VarToStr(Edit->EditValue()), C.Saved ? "new" : "old");
    EXPECT_EQ(Edit->EditModified(), C.Saved);
    EXPECT_EQ(AChanges, C.Saved ? 1 : 0);
    Edit->Properties()->OnChange = nullptr;
  }
}

TEST_F(BlobEditTest, ClosingLeavesChangeEventsUnlockedWhenAnEventThrows) {
  Edit->SetEditValue(Variant("old"));
  Open();
  TypeIntoMemo("new");
  Edit->Properties()->OnChange = [](TObject*) { throw Exception("refused"); };
  EXPECT_THROW(Edit->ClosePopupWith(mrOk), Exception);
  Pump();
  Edit->Properties()->OnChange = nullptr;
  int AChanges = 0;
  Edit->Properties()->OnChange = [&](TObject*) { ++AChanges; };
  Edit->SetEditValue(Variant("later"));
  Edit->DoChange();
  EXPECT_GE(AChanges, 1) << "change events still locked";
  Edit->Properties()->OnChange = nullptr;
}

TEST_F(BlobEditTest, ClosedEditorDrawsTheValueNotItsText) {
  const struct {
    TqcBlobPaintStyle Style;
    Variant Value;
    const char* Text;
    int Icon;
  } ACases[] = {{bpsIcon, Variant("report"), "", 3},
                {bpsIcon, Variant::Null(), "", 2},
                {bpsDefault, Variant("report"), "(MEMO)", -1},
                {bpsDefault, Variant::Null(), "(memo)", -1},
                {bpsText, Variant("  line\tone"), "line one", -1}};
  for (const auto& C : ACases) {
    Edit->Properties()->SetBlobPaintStyle(C.Style);
    Edit->SetEditValue(C.Value);
    Pump();
    auto* AInfo = dynamic_cast<TqcBlobEditViewInfo*>(Edit->EditViewInfo());
    ASSERT_NE(AInfo, nullptr);
    EXPECT_EQ(AInfo->Text, C.Text) << int(C.Style);
    EXPECT_EQ(AInfo->IconIndex, C.Icon) << int(C.Style);
    EXPECT_EQ(Edit->InnerControl()->Width(), 0) << "the value is never shown as typed text";
  }
}

TEST_F(BlobEditTest, PicturePopupTakesTheMenuSettings) {
  Edit->Properties()->SetBlobEditKind(bekPict);
  const struct {
    bool ShowPopup, ShowEx;
    TqcPopupMenuItems Items;
  } ACases[] = {{true, true, qcDefaultPopupMenuItems},
                {true, false,
                 TqcPopupMenuItems(qcDefaultPopupMenuItems & ~(qcPopupMenuItemBit(pmiLoad) | qcPopupMenuItemBit(pmiSave)))},
                {false, true, 0}};
  for (const auto& C : ACases) {
    Edit->Properties()->ShowPicturePopup = C.ShowPopup;
    Edit->Properties()->ShowExPopupItems = C.ShowEx;
    Edit->Properties()->PictureFilter = "Pictures|*.bmp";
    Open();
    ASSERT_TRUE(Edit->DroppedDown());
    TqcPopupImage* AImage = Edit->PopupImage();
    ASSERT_NE(AImage, nullptr);
    EXPECT_EQ(Edit->PopupMemo(), nullptr);
    EXPECT_EQ(AImage->ActiveProperties()->PopupMenuLayout()->MenuItems(), C.Items);
    EXPECT_TRUE(AImage->ActiveProperties()->Stretch());
    EXPECT_EQ(AImage->ActiveProperties()->CustomFilter(), "Pictures|*.bmp");
    ASSERT_NE(Edit->OKButton(), nullptr);
    EXPECT_EQ(Edit->CancelButton()->Caption(), "&Cancel");
    Edit->ClosePopupWith(mrCancel);
    Pump();
    EXPECT_FALSE(Edit->DroppedDown());
    EXPECT_TRUE(Edit->EditValue().IsNull());
  }
}

TEST_F(BlobEditTest, KindsWithoutAPopupDoNotOpen) {
  for (TqcBlobEditKind AKind : {bekOle, bekBlob}) {
    Edit->Properties()->SetBlobEditKind(AKind);
    Open();
    EXPECT_FALSE(Edit->DroppedDown()) << int(AKind);
  }
  // an automatic kind asks the editor's data: a memo kind opens the memo
  Edit->Properties()->SetBlobEditKind(bekAuto);
  Edit->Properties()->SetIDefaultValuesProvider(nullptr);
  BlobKindProvider AOle(4), AMemo(3);
  Edit->Properties()->SetIDefaultValuesProvider(&AOle);
  Open();
  EXPECT_FALSE(Edit->DroppedDown());
  Edit->Properties()->SetIDefaultValuesProvider(&AMemo);
  Open();
  EXPECT_TRUE(Edit->DroppedDown());
  EXPECT_NE(Edit->PopupMemo(), nullptr);
  Edit->ClosePopupWith(mrCancel);
  Pump();
  Edit->Properties()->SetIDefaultValuesProvider(nullptr);
}

// The test-report cell as the client uses it: a read-only memo of a long
// report in a 350 x 300 popup with only "&Close".
TEST_F(BlobEditTest, ReadOnlyReportPopup) {
  EditPaintSetUp();
  Edit->Properties()->SetReadOnly(true);
  Edit->Properties()->SetPopupWidth(350);
  Edit->Properties()->SetPopupHeight(300);
  Edit->Properties()->MemoScrollBars = ssVertical;
  String AReport;
  for (int i = 1; i <= 200; ++i)
    AReport += "Step " + IntToStr(i) + ": connection check passed in " + IntToStr(i * 3) + " ms\r\n";
  Edit->SetEditValue(Variant(AReport));
  Open();
  ASSERT_TRUE(Edit->DroppedDown());
  TqcCustomEditPopupWindow* APopup = Edit->PopupWindowIfMade();
  EXPECT_EQ(APopup->Width(), 350);
  EXPECT_EQ(APopup->Height(), 300);
  EXPECT_EQ(Edit->CancelButton()->Caption(), "&Close");
  EXPECT_EQ(Edit->OKButton(), nullptr);
  EXPECT_EQ(Edit->PopupMemo()->Text(), AReport);
  EXPECT_TRUE(Edit->PopupMemo()->ActiveProperties()->ReadOnly());
  if (const char* ADir = std::getenv("QM_EDIT_PNG_DIR")) {
    Pump();
    APopup->SaveToPng(String(ADir) + "/blob-report-popup.png");
  }
  Edit->CancelButton()->Click();
  Pump();
  EXPECT_FALSE(Edit->DroppedDown());
  EXPECT_EQ(VarToStr(Edit->EditValue()), AReport);
}

// An editor in a grid cell of a selected row has the row's colours: white
// text on the selection colour. The memo shows the report in them; the
// buttons keep their captions readable on their face.
TEST_F(BlobEditTest, PopupOfASelectedCellKeepsItsButtonsReadable) {
  Edit->Properties()->SetReadOnly(false);
  TFont AFont;
  AFont.Assign(Edit->Style()->Font());
  AFont.SetColor(clHighlightText);
  AFont.SetStyle(fsBold);
  Edit->Style()->SetFont(&AFont);
  Edit->Style()->SetColor(clHighlight);
  Edit->SetEditValue(Variant("report"));
  Open();
  ASSERT_TRUE(Edit->DroppedDown());
  EXPECT_EQ(Edit->PopupMemo()->Style()->Color(), clHighlight);
  EXPECT_EQ(Edit->PopupMemo()->Style()->Font()->Color(), clHighlightText);
  for (TqcButton* AButton : {Edit->CancelButton(), Edit->OKButton()}) {
    ASSERT_NE(AButton, nullptr);
    SCOPED_TRACE(AButton->Caption());
    EXPECT_EQ(AButton->Font().Color(), clBtnText);
    EXPECT_EQ(AButton->Font().Style(), TFontStyles(fsBold)) << "the rest of the editor's font stays";
  }
  // a later change of the editor's font keeps them so
  AFont.SetColor(clRed);
  Edit->Style()->SetFont(&AFont);
  Pump();
  EXPECT_EQ(Edit->PopupMemo()->Style()->Font()->Color(), clRed);
  EXPECT_EQ(Edit->CancelButton()->Font().Color(), clBtnText);
  if (const char* ADir = std::getenv("QM_EDIT_PNG_DIR")) {
    Pump();
    Edit->PopupWindowIfMade()->SaveToPng(String(ADir) + "/blob-popup-selected-cell.png");
  }
  Edit->ClosePopupWith(mrCancel);
  Pump();
}

// The popup as the user opens it: a click on the button, with the popup's own
// modal loop running while it shows (what is checked while it is open runs
// from a timer inside that loop). It opens with the report, the Close button
// and Escape close it, and it opens again each time.
TEST_F(BlobEditTest, ReportPopupOpenedByAClickRunsItsModalLoop) {
  Edit->Properties()->SetReadOnly(true);
  Edit->Properties()->SetPopupWidth(350);
  Edit->Properties()->SetPopupHeight(300);
  String AReport;
  for (int i = 1; i <= 80; ++i) AReport += "Step " + IntToStr(i) + ": tunnel answered\r\n";
  Edit->SetEditValue(Variant(AReport));
  ASSERT_TRUE(Edit->PopupWindow()->ModalMode);
  const TRect AButtonRect = Edit->EditViewInfo()->Buttons(0)->Bounds;
  const TPoint AButton = Edit->ClientToScreen(
      TPoint{(AButtonRect.Left + AButtonRect.Right) / 2, (AButtonRect.Top + AButtonRect.Bottom) / 2});
  enum class TClose { CloseButton, Escape };
  for (TClose AHow : {TClose::CloseButton, TClose::Escape, TClose::CloseButton}) {
    SCOPED_TRACE(AHow == TClose::Escape ? "Escape" : "Close button");
    bool AShown = false, AInLoop = false, AForced = false;
    TTimer AWhileOpen(nullptr), ALimit(nullptr);
    AWhileOpen.SetInterval(10);
    AWhileOpen.OnTimer = [&](TObject*) {
      if (!Edit->DroppedDown()) return;
      AWhileOpen.SetEnabled(false);
      AInLoop = true;
      TqcCustomEditPopupWindow* APopup = Edit->PopupWindowIfMade();
      AShown = APopup->Visible() && IsWindowVisible(APopup->Handle()) && APopup->Width() == 350 &&
               APopup->Height() == 300 && Edit->PopupMemo() && Edit->PopupMemo()->Text() == AReport &&
               IsWindowVisible(Edit->PopupMemo()->Handle()) && Edit->CancelButton()->Caption() == "&Close" &&
               IsWindowVisible(Edit->CancelButton()->Handle());
      if (AHow == TClose::Escape) {
        InputKeyStroke(VK_ESCAPE);
      } else {
        TqcButton* AClose = Edit->CancelButton();
        const TPoint P = AClose->ClientToScreen(TPoint{AClose->Width() / 2, AClose->Height() / 2});
        InputMouseMove(P.X, P.Y);
        InputMouseButton(ibLeft, true);
        InputMouseButton(ibLeft, false);
      }
    };
    // a popup the closing did not reach ends the loop, and that fails
    ALimit.SetInterval(5000);
    ALimit.OnTimer = [&](TObject*) {
      ALimit.SetEnabled(false);
      if (!Edit->DroppedDown()) return;
      AForced = true;
      Edit->PopupWindowIfMade()->ClosePopup(false);
    };
    InputMouseMove(AButton.X, AButton.Y);
    InputMouseButton(ibLeft, true);
    InputMouseButton(ibLeft, false);
    const auto ADeadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!(AInLoop && !Edit->DroppedDown()) && !AForced && std::chrono::steady_clock::now() < ADeadline) {
      Pump();
      usleep(5000);
    }
    EXPECT_TRUE(AInLoop) << "a click on the button did not drop the popup down";
    EXPECT_TRUE(AShown) << "the popup shows the report with its Close button";
    EXPECT_FALSE(AForced) << "the popup did not close";
    EXPECT_FALSE(Edit->DroppedDown());
    EXPECT_EQ(VarToStr(Edit->EditValue()), AReport);
  }
}

// A picture chosen from a file in the popup becomes the value, opens again
// from it, and saved from the popup gives the same pixels back.
TEST_F(BlobEditTest, PictureRoundTripThroughThePopup) {
  const String AStem = "/tmp/qm-blob-test-" + IntToStr(int(getpid()));
  const String AOriginal = AStem + "-in.bmp", ASaved = AStem + "-out.bmp";
  TBitmap ABitmap(7, 5);
  for (int Y = 0; Y < 5; ++Y)
    for (int X = 0; X < 7; ++X) SetPixel(ABitmap.Canvas().Handle(), X, Y, RGB(X * 30, Y * 50, 200 - X * Y));
  ABitmap.SaveToFile(AOriginal);
  String AFile;
  SetFileDialogHook([&](TOpenDialog& ADialog) {
    ADialog.FileName = AFile;
    return true;
  });
  Edit->Properties()->SetBlobEditKind(bekPict);
  Open();
  ASSERT_TRUE(Edit->DroppedDown());
  AFile = AOriginal;
  Edit->PopupImage()->ExecuteMenuCommand(pmiLoad);
  ASSERT_TRUE(Edit->OKButton()->Enabled());
  Edit->ClosePopupWith(mrOk);
  Pump();
  ASSERT_FALSE(Edit->EditValue().IsNull());
  EXPECT_TRUE(Edit->EditModified());
  Open();
  ASSERT_TRUE(Edit->DroppedDown());
  TPicture* APicture = Edit->PopupImage()->Picture();
  ASSERT_NE(APicture, nullptr);
  EXPECT_EQ(APicture->Width(), 7);
  EXPECT_EQ(APicture->Height(), 5);
  AFile = ASaved;
  Edit->PopupImage()->ExecuteMenuCommand(pmiSave);
  Edit->ClosePopupWith(mrCancel);
  Pump();
  TBitmap ABack;
  ABack.LoadFromFile(ASaved);
  ASSERT_EQ(ABack.Width(), 7);
  ASSERT_EQ(ABack.Height(), 5);
  for (int Y = 0; Y < 5; ++Y)
    for (int X = 0; X < 7; ++X)
      EXPECT_EQ(GetPixel(ABack.Canvas().Handle(), X, Y), GetPixel(ABitmap.Canvas().Handle(), X, Y)) << X << "," << Y;
  SetFileDialogHook(nullptr);
  std::remove(AOriginal.c_str());
  std::remove(ASaved.c_str());
}

// ---------------------------------------------------------------- painting

// The closed editor's text: engraved when disabled (a highlight copy 1 pixel
// right and down under it); a focused standalone editor frames it with a
// focus rectangle 1 pixel inside the text area.
TEST(BlobEditCells, DisabledTextIsEngravedAndAFocusedEditorShowsItsFocus) {
  qcInitializeBlobEdit();
  const struct {
    bool Enabled, Focused;
  } ACases[] = {{true, false}, {false, false}, {true, true}};
  for (const auto& C : ACases) {
    SCOPED_TRACE(testing::Message() << "enabled " << C.Enabled << ", focused " << C.Focused);
    TBitmap ABitmap(120, 22);
    TqcCanvas ACanvas(&ABitmap.Canvas());
    TqcEditStyle AStyle(nullptr, false);
    TqcBlobEditProperties AProperties;
    AProperties.SetBlobEditKind(bekMemo);
    AProperties.SetBlobPaintStyle(bpsDefault);
    std::unique_ptr<TqcCustomEditViewData> AData(AProperties.CreateViewData(&AStyle, false));
    auto* ABlobData = static_cast<TqcBlobEditViewData*>(AData.get());
    TqcBlobEditViewInfo AView;
    ABlobData->Enabled = C.Enabled;
    ABlobData->Focused = C.Focused;
    ABlobData->Calculate(&ACanvas, TRect(0, 0, 120, 22), TPoint{-1, -1}, mbLeft, 0, &AView, false);
    ABlobData->EditValueToDrawValue(&ACanvas, Variant("report"), &AView);
    AView.Focused = C.Focused;
    ASSERT_EQ(AView.Text, "(MEMO)");
    AView.Paint(ACanvas);
    HDC DC = ABitmap.Canvas().Handle();
    const COLORREF AHighlight = ColorToRGB(clBtnHighlight), AInk = ColorToRGB(AView.TextColor);
    const COLORREF ABackground = ColorToRGB(AView.BackgroundColor());
    if (!C.Enabled) {
      // on the disabled face only the engraving is of the highlight colour
      ASSERT_NE(ABackground, AHighlight) << "the engraving would not show";
      int AEngraved = 0;
      const TRect& T = AView.TextRect;
      for (int Y = T.Top; Y + 1 < T.Bottom; ++Y)
        for (int X = T.Left; X + 1 < T.Right; ++X)
          if (GetPixel(DC, X, Y) == AInk && GetPixel(DC, X + 1, Y + 1) == AHighlight) ++AEngraved;
      EXPECT_GT(AEngraved, 0);
    }
    // the focus rectangle's dotted top edge, 1 pixel inside the text area
    int ADots = 0;
    const int ARow = AView.ClientRect.Top + 1;
    for (int X = AView.ClientRect.Left + 2; X < AView.ClientRect.Right - 2; ++X)
      if (GetPixel(DC, X, ARow) != ABackground) ++ADots;
    if (C.Focused) EXPECT_GT(ADots, 4);
    else EXPECT_EQ(ADots, 0);
  }
  qcFinalizeBlobEdit();
}

TEST(BlobEditCells, IconPaintedCentredFromThePropertiesAlone) {
  qcInitializeBlobEdit();
  TBitmap ABitmap(60, 22);
  TqcCanvas ACanvas(&ABitmap.Canvas());
  ACanvas.FillRect(TRect(0, 0, 60, 22), clWhite);
  TqcEditStyle AStyle(nullptr, false);
  TqcBlobEditProperties AProperties;
  AProperties.SetBlobEditKind(bekMemo);
  std::unique_ptr<TqcCustomEditViewData> AData(AProperties.CreateViewData(&AStyle, true));
  auto* ABlobData = static_cast<TqcBlobEditViewData*>(AData.get());
  TqcBlobEditViewInfo AView;
  ABlobData->Enabled = true;
  ABlobData->Calculate(&ACanvas, TRect(0, 0, 60, 22), TPoint{-1, -1}, mbLeft, 0, &AView, false);
  ABlobData->EditValueToDrawValue(&ACanvas, Variant("text"), &AView);
  EXPECT_EQ(AView.IconIndex, 3);
  EXPECT_EQ(AView.IconRect.Width(), 18);
  EXPECT_NEAR(AView.IconRect.Left + 9, (AView.TextRect.Left + AView.TextRect.Right) / 2, 1);
  AView.Paint(ACanvas);
  int AInk = 0;
  for (int Y = AView.IconRect.Top; Y < AView.IconRect.Bottom; ++Y)
    for (int X = AView.IconRect.Left; X < AView.IconRect.Right; ++X) {
      COLORREF C = GetPixel(ABitmap.Canvas().Handle(), X, Y);
      EXPECT_NE(C, RGB(0x80, 0x80, 0)) << "the olive mask is transparent";
      if (C != ColorToRGB(clWindow) && C != ColorToRGB(clWhite)) ++AInk;
    }
  EXPECT_GT(AInk, 0);
  qcFinalizeBlobEdit();
}

TEST(BlobEditCells, SheetOfCellsInEveryLook) {
  const char* ADir = std::getenv("QM_EDIT_PNG_DIR");
  if (!ADir) GTEST_SKIP() << "QM_EDIT_PNG_DIR not set";
  Application();
  EditPaintSetUp();
  qcInitializeBlobEdit();
  struct TCell {
    TqcBlobEditKind Kind;
    TqcBlobPaintStyle Style;
    Variant Value;
  };
  const TCell ACells[] = {{bekMemo, bpsIcon, Variant("report")}, {bekMemo, bpsIcon, Variant::Null()},
                          {bekPict, bpsIcon, Variant("x")},      {bekOle, bpsIcon, Variant("x")},
                          {bekBlob, bpsIcon, Variant::Null()},   {bekMemo, bpsDefault, Variant::Null()},
                          {bekMemo, bpsText, Variant("  first line\tof a report")}};
  const int W = 110, H = 22, Gap = 4, N = int(std::size(ACells));
  for (const TEditPaintLook& ALook : kEditPaintLooks) {
    TBitmap ABitmap(Gap + N * (W + Gap), Gap + 2 * (H + Gap));
    TqcCanvas ACanvas(&ABitmap.Canvas());
    ACanvas.FillRect(TRect(0, 0, ABitmap.Width(), ABitmap.Height()), clBtnFace);
    TqcEditStyle AStyle(nullptr, false);
    AStyle.LookAndFeel()->SetKind(ALook.Kind);
    AStyle.LookAndFeel()->SetNativeStyle(ALook.Native);
    for (int Row = 0; Row < 2; ++Row)
      for (int Col = 0; Col < N; ++Col) {
        TqcBlobEditProperties AProperties;
        AProperties.SetBlobEditKind(ACells[Col].Kind);
        AProperties.SetBlobPaintStyle(ACells[Col].Style);
        std::unique_ptr<TqcCustomEditViewData> AData(AProperties.CreateViewData(&AStyle, true));
        auto* ABlobData = static_cast<TqcBlobEditViewData*>(AData.get());
        ABlobData->Enabled = Row == 0;
        TqcBlobEditViewInfo AView;
        ABlobData->Calculate(&ACanvas, Bounds(Gap + Col * (W + Gap), Gap + Row * (H + Gap), W, H), TPoint{-1, -1},
                             mbLeft, 0, &AView, false);
        ABlobData->EditValueToDrawValue(&ACanvas, ACells[Col].Value, &AView);
        AView.Paint(ACanvas);
      }
    String AFile = String(ADir) + "/blob-cells-" + ALook.Name + ".png";
    EXPECT_TRUE(SaveBitmapImage(ABitmap.Handle(), AFile)) << AFile;
  }
  qcFinalizeBlobEdit();
}

TEST_F(BlobEditTest, EditorsInEveryLook) {
  const char* ADir = std::getenv("QM_EDIT_PNG_DIR");
  if (!ADir) GTEST_SKIP() << "QM_EDIT_PNG_DIR not set";
  EditPaintSetUp();
  Edit->SetVisible(false);
  Form->SetBounds(0, 0, 4 * 170 + 10, 4 * 30 + 10);
  Form->SetColor(clBtnFace);
  int Col = 0;
  for (const TEditPaintLook& ALook : kEditPaintLooks) {
    for (int Row = 0; Row < 4; ++Row) {
      auto* AEdit = new TqcBlobEdit(Form);
      AEdit->SetParent(Form);
      AEdit->SetBounds(5 + Col * 170, 5 + Row * 30, 160, 21);
      AEdit->Style()->LookAndFeel()->SetKind(ALook.Kind);
      AEdit->Style()->LookAndFeel()->SetNativeStyle(ALook.Native);
      AEdit->Properties()->SetBlobEditKind(Row < 2 ? bekMemo : bekPict);
      if (Row % 2 == 1) AEdit->Properties()->SetBlobPaintStyle(bpsDefault);
      AEdit->SetEditValue(Variant("value"));
      if (Row == 3) AEdit->SetEnabled(false);
    }
    ++Col;
  }
  Pump();
  Form->SaveToPng(String(ADir) + "/blob-edits.png");
}

}  // namespace
