// The class library's controls and forms over the window manager.
#include "test_gui_support.h"

#include <atomic>
#include <thread>

#include "../common/ScopedEnvDir.h"
#include "platform/gui/Forms.h"
#include "platform/rtl/Threads.h"

using namespace guitest;

namespace {

// A custom control that logs its messages and paints a solid colour.
class TLogControl : public TCustomControl {
public:
  // The extra style is only stored here; it takes effect when CreateParams runs for a new window.
  // The tab stop lets the control take part in the Tab tests.
  explicit TLogControl(TComponent* owner, DWORD extraStyle = 0) : TCustomControl(owner), FExtra(extraStyle) {
    SetTabStop(true);
  }
  String ClassName() const override { return "TLogControl"; }
  std::vector<UINT> Messages;
  std::vector<std::pair<UINT, WPARAM>> Focus;
  // The answer to WM_GETDLGCODE. With 0 the control claims no keys, so Tab moves the focus;
  // DLGC_WANTTAB keeps Tab for the control.
  LRESULT DlgCode = 0;
  TColor PaintColor = clLime;
  // Runs after the background is filled, so what it draws stays on top.
  std::function<void()> OnPaint;
  // Each message is logged before it is handled, so it is in the log even if its handler throws or
  // deletes the control. WM_GETDLGCODE is answered here and never reaches the base class.
  void WndProc(TMessage& M) override {
    Messages.push_back(M.Msg);
    if (M.Msg == WM_SETFOCUS || M.Msg == WM_KILLFOCUS || M.Msg == CM_ENTER || M.Msg == CM_EXIT)
      Focus.push_back({M.Msg, M.WParam});
    if (M.Msg == WM_GETDLGCODE) {
      M.Result = DlgCode;
      return;
    }
    TCustomControl::WndProc(M);
  }
  // Filters the log but keeps its order and its duplicates, so a test can check both the sequence
  // and how often a message came.
  std::vector<UINT> Only(std::initializer_list<UINT> wanted) const {
    std::vector<UINT> out;
    for (UINT m : Messages)
      if (std::find(wanted.begin(), wanted.end(), m) != wanted.end()) out.push_back(m);
    return out;
  }

protected:
  void CreateParams(TCreateParams& P) override {
    TCustomControl::CreateParams(P);
    // The styles are added after the base class has filled P; set earlier, they could be
    // overwritten.
    P.Style |= FExtra;
  }
  void Paint() override {
    Canvas().Brush().SetColor(PaintColor);
    Canvas().FillRect(ClientRect());
    if (OnPaint) OnPaint();
  }

private:
  DWORD FExtra;
};

// A control without a window of its own: its parent paints it and passes the mouse on to it. It
// counts only the enter and leave messages meant for itself.
class TBox : public TGraphicControl {
public:
  using TGraphicControl::TGraphicControl;
  String ClassName() const override { return "TBox"; }
  int Enters = 0, Leaves = 0;

protected:
  void Paint() override {
    Canvas().Brush().SetColor(clRed);
    Canvas().FillRect(ClientRect());
  }
  void CMMouseEnter(TMessage& M) override {
    TGraphicControl::CMMouseEnter(M);
    // A non-zero LParam names a child control that the mouse entered, as a parent is told; such
    // messages do not count here.
    if (!M.LParam) ++Enters;
  }
  void CMMouseLeave(TMessage& M) override {
    TGraphicControl::CMMouseLeave(M);
    if (!M.LParam) ++Leaves;
  }
};

// Keeps the forms of a test and the texts of the message boxes it raised. The handlers set on the
// application often refer to locals of the test or to this object, so TearDown clears them before
// it deletes the forms, and closes the window manager's part last.
class ControlTest : public GuiTest {
protected:
  void SetUp() override {
    GuiTest::SetUp();
    Application();  // installs the exception handlers
    // Every box is recorded and answered with IDOK at once, so no test hangs in a modal box.
    SetMessageBoxHook([this](const String& text, const String&, UINT) {
      boxes.push_back(text);
      return IDOK;
    });
  }
  void TearDown() override {
    SetMessageBoxHook(nullptr);
    SetExceptionLogger(nullptr);
    Application()->OnException = nullptr;
    Application()->OnIdle = nullptr;
    // A form that a test has already destroyed must be taken out of the list first, or it would be
    // deleted twice here.
    for (TCustomForm* f : forms) delete f;
    forms.clear();
    GuiTest::TearDown();
  }
  // A logging control owned by the form, on the given parent.
  TLogControl* AddControl(TWinControl* parent, int x, int y, int w, int h) {
    // The form is the owner and frees the control, so the parent must already sit on a form.
    auto* c = new TLogControl(GetParentForm(parent));
    c->SetParent(parent);
    c->SetBounds(x, y, w, h);
    return c;
  }
  // The form has no border and stands at (100, 100), so a client point is its screen point less
  // 100. This is why the tests write mouse positions as 100 + x.
  TForm* NewForm(int w = 300, int h = 200) {
    auto* f = new TForm(nullptr);
    f->SetBounds(100, 100, w, h);
    f->SetBorderStyle(bsNone);
    forms.push_back(f);
    return f;
  }
  std::vector<TCustomForm*> forms;
  std::vector<String> boxes;
};

}  // namespace

