#include "qcDataUtils.h"

#include <clocale>
#include <cmath>
#include <cwctype>
#include <locale.h>

String qcAnsiUpperCase(const String& S) {
  // The Unicode case mapping of the C.UTF-8 locale, independent of the process locale.
  static locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
  String r;
  r.reserve(S.size());
  size_t pos = 0;
  while (pos < S.size()) {
    size_t start = pos;
    char32_t c = Utf8Next(S, pos);
    if (c == 0xFFFD && !(pos - start == 3 && uint8_t(S[start]) == 0xEF)) {
      r.append(S, start, pos - start);  // keep bytes that are not UTF-8 as they are
      continue;
    }
    char32_t u = c < 0x80 ? char32_t(c >= 'a' && c <= 'z' ? c - 32 : c)
                          : (utf8 ? char32_t(towupper_l(wint_t(c), utf8)) : c);
    AppendUtf8(r, u);
  }
  return r;
}

int qcGetFirstDayOfWeek() {
  int setting = FormatSettings().FirstDayOfWeek;  // 0 = Monday ... 6 = Sunday
  if (setting < 0 || setting > 6) setting = 0;
  return (setting + 1) % 7;
}

TDateTime qcGetStartOfWeek(TDateTime ADate) {
  int f = qcGetFirstDayOfWeek();
  int d = DayOfWeek(ADate) - 1;  // Sunday = 0
  TDateTime day = qcDataUtils::qcDateOf(ADate);
  return f <= d ? day - (d - f) : day - 7 + (f - d);
}

namespace qcDataUtils {
TDateTime qcDateOf(TDateTime ADateTime) { return std::trunc(ADateTime); }
TDateTime qcTimeOf(TDateTime ADateTime) { return ADateTime - std::trunc(ADateTime); }
}  // namespace qcDataUtils

void qcGetDefaultCurrencyDisplayFormat(String& Result) {
  const TFormatSettings& fs = FormatSettings();
  Result = ",0." + String(fs.CurrencyDecimals, '0');
  String symbol;
  for (char c : fs.CurrencyString) {
    if (c == ',' || c == '.')
      symbol += String("'") + c + "'";
    else
      symbol += c;
  }
  if (symbol.empty()) return;
  switch (fs.CurrencyFormat) {
    case 0: Result = symbol + Result; break;
    case 1: Result = Result + symbol; break;
    case 2: Result = symbol + " " + Result; break;
    case 3: Result = Result + " " + symbol; break;
    default: break;
  }
}

String qcGetDefaultCurrencyDisplayFormat() {
  String r;
  qcGetDefaultCurrencyDisplayFormat(r);
  return r;
}

bool qcDataMatchText(const String& AText, const String& ASearchText, bool APartial) {
  String text = qcAnsiUpperCase(AText), search = qcAnsiUpperCase(ASearchText);
  if (search.empty()) return text.empty();
  if (APartial) return text.compare(0, search.size(), search) == 0;
  return text == search;
}

const TClassInfo& TqcCustomDataBinding::StaticClassInfo() {
  static const TClassInfo info = TPublisher<TqcCustomDataBinding>().Build("TqcCustomDataBinding", &TPersistent::StaticClassInfo());
  return info;
}
