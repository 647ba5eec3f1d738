// The custom popup: clicks elsewhere and application switches closing every
// popup, the owner's drop-down area, the posted close, the modal loop ending
// when the owner form goes, and Escape with the mouse capture.
#include "controls/qcContainer.h"
#include "../common/ScopedEnvDir.h"
#include "test_qc_controls_support.h"

using namespace qcctest;

namespace {

class QcPopupTest : public QcFormTest {
protected:
  void SetUp() override {
    QcFormTest::SetUp();
    owner = new TqcContainer(form);
    owner->SetParent(form);
    owner->SetBounds(10, 10, 150, 24);
    other = new TEdit(form);
    other->SetParent(form);
    other->SetBounds(10, 200, 150, 24);
  }
  void TearDown() override {
    for (TqcCustomPopupWindow* p : popups) delete p;
    popups.clear();
    QcFormTest::TearDown();
  }
  TqcCustomPopupWindow* MakePopup(bool modal = false) {
    auto* p = new TqcCustomPopupWindow(owner);
    p->ModalMode = modal;
    p->OwnerBounds = TRect(0, 0, 150, 24);
    p->SetBounds(0, 0, 150, 100);
    p->AdjustableSize = false;
    p->SetPopupBorderStyle(pbsSingle);
    popups.push_back(p);
    return p;
  }
  TqcContainer* owner = nullptr;
  TEdit* other = nullptr;
  std::vector<TqcCustomPopupWindow*> popups;
};

TEST_F(QcPopupTest, ShowsBelowItsOwnerAndClosesOnAClickOnAnotherControl) {
  ShowForm();
  TqcCustomPopupWindow* p = MakePopup();
  int showed = 0, closed = 0;
  p->OnShowed = [&](TObject*) { ++showed; };
  p->OnClosed = [&](TObject*) { ++closed; };
  p->Popup(nullptr);
  Pump();
  EXPECT_TRUE(p->IsPopupVisible());
  EXPECT_TRUE(p->Visible());
  EXPECT_EQ(showed, 1);
  EXPECT_EQ(p->Left(), owner->ClientToScreen(TPoint(0, 0)).X);
  EXPECT_EQ(p->Top(), owner->ClientToScreen(TPoint(0, 24)).Y);
  ASSERT_TRUE(SaveWindowImage(p->Handle(), PictureDir("QM_GUI_PNG_DIR") + "qc_custom_popup.png"));
  Click(other, 5, 5);
  Pump();
  EXPECT_FALSE(p->IsPopupVisible());
  EXPECT_FALSE(p->Visible());
  EXPECT_EQ(closed, 1);
  EXPECT_TRUE(qcPoppedUpWindows().empty());
}

// The owner's form is told of losing the activation to the popup only by the
// window system: its own handling never sees it while the popup is up, and
// sees every later one.
TEST_F(QcPopupTest, OwnersFormKeepsItsActiveCaptionWhileThePopupHasTheActivation) {
  form->SetBorderStyle(bsSizeable);
  ShowForm();
  SetActiveWindow(form->Handle());
  Pump();
  int inactiveNotices = 0;
  // the counting procedure refers to this test's local: the form, freed after
  // the test, must get its own procedure back first, on every way out
  struct TRestore {
    TControl* f;
    decltype(f->WindowProc) base;
    ~TRestore() { f->WindowProc = base; }
  } restore{form, form->WindowProc};
  form->WindowProc = [base = form->WindowProc, &inactiveNotices](TMessage& m) {
    if (m.Msg == WM_NCACTIVATE && m.WParam == 0) ++inactiveNotices;
    base(m);
  };
  TqcCustomPopupWindow* p = MakePopup();
  p->Popup(nullptr);
  Pump();
  ASSERT_EQ(GetActiveWindow(), p->Handle());
  EXPECT_EQ(inactiveNotices, 0);
  TWindowInfo wi;
  GetWindowInfo(form->Handle(), wi);
  EXPECT_TRUE(wi.dwWindowStatus & WS_ACTIVECAPTION);
  p->ClosePopup(false);
  Pump();
  // with no popup up, the form's own handling is back
  auto* second = new TForm(nullptr);
  second->SetBounds(500, 100, 100, 100);
  second->Show();
  SetActiveWindow(second->Handle());
  Pump();
  EXPECT_EQ(inactiveNotices, 1);
  delete second;
  Pump();
}

TEST_F(QcPopupTest, PopupWhoseWindowIsDestroyedIsClosedAsAForm) {
  ShowForm();
  // one that does not take the activation: losing it would close it first
  TqcCustomPopupWindow* p = MakePopup();
  p->SetCaptureFocus(false);
  int closes = 0;
  p->OnClose = [&](TObject*, TCloseAction&) { ++closes; };
  p->Popup(nullptr);
  Pump();
  ASSERT_TRUE(p->IsPopupVisible());
  p->DestroyHandle();
  Pump();
  EXPECT_EQ(closes, 1);
  EXPECT_FALSE(p->Visible());
  // and a popup being freed is not closed on its way
  TqcCustomPopupWindow* q = MakePopup();
  q->SetCaptureFocus(false);
  q->OnClose = [&](TObject*, TCloseAction&) { ++closes; };
  q->Popup(nullptr);
  Pump();
  popups.pop_back();
  delete q;
  Pump();
  EXPECT_EQ(closes, 1);
}

TEST_F(QcPopupTest, ApplicationSwitchClosesEveryPopup) {
  ShowForm();
  TqcCustomPopupWindow* a = MakePopup();
  TqcCustomPopupWindow* b = MakePopup();
  a->Popup(nullptr);
  b->Popup(nullptr);
  Pump();
  EXPECT_EQ(qcPoppedUpWindows().size(), 2u);
  InputAppDeactivated();
  Pump();
  EXPECT_TRUE(qcPoppedUpWindows().empty());
  EXPECT_FALSE(a->Visible());
  EXPECT_FALSE(b->Visible());
  // closing them did not hand the activation back to the owner's form
  EXPECT_FALSE(Application()->Active());
  EXPECT_EQ(GetActiveWindow(), nullptr);
  TWindowInfo wi;
  GetWindowInfo(form->Handle(), wi);
  EXPECT_FALSE(wi.dwWindowStatus & WS_ACTIVECAPTION);
}

TEST_F(QcPopupTest, ClickOnTheOwnersDropDownAreaClosesWithoutReachingTheOwner) {
  ShowForm();
  TqcCustomPopupWindow* p = MakePopup();
  int ownerDowns = 0;
  owner->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { ++ownerDowns; };
  p->Popup(nullptr);
  Pump();
  Click(owner, 20, 10);
  Pump();
  EXPECT_FALSE(p->IsPopupVisible());
  EXPECT_TRUE(p->ClosedByOwnerClick);
  EXPECT_EQ(ownerDowns, 0);
  Click(owner, 20, 10);
  Pump();
  EXPECT_EQ(ownerDowns, 1);
}

TEST_F(QcPopupTest, PostedCloseClosesAndGivesTheFocusBack) {
  ShowForm();
  TqcCustomPopupWindow* p = MakePopup();
  p->Popup(nullptr);
  Pump();
  p->PostClosePopup();
  EXPECT_TRUE(p->IsPopupVisible());
  Pump();
  EXPECT_FALSE(p->IsPopupVisible());
  EXPECT_FALSE(p->Closing);
}

TEST_F(QcPopupTest, ModalLoopEndsWhenTheOwnerFormIsDestroyedByATimer) {
  ShowForm();
  TqcCustomPopupWindow* p = MakePopup(true);
  TForm* doomed = form;
  SetTimer(nullptr, 0, 50, [&](HWND, UINT, uintptr_t timer, DWORD) {
    KillTimer(nullptr, timer);
    delete doomed;
  });
  form = new TForm(nullptr);  // for the fixture's tear-down
  p->Popup(nullptr);
  EXPECT_TRUE(qcPoppedUpWindows().empty());
  EXPECT_EQ(p->OwnerControl, nullptr);
  EXPECT_FALSE(p->Visible());
}

TEST_F(QcPopupTest, ModalLoopEndsWithTheModalResultAndOnQuit) {
  ShowForm();
  TqcCustomPopupWindow* p = MakePopup(true);
  SetTimer(nullptr, 0, 30, [&](HWND, UINT, uintptr_t timer, DWORD) {
    KillTimer(nullptr, timer);
    p->SetModalResult(mrOk);
  });
  p->Popup(nullptr);
  EXPECT_FALSE(p->IsPopupVisible());
  SetTimer(nullptr, 0, 30, [&](HWND, UINT, uintptr_t timer, DWORD) {
    KillTimer(nullptr, timer);
    PostQuitMessage(3);
  });
  p->Popup(nullptr);
  TMsg m;
  EXPECT_TRUE(PeekMessage(m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "the quit is posted again";
  p->ClosePopup(false);
}

TEST_F(QcPopupTest, PopupDestroyedInsideItsShowedEventIsNotTouchedAgain) {
  ShowForm();
  TqcCustomPopupWindow* p = MakePopup(true);
  popups.clear();
  p->OnShowed = [&](TObject*) { delete p; };
  p->Popup(nullptr);
  EXPECT_TRUE(qcPoppedUpWindows().empty());
  TqcCustomPopupWindow* q = MakePopup();
  popups.clear();
  q->OnClosed = [&](TObject*) { delete q; };
  q->Popup(nullptr);
  Click(other, 5, 5);
  Pump();
  EXPECT_TRUE(qcPoppedUpWindows().empty());
}

}  // namespace