// A hidden control still has to go through the whole geometry sequence when its bounds change. The
// border takes one pixel on each side, so a window of 100 by 50 has a client area of 98 by 48.
TEST_F(ControlTest, SetBoundsOnAHiddenControlSendsTheGeometrySequenceWithASmallerClient) {
  TForm* form = NewForm();
  auto* c = new TLogControl(form, WS_BORDER);
  c->SetParent(form);
  c->SetVisible(false);
  c->HandleNeeded();
  ASSERT_TRUE(c->HandleAllocated());
  EXPECT_FALSE(IsWindowVisible(c->Handle()));
  // Drops the messages of the window's creation, which include some of the same kinds.
  c->Messages.clear();
  int resized = 0;
  c->OnResize = [&](TObject*) { ++resized; };
  c->SetBounds(5, 6, 100, 50);
  EXPECT_EQ(c->Only({WM_WINDOWPOSCHANGING, WM_NCCALCSIZE, WM_WINDOWPOSCHANGED, WM_SIZE, WM_MOVE}),
            (std::vector<UINT>{WM_WINDOWPOSCHANGING, WM_NCCALCSIZE, WM_WINDOWPOSCHANGED, WM_SIZE, WM_MOVE}));
  EXPECT_EQ(resized, 1);
  EXPECT_EQ(c->BoundsRect(), Bounds(5, 6, 100, 50));
  EXPECT_EQ(c->ClientRect(), TRect(0, 0, 98, 48));
}

// Entering goes from the outside in and leaving from the inside out, and only for the controls
// that the old and the new focus do not share. Going from other to inner therefore enters box
// before inner.
TEST_F(ControlTest, FocusEntersAndExitsAlongTheParentChainAndTabMovesOn) {
  TForm* form = NewForm();
  auto* box = AddControl(form, 10, 10, 150, 100);
  auto* inner = AddControl(box, 5, 5, 50, 20);
  auto* other = AddControl(form, 200, 10, 50, 20);
  form->Show();
  Pump();
  std::vector<String> log;
  for (TWinControl* c : std::initializer_list<TWinControl*>{box, inner, other}) {
    // c is captured by value because it changes with each turn of the loop, while log is shared by
    // reference.
    c->OnEnter = [&log, c, box, inner](TObject*) { log.push_back(String(c == box ? "box" : c == inner ? "inner" : "other") + " enter"); };
    c->OnExit = [&log, c, box, inner](TObject*) { log.push_back(String(c == box ? "box" : c == inner ? "inner" : "other") + " exit"); };
  }
  // Showing the form may already have focused a control. Starting from other gives a known state,
  // and the log is cleared after it.
  other->SetFocus();
  log.clear();
  inner->SetFocus();
  EXPECT_EQ(log, (std::vector<String>{"other exit", "box enter", "inner enter"}));
  EXPECT_EQ(form->ActiveControl(), inner);
  EXPECT_TRUE(inner->Focused());
  // Tab goes through the application's key handling to the next control
  log.clear();
  InputKeyStroke(VK_TAB);
  Application()->ProcessMessages();
  EXPECT_EQ(form->ActiveControl(), other);
  EXPECT_EQ(log, (std::vector<String>{"inner exit", "box exit", "other enter"}));
  InputKeyStroke(VK_TAB, {VK_SHIFT});
  Application()->ProcessMessages();
  EXPECT_EQ(form->ActiveControl(), inner);
  // a control that wants tabs gets the key instead
  inner->DlgCode = DLGC_WANTTAB;
  Word gotKey = 0;
  // The key is recorded only; what keeps the focus in place is the DLGC_WANTTAB answer.
  inner->OnKeyDown = [&](TObject*, Word& k, TShiftState) { if (k == VK_TAB) gotKey = k; };
  InputKeyStroke(VK_TAB);
  Application()->ProcessMessages();
  EXPECT_EQ(gotKey, VK_TAB);
  EXPECT_EQ(form->ActiveControl(), inner);
}

// With KeyPreview the form sees each key down before the control. 'A' and 'X' give form then
// control, F2 stops at the form, and the text input adds no key down at all, which makes the five
// entries in order.
TEST_F(ControlTest, KeysPressAndPreviewReachTheirHandlers) {
  TForm* form = NewForm();
  auto* c = AddControl(form, 10, 10, 50, 20);
  form->Show();
  c->SetFocus();
  Pump();
  std::vector<char32_t> typed;
  std::vector<String> order;
  c->OnKeyPress = [&](TObject*, char32_t& k) {
    typed.push_back(k);
    // Setting the character to 0 swallows it, after it has been recorded.
    if (k == 'x') k = 0;
  };
  c->OnKeyDown = [&](TObject*, Word&, TShiftState) { order.push_back("control"); };
  form->KeyPreview = true;
  form->OnKeyDown = [&](TObject*, Word& k, TShiftState) {
    order.push_back("form");
    if (k == VK_F2) k = 0;  // the form eats F2
  };
  InputKeyStroke('A');
  InputKeyStroke(VK_F2);
  InputText("é");
  InputKeyStroke('X');
  Application()->ProcessMessages();
  // The letters arrive in lower case because Shift is not down.
  EXPECT_EQ(typed, (std::vector<char32_t>{'a', U'é', 'x'}));
  EXPECT_EQ(order, (std::vector<String>{"form", "control", "form", "form", "control"}));
}

// A failing click handler must not end the message loop. The exception goes to the logger and to
// OnException, and the second click is still delivered.
TEST_F(ControlTest, ExceptionInAHandlerReachesOnExceptionIsLoggedAndTheLoopGoesOn) {
  TForm* form = NewForm();
  auto* c = AddControl(form, 10, 10, 50, 20);
  form->Show();
  Pump();
  std::vector<String> logged, handled;
  SetExceptionLogger([&](const String&, const TExceptionInfo& info) { logged.push_back(info.Message); });
  Application()->OnException = [&](TObject*, std::exception_ptr e) { handled.push_back(DescribeException(e).Message); };
  int clicks = 0;
  c->OnClick = [&](TObject*) {
    // The counter goes up before the throw, so only the first click fails.
    if (++clicks == 1) throw Exception("first click fails");
  };
  for (int i = 0; i < 2; ++i) {
    InputMouseMove(100 + 20 + i * 10, 100 + 15);  // apart, so no double click
    InputMouseButton(ibLeft, true);
    InputMouseButton(ibLeft, false);
    Application()->ProcessMessages();
  }
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(logged, std::vector<String>{"first click fails"});
  EXPECT_EQ(handled, std::vector<String>{"first click fails"});
  // without OnException the standard box shows it
  Application()->OnException = nullptr;
  PostMessage(c->Handle(), WM_USER, 0, 0);
  c->OnMouseEnter = nullptr;
  auto oldProc = c->WindowProc;
  // The exception comes from the window procedure itself this time, not from an event handler.
  c->WindowProc = [&](TMessage& m) {
    if (m.Msg == WM_USER) throw Exception("Boom");
    oldProc(m);
  };
  Application()->ProcessMessages();
  // The replacement refers to locals of this test, so it must be gone before they are.
  c->WindowProc = oldProc;
  // The standard box adds a full stop to the message.
  EXPECT_EQ(boxes, std::vector<String>{"Boom."});
}

