#include <gtest/gtest.h>

#include <memory>

#include "qcRegExpr.h"

namespace {

std::unique_ptr<TqcRegExpr> Compiled(const String& source, bool caseInsensitive = false) {
  auto re = std::make_unique<TqcRegExpr>();
  re->CaseInsensitive = caseInsensitive;
  TStringStream s(source);
  re->Compile(&s);
  return re;
}

// The errors of a source that must not compile, one full text per line.
String CompileErrors(const String& source) {
  TqcRegExpr re;
  TStringStream s(source);
  try {
    re.Compile(&s);
  } catch (const EqcRegExprError& e) {
    EXPECT_FALSE(re.IsCompiled());
    String r;
    for (int i = 0; i < e.Errors.Count(); ++i) r += (i ? "\n" : "") + e.Errors.Items(i).FullText();
    return r;
  }
  return "<compiled>";
}

// Feeds text character by character: how many characters were taken, and finality.
struct Run {
  size_t taken = 0;
  bool final = false;
};
Run Feed(TqcRegExpr& re, const String& text) {
  Run r;
  size_t pos = 0;
  while (pos < text.size()) {
    char32_t c = Utf8Next(text, pos);
    if (!re.Next(c)) break;
    ++r.taken;
  }
  r.final = re.IsFinal();
  return r;
}

// True when the whole text is accepted and is a complete match.
bool Matches(const String& source, const String& text, bool caseInsensitive = false) {
  auto re = Compiled(source, caseInsensitive);
  Run r = Feed(*re, text);
  return r.taken == Utf8Length(text) && r.final;
}

}  // namespace

TEST(RegExprErrors, TableOfCompileErrors) {
  struct Case { const char* source; const char* errors; } cases[] = {
      {"(", "Missing ')'"},
      {")", "Unnecessary ')'"},
      {"a|", "The alternative should not be empty"},
      {"|a", "Line1, Char1: The alternative should not be empty"},
      {"a||b", "Line1, Char3: The alternative should not be empty"},
      {"()", "Line1, Char2: The block should not be empty"},
      {"(a|)", "Line1, Char4: The block should not be empty"},
      {"[z-a]", "Line1, Char4: The starting character of the subrange must be less than the finishing one"},
      {"[a-a]", "Line1, Char4: The starting character of the subrange must be less than the finishing one"},
      {"[a-b-c]", "Line1, Char5: Illegal '-'"},
      {"[]", "Line1, Char2: Can't create empty enumeration"},
      {"[^]", "Line1, Char3: Can't create empty enumeration"},
      {"[abc", "Line1, Char4: Missing ']'"},
      {"'abc", "Line1, Char4: Missing '''"},
      {"a{2", "Line1, Char3: Missing '}'"},
      {"a{x}", "Line1, Char3: Illegal 'x'"},
      {"a{'}", "Line1, Char3: Illegal '''"},
      {"*a", "Line1, Char1: Illegal quantifier '*'"},
      {"a?+", "Line1, Char3: The '+' quantifier cannot be applied here"},
      {"a**", "Line1, Char3: The '*' quantifier cannot be applied here"},
      {"(a?)+", "Line1, Char5: The '+' quantifier cannot be applied here"},
      {"a{2,1}", "Line1, Char5: Incorrect parameter quantifier"},
      {"a{,1}", "Line1, Char3: Incorrect parameter quantifier"},
      {"a{}", "Line1, Char3: Incorrect parameter quantifier"},
      {"{2}", "Line1, Char1: Incorrect parameter quantifier"},
      {"a?{2}", "Line1, Char3: The parameter quantifier cannot be applied here"},
      {"a{256}", "Line1, Char3: Incorrect parameter quantifier"},
      {"\\1", "Line1, Char1: Too big reference number"},
      {"(a)\\2", "Line1, Char4: Too big reference number"},
      {"(a\\1)", "Line1, Char3: Too big reference number"},
      {"\\x4", "Line1, Char3: Hexadecimal number expected"},
      {"\\xg1", "Line1, Char3: Hexadecimal number expected but 'g' found"},
      {"a\\ b", "Line1, Char3: The space character is not allowed after '\\'"},
      {"a)(", "Line1, Char2: Illegal ')'\nThe alternative should not be empty"},
      {"   \t\r\n", "The source stream is empty"},
      {"", "The source stream is empty"},
      // every error is collected before the compilation fails
      {"*|[]", "Line1, Char1: Illegal quantifier '*'\nLine1, Char4: Can't create empty enumeration"},
  };
  for (auto& c : cases) EXPECT_EQ(CompileErrors(c.source), c.errors) << "source: " << c.source;
}

