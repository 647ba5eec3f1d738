#include "qcStandardMask.h"

namespace {
bool IsAsciiLetter(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); }
bool IsAsciiDigit(char32_t c) { return c >= U'0' && c <= U'9'; }
}  // namespace

bool TqcStandardMaskManyItem::Check(char32_t& Ch) const {
  bool ok = Accepts(Ch);
  if (CaseConversion == mccUpper && Ch >= U'a' && Ch <= U'z') Ch -= 32;
  else if (CaseConversion == mccLower && Ch >= U'A' && Ch <= U'Z') Ch += 32;
  return ok;
}

bool TqcStandardMaskAlphaItem::Accepts(char32_t Ch) const { return IsAsciiLetter(Ch); }
bool TqcStandardMaskAlphaNumericItem::Accepts(char32_t Ch) const { return IsAsciiLetter(Ch) || IsAsciiDigit(Ch); }

void TqcStandardMask::Clear() {
  Blank = U'_';
  SaveLiterals = true;
  FItems.clear();
}

void TqcStandardMask::SetMask(const String& Text) {
  Clear();
  FMask = Text;
  std::u32string m = Utf8ToUtf32(Text);
  if (!m.empty() && m[0] == U'!') m.erase(0, 1);
  Parse(m);
}

void TqcStandardMask::Parse(const std::u32string& m) {
  int conversion = mccNone;
  const TFormatSettings& fs = FormatSettings();
  auto literal = [&](char32_t c) { FItems.push_back(std::make_unique<TqcStandardMaskLiteralItem>(c)); };
  for (size_t i = 0; i < m.size(); ++i) {
    char32_t c = m[i];
    switch (c) {
      case U'0': FItems.push_back(std::make_unique<TqcStandardMaskNumericItem>(conversion, false)); break;
      case U'9': FItems.push_back(std::make_unique<TqcStandardMaskNumericItem>(conversion, true)); break;
      case U'#': FItems.push_back(std::make_unique<TqcStandardMaskNumericSymbolItem>(conversion)); break;
      case U'L': FItems.push_back(std::make_unique<TqcStandardMaskAlphaItem>(conversion, false)); break;
      case U'l': FItems.push_back(std::make_unique<TqcStandardMaskAlphaItem>(conversion, true)); break;
      case U'A': FItems.push_back(std::make_unique<TqcStandardMaskAlphaNumericItem>(conversion, false)); break;
      case U'a': FItems.push_back(std::make_unique<TqcStandardMaskAlphaNumericItem>(conversion, true)); break;
      case U'C': FItems.push_back(std::make_unique<TqcStandardMaskASCIIItem>(conversion, false)); break;
      case U'c': FItems.push_back(std::make_unique<TqcStandardMaskASCIIItem>(conversion, true)); break;
      case U'>': conversion = mccUpper; break;
      case U'<':
        if (i + 1 < m.size() && m[i + 1] == U'>') {
          conversion = mccNone;
          ++i;
        } else {
          conversion = mccLower;
        }
        break;
      case U'\\':
        if (i + 1 < m.size()) literal(m[++i]);
        break;
      case U'/': literal(static_cast<unsigned char>(fs.DateSeparator)); break;
      case U':': literal(static_cast<unsigned char>(fs.TimeSeparator)); break;
      case U';': {
        size_t rest = m.size() - i - 1;
        if (rest == 3 && (m[i + 1] == U'0' || m[i + 1] == U'1') && m[i + 2] == U';') {
          SaveLiterals = m[i + 1] == U'1';
          Blank = m[i + 3];
          return;
        }
        if (rest == 1 && (m[i + 1] == U'0' || m[i + 1] == U'1')) {
          SaveLiterals = m[i + 1] == U'1';
          return;
        }
        literal(c);
        break;
      }
      default: literal(c); break;
    }
  }
}

String TqcStandardMask::GetEmptyDisplayText() const {
  String s;
  for (auto& item : FItems)
    AppendUtf8(s, item->IsLiteral() ? static_cast<const TqcStandardMaskLiteralItem&>(*item).Literal : Blank);
  return s;
}

String TqcStandardMask::GetEmptyEditValue() const {
  String s;
  for (auto& item : FItems) {
    if (!item->IsLiteral()) s += ' ';
    else if (SaveLiterals) AppendUtf8(s, static_cast<const TqcStandardMaskLiteralItem&>(*item).Literal);
  }
  return s;
}

String TqcStandardMask::GetEditValue(const String& DisplayText) const {
  std::u32string t = Utf8ToUtf32(DisplayText);
  String s;
  for (size_t i = 0; i < t.size() && i < FItems.size(); ++i) {
    bool literal = FItems[i]->IsLiteral();
    if (!literal) AppendUtf8(s, t[i] == Blank ? U' ' : t[i]);
    else if (SaveLiterals) AppendUtf8(s, t[i]);
  }
  return s;
}

bool TqcStandardMask::IsBlankAt(size_t index, char32_t ch) const {
  if (ch != Blank && ch != U' ') return false;
  auto* many = dynamic_cast<const TqcStandardMaskManyItem*>(FItems[index].get());
  return many && many->Optional;
}

bool TqcStandardMask::IsFullValid(String& Text) const {
  std::u32string t = Utf8ToUtf32(Text);
  if (t.size() != FItems.size()) return false;
  bool valid = true;
  for (size_t i = 0; i < t.size(); ++i) {
    char32_t original = t[i];
    if (!FItems[i]->Check(t[i]) && !IsBlankAt(i, original)) valid = false;
  }
  Text = Utf32ToUtf8(t);
  return valid;
}

void TqcStandardMask::Format(String& Text, bool UseConverted) const {
  std::u32string display = Utf8ToUtf32(GetEmptyDisplayText());
  std::vector<bool> filled(FItems.size(), false);
  size_t pos = 0;
  while (pos < Text.size()) {
    char32_t c = Utf8Next(Text, pos);
    for (size_t i = 0; i < FItems.size(); ++i) {
      if (filled[i]) continue;
      char32_t converted = c;
      if (FItems[i]->Check(converted)) {
        display[i] = UseConverted ? converted : c;
        filled[i] = true;
        break;
      }
      if (!FItems[i]->IsLiteral() && (c == Blank || c == U' ')) {
        filled[i] = true;
        break;
      }
    }
  }
  Text = Utf32ToUtf8(display);
}