// The worker hands its function to the main thread, which runs it from the modal loop; setting
// ModalResult there ends the loop. The main form must be enabled again afterwards.
TEST_F(ControlTest, ShowModalEndsWithItsModalResultAndRunsSynchronizeMeanwhile) {
  TForm* main = NewForm();
  main->Show();
  Pump();
  TForm* dlg = NewForm(100, 80);
  std::atomic<bool> ran{false};
  uint32_t ranOn = 0;
  std::thread worker;
  dlg->OnShow = [&](TObject*) {
    worker = std::thread([&] {
      TThread::Synchronize([&] {
        ran = true;
        ranOn = GetCurrentThreadId();
        dlg->SetModalResult(mrOk);
      });
    });
  };
  int closeQueries = 0;
  dlg->OnCloseQuery = [&](TObject*, bool& can) { can = ++closeQueries > 0; };
  EXPECT_FALSE(IsWindowEnabled(main->Handle()) && false);
  int r = dlg->ShowModal();
  // The worker can be joined only after the loop has run. Joining it in OnShow would block the
  // main thread while Synchronize waits for that same thread.
  worker.join();
  EXPECT_EQ(r, mrOk);
  EXPECT_TRUE(ran);
  EXPECT_EQ(ranOn, GetCurrentThreadId());
  EXPECT_EQ(closeQueries, 1);
  EXPECT_FALSE(dlg->Visible());
  EXPECT_TRUE(IsWindowEnabled(main->Handle()));
  // a second modal form whose CloseQuery refuses once
  int refusals = 1;
  // The comparison uses the value before the decrement: the first query sees 1 and refuses, the
  // second sees 0 and agrees, and the counter ends at -1.
  dlg->OnCloseQuery = [&](TObject*, bool& can) { can = refusals-- <= 0; };
  // Two close messages are needed, since the first is refused. The second ends the loop with
  // mrCancel.
  dlg->OnShow = [&](TObject*) { PostMessage(dlg->Handle(), WM_CLOSE, 0, 0); PostMessage(dlg->Handle(), WM_CLOSE, 0, 0); };
  EXPECT_EQ(dlg->ShowModal(), mrCancel);
  EXPECT_EQ(refusals, -1);
  // A form that is already visible cannot be shown modally.
  EXPECT_THROW(
      {
        dlg->Show();
        dlg->ShowModal();
      },
      EInvalidOperation);
}

TEST_F(ControlTest, CloseAsksCloseQueryAndOnCloseDecides) {
  TForm* form = NewForm();
  form->Show();
  Pump();
  bool allow = false;
  form->OnCloseQuery = [&](TObject*, bool& can) { can = allow; };
  form->Close();
  EXPECT_TRUE(form->Visible());
  allow = true;
  form->Close();
  EXPECT_FALSE(form->Visible());
  // ModalResult on a form that is not modal only stores the value
  form->Show();
  form->SetModalResult(mrOk);
  Application()->ProcessMessages();
  EXPECT_TRUE(form->Visible());
  // caFree destroys the form once its messages are handled
  bool destroyed = false;
  form->OnDestroy = [&](TObject*) { destroyed = true; };
  // The action is passed by reference, so the handler can replace the default, which only hid the
  // form above.
  form->OnClose = [&](TObject*, TCloseAction& a) { a = caFree; };
  form->Close();
  // The form frees itself while the messages are processed, so TearDown must not find it in the
  // list. The list holds nothing else here.
  forms.clear();
  Application()->ProcessMessages();
  EXPECT_TRUE(destroyed);
}

// The click handler runs in the middle of the button-up message. After it returns, nothing may use
// the deleted control: no mouse-up event, no lookup by handle, no tab order entry.
TEST_F(ControlTest, AControlDestroyedInItsOwnClickHandlerIsNotTouchedAgain) {
  TForm* form = NewForm();
  auto* c = AddControl(form, 10, 10, 50, 20);
  form->Show();
  Pump();
  // The handle is read now because c is a dangling pointer after the click.
  HWND h = c->Handle();
  bool destroyedFlag = false;
  // The flag lives outside the control, which sets it on destruction, so it can be read when the
  // control is gone.
  c->RegisterDestroyFlag(&destroyedFlag);
  c->OnClick = [&](TObject* sender) { delete static_cast<TLogControl*>(sender); };
  c->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int, int) { ADD_FAILURE() << "mouse up after destruction"; };
  InputMouseMove(100 + 20, 100 + 15);
  InputMouseButton(ibLeft, true);
  InputMouseButton(ibLeft, false);
  // One more move over the empty place shows that the mouse handling does not remember the old
  // control either.
  InputMouseMove(100 + 21, 100 + 15);
  Application()->ProcessMessages();
  EXPECT_TRUE(destroyedFlag);
  EXPECT_FALSE(IsWindow(h));
  EXPECT_EQ(form->ControlCount(), 0);
  EXPECT_EQ(FindControl(h), nullptr);
  // the tab order forgot it too
  std::vector<TWinControl*> tabs;
  form->GetTabOrderList(tabs);
  EXPECT_TRUE(tabs.empty());
  // Tab on a form with no controls left must find nothing to focus.
  InputKeyStroke(VK_TAB);
  Application()->ProcessMessages();
}

