// Actions: commands with a caption, enabled and visible states and a hint,
// run by OnExecute and kept up to date by OnUpdate (when the application is
// idle). Controls, menu items and tool buttons link to an action: they show its
// state and run it when clicked. An action without handlers of its own is
// offered to the focused control and then to its form (ExecuteAction,
// UpdateAction), which is how the standard edit actions reach the focused
// edit or memo.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "Menus.h"
#include "StdCtrls.h"

class TBasicAction;

// The tie between an action and one client (a control or a menu item). The
// client is told through OnChange whenever the action's properties change and
// once when the link is set; a destroyed action leaves the client as it is.
class TBasicActionLink {
public:
  explicit TBasicActionLink(TObject* AClient) : FClient(AClient) {}
  virtual ~TBasicActionLink();
  TBasicActionLink(const TBasicActionLink&) = delete;
  TBasicActionLink& operator=(const TBasicActionLink&) = delete;

  TObject* Client() const { return FClient; }
  TBasicAction* Action() const { return FAction; }
  void SetAction(TBasicAction* Value);
  // Runs the action for the client; false when nothing ran (no action, disabled).
  virtual bool Execute(TComponent* AComponent = nullptr);
  virtual bool Update();

  std::function<void(TBasicAction* Action)> OnChange;

private:
  friend class TBasicAction;
  TObject* FClient;
  TBasicAction* FAction = nullptr;
};

// Ties a client to an action through its link (made on first use); null
// unties it. The client hears every change through onChange.
void SetActionLink(std::unique_ptr<TBasicActionLink>& link, TObject* client, TBasicAction* action,
                   std::function<void(TBasicAction*)> onChange);

class TBasicAction : public TComponent {
public:
  explicit TBasicAction(TComponent* AOwner);
  ~TBasicAction() override;
  String ClassName() const override { return "TBasicAction"; }

  const String& Caption() const { return FCaption; }
  void SetCaption(const String& v);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool v);
  bool Visible() const { return FVisible; }
  void SetVisible(bool v);
  const String& Hint() const { return FHint; }
  void SetHint(const String& v);

  TNotifyEvent OnExecute;
  TNotifyEvent OnUpdate;
  // The client that runs the action, while OnExecute runs (else null).
  TComponent* ActionComponent() const { return FActionComponent; }
  void SetActionComponent(TComponent* v) { FActionComponent = v; }

  // OnExecute, else the focused control, else its form: true when one took it.
  virtual bool Execute();
  // OnUpdate, else the focused control, else its form: true when one took it.
  virtual bool Update();
  // What a target-driven action (a standard edit action) does with a control.
  virtual bool HandlesTarget(TObject* Target) { (void)Target; return false; }
  virtual void ExecuteTarget(TObject* Target) { (void)Target; }
  virtual void UpdateTarget(TObject* Target) { (void)Target; }

  int ClientCount() const { return int(FClients.size()); }

protected:
  // Tells every linked client that a property changed.
  void Change();
  // Offers the action to the focused control and then to its form.
  bool OfferToTargets(bool execute);

private:
  friend class TBasicActionLink;
  String FCaption, FHint;
  bool FEnabled = true, FVisible = true;
  TComponent* FActionComponent = nullptr;
  std::vector<TBasicActionLink*> FClients;
};

class TActionList;

// An action that lives in an action list, with the check state, image and
// short cut its clients show.
class TCustomAction : public TBasicAction {
public:
  explicit TCustomAction(TComponent* AOwner);
  ~TCustomAction() override;
  String ClassName() const override { return "TCustomAction"; }

  TActionList* ActionList() const { return FActionList; }
  void SetActionList(TActionList* v);
  int Index() const;
  bool Checked() const { return FChecked; }
  void SetChecked(bool v);
  int ImageIndex() const { return FImageIndex; }
  void SetImageIndex(int v);
  TShortCut ShortCut() const { return FShortCut; }
  void SetShortCut(TShortCut v);
  String Category;
  // An action that nothing can run (no OnExecute, no target taking it) is
  // disabled by its update.
  bool DisableIfNoHandler = false;