TEST(RegExprErrors, PositionsCountLinesAtCarriageReturnAndColumnsFromLineFeed) {
  // A carriage return counts a line; a line feed sets the column back to 0.
  EXPECT_EQ(CompileErrors("\r\n [bcd"), "Line2, Char5: Missing ']'");
  EXPECT_EQ(CompileErrors("a\r{x}"), "Line2, Char3: Illegal 'x'");
  EXPECT_EQ(CompileErrors("ab\n{x}"), "Line1, Char2: Illegal 'x'");
  // Columns count characters, not bytes.
  EXPECT_EQ(CompileErrors("ää{x}"), "Line1, Char4: Illegal 'x'");
}

TEST(RegExprErrors, ExceptionTextAndNoStream) {
  TqcRegExpr re;
  TStringStream s("[]");
  try {
    re.Compile(&s);
    FAIL() << "compiled";
  } catch (const EqcRegExprError& e) {
    EXPECT_EQ(e.Message(), "Regular expression errors:\nLine1, Char2: Can't create empty enumeration");
    EXPECT_STREQ(e.ClassName(), "EqcRegExprError");
  }
  EXPECT_EQ(CompileErrors("x"), "<compiled>");
  TqcRegExpr none;
  EXPECT_THROW(none.Compile(nullptr), EqcRegExprError);
}

TEST(RegExprErrors, ErrorFullText) {
  EXPECT_EQ(TqcRegExprError(2, 5, "Missing ']'").FullText(), "Line2, Char5: Missing ']'");
  EXPECT_EQ(TqcRegExprError(3, 0, "x").FullText(), "Line3: x");
  EXPECT_EQ(TqcRegExprError(0, 0, "x").FullText(), "x");
}

TEST(RegExprErrors, UseBeforeCompilationRaises) {
  TqcRegExpr re;
  char32_t c = 'a';
  String accepted;
  try {
    re.Next(c);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Regular expression is not compiled");
  }
  EXPECT_THROW(re.Prev(), Exception);
  EXPECT_THROW(re.Reset(), Exception);
  EXPECT_THROW(re.IsFinal(), Exception);
  EXPECT_THROW(re.IsStart(), Exception);
  EXPECT_THROW(re.NextString("a", accepted), Exception);
  EXPECT_FALSE(re.IsCompiled());
  EXPECT_EQ(re.GetStream(), nullptr);
  re.SetAutoComplete(true);  // allowed before compiling
}

TEST(RegExprMatch, AcceptanceTable) {
  struct Case { const char* source; const char* text; bool matches; } cases[] = {
      {"a b", "ab", true},
      {"'a b'", "a b", true},
      {"'a b'", "ab", false},
      {"a{3}", "aaa", true},
      {"a{3}", "aa", false},
      {"a{3}", "aaaa", false},
      {"a{2,}", "a", false},
      {"a{2,}", "aa", true},
      {"a{2,}", "aaaaaa", true},
      {"a{1,3}", "a", true},
      {"a{1,3}", "aaa", true},
      {"a{1,3}", "aaaa", false},
      {"a{0,2}b", "b", true},
      {"a{0,2}b", "aab", true},
      {"(ab){2}", "abab", true},
      {"(ab)\\1", "abab", true},
      {"(ab)\\1", "ab", false},
      {"(a|b)c\\1", "bca", true},  // a copy of the pattern, not of the matched text
      {"[.]", ".", true},
      {"[.]", "x", false},
      {".", "x", true},
      {"[a-]", "-", true},
      {"[a-]", "a", true},
      {"[a-]", "b", false},
      {"[^0-9]", "x", true},
      {"[^0-9]", "5", false},
      {"[a-cx]+", "abcx", true},
      {"[\\d-]+", "1-2", true},
      {"[()|*+?{[]+", "()|*+?{[", true},
      {"\\d+", "123", true},
      {"\\D", "5", false},
      {"\\w\\W", "_!", true},
      {"\\s\\S", " x", true},
      {"a+?", "", true},
      {"a+?", "aaa", true},
      {"(a|bc)*d", "abcad", true},
      {"(a|bc)*d", "abd", false},
      {"\\x41\\t", "A\t", true},
      {"'it''s'", "it's", true},
      {"\\0\\.", "0.", true},
      {"colou?r", "color", true},
      {"colou?r", "colour", true},
      {"é+", "éé", true},
      {"[à-ÿ]", "ö", true},
      {"[à-ÿ]", "a", false},
  };
  for (auto& c : cases) EXPECT_EQ(Matches(c.source, c.text), c.matches) << c.source << " / " << c.text;
}