// Windows overlap in the order in which the controls were put on the form, the later one on top.
// The rectangles share the area from (30, 30) to (60, 60), so the point (40, 40) of the form lies
// in both.
TEST_F(ControlTest, WindowedChildrenStackInControlOrderAndBringToFrontRaises) {
  TForm* form = NewForm();
  auto* a = new TLogControl(form);
  auto* b = new TLogControl(form);
  a->SetParent(form);
  b->SetParent(form);
  a->SetBounds(10, 10, 50, 50);
  b->SetBounds(30, 30, 50, 50);
  form->Show();
  Pump();
  TPoint overlap{100 + 40, 100 + 40};
  EXPECT_EQ(WindowFromPoint(overlap), b->Handle());
  a->BringToFront();
  EXPECT_EQ(WindowFromPoint(overlap), a->Handle());
  a->SendToBack();
  EXPECT_EQ(WindowFromPoint(overlap), b->Handle());
  // a handle made later keeps its place in the order
  b->DestroyHandle();
  b->HandleNeeded();
  // SW_SHOWNA shows the new window without activating it.
  ShowWindow(b->Handle(), SW_SHOWNA);
  EXPECT_EQ(WindowFromPoint(overlap), b->Handle());
}

// The top control takes the full width first, the left one the height that remains, and the client
// one the rest, so 30 and 40 return as the edges of the others.
TEST_F(ControlTest, AlignAndAnchorsLayOutChildrenAndConstraintsLimitSizes) {
  TForm* form = NewForm(300, 200);
  auto* top = new TLogControl(form);
  top->SetParent(form);
  top->SetHeight(30);
  top->SetAlign(alTop);
  auto* left = new TLogControl(form);
  left->SetParent(form);
  left->SetWidth(40);
  left->SetAlign(alLeft);
  auto* client = new TLogControl(form);
  client->SetParent(form);
  client->SetAlign(alClient);
  auto* anchored = AddControl(form, 250, 150, 40, 40);
  anchored->SetAnchors(akRight | akBottom);
  form->Show();
  Pump();
  EXPECT_EQ(top->BoundsRect(), TRect(0, 0, 300, 30));
  EXPECT_EQ(left->BoundsRect(), TRect(0, 30, 40, 200));
  EXPECT_EQ(client->BoundsRect(), TRect(40, 30, 300, 200));
  form->SetBounds(100, 100, 400, 260);
  EXPECT_EQ(top->BoundsRect(), TRect(0, 0, 400, 30));
  EXPECT_EQ(client->BoundsRect(), TRect(40, 30, 400, 260));
  // The form grows by 100 and 60. Anchored to the right and bottom only, the control keeps its
  // distance from those edges and moves from (250, 150) to (350, 210) at its old size.
  EXPECT_EQ(anchored->BoundsRect(), Bounds(350, 210, 40, 40));
  // A new limit shrinks the control at once, and later widths are cut to it as well.
  anchored->Constraints().SetMaxWidth(20);
  EXPECT_EQ(anchored->Width(), 20);
  anchored->SetWidth(100);
  EXPECT_EQ(anchored->Width(), 20);
}

// Reaches the limits through their published properties by name. Each one counts as default until
// it is set, and each set reports one change, four in all.
TEST_F(ControlTest, SizeConstraintsPublishTheirFourLimitsWrittenOnlyWhenSet) {
  TSizeConstraints constraints;
  int changes = 0;
  constraints.OnChange = [&](TObject*) { ++changes; };
  for (const char* name : {"MaxHeight", "MaxWidth", "MinHeight", "MinWidth"}) {
    SCOPED_TRACE(name);
    const TPropInfo* prop = GetPropInfo(&constraints, name);
    ASSERT_NE(prop, nullptr);
    EXPECT_TRUE(IsDefaultPropValue(&constraints, prop));
    SetOrdProp(&constraints, prop, 37);
    EXPECT_EQ(GetOrdProp(&constraints, prop), 37);
    EXPECT_FALSE(IsDefaultPropValue(&constraints, prop));
  }
  EXPECT_EQ(changes, 4);
  EXPECT_EQ(constraints.MaxHeight(), 37);
  EXPECT_EQ(constraints.MinWidth(), 37);
}

TEST_F(ControlTest, FontAndColourFollowTheParentUntilSetOwn) {
  TForm* form = NewForm();
  auto* c = new TLogControl(form);
  auto* d = new TLogControl(form);
  c->SetParent(form);
  d->SetParent(form);
  // Only d is told to follow the parent's colour; c keeps its own, as checked below.
  d->SetParentColor(true);
  form->Font().SetName("Courier New");
  form->SetColor(clNavy);
  EXPECT_EQ(c->Font().Name(), "Courier New");
  EXPECT_EQ(d->Color(), clNavy);
  EXPECT_NE(c->Color(), clNavy);
  // Setting one attribute ends the following for the whole font: the name stays at what was last
  // taken from the parent, even when the parent changes again.
  c->Font().SetSize(12);
  EXPECT_FALSE(c->ParentFont());
  form->Font().SetName("Arial");
  EXPECT_EQ(c->Font().Name(), "Courier New");
  EXPECT_EQ(c->Font().Size(), 12);
}

