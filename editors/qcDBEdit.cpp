/*
 * Answers an editor's questions about its defaults, such as alignment, length, bounds and whether
 * it may be changed, from one bound TField. Each answer first passes IsDataAvailable, so a missing
 * field or a closed dataset gives a fallback instead of a read from the field. SetField changes
 * FField and moves the free notificator's watch with it, which lets the provider drop the pointer
 * when the field is destroyed. Answers that depend on the kind of field come from its data type or
 * from a dynamic_cast to its class.
 */
#include "editors/qcDBEdit.h"

#include "controls/qcContainer.h"
#include "platform/db/DB.h"
#include "platform/rtl/SysUtils.h"

namespace qcDBEditDetail {

bool IsFloatType(TFieldType AType) { return AType == ftFloat || AType == ftCurrency || AType == ftBCD; }

// A float bound as the field shows it: written with the field's precision and
// read back, so an editor never offers more digits than the field keeps.
double RoundToPrecision(double AValue, int APrecision) {
  double AResult = AValue;
  // With 123.456 and a precision of 4 the text is 123.5, and so is the result. Text that can't be
  // read back leaves the bound unrounded.
  if (!TryStrToFloat(FloatToStrF(AValue, ffGeneral, APrecision, 0), AResult)) return AValue;
  return AResult;
}

}  // namespace qcDBEditDetail

const TClassInfo& TqcCustomDBEditDefaultValuesProvider::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    TPublisher<TqcCustomDBEditDefaultValuesProvider> p;
    return p.Build("TqcCustomDBEditDefaultValuesProvider", &TqcCustomEditDefaultValuesProvider::StaticClassInfo());
  }();
  return AInfo;
}

TqcCustomDBEditDefaultValuesProvider::TqcCustomDBEditDefaultValuesProvider(TPersistent* AOwner)
    : TqcCustomEditDefaultValuesProvider(AOwner), FFreeNotificator(std::make_unique<TqcFreeNotificator>()) {
  // Only the field still held is dropped; a notice from another component changes nothing.
  FFreeNotificator->OnFreeNotification = [this](TComponent* ASender) {
    if (ASender == FField) SetField(nullptr);
  };
}

TqcCustomDBEditDefaultValuesProvider::~TqcCustomDBEditDefaultValuesProvider() {
  // The watch ends and the callback is emptied before the members go, so no late notice calls into
  // a half-destroyed provider.
  FFreeNotificator->RemoveSender(FField);
  FFreeNotificator->OnFreeNotification = nullptr;
}

void TqcCustomDBEditDefaultValuesProvider::SetField(TField* Value) {
  if (FField == Value) return;
  // The field may be mid-destruction here: stop watching it before forgetting it.
  FFreeNotificator->RemoveSender(FField);
  FField = Value;
  FFreeNotificator->AddSender(FField);
}

bool TqcCustomDBEditDefaultValuesProvider::IsDataAvailable() const {
  return FField != nullptr && FField->DataSet() != nullptr && FField->DataSet()->Active();
}

TAlignment TqcCustomDBEditDefaultValuesProvider::DefaultAlignment() const {
  if (!IsDataAvailable()) return taLeftJustify;
  switch (FField->Alignment()) {
    case faRightJustify: return taRightJustify;
    case faCenter: return taCenter;
    default: return taLeftJustify;
  }
}

TqcEditBlobKind TqcCustomDBEditDefaultValuesProvider::DefaultBlobKind() const {
  if (!IsDataAvailable()) return ebkNone;
  // A type without a case here gives ebkNone, so that answer alone doesn't rule out a blob; IsBlob
  // asks the field itself.
  switch (FField->DataType()) {
    case ftMemo:
    case ftFmtMemo: return ebkMemo;
    case ftGraphic: return ebkPicture;
    case ftParadoxOle:
    case ftDBaseOle: return ebkOle;
    default: return ebkNone;
  }
}

bool TqcCustomDBEditDefaultValuesProvider::CanModify() const {
  // The field's own test covers a lookup field through its key fields.
  return IsDataAvailable() && !FField->ReadOnly() && FField->CanModify();
}

