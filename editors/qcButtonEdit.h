// The button editor: a mask editor with embedded edit buttons whose clicks
// the application handles; a new one shows one ellipsis button.
#pragma once

#include "editors/qcMaskEdit.h"

class TqcCustomButtonEditProperties : public TqcCustomMaskEditProperties {
  QM_DECLARE_CLASSINFO()
public:
  explicit TqcCustomButtonEditProperties(TPersistent* AOwner = nullptr);
  static TqcCustomEditClass ContainerClass();
  TqcCustomEditClass GetContainerClass() const override { return ContainerClass(); }
};

class TqcButtonEditProperties : public TqcCustomButtonEditProperties {
  QM_DECLARE_CLASSINFO()
public:
  using TqcCustomButtonEditProperties::TqcCustomButtonEditProperties;
};

class TqcCustomButtonEdit : public TqcCustomMaskEdit {
public:
  TqcCustomButtonEdit(TComponent* AOwner, bool AIsInplace);
  String ClassName() const override { return "TqcCustomButtonEdit"; }
  static const TClassInfo& StaticClassInfo();
  const TClassInfo* ClassInfo() const override { return &StaticClassInfo(); }

protected:
  TqcCustomButtonEdit(TComponent* AOwner, bool AIsInplace, TqcCustomEditPropertiesClass APropertiesClass);
};

class TqcButtonEdit : public TqcCustomButtonEdit {
public:
  TqcButtonEdit(TComponent* AOwner = nullptr, bool AIsInplace = false) : TqcCustomButtonEdit(AOwner, AIsInplace) {}
  String ClassName() const override { return "TqcButtonEdit"; }
  static const TClassInfo& StaticClassInfo();
  const TClassInfo* ClassInfo() const override { return &StaticClassInfo(); }
  // The properties in effect.
  TqcButtonEditProperties* Properties() const {
    return static_cast<TqcButtonEditProperties*>(GetActiveProperties());
  }
  TqcButtonEditProperties* OwnProperties() const {
    return static_cast<TqcButtonEditProperties*>(TqcCustomEdit::Properties());
  }
  // Unless a repository item is set: assigns to the own properties.
  void SetProperties(TqcButtonEditProperties* Value);
};

// Registers the button editor's properties under
// "ButtonEdit|Represents an edit control with embedded buttons".
void qcInitializeButtonEdit();
void qcFinalizeButtonEdit();
