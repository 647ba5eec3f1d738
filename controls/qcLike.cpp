#include "qcLike.h"

#include <vector>

namespace {
struct TToken {
  enum Kind : uint8_t { Literal, AnyRun, OneChar } K;
  char32_t C;
};

std::vector<TToken> Tokenize(const std::u32string& p, char32_t anyRun, char32_t oneChar, char32_t escape) {
  std::vector<TToken> t;
  t.reserve(p.size());
  for (size_t i = 0; i < p.size(); ++i) {
    char32_t c = p[i];
    if (escape && c == escape && i + 1 < p.size()) {
      t.push_back({TToken::Literal, p[++i]});
    } else if (c == anyRun) {
      t.push_back({TToken::AnyRun, c});
    } else if (c == oneChar) {
      t.push_back({TToken::OneChar, c});
    } else {
      t.push_back({TToken::Literal, c});
    }
  }
  return t;
}
}  // namespace

bool qcMatchLikePatternEx(const String& S, const String& Pattern, char32_t AnyRun, char32_t OneChar,
                          char32_t Escape) {
  const std::u32string text = Utf8ToUtf32(S);
  const std::vector<TToken> pat = Tokenize(Utf8ToUtf32(Pattern), AnyRun, OneChar, Escape);
  const size_t n = text.size(), m = pat.size();
  // match[i] for the pattern suffix from j: does text[i..] match pattern[j..]?
  // Built from the last pattern token backwards, one column at a time, which is
  // the backtracking matcher's answer memoised on (text, pattern) positions.
  std::vector<uint8_t> next(n + 1, 0), cur(n + 1, 0);
  next[n] = 1;  // an exhausted pattern matches only an exhausted text
  for (size_t jj = m; jj-- > 0;) {
    const TToken& tk = pat[jj];
    if (tk.K == TToken::AnyRun) {
      if (jj == m - 1) {
        std::fill(cur.begin(), cur.end(), 1);  // the last AnyRun absorbs the rest, also none
      } else {
        // Tries the rest at i, i+1, ..., n-1: at least one text character is left each time.
        cur[n] = 0;
        uint8_t any = 0;
        for (size_t i = n; i-- > 0;) {
          any |= next[i];
          cur[i] = any;
        }
      }
    } else {
      cur[n] = 0;
      for (size_t i = 0; i < n; ++i)
        cur[i] = (tk.K == TToken::OneChar || tk.C == text[i]) ? next[i + 1] : 0;
    }
    std::swap(cur, next);
  }
  return next[0] != 0;
}

bool MatchLikePattern(const String& S, const String& Pattern, char AnyRun, char OneChar) {
  return qcMatchLikePatternEx(S, Pattern, char32_t(uint8_t(AnyRun)), char32_t(uint8_t(OneChar)), 0);
}

uint8_t ClassifyLikePattern(String& Pattern, char AnyRun) {
  String collapsed;
  collapsed.reserve(Pattern.size());
  for (char c : Pattern)
    if (!(c == AnyRun && !collapsed.empty() && collapsed.back() == AnyRun)) collapsed += c;
  Pattern = std::move(collapsed);
  if (Pattern.size() < 2) return 0;
  bool starts = Pattern.front() == AnyRun, ends = Pattern.back() == AnyRun;
  if (starts) {
    Pattern.erase(0, 1);
    if (ends) {
      Pattern.pop_back();
      return 3;
    }
    return 2;
  }
  if (ends) {
    Pattern.pop_back();
    return 1;
  }
  return 0;
}