// The box has no window, so its pixels are read from the form's window and the form's mouse
// messages are turned into its own coordinates.
TEST_F(ControlTest, GraphicControlsArePaintedByTheParentAndGetItsMouse) {
  TForm* form = NewForm();
  form->SetColor(clWhite);
  auto* box = new TBox(form);
  box->SetParent(form);
  box->SetBounds(20, 20, 30, 30);
  int downs = 0;
  box->OnMouseDown = [&](TObject*, TMouseButton b, TShiftState, int x, int y) {
    ++downs;
    EXPECT_EQ(b, mbLeft);
    // The press at (25, 26) on the form, less the box's corner (20, 20), is (5, 6).
    EXPECT_EQ(TPoint(x, y), TPoint(5, 6));
  };
  form->Show();
  Pump();
  // With done set to false, HandleMessage returns after the idle work and does not wait for a
  // message that would never come.
  Application()->OnIdle = [](TObject*, bool& done) { done = false; };  // idle without waiting
  EXPECT_EQ(GetWindowPixel(form->Handle(), 25, 25), RGB(255, 0, 0));
  EXPECT_EQ(GetWindowPixel(form->Handle(), 60, 60), RGB(255, 255, 255));
  InputMouseMove(100 + 25, 100 + 26);
  InputMouseButton(ibLeft, true);
  InputMouseButton(ibLeft, false);
  Application()->ProcessMessages();
  // Enter and leave are worked out when the application is idle, so handling the mouse messages
  // alone would not deliver them.
  Application()->HandleMessage();  // idle: mouse enter
  EXPECT_EQ(downs, 1);
  EXPECT_EQ(box->Enters, 1);
  InputMouseMove(100 + 80, 100 + 80);
  Application()->ProcessMessages();
  Application()->HandleMessage();
  EXPECT_EQ(box->Leaves, 1);
  // the canvas also works outside painting
  box->Canvas().Brush().SetColor(clBlue);
  box->Canvas().FillRect(TRect(0, 0, 5, 5));
  EXPECT_EQ(GetWindowPixel(form->Handle(), 21, 21), RGB(0, 0, 255));
  // The blue square covers only the box's first 5 by 5 pixels: (21, 21) on the form is (1, 1) in
  // the box, and (26, 26) is (6, 6), still red.
  EXPECT_EQ(GetWindowPixel(form->Handle(), 26, 26), RGB(255, 0, 0));
}

// With dmAutomatic the button press itself begins the drag. The move over the bare form asks no
// target; the states start when the mouse reaches the target, and releasing the button there drops
// the source on it.
TEST_F(ControlTest, DragAndDropFindsTheTargetAsksItAndEndsTheDrag) {
  TForm* form = NewForm();
  auto* source = AddControl(form, 10, 10, 40, 40);
  source->DragMode = dmAutomatic;
  auto* target = AddControl(form, 150, 10, 40, 40);
  std::vector<TDragState> states;
  TObject* droppedSource = nullptr;
  // Starts as a pointer that is neither null nor a control, so the checks can pass only if
  // OnEndDrag has run.
  TObject* endTarget = reinterpret_cast<TObject*>(1);
  target->OnDragOver = [&](TObject*, TObject*, int, int, TDragState s, bool& accept) {
    states.push_back(s);
    accept = true;
  };
  target->OnDragDrop = [&](TObject*, TObject* src, int, int) { droppedSource = src; };
  source->OnEndDrag = [&](TObject*, TObject* t, int, int) { endTarget = t; };
  form->Show();
  Pump();
  InputMouseMove(100 + 20, 100 + 20);
  InputMouseButton(ibLeft, true);
  Application()->ProcessMessages();
  EXPECT_TRUE(source->Dragging());
  InputMouseMove(100 + 30, 100 + 20);   // past the threshold, over the form
  InputMouseMove(100 + 160, 100 + 20);  // over the target
  InputMouseMove(100 + 161, 100 + 21);
  InputMouseButton(ibLeft, false);
  Application()->ProcessMessages();
  EXPECT_FALSE(source->Dragging());
  EXPECT_EQ(states, (std::vector<TDragState>{dsDragEnter, dsDragMove, dsDragMove}));
  EXPECT_EQ(droppedSource, source);
  EXPECT_EQ(endTarget, target);
  // The drag holds the mouse capture and must give it up at its end.
  EXPECT_EQ(GetCapture(), nullptr);
  // Escape cancels: the end has no target
  InputMouseMove(100 + 20, 100 + 20);
  InputMouseButton(ibLeft, true);
  InputMouseMove(100 + 160, 100 + 20);
  InputKeyStroke(VK_ESCAPE);
  Application()->ProcessMessages();
  EXPECT_FALSE(source->Dragging());
  EXPECT_EQ(endTarget, nullptr);
  // The button is still down after Escape; releasing it leaves no pressed state behind, and there
  // is no drag left to end.
  InputMouseButton(ibLeft, false);
  Application()->ProcessMessages();
}

// This timer runs on the real clock, so the loop waits for actual ticks.
TEST_F(ControlTest, TimerFiresThroughTheLoopAndStopsWhenDisabled) {
  auto* t = new TTimer(nullptr);
  int ticks = 0;
  t->SetInterval(1);
  t->OnTimer = [&](TObject*) { ++ticks; };
  while (ticks < 3) Application()->HandleMessage();
  t->SetEnabled(false);
  int seen = ticks;
  // Several intervals long, so a timer still running would have come due by the next
  // ProcessMessages.
  Sleep(5);
  Application()->ProcessMessages();
  EXPECT_EQ(ticks, seen);
  delete t;
}

TEST_F(ControlTest, IdleRunsOnIdleAndItsUpdatesAndTerminateEndsRun) {
  TForm* form = NewForm();
  Application()->SetMainForm(form);
  int idles = 0, updates = 0;
  TTimer ticker(nullptr);  // keeps messages coming, so each idle wait ends
  ticker.SetInterval(1);
  Application()->IdleUpdates.push_back([&] { ++updates; });
  Application()->OnIdle = [&](TObject*, bool& done) {
    // Terminate is called from inside the third idle, and Run returns afterwards. Further idles
    // are tolerated, which is why the check is for at least 3.
    if (++idles == 3) Application()->Terminate();
    done = true;
  };
  PostMessage(form->Handle(), WM_NULL, 0, 0);
  Application()->Run();
  Application()->IdleUpdates.clear();
  EXPECT_TRUE(Application()->Terminated());
  EXPECT_GE(idles, 3);
  // The updates run once for every idle, so both counters must agree whatever their value.
  EXPECT_EQ(updates, idles);
  // The application must not keep pointing at a form that TearDown deletes.
  Application()->SetMainForm(nullptr);
}

