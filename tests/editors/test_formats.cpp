#include <gtest/gtest.h>

#include "locales.h"
#include "qcDateUtils.h"
#include "qcFormats.h"
#include "platform/gui/Forms.h"
#include "qcRegExpr.h"

namespace {

class Formats : public ::testing::Test {
protected:
  TFormatSettings saved = FormatSettings();
  void TearDown() override {
    FormatSettings() = saved;
    qcFormatControllerHooks() = TqcFormatControllerHooks();
    qcFormatController()->UseFormatSettingsConversion = false;
    qcFormatController()->GetFormats();
  }
};

struct Listener : IqcFormatChangeListener {
  int calls = 0;
  std::function<void()> action;
  void FormatChanged() override {
    ++calls;
    if (action) action();
  }
};

// Counts the settings-change and close messages that reach the default window
// procedure (the window system sends its hidden window others of its own).
class CountingController : public TqcFormatController {
public:
  int defaults = 0;

protected:
  void DefaultHandler(TqcFormatMessage& m) override {
    if (m.Msg == SettingChangeMessage || m.Msg == 0x0010) ++defaults;
    TqcFormatController::DefaultHandler(m);
  }
};

bool MaskAccepts(const String& mask, const String& text) {
  TqcRegExpr re;
  TStringStream s(mask);
  re.Compile(&s);
  size_t pos = 0;
  while (pos < text.size()) {
    char32_t c = Utf8Next(text, pos);
    if (!re.Next(c)) return false;
  }
  return re.IsFinal();
}

}  // namespace

TEST_F(Formats, DerivedFormatsForSeveralLocales) {
  struct Case {
    const char* locale; const char* currency; const char* dateEdit; const char* standardMask; int firstWeekDay;
    const char* sampleDate;
  } cases[] = {
      {"en-US", "$,0.00;-$,0.00", "MM/dd/yyyy", "!99/99/9999;1; ", 0, "1/15/2024"},
      {"de-DE", ",0.00 €;-,0.00 €", "dd.MM.yyyy", "!99.99.9999;1; ", 1, "15.01.2024"},
      {"nl-NL", "€ ,0.00;-€ ,0.00", "dd-MM-yyyy", "!99-99-9999;1; ", 1, "5-1-2024"},
      {"fr-FR", ",0.00 €;-,0.00 €", "dd/MM/yyyy", "!99/99/9999;1; ", 1, "15/févr./2024"},
      {"ja-JP", "¥,0.;-¥,0.", "yyyy/MM/dd", "!9999/99/99;1; ", 0, "2024/1月/15"},
  };
  for (auto& c : cases) {
    FormatSettings() = TestLocale(c.locale);
    TqcFormatController f;
    EXPECT_EQ(f.CurrencyFormat, c.currency) << c.locale;
    EXPECT_EQ(f.DateEditFormat, c.dateEdit) << c.locale;
    EXPECT_EQ(f.MaskedDateEditFormat, c.dateEdit) << c.locale;
    EXPECT_EQ(f.StandardDateEditMask, c.standardMask) << c.locale;
    EXPECT_EQ(f.FirstWeekDay, c.firstWeekDay) << c.locale;
    EXPECT_FALSE(f.UseFormatSettingsConversion);
    EXPECT_TRUE(MaskAccepts(f.RegExprDateEditMask, c.sampleDate)) << c.locale << " " << f.RegExprDateEditMask;
    EXPECT_TRUE(MaskAccepts(f.RegExprDateEditMask, "tomorrow+12")) << c.locale;
    EXPECT_TRUE(MaskAccepts(f.RegExprDateEditMask, "today")) << c.locale;
  }
}

TEST_F(Formats, CurrencyFormatVariants) {
  struct Case { const char* symbol; int position; int decimals; const char* format; } cases[] = {
      {"kr.", 3, 2, ",0.00 kr'.';-,0.00 kr'.'"},
      {"kr.", 1, 0, ",0.kr'.';-,0.kr'.'"},
      {"F,", 0, 1, "F',',0.0;-F',',0.0"},
      {"", 2, 2, ",0.00;-,0.00"},
      {"$", 7, 2, ",0.00;-,0.00"},  // an unknown position leaves the number alone
  };
  for (auto& c : cases) {
    TFormatSettings fs;
    fs.CurrencyString = c.symbol;
    fs.CurrencyFormat = uint8_t(c.position);
    fs.CurrencyDecimals = uint8_t(c.decimals);
    EXPECT_EQ(qcDeriveCurrencyFormat(fs), c.format) << c.symbol << " " << c.position;
  }
}

TEST_F(Formats, DateFormatsFromShortDateFormats) {
  struct Case { const char* shortDate; const char* dateEdit; const char* masked; const char* standardMask; } cases[] = {
      {"M/d/yyyy", "MM/dd/yyyy", "MM/dd/yyyy", "!99/99/9999;1; "},
      {"d MMMM yyyy", "dd MMMM yyyy", "dd MMM yyyy", "!99 lll 9999;1; "},
      {"dd-MMM-yy", "dd-MMM-yy", "dd-MMM-yy", "!99-lll-99;1; "},
      {"MMMMM d", "MMMMM dd", "MMM dd", "!lll 99;1; "},
      {"gg yyyy/M/d", "gg yyyy/MM/dd", "gg yyyy/MM/dd", ""},
      {"ee/M/d", "ee/MM/dd", "ee/MM/dd", "!99/99/99;1; "},
  };
  for (auto& c : cases) {
    EXPECT_EQ(qcDeriveDateEditFormat(c.shortDate, false), c.dateEdit) << c.shortDate;
    EXPECT_EQ(qcDeriveDateEditFormat(c.shortDate, true), c.masked) << c.shortDate;
    EXPECT_EQ(qcDeriveStandardDateEditMask(c.shortDate), c.standardMask) << c.shortDate;
  }
  FormatSettings().ShortDateFormat = "gg yyyy/M/d";
  TqcFormatController f;
  EXPECT_EQ(f.StandardDateEditMask, "");
  EXPECT_EQ(f.RegExprDateEditMask, "");
}

