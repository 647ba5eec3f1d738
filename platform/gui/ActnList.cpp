// Actions, action lists, the standard edit actions and the application's
// events.
#include "ActnList.h"

#include <algorithm>
#include <set>

#include "Clipbrd.h"

namespace {

// Allocated once and never deleted, so actions destroyed during static teardown can still take
// themselves out. After a handler has run, membership here tells whether a raw action pointer may
// still be used.
std::set<const TBasicAction*>& ActnListLiveActions() {
  static auto* s = new std::set<const TBasicAction*>;
  return *s;
}

// Lists stand in creation order, which is also the order DispatchFormShortCut asks them in.
std::vector<TActionList*>& ActnListLiveLists() {
  static auto* l = new std::vector<TActionList*>;
  return *l;
}

// Compares addresses only and never follows the pointer, so a list already destroyed may be
// passed.
bool ActnListIsLive(const TActionList* list) {
  auto& l = ActnListLiveLists();
  return std::find(l.begin(), l.end(), list) != l.end();
}

// The form a component belongs to through its owners; null when none.
TCustomForm* ActnListOwnerForm(const TComponent* c) {
  // The walk starts at the owner, so a form passed in is not its own answer.
  for (TComponent* o = c ? c->Owner() : nullptr; o; o = o->Owner())
    if (auto* f = dynamic_cast<TCustomForm*>(o)) return f;
  return nullptr;
}

// The control that has the keyboard focus (the window's control or the
// nearest one above it).
TWinControl* ActnListFocusedControl() {
  // GetFocus gives null when no window of this thread has the focus; the loop then ends at once
  // and the answer is null.
  HWND h = GetFocus();
  TWinControl* c = nullptr;
  while (h && !(c = FindControl(h))) h = GetParent(h);
  return c;
}

}  // namespace

// ---------------------------------------------------------------- links

TBasicActionLink::~TBasicActionLink() { SetAction(nullptr); }

// A new action reports through OnChange at once, so the client takes over its current state.
// Setting null or the same action calls nothing.
void TBasicActionLink::SetAction(TBasicAction* Value) {
  if (Value == FAction) return;
  if (FAction) {
    auto& c = FAction->FClients;
    c.erase(std::remove(c.begin(), c.end(), this), c.end());
  }
  FAction = Value;
  if (!Value) return;
  Value->FClients.push_back(this);
  if (OnChange) OnChange(Value);
}

bool TBasicActionLink::Execute(TComponent* AComponent) {
  TBasicAction* a = FAction;
  if (!a) return false;
  // the action (or this link's client) may be destroyed by its own handler:
  // nothing here is touched afterwards unless it is still alive
  a->SetActionComponent(AComponent);
  bool done = false;
  try {
    done = a->Execute();
  } catch (...) {
    // The component is cleared on the failing path too, so it does not linger on the action after
    // the exception has passed on.
    if (ActnListLiveActions().count(a)) a->SetActionComponent(nullptr);
    throw;
  }
  if (ActnListLiveActions().count(a)) a->SetActionComponent(nullptr);
  return done;
}

bool TBasicActionLink::Update() { return FAction && FAction->Update(); }

// A null action destroys the link, whose destructor takes it off the action's client list.
void SetActionLink(std::unique_ptr<TBasicActionLink>& link, TObject* client, TBasicAction* action,
                   std::function<void(TBasicAction*)> onChange) {
  if (!action) {
    link.reset();
    return;
  }
  if (!link) link = std::make_unique<TBasicActionLink>(client);
  // Must come before SetAction, which calls OnChange immediately. With an unchanged action the new
  // callback is stored but not called.
  link->OnChange = std::move(onChange);
  link->SetAction(action);
}

// ---------------------------------------------------------------- TBasicAction

TBasicAction::TBasicAction(TComponent* AOwner) : TComponent(AOwner) { ActnListLiveActions().insert(this); }

TBasicAction::~TBasicAction() {
  ActnListLiveActions().erase(this);
  // clients keep what they show; they only lose the tie
  for (TBasicActionLink* l : FClients) l->FAction = nullptr;
  FClients.clear();
}

// Walks a copy, because a client's OnChange may link or unlink clients and so invalidate iterators
// into FClients.
void TBasicAction::Change() {
  for (TBasicActionLink* l : std::vector<TBasicActionLink*>(FClients)) {
    if (std::find(FClients.begin(), FClients.end(), l) == FClients.end()) continue;  // unlinked meanwhile
    if (l->OnChange) l->OnChange(this);
  }
}

void TBasicAction::SetCaption(const String& v) {
  if (v == FCaption) return;
  FCaption = v;
  Change();
}