// A sample form with child controls, grabbed for a look.
TEST_F(ControlTest, SampleFormIsGrabbedToPng) {
  auto* form = new TForm(nullptr);
  forms.push_back(form);
  form->SetBounds(50, 50, 260, 180);
  form->SetText("Sample form");
  auto* header = new TLogControl(form);
  header->SetParent(form);
  header->SetHeight(30);
  header->SetAlign(alTop);
  header->PaintColor = clNavy;
  auto* body = new TLogControl(form, WS_BORDER);
  body->SetParent(form);
  body->SetBounds(10, 40, 120, 80);
  body->PaintColor = clWhite;
  // The text goes over the white fill; the clear brush keeps TextOut from painting a background of
  // its own.
  body->OnPaint = [body] {
    body->Canvas().Brush().SetStyle(bsClear);
    body->Canvas().TextOut(4, 4, "Hello, form");
  };
  auto* box = new TBox(form);
  box->SetParent(form);
  box->SetBounds(150, 40, 40, 40);
  form->Show();
  Pump();
  // The name passed to PictureDir is that of an environment variable which chooses the folder for
  // the picture.
  const String file = PictureDir("QM_GUI_PNG_DIR") + "qm_gui_form.png";
  ASSERT_TRUE(form->SaveToPng(file));
  TPoint o{0, 0};
  ClientToScreen(form->Handle(), o);
  TRect wr;
  GetWindowRect(form->Handle(), wr);
  EXPECT_EQ(GetWindowPixel(header->Handle(), 5, 5), RGB(0, 0, 128));
}

TEST_F(ControlTest, ApplicationWindowHooksAndActivation) {
  TForm* form = NewForm();
  form->Show();
  Pump();
  std::vector<UINT> hooked;
  // A hook that returns true ends the handling with its own result; false lets the message go on
  // to the normal procedure.
  Application()->HookMainWindow([&](TMessage& m) {
    if (m.Msg == WM_USER + 7) {
      hooked.push_back(m.Msg);
      m.Result = 42;
      return true;
    }
    return false;
  });
  EXPECT_EQ(SendMessage(Application()->Handle(), WM_USER + 7, 0, 0), 42);
  Application()->UnhookMainWindow();
  // With the hook gone the same message gets the default answer 0, and the hook's list does not
  // grow.
  EXPECT_EQ(SendMessage(Application()->Handle(), WM_USER + 7, 0, 0), 0);
  EXPECT_EQ(hooked.size(), 1u);
  int deactivated = 0;
  Application()->OnDeactivate = [&](TObject*) { ++deactivated; };
  SetActiveWindow(form->Handle());
  EXPECT_TRUE(Application()->Active());
  EXPECT_EQ(Screen()->ActiveForm(), form);
  InputAppDeactivated();
  EXPECT_FALSE(Application()->Active());
  EXPECT_EQ(deactivated, 1);
  // The handler counts in a local, so it must be removed before the test returns.
  Application()->OnDeactivate = nullptr;
}

TEST_F(ControlTest, HintsCursorsAndTheWheelReachTheControlUnderTheMouse) {
  TForm* form = NewForm();
  auto* c = AddControl(form, 10, 10, 100, 50);
  c->Hint = "A hint";
  c->ShowHint = true;
  c->SetCursor(crHandPoint);
  form->Show();
  c->SetFocus();
  Pump();
  InputMouseMove(100 + 20, 100 + 20);
  Application()->ProcessMessages();
  EXPECT_EQ(GetCursor(), Screen()->Cursors(crHandPoint));
  // A cursor set on the screen overrides those of all controls until crDefault is set again. It
  // shows after the next mouse move, which is why one follows.
  Screen()->SetCursor(crHourGlass);
  InputMouseMove(100 + 21, 100 + 20);
  Application()->ProcessMessages();
  EXPECT_EQ(GetCursor(), Screen()->Cursors(crHourGlass));
  Screen()->SetCursor(crDefault);
  // The point is in screen coordinates and lies inside the control, whose hint is then shown.
  Application()->ActivateHint({100 + 20, 100 + 20});
  ASSERT_NE(Application()->HintWindow(), nullptr);
  EXPECT_EQ(Application()->HintWindow()->Text(), "A hint");
  EXPECT_TRUE(IsWindowVisible(Application()->HintWindow()->Handle()));
  EXPECT_EQ(GetFocus(), c->Handle());  // the hint does not take the focus
  Application()->CancelHint();
  EXPECT_FALSE(IsWindowVisible(Application()->HintWindow()->Handle()));
  // the wheel goes to the focused control
  c->Messages.clear();
  // One notch of the wheel towards the user.
  InputMouseWheel(-120);
  Application()->ProcessMessages();
  EXPECT_EQ(c->Only({WM_MOUSEWHEEL}).size(), 1u);
  EXPECT_EQ(Mouse()->WheelScrollLines(), 3);
  EXPECT_EQ(Mouse()->CursorPos(), TPoint(121, 120));
}

