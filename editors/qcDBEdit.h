#pragma once
// Editor defaults taken from a dataset field: an editor whose properties leave a
// setting at its default asks this provider, which answers from the field while
// the field's dataset is open and with neutral fallbacks otherwise.

#include <memory>

#include "editors/qcEdit.h"

class TField;
class TqcFreeNotificator;

class TqcCustomDBEditDefaultValuesProvider : public TqcCustomEditDefaultValuesProvider {
  QM_DECLARE_CLASSINFO()
public:
  explicit TqcCustomDBEditDefaultValuesProvider(TPersistent* AOwner = nullptr);
  ~TqcCustomDBEditDefaultValuesProvider() override;
  String ClassName() const override { return "TqcCustomDBEditDefaultValuesProvider"; }

  TField* Field() const { return FField; }
  // Watches the new field; when the watched field is destroyed the provider
  // drops it, so no answer reaches a field that is gone.
  void SetField(TField* Value);

  TAlignment DefaultAlignment() const override;
  TqcEditBlobKind DefaultBlobKind() const override;
  bool CanModify() const override;
  String DefaultDisplayFormat() const override;
  String DefaultEditMask() const override;
  bool IsFloatValue() const override;
  int DefaultMaxLength() const override;
  double DefaultMaxValue() const override;
  double DefaultMinValue() const override;
  bool DefaultReadOnly() const override;
  bool DefaultRequired() const override;
  TqcCustomEditDefaultValuesProvider* GetInstance() override { return this; }
  bool IsBlob() const override;
  bool IsDisplayFormatDefined(bool AIsCurrencyValueAccepted) const override;
  bool IsValidChar(char32_t AChar) const override;
  // A field is set, it belongs to a dataset and that dataset is open.
  bool IsDataAvailable() const override;
  // Always true: callers tell a data-aware provider from a plain one by it.
  virtual bool IsDbProvider() const { return true; }

private:
  double FieldBound(bool AMax) const;
  std::unique_ptr<TqcFreeNotificator> FFreeNotificator;
  TField* FField = nullptr;
};
