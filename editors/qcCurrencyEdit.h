// The currency editor: a text editor for a number shown with a display format
// (by default the locale's currency format) and typed as a plain decimal
// number in the locale's format.
#pragma once

#include "editors/qcFormats.h"
#include "editors/qcTextEdit.h"

// Which optional values of the currency properties are set.
class TqcCurrencyEditPropertiesValues : public TqcTextEditPropertiesValues {
  QM_DECLARE_CLASSINFO()
public:
  void Assign(const TPersistent* Source) override;
  void RestoreDefaults() override;
  bool DisplayFormat = false;
};

// A typed text as a number: the locale's thousand separators removed, then
// read in the locale's format. Fails (AValue 0) unless the value is 0 or its
// magnitude lies in 5e-324 .. 1.7e308.
bool qcCurrencyTextToValue(const String& AText, double& AValue);

// Text helpers of the number editors (this one and the calculator edit).
namespace qcNumberEditText {
// Null, Empty, or an empty text (a reference is followed).
bool IsEmptyValue(const Variant& V);
// The value as text, or an empty text where it has none (an array); never
// raises.
String PlainText(const Variant& V);
// AText as it reads with AInserted typed over the selection, which is first
// clamped to the text; ARest is given the text without the selection.
String TypedText(const String& AText, int ASelStart, int ASelLength, const String& AInserted, String& ARest);
// How many of the bytes AFrom .. ATo - 1 of AText are digits.
int CountDigits(const String& AText, size_t AFrom, size_t ATo);
}  // namespace qcNumberEditText

class TqcCustomCurrencyEditProperties : public TqcCustomTextEditProperties, public IqcFormatChangeListener {
  QM_DECLARE_CLASSINFO()
public:
  explicit TqcCustomCurrencyEditProperties(TPersistent* AOwner = nullptr);
  ~TqcCustomCurrencyEditProperties() override;

  static TqcCustomEditClass ContainerClass();

  // ---- overrides
  void Assign(const TPersistent* Source) override;
  TqcCustomEditClass GetContainerClass() const override { return ContainerClass(); }
  const TClassInfo* GetAssignedValuesClass() const override;
  bool IsDisplayValueFormatted(bool AEditFocused) const override { return !AEditFocused; }
  bool IsValueBoundsDefined() const override { return true; }
  void PrepareDisplayValue(const Variant& AEditValue, Variant& DisplayValue, bool AEditFocused) const override;
  void GetDisplayText(const Variant& AEditValue, String& DisplayText) const override;
  // A text that does not convert fails with the text editor's error text; a
  // valid one becomes the edit value (a number, or Null or 0 when empty).
  void ValidateDisplayValue(Variant& DisplayValue, String& ErrorText, bool& Error, TObject* AEdit) override;
  // IqcFormatChangeListener
  void FormatChanged() override;

  // The edit value of a display text: the number it converts to; otherwise
  // Null when Nullable, else the currency 0.
  Variant DisplayValueToEditValue(const String& AText) const;
  // Whether typing Key with the selection [ASelStart, ASelStart + ASelLength)
  // of AText is accepted; Key becomes the character to insert ("," and "."
  // become the decimal separator unless the thousand separator may be typed).
  bool IsTypedCharValid(const String& AText, int ASelStart, int ASelLength, char32_t& Key) const;

  // ---- settings
  int DecimalPlaces() const { return FDecimalPlaces; }
  void SetDecimalPlaces(int Value);
  // The own text when assigned, else the provider's, else the locale's currency format.
  String DisplayFormat() const;
  void SetDisplayFormat(const String& Value);
  bool IsDisplayFormatStored() const { return CurrencyValues()->DisplayFormat; }
  bool FormatChanging() const { return FFormatChanging; }
  bool Nullable() const { return FNullable; }
  void SetNullable(bool Value);
  const String& NullString() const { return FNullString; }
  void SetNullString(const String& Value);
  bool UseThousandSeparator() const { return FUseThousandSeparator; }
  void SetUseThousandSeparator(bool Value);
  TqcCurrencyEditPropertiesValues* CurrencyValues() const {
    return static_cast<TqcCurrencyEditPropertiesValues*>(AssignedValues());
  }

private:
  int FDecimalPlaces = 2;
  String FDisplayFormat;
  bool FFormatChanging = false;
  bool FNullable = true;
  String FNullString;
  bool FUseThousandSeparator = false;
};

class TqcCurrencyEditProperties : public TqcCustomCurrencyEditProperties {
  QM_DECLARE_CLASSINFO()
public:
  using TqcCustomCurrencyEditProperties::TqcCustomCurrencyEditProperties;
};

class TqcCustomCurrencyEdit : public TqcCustomTextEdit, public IqcFormatChangeListener {
public:
  TqcCustomCurrencyEdit(TComponent* AOwner, bool AIsInplace);
  ~TqcCustomCurrencyEdit() override;
  String ClassName() const override { return "TqcCustomCurrencyEdit"; }
  static const TClassInfo& StaticClassInfo();
  const TClassInfo* ClassInfo() const override { return &StaticClassInfo(); }

  TqcCustomCurrencyEditProperties* ActiveProperties() const {
    return static_cast<TqcCustomCurrencyEditProperties*>(GetActiveProperties());
  }
  // 0 for Null and for a text that converts to nothing or to 0; else the number.
  double Value() const;
  // Brought into MinValue .. MaxValue when they differ.
  void SetValue(double AValue);

  // ---- overrides
  void DoEditKeyPress(char32_t& Key) override;
  void PropertiesChanged(TObject* Sender) override;
  // IqcFormatChangeListener
  void FormatChanged() override;
};

class TqcCurrencyEdit : public TqcCustomCurrencyEdit {
public:
  TqcCurrencyEdit(TComponent* AOwner = nullptr, bool AIsInplace = false) : TqcCustomCurrencyEdit(AOwner, AIsInplace) {}
  String ClassName() const override { return "TqcCurrencyEdit"; }
  static const TClassInfo& StaticClassInfo();
  const TClassInfo* ClassInfo() const override { return &StaticClassInfo(); }
  TqcCurrencyEditProperties* Properties() const {
    return static_cast<TqcCurrencyEditProperties*>(GetActiveProperties());
  }
  TqcCurrencyEditProperties* OwnProperties() const {
    return static_cast<TqcCurrencyEditProperties*>(TqcCustomEdit::Properties());
  }
  void SetProperties(TqcCurrencyEditProperties* Value);
};

// Registers the currency properties under "CurrencyEdit|Represents an editor
// enabling editing currency data".
void qcInitializeCurrencyEdit();
void qcFinalizeCurrencyEdit();
