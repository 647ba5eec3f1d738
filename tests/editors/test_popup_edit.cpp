// The popup edit: no control, no popup; a control that holds the editor is
// refused; a panel and a form go into the popup and come back with their
// parent, bounds, alignment, border and visibility; the editor or the control
// freed while the popup is open.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "editors/qcPopupEdit.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Windows.h"

namespace {

// Gives each test a shown, active form with a popup edit on it. The form is passed as owner to the
// edit and to the panels, and TearDown deletes only the form, so whatever a test leaves there goes
// with it.
class PopupEditTest : public ::testing::Test {
public:
  static void Pump() { ProcessPendingMessages(); }

protected:
  void SetUp() override {
    Application();
    qcInitializeEdit();
    Form = new TForm(nullptr);
    Form->SetBounds(100, 100, 420, 320);
    Form->SetBorderStyle(bsNone);
    Edit = new TqcPopupEdit(Form);
    Edit->SetParent(Form);
    Edit->SetBounds(10, 10, 150, 21);
    Form->Show();
    SetActiveWindow(Form->Handle());
    Pump();
  }
  void TearDown() override {
    delete Form;
    Pump();
  }
  // Opens without the popup's modal loop, so that the test goes on while it shows.
  void Open() {
    Edit->PopupWindow()->ModalMode = false;
    Edit->DropDown();
    Pump();
  }
  // A panel of the form at (200, 60) 180 x 120, opened in the popup.
  TPanel* OpenWithPanel() {
    auto* APanel = new TPanel(Form);
    APanel->SetParent(Form);
    APanel->SetBounds(200, 60, 180, 120);
    Edit->Properties()->SetPopupControl(APanel);
    Open();
    return APanel;
  }
  TForm* Form = nullptr;
  TqcPopupEdit* Edit = nullptr;
};

TEST_F(PopupEditTest, WithoutAPopupControlItNeverOpens) {
  int AInits = 0;
  // The count tells a refusal from an early return: the event has to fire once even though there
  // is no control to show.
  Edit->Properties()->OnInitPopup = [&](TObject*) { ++AInits; };
  Open();
  EXPECT_FALSE(Edit->DroppedDown());
  EXPECT_EQ(AInits, 1) << "OnInitPopup is still asked";
}

TEST_F(PopupEditTest, DefaultsOfThePopupEdit) {
  TqcPopupEditProperties* P = Edit->Properties();
  EXPECT_TRUE(P->PopupAutoSize());
  EXPECT_EQ(P->PopupHeight(), 200);
  EXPECT_EQ(P->PopupMinHeight(), 100);
  EXPECT_EQ(P->PopupMinWidth(), 100);
  EXPECT_TRUE(P->PopupSizeable());
  EXPECT_EQ(P->PopupWidth(), 250);
  EXPECT_TRUE(P->ImmediateDropDown());
  EXPECT_TRUE(P->ImmediatePopup());
  EXPECT_TRUE(P->PopupWindowCapturesFocus());
}

TEST_F(PopupEditTest, ACircularPopupControlIsRefused) {
  // a panel holding the editor, and the editor itself
  auto* APanel = new TPanel(Form);
  APanel->SetParent(Form);
  APanel->SetBounds(0, 0, 300, 200);
  // The panel is now the edit's parent, so moving the panel into the popup would carry away the
  // very editor that opened it.
  Edit->SetParent(APanel);
  for (TControl* AControl : std::vector<TControl*>{APanel, Edit}) {
    Edit->Properties()->SetPopupControl(AControl);
    try {
      Open();
      // ADD_FAILURE records the failure without leaving the test, so the checks below and the
      // second control still run.
      ADD_FAILURE() << "no exception";
    } catch (const Exception& E) {
      EXPECT_EQ(E.Message(), "Circular referencing is not allowed");
    }
    EXPECT_FALSE(Edit->DroppedDown());
    EXPECT_EQ(APanel->Parent(), Form);
  }
}

TEST_F(PopupEditTest, PanelComesBackWithItsParentBoundsAlignmentAndVisibility) {
  // The hidden panel is the harder case: it has to be shown for the popup and hidden again
  // afterwards.
  for (bool AVisible : {true, false}) {
    auto* APanel = new TPanel(Form);
    APanel->SetParent(Form);
    APanel->SetBounds(200, 60, 180, 120);
    APanel->SetAlign(alNone);
    APanel->SetVisible(AVisible);
    Edit->Properties()->SetPopupControl(APanel);
    Open();
    ASSERT_TRUE(Edit->DroppedDown());
    TqcCustomEditPopupWindow* APopup = Edit->PopupWindowIfMade();
    EXPECT_EQ(APanel->Parent(), APopup);
    EXPECT_TRUE(APanel->Visible());
    EXPECT_EQ(APanel->Align(), alClient);
    TRect AClient = APopup->PopupViewInfo()->ClientRect;
    EXPECT_EQ(APanel->BoundsRect(), AClient) << "it fills the popup";
    EXPECT_EQ(AClient.Width(), 180) << "the popup sizes itself to the control";
    EXPECT_EQ(AClient.Height(), 120);
    Edit->CloseUp(false);
    Pump();
    EXPECT_FALSE(Edit->DroppedDown());
    EXPECT_EQ(APanel->Parent(), Form);
    // TRect takes edges, not a size: 200 + 180 = 380 and 60 + 120 = 180. The old bounds must
    // return although alClient stretched the panel in between.
    EXPECT_EQ(APanel->BoundsRect(), TRect(200, 60, 380, 180));
    EXPECT_EQ(APanel->Align(), alNone);
    EXPECT_EQ(APanel->Visible(), AVisible);
    // The property lets go of the panel before it is deleted, so the second round starts without a
    // control.
    Edit->Properties()->SetPopupControl(nullptr);
    delete APanel;
  }
}

TEST_F(PopupEditTest, FormShowsWithoutItsBorderAndGetsItBack) {
  // This form has no owner, so the test deletes it itself at the end.
  auto* AInner = new TForm(nullptr);
  AInner->SetBorderStyle(bsDialog);
  AInner->SetBounds(500, 100, 200, 150);
  Edit->Properties()->SetPopupControl(AInner);
  Open();
  ASSERT_TRUE(Edit->DroppedDown());
  EXPECT_EQ(AInner->BorderStyle(), bsNone);
  EXPECT_EQ(AInner->Parent(), Edit->PopupWindowIfMade());
  Edit->CloseUp(false);
  Pump();
  EXPECT_EQ(AInner->BorderStyle(), bsDialog);
  EXPECT_EQ(AInner->Parent(), nullptr);
  EXPECT_EQ(AInner->BoundsRect(), TRect(500, 100, 700, 250));
  // The form was never shown before the popup took it, so hidden is the state it comes back to.
  EXPECT_FALSE(AInner->Visible());
  delete AInner;
}

TEST_F(PopupEditTest, EditorFreedWhileOpenGivesTheControlBack) {
  TPanel* APanel = OpenWithPanel();
  ASSERT_TRUE(Edit->DroppedDown());
  // No CloseUp comes first, so destroying the edit has to put the panel back by itself.
  delete Edit;
  Edit = nullptr;
  Pump();
  EXPECT_EQ(APanel->Parent(), Form);
  EXPECT_EQ(APanel->BoundsRect(), TRect(200, 60, 380, 180));
  EXPECT_TRUE(APanel->Visible());
}

TEST_F(PopupEditTest, ControlFreedWhileInThePopupClosesIt) {
  TPanel* APanel = OpenWithPanel();
  ASSERT_TRUE(Edit->DroppedDown());
  delete APanel;
  Pump();
  EXPECT_FALSE(Edit->DroppedDown());
  // The properties drop their pointer to the deleted panel, so the second Open meets the case
  // without a control and opens nothing.
  EXPECT_EQ(Edit->Properties()->PopupControl(), nullptr);
  Open();
  EXPECT_FALSE(Edit->DroppedDown());
}

}  // namespace