TEST(RegExprMatch, SeparatorsFollowTheFormatSettings) {
  TFormatSettings saved = FormatSettings();
  FormatSettings().DateSeparator = '.';
  FormatSettings().TimeSeparator = 'h';
  EXPECT_TRUE(Matches("\\d/\\d:", "1.2h"));
  EXPECT_FALSE(Matches("\\d/\\d", "1/2"));
  EXPECT_TRUE(Matches("'/'", "/"));  // quoted, a plain character
  FormatSettings() = saved;
}

TEST(RegExprMatch, CaseInsensitiveSymbolsOnly) {
  auto re = Compiled("abc", true);
  String accepted;
  re->NextString("ABC", accepted);
  EXPECT_EQ(accepted, "abc");
  EXPECT_TRUE(re->IsFinal());
  EXPECT_FALSE(Matches("[a-z]", "A", true));
  EXPECT_TRUE(Matches("straße", "STRAẞE", true) || qcUpperChar(U'ß') == U'ß');
  EXPECT_TRUE(Matches("éa", "ÉA", true));
  EXPECT_FALSE(Matches("abc", "ABC", false));
}

TEST(RegExprMatch, NextStringSkipsRejectedCharacters) {
  auto re = Compiled("\\d\\d'-'\\d\\d");
  String accepted;
  re->NextString("1x2-ä34", accepted);
  EXPECT_EQ(accepted, "12-34");
  EXPECT_TRUE(re->IsFinal());
}

TEST(RegExprMatch, StepsBackResetsAndKnowsItsStart) {
  auto re = Compiled("ab|ac");
  EXPECT_TRUE(re->IsStart());
  EXPECT_FALSE(re->IsFinal());
  char32_t c = 'a';
  EXPECT_TRUE(re->Next(c));
  EXPECT_FALSE(re->IsStart());
  c = 'x';
  EXPECT_FALSE(re->Next(c));  // a rejected character leaves the state alone
  c = 'c';
  EXPECT_TRUE(re->Next(c));
  EXPECT_TRUE(re->IsFinal());
  EXPECT_TRUE(re->Prev());
  EXPECT_FALSE(re->IsFinal());
  c = 'b';
  EXPECT_TRUE(re->Next(c));
  re->Reset();
  EXPECT_TRUE(re->IsStart());
  EXPECT_FALSE(re->Prev());
}

TEST(RegExprMatch, RecompilingReplacesTheExpression) {
  TqcRegExpr re;
  TStringStream a("a");
  re.Compile(&a);
  ASSERT_NE(re.GetStream(), nullptr);
  EXPECT_EQ(static_cast<TMemoryStream*>(re.GetStream())->DataString(), "a");
  TStringStream b("b");
  re.Compile(&b);
  char32_t c = 'a';
  EXPECT_FALSE(re.Next(c));
  c = 'b';
  EXPECT_TRUE(re.Next(c));
  TStringStream bad("(");
  EXPECT_THROW(re.Compile(&bad), EqcRegExprError);
  EXPECT_FALSE(re.IsCompiled());
  EXPECT_EQ(re.GetStream(), nullptr);
}

namespace {
// An owner's text as the completion events edit it.
struct Typist {
  TqcRegExpr re;
  std::u32string text;
  explicit Typist(const String& source, bool autoComplete = true) {
    re.OnSymbolUpdate = [this](char32_t c) { text += c; };
    re.OnSymbolDelete = [this] { text.pop_back(); };
    re.SetAutoComplete(autoComplete);
    TStringStream s(source);
    re.Compile(&s);
  }
  void TypeAll(const String& s) {
    size_t pos = 0;
    while (pos < s.size()) {
      char32_t c = Utf8Next(s, pos);
      // Completion appends behind the typed character.
      std::u32string tail;
      re.OnSymbolUpdate = [&](char32_t ch) { tail += ch; };
      bool ok = re.Next(c);
      re.OnSymbolUpdate = [this](char32_t ch) { text += ch; };
      if (ok) text += c + tail;
    }
  }
  bool Back() {
    bool r = re.Prev();
    if (r) text.pop_back();
    return r;
  }
  String Text() const { return Utf32ToUtf8(text); }
};
}  // namespace

TEST(RegExprCompletion, InsertsForcedLiteralsAndTakesThemBack) {
  Typist t("\\d\\d'-'\\d\\d");
  t.TypeAll("12");
  EXPECT_EQ(t.Text(), "12-");
  t.TypeAll("3");
  EXPECT_EQ(t.Text(), "12-3");
  EXPECT_TRUE(t.Back());  // the third digit only
  EXPECT_EQ(t.Text(), "12-");
  EXPECT_TRUE(t.Back());  // right after the "-" was inserted: "-" and the second digit
  EXPECT_EQ(t.Text(), "1");
  t.TypeAll("9x45");
  EXPECT_EQ(t.Text(), "19-45");
  EXPECT_TRUE(t.re.IsFinal());
}

