#include "qcFormats.h"

#include "platform/gui/Forms.h"
#include "platform/gui/Windows.h"

#include <algorithm>
#include <memory>

#include "qcDateUtils.h"

namespace {

TqcFormatController* GlobalController = nullptr;
std::unique_ptr<TqcFormatController> OwnedController;

char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; }
bool SameLetter(char a, char b) { return Lower(a) == Lower(b); }

}  // namespace

TqcFormatControllerHooks& qcFormatControllerHooks() {
  static TqcFormatControllerHooks hooks;
  return hooks;
}

String qcDeriveCurrencyFormat(const TFormatSettings& fs) {
  String number = ",0." + String(fs.CurrencyDecimals, '0');
  String symbol;
  for (char c : fs.CurrencyString) {
    if (c == ',' || c == '.') symbol += String("'") + c + "'";
    else symbol += c;
  }
  String text = number;
  if (!symbol.empty()) {
    switch (fs.CurrencyFormat) {
      case 0: text = symbol + number; break;
      case 1: text = number + symbol; break;
      case 2: text = symbol + " " + number; break;
      case 3: text = number + " " + symbol; break;
      default: break;
    }
  }
  return text + ";-" + text;
}

String qcDeriveDateEditFormat(const String& f, bool CutMonthNames) {
  String r;
  for (size_t i = 0; i < f.size(); ++i) {
    char c = f[i];
    char l = Lower(c);
    if (l == 'd' || l == 'm') {
      bool before = i > 0 && SameLetter(f[i - 1], c);
      bool after = i + 1 < f.size() && SameLetter(f[i + 1], c);
      if (!before && !after) r += c;
    }
    r += c;
  }
  if (!CutMonthNames) return r;
  // Every run of more than three M is cut to three.
  String cut;
  for (size_t i = 0; i < r.size();) {
    size_t j = i;
    while (j < r.size() && Lower(r[j]) == 'm') ++j;
    if (j > i) {
      cut += r.substr(i, std::min<size_t>(j - i, 3));
      i = j;
    } else {
      cut += r[i++];
    }
  }
  return cut;
}

String qcDeriveStandardDateEditMask(const String& f) {
  if (LowerCase(f).find('g') != String::npos) return String();
  String r = "!";
  for (size_t i = 0; i < f.size();) {
    char l = Lower(f[i]);
    if (l != 'm' && l != 'd' && l != 'e' && l != 'y') {
      r += f[i++];
      continue;
    }
    size_t j = i;
    while (j < f.size() && Lower(f[j]) == l) ++j;
    size_t run = j - i;
    if (run >= 3) r += (l == 'e' ? "99" : l == 'y' ? "9999" : "lll");
    else r += "99";
    i = j;
  }
  return r + ";1; ";
}

TqcFormatController::TqcFormatController() {
  UseFormatSettingsConversion = false;
  if (!GlobalController) GlobalController = this;
  GetFormats();
}

TqcFormatController::~TqcFormatController() {
  if (FWindow) {
    uintptr_t w = FWindow;
    FWindow = 0;
    // A virtual call from the destructor reaches this class's own release.
    TqcFormatController::DeallocateWindow(w);
  }
  if (GlobalController == this) GlobalController = nullptr;
}

void TqcFormatController::GetFormats() {
  const TFormatSettings& fs = FormatSettings();
  CurrencyFormat = qcDeriveCurrencyFormat(fs);
  DateEditFormat = qcDeriveDateEditFormat(fs.ShortDateFormat, false);
  MaskedDateEditFormat = qcDeriveDateEditFormat(fs.ShortDateFormat, true);
  StandardDateEditMask = qcDeriveStandardDateEditMask(fs.ShortDateFormat);
  RegExprDateEditMask = qcGetDateRegExprMask(DateEditFormat, true);
  int first = (fs.FirstDayOfWeek + 1) % 7;
  FirstWeekDay = uint8_t(first < 0 ? first + 7 : first);
}

void TqcFormatController::NotifyListeners() {
  // A listener may remove itself (or another) while it is told.
  std::vector<IqcFormatChangeListener*> listeners = FListeners;
  for (IqcFormatChangeListener* l : listeners)
    if (std::find(FListeners.begin(), FListeners.end(), l) != FListeners.end()) l->FormatChanged();
}

void TqcFormatController::AddListener(IqcFormatChangeListener* Listener) {
  if (!Listener || std::find(FListeners.begin(), FListeners.end(), Listener) != FListeners.end()) return;
  if (FListeners.empty()) FWindow = AllocateWindow();
  FListeners.push_back(Listener);
}

void TqcFormatController::RemoveListener(IqcFormatChangeListener* Listener) {
  auto it = std::find(FListeners.begin(), FListeners.end(), Listener);
  if (it == FListeners.end()) return;
  FListeners.erase(it);
  if (FListeners.empty() && FWindow) {
    uintptr_t w = FWindow;
    FWindow = 0;
    DeallocateWindow(w);
  }
}

void TqcFormatController::WndProc(TqcFormatMessage& Message) {
  try {
    const char* section = reinterpret_cast<const char*>(Message.LParam);
    TqcFormatControllerHooks& hooks = qcFormatControllerHooks();
    if (Message.Msg == SettingChangeMessage && Message.WParam == 0 && section && SameText(section, "intl") &&
        (hooks.UpdateFormatSettings ? hooks.UpdateFormatSettings() : Application()->UpdateFormatSettings)) {
      if (hooks.ReadFormatSettings) hooks.ReadFormatSettings();
      else GetFormatSettings();
      GetFormats();
      NotifyListeners();
      Message.Result = 0;
    } else {
      DefaultHandler(Message);
    }
  } catch (...) {
    if (qcFormatControllerHooks().HandleException) qcFormatControllerHooks().HandleException(std::current_exception());
    else Application()->HandleException(this);
  }
}

uintptr_t TqcFormatController::AllocateWindow() {
  return reinterpret_cast<uintptr_t>(AllocateHWnd([this](TMessage& Message) { WndProc(Message); }));
}

void TqcFormatController::DeallocateWindow(uintptr_t Window) { DeallocateHWnd(reinterpret_cast<HWND>(Window)); }

void TqcFormatController::DefaultHandler(TqcFormatMessage& Message) {
  Message.Result = DefWindowProc(reinterpret_cast<HWND>(FWindow), Message.Msg, Message.WParam, Message.LParam);
}

void qcBroadcastSettingChange(const char* Section, uintptr_t WParam) {
  BroadcastMessage(WM_SETTINGCHANGE, WParam, reinterpret_cast<LPARAM>(Section));
}

TqcFormatController* qcFormatController() {
  if (!GlobalController) {
    OwnedController = std::make_unique<TqcFormatController>();
    GlobalController = OwnedController.get();
  }
  return GlobalController;
}
