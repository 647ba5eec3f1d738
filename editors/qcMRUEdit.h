// The most-recently-used editor: a combo box whose list remembers the texts
// entered in it, newest first (found again without regard to case), with an
// optional ellipsis button beside the drop-down button. The unit publishes
// the properties only; the editor is TqcCustomMRUEdit.
#pragma once

#include "editors/qcComboBox.h"

class TqcCustomMRUEditProperties : public TqcCustomComboBoxProperties {
  QM_DECLARE_CLASSINFO()
public:
  explicit TqcCustomMRUEditProperties(TPersistent* AOwner = nullptr);

  static TqcCustomEditClass ContainerClass();
  // Copies the MRU settings; from other MRU properties the remembered texts too.
  void Assign(const TPersistent* Source) override;
  // The buttons follow ShowEllipsis and ButtonGlyph before the change is told.
  void Changed() override;
  TqcCustomEditClass GetContainerClass() const override { return ContainerClass(); }
  // A successful validation by an MRU editor remembers its text.
  void ValidateDisplayValue(Variant& DisplayValue, String& ErrorText, bool& Error, TObject* AEdit) override;

  // Puts a non-empty text at the top: moved when the list has it (case
  // ignored), else inserted, and the list trimmed to MaxItemCount.
  void AddItem(const String& AText);

  int MaxItemCount() const { return FMaxItemCount; }
  // Negative values are 0 (no limit); the list is trimmed at once.
  void SetMaxItemCount(int Value);
  bool ShowEllipsis() const { return FShowEllipsis; }
  void SetShowEllipsis(bool Value);
  // The ellipsis button was clicked (the sender is the editor). It stands in
  // for the indexed button event of other editors' properties.
  TNotifyEvent OnButtonClick;

private:
  void TrimItems();
  void UpdateButtons();
  int FMaxItemCount = 0;
  bool FShowEllipsis = true;
  bool FUpdatingButtons = false;
};

class TqcMRUEditProperties : public TqcCustomMRUEditProperties {
  QM_DECLARE_CLASSINFO()
public:
  using TqcCustomMRUEditProperties::TqcCustomMRUEditProperties;
};

class TqcCustomMRUEdit : public TqcCustomComboBox {
public:
  TqcCustomMRUEdit(TComponent* AOwner = nullptr, bool AIsInplace = false);
  String ClassName() const override { return "TqcCustomMRUEdit"; }
  static const TClassInfo& StaticClassInfo();
  const TClassInfo* ClassInfo() const override { return &StaticClassInfo(); }

  TqcCustomMRUEditProperties* ActiveProperties() const {
    return static_cast<TqcCustomMRUEditProperties*>(GetActiveProperties());
  }
  // The text when the editor was entered.
  const String& TextAtEnter() const { return FTextAtEnter; }
  // Remembers the current text when the editor accepts changes.
  void AddCurrentText();
  // Called by the properties after a successful validation.
  void TextValidated();

  // ---- overrides
  void PostEditValue() override;
  void DoButtonClick(int AIndex) override;

protected:
  TqcCustomMRUEdit(TComponent* AOwner, bool AIsInplace, TqcCustomEditPropertiesClass APropertiesClass);
  void DoEnter() override;

private:
  bool AcceptsChanges();
  String FTextAtEnter;
  // Set when a validation just remembered the text, so that the post that
  // follows it does not remember it a second time.
  bool FSkipPostRemember = false;
};

// Registers the MRU properties; shut-down undoes it.
void qcInitializeMRUEdit();
void qcFinalizeMRUEdit();