void TBasicAction::SetEnabled(bool v) {
  // Update handlers set this again and again during idle time; the early return keeps an unchanged
  // state from notifying the clients each time.
  if (v == FEnabled) return;
  FEnabled = v;
  Change();
}

void TBasicAction::SetVisible(bool v) {
  if (v == FVisible) return;
  FVisible = v;
  Change();
}

void TBasicAction::SetHint(const String& v) {
  if (v == FHint) return;
  FHint = v;
  Change();
}

// The focused control is asked first, then its form, unless the form itself has the focus. False
// means that nothing has the focus or neither took the action.
bool TBasicAction::OfferToTargets(bool execute) {
  TWinControl* c = ActnListFocusedControl();
  if (!c) return false;
  auto offer = [&](TControl* t) { return execute ? t->ExecuteAction(this) : t->UpdateAction(this); };
  if (offer(c)) return true;
  TCustomForm* f = GetParentForm(c);
  return f && f != c && offer(f);
}

// An assigned OnExecute counts as handled whatever it does; targets are asked only when there is
// none.
bool TBasicAction::Execute() {
  if (OnExecute) {
    OnExecute(this);
    return true;
  }
  return OfferToTargets(true);
}

bool TBasicAction::Update() {
  if (OnUpdate) {
    OnUpdate(this);
    return true;
  }
  return OfferToTargets(false);
}

// ---------------------------------------------------------------- TCustomAction

TCustomAction::TCustomAction(TComponent* AOwner) : TBasicAction(AOwner) {}

TCustomAction::~TCustomAction() { SetActionList(nullptr); }

// Moves the action to the end of the new list, so its Index may change. The list does not own it:
// destroying either side only cuts the tie.
void TCustomAction::SetActionList(TActionList* v) {
  if (v == FActionList) return;
  if (FActionList) {
    auto& a = FActionList->FActions;
    a.erase(std::remove(a.begin(), a.end(), this), a.end());
  }
  FActionList = v;
  if (v) v->FActions.push_back(this);
}

// Position in the list, counted from 0: the third action gives 2, one without a list gives -1.
int TCustomAction::Index() const {
  if (!FActionList) return -1;
  auto& a = FActionList->FActions;
  auto it = std::find(a.begin(), a.end(), this);
  return it == a.end() ? -1 : int(it - a.begin());
}

void TCustomAction::SetChecked(bool v) {
  if (v == FChecked) return;
  FChecked = v;
  Change();
}

void TCustomAction::SetImageIndex(int v) {
  if (v == FImageIndex) return;
  FImageIndex = v;
  Change();
}

void TCustomAction::SetShortCut(TShortCut v) {
  if (v == FShortCut) return;
  FShortCut = v;
  Change();
}

bool TCustomAction::Execute() {
  // Refreshes Enabled just before it is tested, as the last idle update may be out of date. The
  // update handler may destroy this action, hence the live test before any member is read.
  Update();
  if (!ActnListLiveActions().count(this) || !Enabled()) return false;
  return TBasicAction::Execute();
}

bool TCustomAction::Update() {
  bool handled = TBasicAction::Update();
  // With DisableIfNoHandler set, an action that has no OnUpdate, no OnExecute and no willing
  // target is greyed out. One with OnExecute keeps its Enabled value. The live test stands before
  // the members because the update may have destroyed the action.
  if (!handled && ActnListLiveActions().count(this) && DisableIfNoHandler && !OnExecute) SetEnabled(false);
  return handled;
}

TAction::TAction(TComponent* AOwner) : TCustomAction(AOwner) { DisableIfNoHandler = true; }

// ---------------------------------------------------------------- TActionList

TActionList::TActionList(TComponent* AOwner) : TComponent(AOwner) {
  // One idle hook serves all lists, since UpdateVisibleActionLists walks every live one; a hook
  // per list would repeat the whole pass.
  static bool idleHooked = false;
  if (!idleHooked) {
    idleHooked = true;
    Application()->IdleUpdates.push_back(UpdateVisibleActionLists);
  }
  ActnListLiveLists().push_back(this);
}

TActionList::~TActionList() {
  auto& l = ActnListLiveLists();
  l.erase(std::remove(l.begin(), l.end(), this), l.end());
  // The actions outlive the list; without this their destructors would reach into freed memory
  // through FActionList.
  for (TCustomAction* a : FActions) a->FActionList = nullptr;
  FActions.clear();
}

TAction* TActionList::Add(const String& caption, TNotifyEvent onExecute, TShortCut shortCut) {
  // The action gets the list's owner, not the list, as its owner, so it stays when the list is
  // destroyed.
  auto* a = new TAction(Owner());
  a->SetCaption(caption);
  a->OnExecute = std::move(onExecute);
  a->SetShortCut(shortCut);
  a->SetActionList(this);
  return a;
}

