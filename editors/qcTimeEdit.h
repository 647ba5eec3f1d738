// The time editor: a spin editor with a fixed mask that edits the time of day
// of a date-time value section by section (hours, minutes, seconds and, in
// the 12-hour formats, the designator). The date part of the value is kept
// and added back to every time typed or stepped.
#pragma once

#include "editors/qcFormats.h"
#include "editors/qcSpinEdit.h"

enum TqcTimeEditTimeFormat { tfHourMinSec = 0, tfHourMin = 1, tfHour = 2 };
const TTypeInfo* TypeInfo_TqcTimeEditTimeFormat();

// The display format of a time format ("hh:nn:ss ampm", "hh:nn", ...).
String qcTimeEditDisplayFormat(TqcTimeEditTimeFormat AFormat, bool AUse24HourFormat);
// The edit mask of a time format; the 12-hour masks end in one "c" for each
// code point of the locale's afternoon designator.
String qcTimeEditMask(TqcTimeEditTimeFormat AFormat, bool AUse24HourFormat);
// The characters of the time part of a text: 8, 5 or 2.
int qcTimeEditTimePartLength(TqcTimeEditTimeFormat AFormat);

class TqcCustomTimeEditProperties : public TqcCustomSpinEditProperties, public IqcFormatChangeListener {
  QM_DECLARE_CLASSINFO()
public:
  explicit TqcCustomTimeEditProperties(TPersistent* AOwner = nullptr);
  ~TqcCustomTimeEditProperties() override;

  static TqcCustomEditClass ContainerClass();

  // ---- overrides
  void Assign(const TPersistent* Source) override;
  TqcCustomEditClass GetContainerClass() const override { return ContainerClass(); }
  bool IsEditValueValid(Variant& EditValue, bool AEditFocused) const override;
  bool IsDisplayValueValid(Variant& DisplayValue, bool AEditFocused) const override;
  // Null: midnight while focused, else ""; a text is read as a date-time
  // first; a number or date in the display format (the date too, unfocused,
  // with ShowDate). Other values raise EConvertError "Could not convert to time".
  void PrepareDisplayValue(const Variant& AEditValue, Variant& DisplayValue, bool AEditFocused) const override;
  // Grid cells: the value in the display format; nothing for a value that is no time.
  void GetDisplayText(const Variant& AEditValue, String& DisplayText) const override;
  // The mask's validation, then the text must read as a time of day; the
  // value becomes a date-time with the kept date part of the editor.
  void ValidateDisplayValue(Variant& DisplayValue, String& ErrorText, bool& Error, TObject* AEdit) override;
  void ValidateBounds(Variant& DisplayValue, String& ErrorText, bool& Error, TObject* AEdit) override;
  Variant TextToValue(const String& AText) const override;
  // IqcFormatChangeListener: the mask is set again (the 12-hour designator may differ).
  void FormatChanged() override;

  // A text as the time of day added to ADatePart (subtracted for a negative
  // date); false when it is no time.
  bool TryTextToTime(const String& AText, double ADatePart, TDateTime& AValue) const;
  String DisplayFormat() const { return qcTimeEditDisplayFormat(FTimeFormat, FUse24HourFormat); }
  int TimePartLength() const { return qcTimeEditTimePartLength(FTimeFormat); }
  // Sets the mask of the current format.
  void UpdateEditMask();

  // ---- settings
  bool ShowDate() const { return FShowDate; }
  void SetShowDate(bool Value);
  TqcTimeEditTimeFormat TimeFormat() const { return FTimeFormat; }
  void SetTimeFormat(TqcTimeEditTimeFormat Value);
  bool Use24HourFormat() const { return FUse24HourFormat; }
  void SetUse24HourFormat(bool Value);

private:
  bool FShowDate = false;
  TqcTimeEditTimeFormat FTimeFormat = tfHourMinSec;
  bool FUse24HourFormat = true;
};

class TqcTimeEditProperties : public TqcCustomTimeEditProperties {
  QM_DECLARE_CLASSINFO()
public:
  using TqcCustomTimeEditProperties::TqcCustomTimeEditProperties;
};

class TqcCustomTimeEdit : public TqcCustomSpinEdit {
public:
  TqcCustomTimeEdit(TComponent* AOwner, bool AIsInplace);
  String ClassName() const override { return "TqcCustomTimeEdit"; }
  static const TClassInfo& StaticClassInfo();
  const TClassInfo* ClassInfo() const override { return &StaticClassInfo(); }

  TqcCustomTimeEditProperties* ActiveProperties() const {
    return static_cast<TqcCustomTimeEditProperties*>(GetActiveProperties());
  }
  // The time of day of the edit value (0 for Null).
  TDateTime Time() const;
  // The edit value becomes the time added to the kept date part.
  void SetTime(TDateTime Value);
  // The date part kept from the last value set.
  double DatePart() const { return FDatePart; }
  // The section under the caret: 'H', 'N', 'S' or 'A' (the designator).
  char CurrentSection();
  // Selects the section a step changes.
  void SelectSection(char ASection);
  // The step of a section for a step kind (negative for a decrease).
  double SectionIncrement(char ASection, int AKind) const;

  // ---- overrides
  bool DoIncrement(int AKind) override;
  void DoEditKeyDown(Word& Key, TShiftState Shift) override;
  void DoEditKeyPress(char32_t& Key) override;
  void InternalSetEditValue(const Variant& Value, bool AValidateEditValue) override;

protected:
  TqcCustomTimeEdit(TComponent* AOwner, bool AIsInplace, TqcCustomEditPropertiesClass APropertiesClass);

private:
  // Whether a digit typed at the caret fits the section it lands in.
  bool IsTypedDigitValid(char ASection, char32_t Key);
  double FDatePart = 0;
  bool FSwallowBackspace = false;
};

class TqcTimeEdit : public TqcCustomTimeEdit {
public:
  TqcTimeEdit(TComponent* AOwner = nullptr, bool AIsInplace = false) : TqcCustomTimeEdit(AOwner, AIsInplace) {}
  String ClassName() const override { return "TqcTimeEdit"; }
  static const TClassInfo& StaticClassInfo();
  const TClassInfo* ClassInfo() const override { return &StaticClassInfo(); }
  TqcTimeEditProperties* Properties() const { return static_cast<TqcTimeEditProperties*>(GetActiveProperties()); }
  TqcTimeEditProperties* OwnProperties() const {
    return static_cast<TqcTimeEditProperties*>(TqcCustomEdit::Properties());
  }
  void SetProperties(TqcTimeEditProperties* Value);
};

// Registers the time properties under "TimeEdit|Represents an editor displaying time values".
void qcInitializeTimeEdit();
void qcFinalizeTimeEdit();