TEST(RegExprCompletion, ForcedPrefixAndWords) {
  Typist t("'ID:'\\d+");
  EXPECT_EQ(t.Text(), "ID:");  // completed when compiled
  t.TypeAll("7");
  EXPECT_EQ(t.Text(), "ID:7");
  Typist w("'today'|'tomorrow'|'now'");
  w.TypeAll("t");
  EXPECT_EQ(w.Text(), "to");  // "today" and "tomorrow" both go on with "o"
  w.TypeAll("m");
  EXPECT_EQ(w.Text(), "tomorrow");
  EXPECT_TRUE(w.re.IsFinal());
  // Switching completion on after compiling completes at once.
  Typist late("'ab'c?", false);
  EXPECT_EQ(late.Text(), "");
  late.re.SetAutoComplete(true);
  EXPECT_EQ(late.Text(), "ab");
}

TEST(RegExprCompletion, NonAsciiLiteralsAreWholeCharacters) {
  Typist t("\\d'°'\\d");
  t.TypeAll("1");
  EXPECT_EQ(t.Text(), "1°");
  EXPECT_TRUE(t.Back());
  EXPECT_EQ(t.Text(), "");
}

TEST(RegExprDiagnostics, ParseTreeText) {
  auto re = Compiled("(a)?b");
  ASSERT_NE(re->Automat(), nullptr);
  EXPECT_EQ(re->Automat()->Alts.at(0)->GetText(),
            "<Start_Alt>\r\n<Start_Block>\r\n<Start_Alt>\r\nitem --> \r\n<Finish_Alt>\r\n"
            "<Finish_Block> --> ?\r\nitem --> \r\n<Finish_Alt>\r\n");
  // "a+?" is "(a+)?"
  auto q = Compiled("a+?");
  EXPECT_EQ(q->Automat()->Alts.at(0)->GetText(),
            "<Start_Alt>\r\n<Start_Block>\r\n<Start_Alt>\r\nitem --> +\r\n<Finish_Alt>\r\n"
            "<Finish_Block> --> ?\r\n<Finish_Alt>\r\n");
}

TEST(RegExprBounds, HostileMasksFailInsteadOfExhaustingMemory) {
  String deep255 = String(255, '(') + "a" + String(255, ')');
  EXPECT_EQ(CompileErrors(deep255), "<compiled>");
  String deep256 = String(256, '(') + "a" + String(256, ')');
  EXPECT_EQ(CompileErrors(deep256), "Line1, Char256: Illegal '('");
  EXPECT_TRUE(Matches("a{255}", String(255, 'a')));
  EXPECT_TRUE(Matches("a{0,255}", String(200, 'a')));
  EXPECT_EQ(CompileErrors("a{99999999999}"), "Line1, Char3: Incorrect parameter quantifier");
  // Nested counts multiply: refused before the copies are made.
  EXPECT_EQ(CompileErrors("((a{200}){200})"), "Line1, Char10: Incorrect parameter quantifier");
  // References copy groups: refused once the copies grow too large.
  String refs = "(a{250})";
  for (int i = 1; i <= 8; ++i) refs += "(\\" + IntToStr(i) + "\\" + IntToStr(i) + ")";
  EXPECT_NE(CompileErrors(refs).find("Too big reference number"), String::npos);
  // Quantifiers stacked on one item nest implicit groups.
  EXPECT_NE(CompileErrors("a" + String(3000, '+')).find("Illegal quantifier '+'"), String::npos);
}

TEST(RegExprDiagnostics, StatesStepAndCloseOverGroups) {
  auto re = Compiled("(a|b)?c");
  TqcRegExprSimpleState* start = re->Automat()->StartState.get();
  ASSERT_FALSE(start->Next.empty());
  TqcRegExprState* group = start->Next[0];
  ASSERT_FALSE(group->IsSimple());
  EXPECT_EQ(group->Closure().size(), 2u);  // a and b; the start state itself leads past the group to c
  EXPECT_EQ(start->Next.size(), 2u);
  char32_t ch = 'b';
  TqcRegExprSimpleStates stepped = group->Step(ch, false);
  ASSERT_EQ(stepped.size(), 1u);
  EXPECT_EQ(stepped[0]->Step(ch, false).size(), 1u);
  ch = 'x';
  EXPECT_TRUE(group->Step(ch, false).empty());
}
