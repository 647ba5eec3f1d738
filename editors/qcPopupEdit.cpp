// The popup edit: a control of the form shown in the drop-down's popup.
#include "editors/qcPopupEdit.h"

#include "controls/qcEditConsts.h"
#include "editors/qcComboBox.h"
#include "platform/gui/Forms.h"

// ================================================================ popup window

void TqcPopupEditPopupWindowViewInfo::DrawFrame(TqcCanvas& ACanvas, TRect& R) {
  TqcCustomEditPopupWindowViewInfo::DrawFrame(ACanvas, R);
}

TqcPopupEditPopupWindow::TqcPopupEditPopupWindow(TWinControl* AOwnerControl)
    : TqcCustomEditPopupWindow(AOwnerControl) {
  SetPopupViewInfo(new TqcPopupEditPopupWindowViewInfo());
}

// ================================================================ properties

const TClassInfo& TqcCustomPopupEditProperties::StaticClassInfo() {
  // Built on the first call and kept for the life of the program. The parent's class info is
  // fetched while building, so the chain is complete before this one is returned.
  static const TClassInfo AInfo = [] {
    TPublisher<TqcCustomPopupEditProperties> p;
    return p.Build("TqcCustomPopupEditProperties", &TqcCustomDropDownEditProperties::StaticClassInfo());
  }();
  return AInfo;
}

TqcCustomPopupEditProperties::TqcCustomPopupEditProperties(TPersistent* AOwner)
    : TqcCustomDropDownEditProperties(AOwner), FNotificator(std::make_unique<TqcFreeNotificator>()) {
  // Runs when a watched component is freed. The pointer is cleared directly, without
  // SetPopupControl, so there is no RemoveSender and no Changed for a control that is already
  // going.
  FNotificator->OnFreeNotification = [this](TComponent* AComponent) {
    if (AComponent == FPopupControl) FPopupControl = nullptr;
  };
  // Covers the setters below until the constructor ends, so the defaults are set as one batch of
  // changes.
  TqcEditPropertiesChangedLock ALock(*this);
  SetPopupAutoSize(true);
  SetPopupMinHeight(100);
  SetPopupMinWidth(100);
  SetPopupHeight(200);
  SetPopupWidth(250);
  SetPopupSizeable(true);
}

TqcCustomPopupEditProperties::~TqcCustomPopupEditProperties() {
  if (FPopupControl) FNotificator->RemoveSender(FPopupControl);
  // The callback captures this, so it must not outlive the properties.
  FNotificator->OnFreeNotification = nullptr;
}

TqcCustomEditPopupWindow* TqcCustomPopupEditProperties::CreatePopupWindowObject(TqcCustomDropDownEdit* AEdit) const {
  return new TqcPopupEditPopupWindow(AEdit);
}

void TqcCustomPopupEditProperties::FreeNotification(TComponent* AComponent) {
  if (AComponent == FPopupControl) FPopupControl = nullptr;
}

// Subscribes to the new control's destruction and drops the old subscription first, while
// FPopupControl still names the old control. Null detaches. Setting the same control again changes
// nothing and tells no change.
void TqcCustomPopupEditProperties::SetPopupControl(TControl* Value) {
  if (Value == FPopupControl) return;
  if (FPopupControl) FNotificator->RemoveSender(FPopupControl);
  FPopupControl = Value;
  if (FPopupControl) FNotificator->AddSender(FPopupControl);
  Changed();
}

// Only the pointer is copied, so after assigning, both property sets refer to the same control and
// each watches it with its own notificator. A source of another class leaves the current popup
// control as it is. EndUpdate runs on both the normal and the throwing path, to balance
// BeginUpdate.
void TqcCustomPopupEditProperties::Assign(const TPersistent* Source) {
  BeginUpdate();
  try {
    TqcCustomDropDownEditProperties::Assign(Source);
    if (auto* ASource = dynamic_cast<const TqcCustomPopupEditProperties*>(Source))
      SetPopupControl(ASource->FPopupControl);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

const TClassInfo& TqcPopupEditProperties::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    using T = TqcPopupEditProperties;
    TPublisher<T> p;
    for (const char* AName :
         {"Alignment", "AutoSelect", "BeepOnError", "CaseInsensitive", "CharCase", "EchoMode", "EditMask",
          "HideSelection", "IgnoreMaskBlank", "ImmediatePost", "MaskKind",
          "LookupItems", "LookupItemsSorted", "MaxLength", "OEMConvert", "ReadOnly", "UseLeftAlignmentOnEditing",
          "ValidateOnEnter", "ButtonGlyph", "ImmediateDropDown", "ImmediatePopup", "PopupAlignment", "PopupAutoSize",
          "PopupClientEdge", "PopupHeight", "PopupMinHeight", "PopupMinWidth", "PopupSizeable", "PopupSysPanelStyle",
          "PopupWidth"})
      TqcCustomDropDownEditProperties::PublishDropDown(p, AName);
    // A value that is not a TControl casts to null and so clears the popup control.
    p.Obj("PopupControl", &T::PopupControl, [](T& A, TObject* V) { A.SetPopupControl(dynamic_cast<TControl*>(V)); },
          &TPersistent::StaticClassInfo());
    return p.Build("TqcPopupEditProperties", &TqcCustomPopupEditProperties::StaticClassInfo());
  }();
  return AInfo;
}