void TActionList::UpdateActions() {
  for (TCustomAction* a : std::vector<TCustomAction*>(FActions)) {
    // An update handler may destroy this list. The copy being walked survives that, but FActions
    // does not, so this test must come before the search below.
    if (!ActnListIsLive(this)) return;
    // an earlier update may have removed or freed this one
    if (std::find(FActions.begin(), FActions.end(), a) == FActions.end()) continue;
    a->Update();
  }
}

bool TActionList::IsShortCut(TShortCut shortCut) {
  // Without this, scNone would match each action that has no short cut.
  if (shortCut == scNone) return false;
  for (TCustomAction* a : std::vector<TCustomAction*>(FActions)) {
    if (!ActnListIsLive(this)) return false;
    if (std::find(FActions.begin(), FActions.end(), a) == FActions.end()) continue;
    // An action that is disabled or finds no taker returns false and the search goes on: if two
    // share a short cut and the first is disabled, the second runs.
    if (a->ShortCut() == shortCut && a->Visible() && a->Execute()) return true;
  }
  return false;
}

void UpdateVisibleActionLists() {
  for (TActionList* l : std::vector<TActionList*>(ActnListLiveLists())) {
    if (!ActnListIsLive(l)) continue;
    TCustomForm* f = ActnListOwnerForm(l);
    // Lists without an owning form are always updated. HandleAllocated is asked before Handle, so
    // Handle is not called for a form that has no window.
    if (f && !(f->Visible() && f->HandleAllocated() && IsWindowVisible(f->Handle()))) continue;
    l->UpdateActions();
  }
}

// The first taker wins: popup menus from the control upwards, then the form's main menu, then the
// form's action lists. Any of these may run a handler.
bool DispatchFormShortCut(TWinControl* control, TShortCut shortCut) {
  if (!control || shortCut == scNone) return false;
  // the short cuts of the focused control's menu and its parents' menus
  for (TControl* c = control; c; c = c->Parent())
    if (auto* pm = dynamic_cast<TPopupMenu*>(c->PopupMenu))
      if (RunMenuShortCut(pm->Items(), shortCut)) return true;
  TCustomForm* form = GetParentForm(control);
  if (!form) return false;
  if (TMainMenu* mm = form->Menu())
    if (RunMenuShortCut(mm->Items(), shortCut)) return true;
  for (TActionList* l : std::vector<TActionList*>(ActnListLiveLists())) {
    // A list that no form owns is skipped here, so its short cuts do not work this way although
    // idle time still updates it.
    if (!ActnListIsLive(l) || ActnListOwnerForm(l) != form) continue;
    if (l->IsShortCut(shortCut)) return true;
  }
  return false;
}

// ---------------------------------------------------------------- standard edit actions

TEditAction::TEditAction(TComponent* AOwner) : TAction(AOwner) {}

// Null for anything but an edit. ExecuteTarget and UpdateTarget below use the result unchecked, so
// HandlesTarget must have accepted the target first.
TCustomEdit* TEditAction::Edit(TObject* Target) const { return dynamic_cast<TCustomEdit*>(Target); }

// With Control unset, any focused edit is served; with it set, only that one.
bool TEditAction::HandlesTarget(TObject* Target) {
  TCustomEdit* e = Edit(Target);
  return e && (!Control || e == Control) && e->Focused();
}

namespace {
// The "&" in a caption marks the access key: "Cu&t" underlines the t.
void ActnListSetUp(TAction* a, const char* caption, const char* hint, TShortCut shortCut) {
  a->SetCaption(caption);
  a->SetHint(hint);
  a->SetShortCut(shortCut);
}
}  // namespace

TEditCut::TEditCut(TComponent* AOwner) : TEditAction(AOwner) {
  // A letter's virtual key code equals its upper-case character, so 'X' can be combined with the
  // modifier directly.
  ActnListSetUp(this, "Cu&t", "Cut", scCtrl | 'X');
}
void TEditCut::ExecuteTarget(TObject* Target) { Edit(Target)->CutToClipboard(); }
void TEditCut::UpdateTarget(TObject* Target) {
  TCustomEdit* e = Edit(Target);
  SetEnabled(e->SelLength() > 0 && !e->ReadOnly());
}

TEditCopy::TEditCopy(TComponent* AOwner) : TEditAction(AOwner) {
  ActnListSetUp(this, "&Copy", "Copy", scCtrl | 'C');
}
void TEditCopy::ExecuteTarget(TObject* Target) { Edit(Target)->CopyToClipboard(); }
// Read-only edits are not excluded, as copying leaves the text alone.
void TEditCopy::UpdateTarget(TObject* Target) { SetEnabled(Edit(Target)->SelLength() > 0); }