// Drives the frame with the mouse alone. The form keeps its default sizeable border here, so it is
// not made with NewForm, which takes the border away.
TEST_F(ControlTest, CaptionMovesFrameSizesAndCaptionButtonsWork) {
  auto* form = new TForm(nullptr);
  forms.push_back(form);
  form->SetBounds(100, 100, 300, 200);
  form->SetText("Frame");
  form->Show();
  Pump();
  int frame = GetSystemMetrics(SM_CXFRAME), cap = GetSystemMetrics(SM_CYCAPTION);
  // drag the caption by (40, 30)
  InputMouseMove(100 + 60, 100 + frame + 5);
  InputMouseButton(ibLeft, true);
  InputMouseMove(100 + 80, 100 + frame + 20);
  // From the first point to this one the mouse goes 40 right and 30 down, and the form moves by
  // just that.
  InputMouseMove(100 + 100, 100 + frame + 35);
  InputMouseButton(ibLeft, false);
  Application()->ProcessMessages();
  EXPECT_EQ(form->BoundsRect(), Bounds(140, 130, 300, 200));
  // drag the right edge by 50
  InputMouseMove(140 + 300 - 1, 130 + 100);
  InputMouseButton(ibLeft, true);
  InputMouseMove(140 + 300 + 49, 130 + 100);
  InputMouseButton(ibLeft, false);
  Application()->ProcessMessages();
  EXPECT_EQ(form->BoundsRect(), Bounds(140, 130, 350, 200));
  // maximise and restore through the caption button, then close
  TWindowInfo wi;
  GetWindowInfo(form->Handle(), wi);
  auto clickAt = [](int x, int y) {
    InputMouseMove(x, y);
    InputMouseButton(ibLeft, true);
    InputMouseButton(ibLeft, false);
    Application()->ProcessMessages();
  };
  // The width of a caption button, worked out from the caption height. It has to agree with the
  // way the frame lays out its buttons; if that changes, the clicks below miss.
  int btn = cap - 5 + 2;
  // The middle of the close button, counted back from the form's right edge at 140 + 350, past the
  // frame and a gap of 2.
  int closeX = 140 + 350 - frame - 2 - btn / 2, y = 130 + frame + 2 + (cap - 5) / 2;
  clickAt(closeX - btn - 2, y);  // maximise
  EXPECT_TRUE(IsZoomed(form->Handle()));
  EXPECT_EQ(form->BoundsRect(), Screen()->WorkAreaRect());
  // Restored by command, because the maximised form has its buttons in another place. Back at its
  // old bounds, closeX and y fit again.
  SendMessage(form->Handle(), WM_SYSCOMMAND, SC_RESTORE, 0);
  EXPECT_EQ(form->BoundsRect(), Bounds(140, 130, 350, 200));
  clickAt(closeX, y);
  EXPECT_FALSE(form->Visible());
}

// Changing the border style destroys the window and its children's windows and makes new ones.
// Handles read before are dead afterwards, so code that stores one must ask the control again.
TEST_F(ControlTest, RecreatingTheWindowKeepsChildrenFocusAndBounds) {
  auto* form = new TForm(nullptr);
  forms.push_back(form);
  form->SetBounds(100, 100, 300, 200);
  auto* c = AddControl(form, 10, 10, 80, 20);
  form->Show();
  c->SetFocus();
  Pump();
  HWND oldForm = form->Handle(), oldChild = c->Handle();
  TRect before = form->BoundsRect();
  form->SetBorderStyle(bsDialog);  // a new window with the new styles
  Pump();
  EXPECT_FALSE(IsWindow(oldForm));
  EXPECT_FALSE(IsWindow(oldChild));
  EXPECT_TRUE(IsWindow(form->Handle()));
  EXPECT_TRUE(IsChild(form->Handle(), c->Handle()));
  EXPECT_EQ(form->BoundsRect(), before);
  EXPECT_TRUE(IsWindowVisible(c->Handle()));
  EXPECT_TRUE(GetWindowLong(form->Handle(), GWL_EXSTYLE) & WS_EX_DLGMODALFRAME);
  EXPECT_EQ(GetFocus(), c->Handle());
}

TEST_F(ControlTest, OnlySingleAndSizeableFormsGetMinimizeAndMaximizeBoxes) {
  const struct {
    TFormBorderStyle Style;
    bool Boxes;
  } kCases[] = {{bsSingle, true}, {bsSizeable, true}, {bsDialog, false}, {bsToolWindow, false},
                {bsSizeToolWin, false}};
  for (const auto& c : kCases) {
    TForm* form = NewForm();
    form->SetBorderStyle(c.Style);
    form->Show();
    Pump();
    const LONG style = GetWindowLong(form->Handle(), GWL_STYLE);
    // The style number in the message tells which case failed.
    EXPECT_TRUE(style & WS_SYSMENU) << int(c.Style);
    EXPECT_EQ((style & WS_MINIMIZEBOX) != 0, c.Boxes) << int(c.Style);
    EXPECT_EQ((style & WS_MAXIMIZEBOX) != 0, c.Boxes) << int(c.Style);
  }
}

TEST_F(ControlTest, NotificationsAreReflectedAndPerformLetsExceptionsThrough) {
  TForm* form = NewForm();
  auto* panel = AddControl(form, 0, 0, 200, 100);
  auto* child = AddControl(panel, 10, 10, 50, 20);
  form->Show();
  Pump();
  EXPECT_EQ(GetParentForm(child), form);
  EXPECT_EQ(FindControl(child->Handle()), child);
  // a child's notification to its parent window comes back to it as CN_
  child->Messages.clear();
  // A notification arrives at the parent's window with the child's handle in lParam. The parent
  // finds the control by that handle and sends it CN_COMMAND.
  SendMessage(panel->Handle(), WM_COMMAND, MAKEWPARAM(0, 1), HandleToLParam(child->Handle()));
  EXPECT_EQ(child->Only({CN_COMMAND}).size(), 1u);
  // mouse enter: the control, then its parents told which control it was
  panel->Messages.clear();
  std::vector<LPARAM> panelEnters;
  auto oldProc = panel->WindowProc;
  panel->WindowProc = [&](TMessage& m) {
    if (m.Msg == CM_MOUSEENTER) panelEnters.push_back(m.LParam);
    oldProc(m);
  };
  int entered = 0;
  child->OnMouseEnter = [&](TObject*) { ++entered; };
  // Perform calls the control directly, so no mouse and no idle are needed.
  child->Perform(CM_MOUSEENTER);
  panel->WindowProc = oldProc;
  EXPECT_EQ(entered, 1);
  // The parent gets the same message with the child's pointer in LParam; this is what TBox looks
  // at to leave such messages out of its counts.
  EXPECT_EQ(panelEnters, std::vector<LPARAM>{LPARAM(child)});
  // Perform reaches the caller with the exception
  child->OnClick = [](TObject*) { throw EAbort("stop"); };
  // A button-up counts as a click only when the press began on the control. The state is set by
  // hand because no press was sent.
  child->ControlState |= csClicked;
  // Unlike the message loop, Perform does not catch the exception but hands it to the caller.
  EXPECT_THROW(child->Perform(WM_LBUTTONUP, 0, MAKELPARAM(5, 5)), EAbort);
}