TEST_F(Formats, ListenersAndTheHiddenWindow) {
  TqcFormatController f;
  Listener a, b;
  EXPECT_EQ(f.Window(), 0u);
  f.AddListener(&a);
  uintptr_t first = f.Window();
  EXPECT_NE(first, 0u);
  f.AddListener(&a);
  EXPECT_EQ(f.ListenerCount(), 1);
  f.AddListener(&b);
  EXPECT_EQ(f.Window(), first);
  f.NotifyListeners();
  EXPECT_EQ(a.calls, 1);
  EXPECT_EQ(b.calls, 1);
  f.RemoveListener(&a);
  EXPECT_EQ(f.Window(), first);
  f.RemoveListener(&b);
  EXPECT_EQ(f.Window(), 0u);
  f.RemoveListener(&b);  // not registered: nothing happens
  f.AddListener(&a);
  EXPECT_NE(f.Window(), 0u);
  EXPECT_NE(f.Window(), first);
  f.RemoveListener(&a);
}

TEST_F(Formats, RegionalSettingsChangeRederivesAndNotifies) {
  FormatSettings() = TestLocale("en-US");
  CountingController f;
  Listener l;
  f.AddListener(&l);
  qcFormatControllerHooks().ReadFormatSettings = [] { FormatSettings() = TestLocale("de-DE"); };
  l.action = [&] { EXPECT_EQ(f.DateEditFormat, "dd.MM.yyyy"); };  // told after the derivation

  qcBroadcastSettingChange("intl");
  EXPECT_EQ(l.calls, 1);
  EXPECT_EQ(f.CurrencyFormat, ",0.00 €;-,0.00 €");
  EXPECT_EQ(f.FirstWeekDay, 1);
  EXPECT_EQ(f.defaults, 0);

  // Another section, a word parameter, or updates switched off: the default procedure.
  qcFormatControllerHooks().ReadFormatSettings = [] { FormatSettings() = TestLocale("ja-JP"); };
  qcBroadcastSettingChange("Policy");
  qcBroadcastSettingChange("intl", 1);
  qcFormatControllerHooks().UpdateFormatSettings = [] { return false; };
  qcBroadcastSettingChange("intl");
  EXPECT_EQ(l.calls, 1);
  EXPECT_EQ(f.DateEditFormat, "dd.MM.yyyy");
  EXPECT_EQ(f.defaults, 3);
  TqcFormatMessage other;
  other.Msg = 0x0010;
  f.WndProc(other);
  EXPECT_EQ(f.defaults, 4);

  // Without listeners there is no window, and no broadcast reaches the controller.
  f.RemoveListener(&l);
  qcFormatControllerHooks().UpdateFormatSettings = nullptr;
  qcBroadcastSettingChange("intl");
  EXPECT_EQ(f.DateEditFormat, "dd.MM.yyyy");
}

TEST_F(Formats, ExceptionWhileHandlingGoesToTheApplication) {
  TqcFormatController f;
  Listener l;
  l.action = [] { throw EConvertError("bad"); };
  f.AddListener(&l);
  String caught;
  qcFormatControllerHooks().ReadFormatSettings = [] {};
  qcFormatControllerHooks().HandleException = [&](std::exception_ptr e) {
    try {
      std::rethrow_exception(e);
    } catch (const Exception& x) {
      caught = x.Message();
    }
  };
  qcBroadcastSettingChange("intl");
  EXPECT_EQ(caught, "bad");
  f.RemoveListener(&l);
}

TEST_F(Formats, ListenerRemovingItselfWhileTold) {
  TqcFormatController f;
  Listener a, b;
  a.action = [&] { f.RemoveListener(&a); f.RemoveListener(&b); };
  f.AddListener(&a);
  f.AddListener(&b);
  f.NotifyListeners();
  EXPECT_EQ(a.calls, 1);
  EXPECT_EQ(b.calls, 0);
  EXPECT_EQ(f.Window(), 0u);
}

TEST_F(Formats, GlobalController) {
  TqcFormatController* g = qcFormatController();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(qcFormatController(), g);
  TqcFormatController other;  // a later controller does not replace it
  EXPECT_EQ(qcFormatController(), g);
}

TEST_F(Formats, TheApplicationsSettingsChangeReachesTheHiddenWindow) {
  FormatSettings() = TestLocale("en-US");
  TqcFormatController f;
  Listener l;
  f.AddListener(&l);
  ASSERT_NE(f.Window(), 0u);
  qcFormatControllerHooks().ReadFormatSettings = [] { FormatSettings() = TestLocale("de-DE"); };
  SettingsChanged("intl");  // what the program calls when the regional settings change
  EXPECT_EQ(l.calls, 1);
  EXPECT_EQ(f.DateEditFormat, "dd.MM.yyyy");

  Application()->UpdateFormatSettings = false;  // the controller follows the application
  SettingsChanged("intl");
  Application()->UpdateFormatSettings = true;
  EXPECT_EQ(l.calls, 1);
  f.RemoveListener(&l);
}