TEditPaste::TEditPaste(TComponent* AOwner) : TEditAction(AOwner) {
  ActnListSetUp(this, "&Paste", "Paste", scCtrl | 'V');
}
void TEditPaste::ExecuteTarget(TObject* Target) { Edit(Target)->PasteFromClipboard(); }
void TEditPaste::UpdateTarget(TObject* Target) {
  // Windows converts between its text formats, so CF_TEXT is also reported when the clipboard was
  // filled with Unicode text.
  SetEnabled(!Edit(Target)->ReadOnly() && ClipboardHasFormat(CF_TEXT));
}

TEditSelectAll::TEditSelectAll(TComponent* AOwner) : TEditAction(AOwner) {
  ActnListSetUp(this, "Select &All", "Select all", scCtrl | 'A');
}
void TEditSelectAll::ExecuteTarget(TObject* Target) { Edit(Target)->SelectAll(); }
void TEditSelectAll::UpdateTarget(TObject* Target) { SetEnabled(!Edit(Target)->Text().empty()); }

TEditUndo::TEditUndo(TComponent* AOwner) : TEditAction(AOwner) {
  ActnListSetUp(this, "&Undo", "Undo", scCtrl | 'Z');
}
void TEditUndo::ExecuteTarget(TObject* Target) { Edit(Target)->Undo(); }
void TEditUndo::UpdateTarget(TObject* Target) {
  TCustomEdit* e = Edit(Target);
  SetEnabled(!e->ReadOnly() && e->CanUndo());
}

TEditDelete::TEditDelete(TComponent* AOwner) : TEditAction(AOwner) {
  // A plain key without a modifier. With nothing selected the action is disabled, Execute returns
  // false and IsShortCut does not claim the key.
  ActnListSetUp(this, "&Delete", "Delete", VK_DELETE);
}
void TEditDelete::ExecuteTarget(TObject* Target) { Edit(Target)->ClearSelection(); }
void TEditDelete::UpdateTarget(TObject* Target) {
  TCustomEdit* e = Edit(Target);
  SetEnabled(e->SelLength() > 0 && !e->ReadOnly());
}

// ---------------------------------------------------------------- TApplicationEvents

namespace {

std::vector<TApplicationEvents*>& ActnListLiveEvents() {
  static auto* l = new std::vector<TApplicationEvents*>;
  return *l;
}

// The application's events hand on to every live component; what the
// application had before runs when no component takes an event. They are put
// in again when other code has replaced them since.
struct TAppEventsExceptionDispatch {
  TExceptionEvent previous;
  void operator()(TObject* Sender, std::exception_ptr E) const {
    // A copy, so a handler may create or destroy components. The newest component with a handler
    // takes the exception alone, and the loop ends there.
    auto live = ActnListLiveEvents();
    for (auto it = live.rbegin(); it != live.rend(); ++it)
      if ((*it)->OnException) {
        (*it)->OnException(Sender, E);
        return;
      }
    if (previous) previous(Sender, E);
    else Application()->ShowException(E);
  }
};

// Unlike exceptions, idle time goes to every live component with a handler, newest first, and then
// to the previous handler as well.
struct TAppEventsIdleDispatch {
  TIdleEvent previous;
  void operator()(TObject* Sender, bool& Done) const {
    auto& l = ActnListLiveEvents();
    for (TApplicationEvents* e : std::vector<TApplicationEvents*>(l.rbegin(), l.rend())) {
      if (std::find(l.begin(), l.end(), e) == l.end() || !e->OnIdle) continue;
      // Each handler starts from true and the answers are combined: true, then false, gives Done
      // false, and a later true cannot undo it. Only the previous handler, which receives Done
      // itself, can.
      bool done = true;
      e->OnIdle(Sender, done);
      Done = Done && done;
    }
    if (previous) previous(Sender, Done);
  }
};

void ActnListHookApplication() {
  TApplication* app = Application();
  // target answers null unless the event holds exactly this dispatcher, so repeated calls do not
  // stack it. A handler found in its place is kept as previous and still gets its turn.
  if (!app->OnException.target<TAppEventsExceptionDispatch>())
    app->OnException = TAppEventsExceptionDispatch{app->OnException};
  if (!app->OnIdle.target<TAppEventsIdleDispatch>()) app->OnIdle = TAppEventsIdleDispatch{app->OnIdle};
}

}  // namespace

TApplicationEvents::TApplicationEvents(TComponent* AOwner) : TComponent(AOwner) {
  ActnListHookApplication();
  ActnListLiveEvents().push_back(this);
}

// The dispatchers stay installed after the last component is gone; with an empty list they go
// straight to the previous handler.
TApplicationEvents::~TApplicationEvents() {
  auto& l = ActnListLiveEvents();
  l.erase(std::remove(l.begin(), l.end(), this), l.end());
}