TqcPopupEditProperties::TqcPopupEditProperties(TPersistent* AOwner) : TqcCustomPopupEditProperties(AOwner) {
  TqcEditPropertiesChangedLock ALock(*this);
  SetImmediateDropDown(true);
  SetImmediatePopup(true);
}

TqcCustomEditClass TqcCustomPopupEditProperties::ContainerClass() { return qcEditClass<TqcPopupEdit>(); }

// ================================================================ the editor

const TClassInfo& TqcCustomPopupEdit::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    TPublisher<TqcCustomPopupEdit> p;
    return p.Build("TqcCustomPopupEdit", &TqcCustomDropDownEdit::StaticClassInfo());
  }();
  return AInfo;
}

const TClassInfo& TqcPopupEdit::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    TPublisher<TqcPopupEdit> p;
    p.Obj("Properties", [](const TqcPopupEdit& E) { return E.Properties(); },
          [](TqcPopupEdit& E, TObject* V) {
            // Reading gives the active properties, but writing goes to the editor's own ones. It
            // is ignored for null and while a repository item is set.
            if (!E.RepositoryItem() && V) E.OwnProperties()->Assign(dynamic_cast<TPersistent*>(V));
          },
          &TqcPopupEditProperties::StaticClassInfo());
    return p.Build("TqcPopupEdit", &TqcCustomPopupEdit::StaticClassInfo());
  }();
  return AInfo;
}

TqcCustomPopupEdit::TqcCustomPopupEdit(TComponent* AOwner, bool AIsInplace)
    : TqcCustomDropDownEdit(AOwner, AIsInplace, qcEditPropertiesClass<TqcPopupEditProperties>()) {}

TqcCustomPopupEdit::TqcCustomPopupEdit(TComponent* AOwner, bool AIsInplace,
                                       TqcCustomEditPropertiesClass APropertiesClass)
    : TqcCustomDropDownEdit(AOwner, AIsInplace, APropertiesClass) {}

TqcCustomPopupEdit::~TqcCustomPopupEdit() {
  // freed while open: the control goes back before the popup, its parent, goes
  if (FHeld) RestorePopupControlData();
}

void TqcCustomPopupEdit::BeforeDestruction() {
  // the control goes back to its place before the editor and its popup go
  if (FHeld) {
    // Closing normally ends in PopupWindowClosed, which restores the control and clears FHeld. The
    // second test catches the cases where that did not happen, such as a popup that is no longer
    // visible.
    if (PopupWindowIfMade() && PopupWindowIfMade()->IsPopupVisible()) PopupWindowIfMade()->ClosePopup(false);
    if (FHeld) RestorePopupControlData();
  }
  TqcCustomDropDownEdit::BeforeDestruction();
}

void TqcCustomPopupEdit::Notification(TComponent* AComponent, TOperation Operation) {
  TqcCustomDropDownEdit::Notification(AComponent, Operation);
  if (Operation != opRemove || AComponent != FHeld) return;
  // the control went while in the popup: the popup closes, nothing is restored
  FHeld = nullptr;
  FSavedParent = nullptr;
  // With FHeld already null, the restore that PopupWindowClosed asks for returns at once and does
  // not touch the dying control.
  if (PopupWindowIfMade() && PopupWindowIfMade()->IsPopupVisible()) PopupWindowIfMade()->ClosePopup(false);
}

bool TqcCustomPopupEdit::CanDropDown() { return ActiveProperties()->PopupControl() != nullptr; }

// Rejects a control that is the popup, this editor or a parent holding this editor, since moving
// it into the popup would make a window its own ancestor. For example, a panel the editor sits on
// fails the ContainsControl test. The throw comes before the base call and before
// PopupWindowShowing has moved anything.
void TqcCustomPopupEdit::DoInitPopup() {
  TControl* AControl = ActiveProperties()->PopupControl();
  if (AControl) {
    bool ACircular = AControl == PopupWindowIfMade() || AControl == this;
    if (!ACircular)
      if (auto* AContainer = dynamic_cast<TWinControl*>(AControl))
        ACircular = AContainer->ContainsControl(this);
    if (ACircular) throw Exception("Circular referencing is not allowed");
  }
  TqcCustomDropDownEdit::DoInitPopup();
}

