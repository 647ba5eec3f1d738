// Properties, owners and providers that the edit-properties tests share.
#pragma once

#include <functional>
#include <vector>

#include "editors/qcEdit.h"

namespace edit_properties_test {

// Publishes every shared setting; validation and the display-format options can
// be switched on, and SetAlignment can be made to fail.
class TTestEditProperties : public TqcCustomEditProperties {
  QM_DECLARE_CLASSINFO()
public:
  explicit TTestEditProperties(TPersistent* AOwner = nullptr) : TqcCustomEditProperties(AOwner) {}
  bool Validates = false;
  TqcEditDisplayFormatOptions Options = 0;
  bool FailAlignment = false;
  bool CanValidate() const override { return Validates; }
  TqcEditDisplayFormatOptions GetDisplayFormatOptions() const override { return Options; }
  void SetAlignment(const TqcEditAlignment* Value) override {
    if (FailAlignment) throw Exception("alignment refused");
    TqcCustomEditProperties::SetAlignment(Value);
  }
};

inline const TClassInfo& TTestEditProperties::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    TPublisher<TTestEditProperties> p;
    for (const char* AName : {"Alignment", "AutoSelect", "BeepOnError", "Buttons", "ClearKey", "ClickKey",
                              "ImmediatePost", "ReadOnly", "UseLeftAlignmentOnEditing", "ValidateOnEnter"})
      TqcCustomEditProperties::Publish(p, AName);
    return p.Build("TTestEditProperties", &TqcCustomEditProperties::StaticClassInfo());
  }();
  return AInfo;
}

// Stands in for the editor control: properties ask an owner's class name
// whether it is an editor.
class TFakeEdit : public TComponent {
  QM_DECLARE_CLASSINFO()
public:
  explicit TFakeEdit(TComponent* AOwner = nullptr) : TComponent(AOwner) {}
  void SetState(TComponentState AState) { SetComponentState(AState); }
};
inline const TClassInfo& TFakeEdit::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    TPublisher<TFakeEdit> p;
    return p.Build("TqcCustomEdit", &TComponent::StaticClassInfo());
  }();
  return AInfo;
}

// A provider with settable answers; it can claim another provider as its instance.
class TTestProvider : public TqcCustomEditDefaultValuesProvider {
public:
  TAlignment Alignment = taRightJustify;
  bool ReadOnlyAnswer = true;
  bool FormatDefined = true;
  std::vector<bool> FormatQuestions;
  TqcCustomEditDefaultValuesProvider* Instance = nullptr;
  TAlignment DefaultAlignment() const override { return Alignment; }
  bool DefaultReadOnly() const override { return ReadOnlyAnswer; }
  bool IsDisplayFormatDefined(bool AIsCurrencyValueAccepted) const override {
    const_cast<TTestProvider*>(this)->FormatQuestions.push_back(AIsCurrencyValueAccepted);
    return FormatDefined;
  }
  TqcCustomEditDefaultValuesProvider* GetInstance() override { return Instance; }
};

// Counts the change notices of a properties object.
struct TNoticeCounter {
  int Count = 0;
  explicit TNoticeCounter(TqcCustomEditProperties& AProperties) {
    AProperties.OnPropertiesChanged = [this](TObject*) { ++Count; };
  }
};

}  // namespace edit_properties_test