String TqcCustomDBEditDefaultValuesProvider::DefaultDisplayFormat() const {
  if (!IsDataAvailable()) return String();
  // A date field's format counts in IsDisplayFormatDefined but isn't returned here, where only
  // numeric fields answer.
  if (auto* ANumeric = dynamic_cast<TNumericField*>(FField)) return ANumeric->DisplayFormat();
  return String();
}

String TqcCustomDBEditDefaultValuesProvider::DefaultEditMask() const {
  return IsDataAvailable() ? FField->EditMask() : String();
}

bool TqcCustomDBEditDefaultValuesProvider::IsFloatValue() const {
  return IsDataAvailable() && qcDBEditDetail::IsFloatType(FField->DataType());
}

int TqcCustomDBEditDefaultValuesProvider::DefaultMaxLength() const {
  if (!IsDataAvailable()) return 0;
  TFieldType AType = FField->DataType();
  return AType == ftString || AType == ftWideString ? FField->Size() : 0;
}

double TqcCustomDBEditDefaultValuesProvider::FieldBound(bool AMax) const {
  // 0.0 comes back for a closed dataset and for field classes not tested below, so a caller can't
  // tell it from a real bound of zero.
  if (!IsDataAvailable()) return 0.0;
  if (auto* AInteger = dynamic_cast<TIntegerField*>(FField))
    return double(AMax ? AInteger->MaxValue() : AInteger->MinValue());
  if (auto* AFloat = dynamic_cast<TFloatField*>(FField))
    return qcDBEditDetail::RoundToPrecision(AMax ? AFloat->MaxValue() : AFloat->MinValue(), AFloat->Precision());
  // The BCD bounds are integers scaled by 10000: 125000 gives 12.5. The cast to double comes
  // before the division, so the fraction isn't cut off.
  if (auto* ABCD = dynamic_cast<TBCDField*>(FField))
    return double(AMax ? ABCD->MaxValue() : ABCD->MinValue()) / 10000.0;
  return 0.0;
}

double TqcCustomDBEditDefaultValuesProvider::DefaultMaxValue() const { return FieldBound(true); }

double TqcCustomDBEditDefaultValuesProvider::DefaultMinValue() const { return FieldBound(false); }

bool TqcCustomDBEditDefaultValuesProvider::DefaultReadOnly() const {
  // Unlike the other yes-or-no answers, this one is true when no data is available.
  return !IsDataAvailable() || FField->ReadOnly();
}

bool TqcCustomDBEditDefaultValuesProvider::DefaultRequired() const {
  return IsDataAvailable() && FField->Required();
}

bool TqcCustomDBEditDefaultValuesProvider::IsBlob() const { return IsDataAvailable() && FField->IsBlob(); }

bool TqcCustomDBEditDefaultValuesProvider::IsDisplayFormatDefined(bool AIsCurrencyValueAccepted) const {
  if (!IsDataAvailable()) return false;
  // A currency flag counts as a format only if the caller accepts currency values. Otherwise a
  // float or BCD field falls through to the numeric test, so a currency field with an empty
  // DisplayFormat gives true with the argument set and false without it.
  if (auto* AFloat = dynamic_cast<TFloatField*>(FField))
    if (AFloat->Currency() && AIsCurrencyValueAccepted) return true;
  if (auto* ABCD = dynamic_cast<TBCDField*>(FField))
    if (ABCD->Currency() && AIsCurrencyValueAccepted) return true;
  if (auto* ANumeric = dynamic_cast<TNumericField*>(FField)) return !ANumeric->DisplayFormat().empty();
  if (auto* ADateTime = dynamic_cast<TDateTimeField*>(FField)) return !ADateTime->DisplayFormat().empty();
  if (auto* AAggregate = dynamic_cast<TAggregateField*>(FField))
    return (AAggregate->Currency() && AIsCurrencyValueAccepted) || !AAggregate->DisplayFormat().empty();
  return false;
}

bool TqcCustomDBEditDefaultValuesProvider::IsValidChar(char32_t AChar) const {
  return IsDataAvailable() && FField->IsValidChar(AChar);
}