// Records what RestorePopupControlData needs to put the control back. It must run while the
// control is still on its own parent, because Parent, bounds and Align are overwritten once the
// popup takes it.
void TqcCustomPopupEdit::SavePopupControlData() {
  TControl* AControl = ActiveProperties()->PopupControl();
  if (!AControl) return;
  FHeld = AControl;
  // Makes Notification run if the control is freed while it is in the popup.
  FHeld->FreeNotification(this);
  FSavedAlign = AControl->Align();
  if (auto* AForm = dynamic_cast<TCustomForm*>(AControl)) {
    FSavedBorderStyle = AForm->BorderStyle();
    AForm->SetBorderStyle(bsNone);
  }
  FSavedBounds = AControl->BoundsRect();
  FSavedParent = AControl->Parent();
  FSavedVisible = AControl->Visible();
}

void TqcCustomPopupEdit::RestorePopupControlData() {
  TControl* AControl = FHeld;
  if (!AControl) return;
  // Cleared first, so a nested or repeated call finds nothing to restore.
  FHeld = nullptr;
  AControl->RemoveFreeNotification(this);
  // Hidden during the move, so it does not show on its old parent with the popup's size. The saved
  // visibility comes back last.
  AControl->SetVisible(false);
  AControl->SetParent(FSavedParent);
  AControl->SetAlign(FSavedAlign);
  if (auto* AForm = dynamic_cast<TCustomForm*>(AControl)) AForm->SetBorderStyle(FSavedBorderStyle);
  // Follows the parent, since bounds are relative to it, and the alignment, since alClient would
  // override them. Saved bounds of (10, 20, 310, 170) give SetBounds(10, 20, 300, 150).
  AControl->SetBounds(FSavedBounds.Left, FSavedBounds.Top, FSavedBounds.Width(), FSavedBounds.Height());
  AControl->SetVisible(FSavedVisible);
  FSavedParent = nullptr;
}

void TqcCustomPopupEdit::PopupWindowShowing() {
  TControl* AControl = ActiveProperties()->PopupControl();
  // A control that is already held is not saved again, as that would record the popup as its
  // parent. If the property now names another control, the old one goes back first.
  if (AControl && FHeld != AControl) {
    if (FHeld) RestorePopupControlData();
    SavePopupControlData();
  }
  TqcCustomDropDownEdit::PopupWindowShowing();
  if (AControl) {
    AControl->SetParent(PopupWindow());
    AControl->SetVisible(true);
    AControl->SetAlign(alClient);
  }
}

TSize TqcCustomPopupEdit::GetPopupWindowClientPreferredSize() {
  // The held control wins over the property, which may have changed since the popup opened.
  TControl* AControl = FHeld ? FHeld : ActiveProperties()->PopupControl();
  // A control of 300 by 150 still reports that size after the popup has stretched it to 500 by
  // 400.
  if (!AControl) return TSize{0, 0};
  // the size it had on its own parent, not the popup's fill
  if (FHeld) return TSize{FSavedBounds.Width(), FSavedBounds.Height()};
  return TSize{AControl->Width(), AControl->Height()};
}

TWinControl* TqcCustomPopupEdit::GetPopupFocusedControl() {
  // Null for a control without a window of its own, which cannot take the focus.
  return dynamic_cast<TWinControl*>(ActiveProperties()->PopupControl());
}

void TqcCustomPopupEdit::PositionPopupWindowChildren(const TRect& AClientRect) {
  if (FHeld) FHeld->SetBounds(AClientRect.Left, AClientRect.Top, AClientRect.Width(), AClientRect.Height());
}

void TqcCustomPopupEdit::PopupWindowClosed() {
  // Takes the control out of the popup before the base class finishes closing.
  RestorePopupControlData();
  TqcCustomDropDownEdit::PopupWindowClosed();
}

// ================================================================ registration



void qcInitializeDropDownEdit() {
  // The combo box is registered here too, together with the popup edit. The text before the bar is
  // the short name, the rest the description.
  qcRegisterEditProperties<TqcComboBoxProperties>("TqcComboBoxProperties", "ComboBox|Represents the combo box editor");
  qcRegisterEditProperties<TqcPopupEditProperties>("TqcPopupEditProperties",
                           "PopupEdit|Represents an edit control with a dropdown list");
}

void qcFinalizeDropDownEdit() {
  // Exceptions stop here, so finalization of the rest of the program can go on.
  try {
    qcUnregisterEditProperties(qcEditPropertiesClass<TqcComboBoxProperties>());
    qcUnregisterEditProperties(qcEditPropertiesClass<TqcPopupEditProperties>());
  } catch (...) {
  }
}