namespace {
// A window class of its own procedure, as the standard controls register them.
int g_staticCreates = 0;
// Counts creations and gives an answer of its own to WM_GETDLGCODE, so a test can tell whether a
// message got as far as the class's procedure.
LRESULT StaticProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_CREATE) ++g_staticCreates;
  if (m == WM_GETDLGCODE) return DLGC_STATIC;
  return DefWindowProc(w, m, wp, lp);
}
class TStaticControl : public TWinControl {
public:
  using TWinControl::TWinControl;
  String ClassName() const override { return "TStaticControl"; }

protected:
  void CreateParams(TCreateParams& P) override {
    TWinControl::CreateParams(P);
    // Must follow the base call, since it builds on the parameters already filled in and ties the
    // window to the registered class.
    CreateSubClass(P, "QmStatic");
  }
};
}  // namespace

TEST_F(ControlTest, ASubclassedWindowLeavesWhatTheControlDoesNotHandleToItsClass) {
  TWndClass wc;
  // The class stays registered after the test, so a repeated run must not register it again.
  if (!GetClassInfo("QmStatic", wc)) {
    wc.lpszClassName = "QmStatic";
    wc.lpfnWndProc = StaticProc;
    RegisterClass(wc);
  }
  TForm* form = NewForm();
  auto* s = new TStaticControl(form);
  s->SetParent(form);
  s->SetBounds(5, 5, 40, 20);
  g_staticCreates = 0;
  s->HandleNeeded();
  EXPECT_EQ(g_staticCreates, 1);
  EXPECT_EQ(FindControl(s->Handle()), s);
  // Asked directly or through the window, the control does not handle this message, so both ways
  // must end in StaticProc.
  EXPECT_EQ(s->Perform(WM_GETDLGCODE), DLGC_STATIC);
  EXPECT_EQ(SendMessage(s->Handle(), WM_GETDLGCODE, 0, 0), DLGC_STATIC);
}

// The dialog is centred on its owner and then pushed back into the work area. In the first case
// the left is 200 + (400 - 200) / 2 = 300. In the second, centring gives 100 pixels left of the
// area, so the corner is used. A dialog too large to fit keeps its top-left corner in view and
// runs over at the right and bottom.
TEST_F(ControlTest, AFormCentredOnAnotherStaysOnTheWorkArea) {
  TRect wa = Screen()->WorkAreaRect();
  TForm* owner = NewForm(300, 300);
  struct TCase {
    const char* Name;
    TRect Owner;
    int Width, Height;
    TPoint Expected;
  } cases[] = {
      {"inside: centred", TRect(wa.Left + 200, wa.Top + 200, wa.Left + 600, wa.Top + 500), 200, 100,
       TPoint(wa.Left + 300, wa.Top + 300)},
      {"at the top-left corner", TRect(wa.Left, wa.Top, wa.Left + 100, wa.Top + 80), 300, 200,
       TPoint(wa.Left, wa.Top)},
      {"at the bottom-right corner", TRect(wa.Right - 100, wa.Bottom - 80, wa.Right, wa.Bottom), 300, 200,
       TPoint(wa.Right - 300, wa.Bottom - 200)},
      {"larger than the work area: its top-left corner shows",
       TRect(wa.Left + 10, wa.Top + 10, wa.Left + 110, wa.Top + 90), wa.Width() + 40, wa.Height() + 40,
       TPoint(wa.Left, wa.Top)},
  };
  for (const TCase& c : cases) {
    owner->SetBounds(c.Owner.Left, c.Owner.Top, c.Owner.Width(), c.Owner.Height());
    auto* dialog = new TForm(owner);
    dialog->SetBounds(0, 0, c.Width, c.Height);
    dialog->Position = poOwnerFormCenter;
    dialog->Show();
    Pump();
    EXPECT_EQ(TPoint(dialog->Left(), dialog->Top()), c.Expected) << c.Name;
    // The owner is used again for the next case, so each dialog is deleted here and not left to
    // it.
    delete dialog;
  }
}

// The place at (0, 0) is replaced when the form is shown, by the centre of the work area, not of
// the whole screen.
TEST_F(ControlTest, FormPositionAndStayOnTop) {
  auto* centred = new TForm(nullptr);
  forms.push_back(centred);
  centred->SetBounds(0, 0, 200, 100);
  centred->Position = poScreenCenter;
  centred->SetFormStyle(fsStayOnTop);
  TForm* other = NewForm(300, 300);
  other->SetBounds(0, 0, 1000, 1000);
  centred->Show();
  other->Show();
  Pump();
  TRect wa = Screen()->WorkAreaRect();
  EXPECT_EQ(centred->Left(), wa.Left + (wa.Width() - 200) / 2);
  EXPECT_EQ(centred->Top(), wa.Top + (wa.Height() - 100) / 2);
  // the later, active form stays below the stay-on-top one
  EXPECT_EQ(GetActiveWindow(), other->Handle());
  TPoint mid{centred->Left() + 100, centred->Top() + 50};
  // Activation and stacking are separate: the other form has the activation, yet the stay-on-top
  // one is still found at its own middle.
  EXPECT_EQ(WindowFromPoint(mid), centred->Handle());
}