  // Brings the state up to date first; a disabled action does not run.
  bool Execute() override;
  bool Update() override;

private:
  friend class TActionList;
  TActionList* FActionList = nullptr;
  bool FChecked = false;
  int FImageIndex = -1;
  TShortCut FShortCut = scNone;
};

class TAction : public TCustomAction {
public:
  explicit TAction(TComponent* AOwner);
  String ClassName() const override { return "TAction"; }
};

// Holds actions (it does not own them: their owner does). The actions of a
// list are updated when the application is idle while the form that owns the
// list is visible (a list owned by no form: always).
class TActionList : public TComponent {
public:
  explicit TActionList(TComponent* AOwner);
  ~TActionList() override;
  String ClassName() const override { return "TActionList"; }

  int ActionCount() const { return int(FActions.size()); }
  TCustomAction* Actions(int Index) const { return FActions.at(size_t(Index)); }
  TCustomImageList* Images = nullptr;
  // A new action in this list, owned by the list's owner.
  TAction* Add(const String& caption, TNotifyEvent onExecute = nullptr, TShortCut shortCut = scNone);
  void UpdateActions();
  // Runs the enabled action with this short cut; false when none ran.
  bool IsShortCut(TShortCut shortCut);

private:
  friend class TCustomAction;
  std::vector<TCustomAction*> FActions;
};

// Runs the short cut in the form that holds the control: the form's menu bar,
// then the form's action lists. True when something ran.
bool DispatchFormShortCut(TWinControl* control, TShortCut shortCut);
// Updates the actions of every list whose form is visible (the idle step).
void UpdateVisibleActionLists();

// ---------------------------------------------------------------- standard edit actions

// Acts on the focused edit or memo (or on Control, when set).
class TEditAction : public TAction {
public:
  explicit TEditAction(TComponent* AOwner);
  String ClassName() const override { return "TEditAction"; }
  TCustomEdit* Control = nullptr;
  bool HandlesTarget(TObject* Target) override;

protected:
  TCustomEdit* Edit(TObject* Target) const;
};

class TEditCut : public TEditAction {
public:
  explicit TEditCut(TComponent* AOwner);
  String ClassName() const override { return "TEditCut"; }
  void ExecuteTarget(TObject* Target) override;
  void UpdateTarget(TObject* Target) override;
};

class TEditCopy : public TEditAction {
public:
  explicit TEditCopy(TComponent* AOwner);
  String ClassName() const override { return "TEditCopy"; }
  void ExecuteTarget(TObject* Target) override;
  void UpdateTarget(TObject* Target) override;
};

class TEditPaste : public TEditAction {
public:
  explicit TEditPaste(TComponent* AOwner);
  String ClassName() const override { return "TEditPaste"; }
  void ExecuteTarget(TObject* Target) override;
  void UpdateTarget(TObject* Target) override;
};

class TEditSelectAll : public TEditAction {
public:
  explicit TEditSelectAll(TComponent* AOwner);
  String ClassName() const override { return "TEditSelectAll"; }
  void ExecuteTarget(TObject* Target) override;
  void UpdateTarget(TObject* Target) override;
};

class TEditUndo : public TEditAction {
public:
  explicit TEditUndo(TComponent* AOwner);
  String ClassName() const override { return "TEditUndo"; }
  void ExecuteTarget(TObject* Target) override;
  void UpdateTarget(TObject* Target) override;
};

class TEditDelete : public TEditAction {
public:
  explicit TEditDelete(TComponent* AOwner);
  String ClassName() const override { return "TEditDelete"; }
  void ExecuteTarget(TObject* Target) override;
  void UpdateTarget(TObject* Target) override;
};

// ---------------------------------------------------------------- application events

// The application's events for a form or data module: every live
// TApplicationEvents hears them, the newest first. An exception that no
// OnException takes is shown in the standard box.
class TApplicationEvents : public TComponent {
public:
  explicit TApplicationEvents(TComponent* AOwner);
  ~TApplicationEvents() override;
  String ClassName() const override { return "TApplicationEvents"; }
  TExceptionEvent OnException;
  TIdleEvent OnIdle;
};
