// Compiles arbitrary mask texts in both mask languages and feeds arbitrary input
// through them: typing, taking back, completion and fitting.
//
// Input layout: one flag byte (bit 0 case-insensitive, bit 1 completion), the
// mask text up to the first NUL byte, then the input. In the input the byte 0x01
// takes the last character back and 0x02 resets; everything else is typed.
#include <cstddef>
#include <cstdint>
#include <string>

#include "DateParse.h"
#include "qcRegExpr.h"
#include "qcStandardMask.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  uint8_t flags = data[0];
  std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
  size_t nul = rest.find('\0');
  std::string mask = rest.substr(0, nul);
  std::string input = nul == std::string::npos ? std::string() : rest.substr(nul + 1);

  TqcRegExpr re;
  re.CaseInsensitive = flags & 1;
  std::u32string text;  // the owner's text, kept as completion edits it
  re.OnSymbolUpdate = [&](char32_t c) { text += c; };
  re.OnSymbolDelete = [&] {
    if (!text.empty()) text.pop_back();
  };
  re.SetAutoComplete(flags & 2);
  TStringStream source(mask);
  bool compiled = true;
  try {
    re.Compile(&source);
  } catch (const EqcRegExprError&) {
    compiled = false;
  }
  if (compiled) {
    size_t pos = 0;
    while (pos < input.size()) {
      char32_t c = Utf8Next(input, pos);
      if (c == 1) {
        if (re.Prev() && !text.empty()) text.pop_back();
      } else if (c == 2) {
        re.Reset();
        text.clear();
      } else {
        std::u32string tail;
        auto update = re.OnSymbolUpdate;
        re.OnSymbolUpdate = [&](char32_t ch) { tail += ch; };
        if (re.Next(c)) text += c + tail;
        re.OnSymbolUpdate = update;
      }
      (void)re.IsFinal();
      (void)re.IsStart();
    }
    re.Reset();
    String accepted;
    re.NextString(input, accepted);
    if (Utf8Length(accepted) > Utf8Length(input)) __builtin_trap();
  }

  TqcStandardMask sm;
  sm.SetMask(mask);
  String fitted = input;
  sm.Format(fitted, flags & 1);
  if (Utf8Length(fitted) != size_t(sm.Count())) __builtin_trap();
  String full = fitted;
  (void)sm.IsFullValid(full);
  (void)sm.GetEditValue(fitted);
  (void)sm.GetEmptyEditValue();

  TDateTime d;
  (void)TryVarDateFromStr(input, d);
  (void)TryStrToDateTime(input, d);
  return 0;
}
