// The editors' locale-dependent formats, derived from the format settings and
// derived again when the user changes the regional settings.
#pragma once

#include "platform/gui/Messages.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <vector>

#include "Classes.h"
#include "SysUtils.h"

// Told when the locale formats change.
class IqcFormatChangeListener {
public:
  virtual ~IqcFormatChangeListener() = default;
  virtual void FormatChanged() = 0;
};

// A message as the controller's hidden window receives it.
using TqcFormatMessage = TMessage;

class TqcFormatController : public TObject {
public:
  // The system's settings-change message; its long parameter points at the
  // name of the changed section, "intl" for the regional settings.
  static constexpr uint32_t SettingChangeMessage = 26;

  TqcFormatController();
  ~TqcFormatController() override;
  String ClassName() const override { return "TqcFormatController"; }

  virtual void WndProc(TqcFormatMessage& Message);
  virtual void AddListener(IqcFormatChangeListener* Listener);
  virtual void RemoveListener(IqcFormatChangeListener* Listener);
  // Derives every format field from the current format settings.
  void GetFormats();
  void NotifyListeners();

  // The hidden message window; 0 while no listener is registered.
  uintptr_t Window() const { return FWindow; }
  int ListenerCount() const { return int(FListeners.size()); }

  String CurrencyFormat;        // "<positive>;-<positive>"
  String DateEditFormat;        // short date format, single d and M doubled
  String StandardDateEditMask;  // classic mask for date input
  String MaskedDateEditFormat;  // DateEditFormat with month names cut to three letters
  String RegExprDateEditMask;   // regular-expression mask for date input, with date words
  uint8_t FirstWeekDay = 0;     // 0 = Sunday ... 6 = Saturday
  // False: texts and dates convert with the lenient reader; true: with the
  // format settings' own conversions.
  bool UseFormatSettingsConversion = false;

protected:
  // The hidden window's life and the default window procedure.
  virtual uintptr_t AllocateWindow();
  virtual void DeallocateWindow(uintptr_t Window);
  virtual void DefaultHandler(TqcFormatMessage& Message);

private:
  std::vector<IqcFormatChangeListener*> FListeners;
  uintptr_t FWindow = 0;
};

// The process-wide controller, created on first use.
TqcFormatController* qcFormatController();

// How the controller meets the application: whether the application updates its
// format settings on a regional-settings change (default: the application's
// UpdateFormatSettings), how the format settings are read again from the system
// (default GetFormatSettings), and the handler of an exception raised while a
// message is handled (default: the application's exception handling).
struct TqcFormatControllerHooks {
  std::function<bool()> UpdateFormatSettings;
  std::function<void()> ReadFormatSettings;
  std::function<void(std::exception_ptr)> HandleException;
};
TqcFormatControllerHooks& qcFormatControllerHooks();

// Sends the settings-change message with the section name to every top-level
// and hidden window, the controllers' included, as a change of the system's
// settings does (SettingsChanged of the window system, without re-reading).
void qcBroadcastSettingChange(const char* Section, uintptr_t WParam = 0);

// The derivations the controller applies, for one format-settings record.
String qcDeriveCurrencyFormat(const TFormatSettings& fs);
String qcDeriveDateEditFormat(const String& ShortDateFormat, bool CutMonthNames);
String qcDeriveStandardDateEditMask(const String& ShortDateFormat);
