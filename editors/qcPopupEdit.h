// The popup edit: a drop-down editor whose popup hosts any control of the form
// (PopupControl). While the popup is open the control lives in it and fills
// it; when it closes the control goes back to its parent, alignment, bounds,
// visibility and, for a form, its border.
#pragma once

#include "editors/qcDropDownEdit.h"

class TqcPopupEditPopupWindowViewInfo : public TqcCustomEditPopupWindowViewInfo {
public:
  String ClassName() const override { return "TqcPopupEditPopupWindowViewInfo"; }
  // Without visual styles a 3D frame adds an inactive-border and a face ring.
  void DrawFrame(TqcCanvas& ACanvas, TRect& R) override;
};

class TqcPopupEditPopupWindow : public TqcCustomEditPopupWindow {
public:
  explicit TqcPopupEditPopupWindow(TWinControl* AOwnerControl);
  String ClassName() const override { return "TqcPopupEditPopupWindow"; }
};

class TqcCustomPopupEditProperties : public TqcCustomDropDownEditProperties {
  QM_DECLARE_CLASSINFO()
public:
  explicit TqcCustomPopupEditProperties(TPersistent* AOwner = nullptr);
  ~TqcCustomPopupEditProperties() override;

  static TqcCustomEditClass ContainerClass();
  void Assign(const TPersistent* Source) override;
  TqcCustomEditClass GetContainerClass() const override { return ContainerClass(); }
  TqcCustomEditPopupWindow* CreatePopupWindowObject(TqcCustomDropDownEdit* AEdit) const override;
  bool PopupWindowCapturesFocus() const override { return true; }
  bool PopupSuppliesEditValue() const override { return false; }
  void FreeNotification(TComponent* AComponent) override;

  TControl* PopupControl() const { return FPopupControl; }
  void SetPopupControl(TControl* Value);

private:
  TControl* FPopupControl = nullptr;
  // Tells the properties when the control is freed.
  std::unique_ptr<TqcFreeNotificator> FNotificator;
};

class TqcPopupEditProperties : public TqcCustomPopupEditProperties {
  QM_DECLARE_CLASSINFO()
public:
  explicit TqcPopupEditProperties(TPersistent* AOwner = nullptr);
};

class TqcCustomPopupEdit : public TqcCustomDropDownEdit {
public:
  TqcCustomPopupEdit(TComponent* AOwner = nullptr, bool AIsInplace = false);
  ~TqcCustomPopupEdit() override;
  String ClassName() const override { return "TqcCustomPopupEdit"; }
  static const TClassInfo& StaticClassInfo();
  const TClassInfo* ClassInfo() const override { return &StaticClassInfo(); }
  void BeforeDestruction() override;

  TqcCustomPopupEditProperties* ActiveProperties() const {
    return static_cast<TqcCustomPopupEditProperties*>(GetActiveProperties());
  }

  virtual void RestorePopupControlData();
  virtual void SavePopupControlData();

  bool CanDropDown() override;
  void DoInitPopup() override;
  void PopupWindowShowing() override;
  TSize GetPopupWindowClientPreferredSize() override;
  TWinControl* GetPopupFocusedControl() override;
  void PositionPopupWindowChildren(const TRect& AClientRect) override;
  void PopupWindowClosed() override;
  // The control is in the popup now.
  bool IsPopupControlHeld() const { return FHeld != nullptr; }

protected:
  TqcCustomPopupEdit(TComponent* AOwner, bool AIsInplace, TqcCustomEditPropertiesClass APropertiesClass);
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  // What the control had before it went into the popup.
  TControl* FHeld = nullptr;
  TAlign FSavedAlign = alNone;
  TRect FSavedBounds;
  TWinControl* FSavedParent = nullptr;
  bool FSavedVisible = false;
  TFormBorderStyle FSavedBorderStyle = bsSizeable;
};

class TqcPopupEdit : public TqcCustomPopupEdit {
public:
  TqcPopupEdit(TComponent* AOwner = nullptr, bool AIsInplace = false) : TqcCustomPopupEdit(AOwner, AIsInplace) {}
  String ClassName() const override { return "TqcPopupEdit"; }
  static const TClassInfo& StaticClassInfo();
  const TClassInfo* ClassInfo() const override { return &StaticClassInfo(); }
  TqcPopupEditProperties* Properties() const { return static_cast<TqcPopupEditProperties*>(GetActiveProperties()); }
  TqcPopupEditProperties* OwnProperties() const {
    return static_cast<TqcPopupEditProperties*>(TqcCustomEdit::Properties());
  }
};
