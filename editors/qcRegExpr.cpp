/*
 * Compiles a pattern into a graph of states and matches text against it one character at a time,
 * with undo and optional entry of forced literals. Compile copies the stream, Lex cuts the text
 * into lexems, Parser builds a tree of alternatives and items from them, and Link joins the tree's
 * states through their Next lists. Matching then moves a set of current states along those links,
 * and a history of earlier sets lets Prev go back. Compile has to succeed first, as the matching
 * methods throw otherwise. All walks over the graph share one static stack and one counter, so two
 * walks must not overlap.
 */
#include "qcRegExpr.h"

#include <locale.h>
#include <wctype.h>

#include <algorithm>

#include "qcEditConsts.h"

namespace {

String Chr(char32_t c) {
  String s;
  AppendUtf8(s, c);
  return s;
}

String Fmt(const TResStringRec& fmt, char32_t c) { return Format(LoadResString(fmt).c_str(), Chr(c).c_str()); }

// The lexer drops these characters outside quotes, and "\s" accepts exactly the same set, so a
// change here alters both the pattern syntax and the matching.
bool IsBlank(char32_t c) { return c == U' ' || c == 0 || c == 9 || c == 10 || c == 12 || c == 13; }

bool IsHex(char32_t c) { return (c >= U'0' && c <= U'9') || (c >= U'A' && c <= U'F') || (c >= U'a' && c <= U'f'); }
// Expects a character that passed IsHex. Setting bit 0x20 folds upper case to lower: "B" (0x42)
// becomes 0x62, and 0x62 - 0x61 + 10 = 11.
int HexValue(char32_t c) { return c <= U'9' ? int(c - U'0') : (c | 0x20) - U'a' + 10; }

namespace qcRegExprDetail {

// Each walk marks the states it meets with a number of its own.
uint64_t NewWalk() {
  // The number only grows, so marks left on states by earlier walks never equal the new one and
  // need no clearing.
  static uint64_t walks = 0;
  return ++walks;
}

// The walk's stack, kept between walks (a walk never starts another).
std::vector<TqcRegExprState*>& WalkStack() {
  // Fetching the stack empties it but keeps its memory. A visit callback that started a walk would
  // therefore wipe the entries the outer walk still has to process.
  static std::vector<TqcRegExprState*> stack;
  stack.clear();
  return stack;
}

}  // namespace qcRegExprDetail

// Walks the next states of every state in `from`, through group entries and exits
// (empty states), calling visit(state, walk) for each simple state reached.
// Iterative, so deep nesting cannot exhaust the stack; each empty state is
// passed once.
template <class Visit>
void WalkNext(const TqcRegExprSimpleStates& from, uint64_t walk, Visit visit) {
  std::vector<TqcRegExprState*>& stack = qcRegExprDetail::WalkStack();
  for (TqcRegExprSimpleState* s : from) {
    // Pushed in reverse so that states are popped in the order of Next, which keeps the results in
    // pattern order.
    for (auto it = s->Next.rbegin(); it != s->Next.rend(); ++it) stack.push_back(*it);
    while (!stack.empty()) {
      TqcRegExprState* n = stack.back();
      stack.pop_back();
      if (n->IsSimple()) {
        // A simple state is reported on each path that leads to it. The visitor has to drop
        // repeats itself, using WalkMark.
        visit(static_cast<TqcRegExprSimpleState*>(n));
      } else if (n->WalkMark != walk) {
        // Marked before its followers are pushed, so a cycle made by a repeated group ends here.
        n->WalkMark = walk;
        for (auto it = n->Next.rbegin(); it != n->Next.rend(); ++it) stack.push_back(*it);
      }
    }
  }
}

// Into `result`: the simple states that consume Ch after `from` (the union of
// the steps), each once, in the order met.
void StepSetInto(const TqcRegExprSimpleStates& from, char32_t& ch, bool caseInsensitive,
                 TqcRegExprSimpleStates& result) {
  result.clear();
  uint64_t walk = qcRegExprDetail::NewWalk();
  WalkNext(from, walk, [&](TqcRegExprSimpleState* s) {
    // Only accepted states carry the mark; one that refused the character may be tested again on
    // another path.
    if (s->WalkMark == walk) return;
    // Check may rewrite ch to the pattern's own case, and the states met later are then tested
    // with the rewritten character.
    if (s->Item && s->Item->Check(ch, caseInsensitive)) {
      s->WalkMark = walk;
      result.push_back(s);
    }
  });
}

TqcRegExprSimpleStates StepSet(const TqcRegExprSimpleStates& from, char32_t& ch, bool caseInsensitive) {
  TqcRegExprSimpleStates result;
  StepSetInto(from, ch, caseInsensitive, result);
  return result;
}

// The simple states that can follow `from` (the union of the closures).
TqcRegExprSimpleStates ClosureSet(const TqcRegExprSimpleStates& from) {
  // The same walk as in StepSetInto but without a character test, so it gives every state that the
  // next character could land on.
  TqcRegExprSimpleStates result;
  uint64_t walk = qcRegExprDetail::NewWalk();
  WalkNext(from, walk, [&](TqcRegExprSimpleState* s) {
    if (s->WalkMark == walk) return;
    s->WalkMark = walk;
    result.push_back(s);
  });
  return result;
}

// True when every state stands for one and the same literal character.
bool SingleLiteral(const TqcRegExprSimpleStates& set, char32_t& ch) {
  if (set.empty()) return false;
  bool first = true;
  for (TqcRegExprSimpleState* s : set) {
    char32_t c;
    // A state without an item, such as the start state, is no literal, which also ends
    // CompleteBackward there. On a false answer ch may already have been overwritten.
    if (!s->Item || !s->Item->IsLiteral(c)) return false;
    if (first) ch = c;
    else if (c != ch) return false;
    first = false;
  }
  return true;
}

bool AnyFinal(const TqcRegExprSimpleStates& set) {
  for (TqcRegExprSimpleState* s : set)
    if (s->Final) return true;
  return false;
}

// Links the items of one alternative to each other and to the group they are in.
void LinkAlt(TqcRegExprParserAlt& alt);

// The start state leads to each alternative's leading items up to and including the first that
// cannot be empty: for "(a?b)" it links to a and to b. The group's own quantifier plays no part
// here; the level that contains the group skips or repeats it.
void LinkBlock(TqcRegExprParserBlockItem& b) {
  bool anyEmpty = false;
  for (auto& alt : b.Alts) {
    for (auto& item : *alt) {
      b.StartState->Next.push_back(item->EntryState());
      if (!item->CanBeEmpty()) break;
    }
    if (alt->CanBeEmpty()) anyEmpty = true;
    // The mirror image for the end: in "(ab?)" both b and a lead to the finish state, because b
    // may be left out.
    for (auto it = alt->rbegin(); it != alt->rend(); ++it) {
      (*it)->ExitState()->Next.push_back(b.FinishState.get());
      if (!(*it)->CanBeEmpty()) break;
    }
    LinkAlt(*alt);
  }
  // An alternative that can match nothing needs a direct way through the group.
  if (anyEmpty) b.StartState->Next.push_back(b.FinishState.get());
}

void LinkAlt(TqcRegExprParserAlt& alt) {
  // Each item links to those after it, up to and including the first that cannot be skipped. In
  // "ab?c", a links to b and c, and b links to c.
  for (size_t i = 0; i < alt.size(); ++i) {
    TqcRegExprState* exit = alt[i]->ExitState();
    for (size_t j = i + 1; j < alt.size(); ++j) {
      exit->Next.push_back(alt[j]->EntryState());
      if (!alt[j]->CanBeEmpty()) break;
    }
    // A repeating item leads from its exit back to its own entry, which for a group runs through
    // all its alternatives again.
    if (alt[i]->Quantifier->CanRepeat()) exit->Next.push_back(alt[i]->EntryState());
    // LinkBlock calls back into this function, so the recursion is as deep as the tree, which the
    // parser bounds with MaxTreeDepth.
    if (auto* b = dynamic_cast<TqcRegExprParserBlockItem*>(alt[i].get())) LinkBlock(*b);
  }
}

// Case mapping uses its own UTF-8 locale, so it does not depend on the locale the program has set.
// It is created once and kept for the life of the process. Null when neither spelling of the name
// is known to the system.
locale_t UnicodeLocale() {
  static locale_t loc = [] {
    locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", (locale_t)0);
    if (!l) l = newlocale(LC_CTYPE_MASK, "C.utf8", (locale_t)0);
    return l;
  }();
  return loc;
}

}  // namespace

TqcRegExprSimpleStates TqcRegExprSimpleState::Step(char32_t& Ch, bool CaseInsensitive) {
  if (Item && Item->Check(Ch, CaseInsensitive)) return {this};
  return {};
}

// An empty state passes on to its next states: the walk starts from a stand-in
// simple state whose only next state is this one.
TqcRegExprSimpleStates TqcRegExprBlockState::Step(char32_t& Ch, bool CaseInsensitive) {
  // No state links to this local one, so it cannot turn up in the result and may end with the
  // call.
  TqcRegExprSimpleState entry(nullptr);
  entry.Next.push_back(this);
  return StepSet({&entry}, Ch, CaseInsensitive);
}

TqcRegExprSimpleStates TqcRegExprBlockState::Closure() {
  TqcRegExprSimpleState entry(nullptr);
  entry.Next.push_back(this);
  return ClosureSet({&entry});
}

// ASCII is mapped without the locale. When no Unicode locale is available, all other characters
// come back unchanged and so compare case-sensitively.
char32_t qcUpperChar(char32_t c) {
  if (c < 0x80) return (c >= U'a' && c <= U'z') ? c - 32 : c;
  locale_t loc = UnicodeLocale();
  if (!loc) return c;
  return char32_t(towupper_l(wint_t(c), loc));
}

// ---------------------------------------------------------------- errors

String TqcRegExprError::FullText() const {
  if (Line <= 0) return Message;
  String s = String(LoadResString(sqcRegExprLine)) + IntToStr(Line);
  if (Char > 0) s += String(", ") + LoadResString(sqcRegExprChar) + IntToStr(Char);
  return s + ": " + Message;
}

// ---------------------------------------------------------------- items

bool TqcRegExprSymbol::Check(char32_t& Ch, bool CaseInsensitive) const {
  if (!CaseInsensitive) return Ch == FChar;
  if (qcUpperChar(Ch) != qcUpperChar(FChar)) return false;
  // The accepted character takes the case written in the pattern: with "A" in the pattern, a typed
  // "a" is passed back as "A".
  Ch = FChar;
  return true;
}

// The separator is read at each test rather than stored at compile time, so a changed format
// setting applies to an expression already compiled. The unsigned cast keeps a byte above 127 from
// turning into a huge code point where char is signed.
bool TqcRegExprTimeSeparator::Check(char32_t& Ch, bool) const {
  return Ch == char32_t(static_cast<unsigned char>(FormatSettings().TimeSeparator));
}
// Counting as a literal lets auto-completion enter the separator by itself.
bool TqcRegExprTimeSeparator::IsLiteral(char32_t& ch) const {
  ch = static_cast<unsigned char>(FormatSettings().TimeSeparator);
  return true;
}
bool TqcRegExprDateSeparator::Check(char32_t& Ch, bool) const {
  return Ch == char32_t(static_cast<unsigned char>(FormatSettings().DateSeparator));
}
bool TqcRegExprDateSeparator::IsLiteral(char32_t& ch) const {
  ch = static_cast<unsigned char>(FormatSettings().DateSeparator);
  return true;
}

// Both ends belong to the range and the case flag is ignored; Step makes up for that by trying the
// other case when FoldCase is set.
bool TqcRegExprSubrange::Check(char32_t& Ch, bool) const { return FStart <= Ch && Ch <= FFinish; }

std::unique_ptr<TqcRegExprItem> TqcRegExprUserEnumeration::Clone() const {
  auto r = std::make_unique<TqcRegExprUserEnumeration>(Inverse);
  for (auto& i : FItems) r->Add(i->Clone());
  return r;
}

// The first item that accepts decides, and it may rewrite Ch to its own case.
bool TqcRegExprUserEnumeration::Test(char32_t& Ch, bool CaseInsensitive) const {
  for (auto& i : FItems)
    if (i->Check(Ch, CaseInsensitive)) return true;
  return false;
}

// ASCII only: accented and other non-Latin letters do not count as identifier letters.
bool TqcRegExprIdLetter::Test(char32_t& Ch, bool) const {
  return (Ch >= U'a' && Ch <= U'z') || (Ch >= U'A' && Ch <= U'Z') || (Ch >= U'0' && Ch <= U'9') || Ch == U'_';
}

bool TqcRegExprSpace::Test(char32_t& Ch, bool) const { return IsBlank(Ch); }

// ---------------------------------------------------------------- parse tree

TqcRegExprParserSimpleItem::TqcRegExprParserSimpleItem(std::unique_ptr<TqcRegExprItem> item)
    : State(std::make_unique<TqcRegExprSimpleState>(std::move(item))) {}

// The copy gets a new state whose Next list is empty, so cloning belongs to parsing, before Link
// runs.
std::unique_ptr<TqcRegExprParserItem> TqcRegExprParserSimpleItem::Clone() const {
  auto r = std::make_unique<TqcRegExprParserSimpleItem>(State->Item->Clone());
  r->Quantifier = Quantifier->Clone();
  return r;
}

String TqcRegExprParserSimpleItem::GetText() const { return "item --> " + Quantifier->GetText() + "\r\n"; }

// An alternative with no items also counts as empty. ParseParameters builds such a one for "{0}".
bool TqcRegExprParserAlt::CanBeEmpty() const {
  for (auto& i : *this)
    if (!i->CanBeEmpty()) return false;
  return true;
}

String TqcRegExprParserAlt::GetText() const {
  String s = "<Start_Alt>\r\n";
  for (auto& i : *this) s += i->GetText();
  return s + "<Finish_Alt>\r\n";
}

// Marks from the end back to the first item that cannot be empty: in "ab?" both b and a become
// final, since the text may stop after either.
void TqcRegExprParserAlt::SetFinal() {
  for (auto it = rbegin(); it != rend(); ++it) {
    (*it)->SetFinal();
    if (!(*it)->CanBeEmpty()) break;
  }
}

TqcRegExprParserBlockItem::TqcRegExprParserBlockItem()
    : FinishState(std::make_unique<TqcRegExprBlockState>()), StartState(std::make_unique<TqcRegExprBlockState>()) {}

// Either the quantifier lets the whole group be skipped or one alternative matches nothing; both
// let the neighbours link past the group.
bool TqcRegExprParserBlockItem::CanBeEmpty() const {
  if (Quantifier->CanBeEmpty()) return true;
  for (auto& a : Alts)
    if (a->CanBeEmpty()) return true;
  return false;
}

// A deep copy with fresh, unlinked states. Copies are not entered in FBlocks, so references count
// only the groups written in the pattern.
std::unique_ptr<TqcRegExprParserItem> TqcRegExprParserBlockItem::Clone() const {
  auto r = std::make_unique<TqcRegExprParserBlockItem>();
  r->Quantifier = Quantifier->Clone();
  for (auto& a : Alts) {
    auto na = std::make_unique<TqcRegExprParserAlt>();
    for (auto& i : *a) na->push_back(i->Clone());
    r->Alts.push_back(std::move(na));
  }
  r->Depth = Depth;
  r->Size = Size;
  return r;
}

String TqcRegExprParserBlockItem::GetText() const {
  String s = "<Start_Block>\r\n";
  for (auto& a : Alts) s += a->GetText();
  return s + "<Finish_Block> --> " + Quantifier->GetText() + "\r\n";
}

// The marks end up on simple states inside the group, because the current set never holds group
// entries or exits.
void TqcRegExprParserBlockItem::SetFinal() {
  for (auto& a : Alts) a->SetFinal();
}

// The children's measures must already be right, so groups are measured from the inside out. A
// group around one of depth 2 gets depth 3, and its size is 1 plus the sizes of all items in it.
// The parser checks both against its limits before copying or nesting.
void TqcRegExprParserBlockItem::UpdateMeasures() {
  Depth = 1;
  Size = 1;
  for (auto& a : Alts)
    for (auto& i : *a) {
      Depth = std::max(Depth, i->Depth + 1);
      Size += i->Size;
    }
}

TqcRegExprAutomat::TqcRegExprAutomat(TqcRegExpr* owner)
    : Owner(owner), StartState(std::make_unique<TqcRegExprSimpleState>(nullptr)) {
  // Matching begins in a state without an item. It consumes nothing itself and only leads to the
  // first items.
  Current.push_back(StartState.get());
}

// ---------------------------------------------------------------- lexer

TqcRegExpr::TqcRegExpr() = default;
TqcRegExpr::~TqcRegExpr() = default;

bool TqcRegExpr::ReadChar(char32_t& c) {
  if (FPosition >= FText.size()) return false;
  c = FText[FPosition++];
  // With a CR LF line end, CR moves to the next line and LF restarts the column, so the first
  // character of the line is column 1.
  if (c == 13) ++FLine;
  else if (c == 10) FColumn = 0;
  else ++FColumn;
  return true;
}

// Looks ahead without moving the position, so line and column stay those of the current character.
bool TqcRegExpr::PeekNonBlank(char32_t& c) const {
  for (size_t p = FPosition; p < FText.size(); ++p)
    if (!IsBlank(FText[p])) {
      c = FText[p];
      return true;
    }
  return false;
}

void TqcRegExpr::AddLexem(int line, int col, int code, std::u32string value) {
  TqcLexem l;
  l.Char = col;
  l.Code = code;
  l.Line = line;
  l.Value = std::move(value);
  FLexems.Add(l);
}

// Called with the opening quote already read. Everything up to the closing quote becomes plain
// symbols, blanks and syntax characters included; an empty pair gives no lexem.
void TqcRegExpr::LexQuoted() {
  char32_t c;
  for (;;) {
    if (!ReadChar(c)) {
      AddError(FLine, FColumn, Fmt(sqcRegExprMissing, U'\''));
      return;
    }
    if (c == U'\'') {
      // A doubled quote inside the quotes stands for one: 'it''s' gives the symbols i, t, ', s.
      if (FPosition < FText.size() && FText[FPosition] == U'\'') {
        ReadChar(c);
        AddLexem(FLine, FColumn, relSymbol, U"'");
        continue;
      }
      return;
    }
    AddLexem(FLine, FColumn, relSymbol, std::u32string(1, c));
  }
}

// Called with the "\" already read; line and col are its position. A character without a special
// meaning stands for itself, so "\(" is a plain parenthesis.
void TqcRegExpr::LexEscape(int line, int col, bool) {
  char32_t c;
  if (!ReadChar(c)) {  // a "\" that ends the text stands for itself
    AddLexem(line, col, relSymbol, U"\\");
    return;
  }
  switch (c) {
    case U'd': AddLexem(line, col, relDigit, U"d"); return;
    case U'D': AddLexem(line, col, relNotDigit, U"D"); return;
    case U'w': AddLexem(line, col, relIdLetter, U"w"); return;
    case U'W': AddLexem(line, col, relNotIdLetter, U"W"); return;
    case U's': AddLexem(line, col, relSpace, U"s"); return;
    case U'S': AddLexem(line, col, relNotSpace, U"S"); return;
    case U't': AddLexem(line, col, relSymbol, std::u32string(1, char32_t(9))); return;
    case U'n': AddLexem(line, col, relSymbol, std::u32string(1, char32_t(10))); return;
    case U'r': AddLexem(line, col, relSymbol, std::u32string(1, char32_t(13))); return;
    case U'f': AddLexem(line, col, relSymbol, std::u32string(1, char32_t(12))); return;
    case U'e': AddLexem(line, col, relSymbol, std::u32string(1, char32_t(27))); return;
    case U'a': AddLexem(line, col, relSymbol, std::u32string(1, char32_t(7))); return;
    // An escaped space is refused. A space can be written in quotes or as "\x20".
    case U' ': AddError(FLine, FColumn, LoadResString(sqcRegExprIncorrectSpace)); return;
    case U'x': {
      int value = 0;
      for (int i = 0; i < 2; ++i) {
        char32_t h;
        if (!ReadChar(h)) {
          AddError(FLine, FColumn, LoadResString(sqcRegExprHexNumberExpected0));
          return;
        }
        if (!IsHex(h)) {
          AddError(FLine, FColumn, Fmt(sqcRegExprHexNumberExpected, h));
          return;
        }
        // Exactly two digits are read: "\x41" gives 4, then 4 * 16 + 1 = 65, the letter A.
        value = value * 16 + HexValue(h);
      }
      AddLexem(line, col, relSymbol, std::u32string(1, char32_t(value)));
      return;
    }
    default:
      // A reference is a single digit: "\12" is reference 1 followed by the symbol 2, and "\0" is
      // the symbol 0.
      if (c >= U'1' && c <= U'9') AddLexem(line, col, relReference, std::u32string(1, c));
      else AddLexem(line, col, relSymbol, std::u32string(1, c));
      return;
  }
}

// Called after "[" and reads through the closing "]". Characters such as "(", "*" and "." have no
// special meaning here and become plain symbols.
void TqcRegExpr::LexEnumeration() {
  bool first = true;
  char32_t c;
  for (;;) {
    if (!ReadChar(c)) {
      AddError(FLine, FColumn, Fmt(sqcRegExprMissing, U']'));
      return;
    }
    if (IsBlank(c)) continue;
    int line = FLine, col = FColumn;
    // Blanks are skipped before this point, so "^" inverts the set when it is the first non-blank
    // character and is a plain symbol later on.
    bool wasFirst = first;
    first = false;
    switch (c) {
      case U'^':
        AddLexem(line, col, wasFirst ? relSpecial : relSymbol, U"^");
        break;
      case U']': AddLexem(line, col, relSpecial, U"]"); return;
      case U'/': AddLexem(line, col, relDateSeparator, U"/"); break;
      case U':': AddLexem(line, col, relTimeSeparator, U":"); break;
      case U'\'': LexQuoted(); break;
      case U'\\': LexEscape(line, col, true); break;
      case U'-': {
        char32_t n;
        // A "-" right before the closing bracket cannot form a range and stands for itself, as in
        // "[a-]", also with blanks in between.
        bool plain = PeekNonBlank(n) && n == U']';
        AddLexem(line, col, plain ? relSymbol : relSpecial, U"-");
        break;
      }
      default: AddLexem(line, col, relSymbol, std::u32string(1, c)); break;
    }
  }
}

// Reads through the closing "}". A wrong character is reported and skipped, so that one pass can
// report several errors.
void TqcRegExpr::LexParameters() {
  char32_t c;
  for (;;) {
    if (!ReadChar(c)) {
      AddError(FLine, FColumn, Fmt(sqcRegExprMissing, U'}'));
      return;
    }
    if (IsBlank(c)) continue;
    int line = FLine, col = FColumn;
    if (c >= U'0' && c <= U'9') {
      std::u32string digits(1, c);
      // A run of digits becomes one lexem, so "{12}" holds the integer 12 and not 1 and 2.
      while (FPosition < FText.size() && FText[FPosition] >= U'0' && FText[FPosition] <= U'9') {
        ReadChar(c);
        digits += c;
      }
      AddLexem(line, col, relInteger, digits);
    } else if (c == U',') {
      AddLexem(line, col, relSpecial, U",");
    } else if (c == U'}') {
      AddLexem(line, col, relSpecial, U"}");
      return;
    } else {
      AddError(line, col, Fmt(sqcRegExprIllegalSymbol, c));
    }
  }
}

void TqcRegExpr::Lex() {
  char32_t c;
  FDepth = 0;
  while (ReadChar(c)) {
    if (IsBlank(c)) continue;
    int line = FLine, col = FColumn;
    switch (c) {
      case U'\'': LexQuoted(); break;
      case U'\\': LexEscape(line, col, false); break;
      case U'(':
        // Groups are parsed recursively, so nesting is bounded here; the error makes Compile stop
        // before the parser starts.
        if (++FDepth > MaxNesting) AddError(line, col, Fmt(sqcRegExprIllegalSymbol, c));
        AddLexem(line, col, relSpecial, U"(");
        break;
      case U')':
        --FDepth;
        AddLexem(line, col, relSpecial, U")");
        break;
      case U'*': case U'+': case U'?': case U'|':
        AddLexem(line, col, relSpecial, std::u32string(1, c));
        break;
      case U'.': AddLexem(line, col, relAll, U"."); break;
      case U'/': AddLexem(line, col, relDateSeparator, U"/"); break;
      case U':': AddLexem(line, col, relTimeSeparator, U":"); break;
      case U'[':
        AddLexem(line, col, relSpecial, U"[");
        LexEnumeration();
        break;
      case U'{':
        AddLexem(line, col, relSpecial, U"{");
        LexParameters();
        break;
      default: AddLexem(line, col, relSymbol, std::u32string(1, c)); break;
    }
  }
  // Only the totals are compared, hence no position. An order such as ")(" balances here and is
  // reported by the parser.
  if (FDepth > 0) AddError(0, 0, Fmt(sqcRegExprMissing, U')'));
  else if (FDepth < 0) AddError(0, 0, Fmt(sqcRegExprUnnecessary, U')'));
}

// ---------------------------------------------------------------- parser

class TqcRegExpr::Parser {
public:
  // The lexem index, the group list and the item count live in the expression itself, which Clear
  // resets between compiles.
  explicit Parser(TqcRegExpr& re) : R(re) {}

  void ParseTop(TqcRegExprParserAlts& alts) { ParseAlts(alts, true); }

private:
  TqcRegExpr& R;
  int FLevel = 0;  // groups enclosing the alternative being parsed

  // Null at the end of the lexems. The pointer stays valid after Advance, because no lexems are
  // added while parsing.
  const TqcLexem* Cur() const {
    return R.FLexemIndex < R.FLexems.Count() ? &R.FLexems.Items(R.FLexemIndex) : nullptr;
  }
  void Advance() { ++R.FLexemIndex; }
  // Quoted and escaped characters carry the symbol code, so they are never taken for syntax.
  static bool IsSpecial(const TqcLexem* l, char32_t c) {
    return l && l->Code == relSpecial && l->Value.size() == 1 && l->Value[0] == c;
  }
  void Error(const TqcLexem* l, const String& msg) {
    if (l) R.AddError(l->Line, l->Char, msg);
    else R.AddError(0, 0, msg);
  }

  // Reserves room for `count` more items; false (nothing reserved) beyond the bound.
  bool Reserve(long long count) {
    // The sum is made in long long, so a large product from ParseParameters cannot overflow before
    // the comparison.
    if (R.FItemCount + count > MaxItems) return false;
    R.FItemCount += int(count);
    return true;
  }

  // Adds at least one alternative, even a failed one. After "a|" a second one is parsed, meets the
  // end and reports that it is empty.
  void ParseAlts(TqcRegExprParserAlts& alts, bool top) {
    for (;;) {
      auto alt = std::make_unique<TqcRegExprParserAlt>();
      bool more = ParseAlt(*alt, top);
      alts.push_back(std::move(alt));
      if (!more) break;
    }
  }

  // Parses one alternative; true when a "|" followed (consumed) and another one comes.
  bool ParseAlt(TqcRegExprParserAlt& alt, bool top) {
    const TqcLexem* l = Cur();
    if (!l) {
      Error(nullptr, LoadResString(sqcRegExprCantCreateEmptyAlt));
      return false;
    }
    if (IsSpecial(l, U'|')) {
      Error(l, LoadResString(sqcRegExprCantCreateEmptyAlt));
      Advance();
      return true;
    }
    if (!top && IsSpecial(l, U')')) {
      Error(l, LoadResString(sqcRegExprCantCreateEmptyBlock));
      // The ")" is not consumed; ParseGroup takes it.
      return false;
    }
    while ((l = Cur()) != nullptr) {
      switch (l->Code) {
        case relSpecial: {
          char32_t c = l->Value[0];
          if (c == U'|') {
            Advance();
            return true;
          }
          if (c == U')') {
            // Inside a group the ")" ends the alternative and is left for ParseGroup. At the top
            // level it has no partner, so it is reported and skipped.
            if (!top) return false;
            Error(l, Fmt(sqcRegExprIllegalSymbol, c));
            Advance();
            break;
          }
          // The helpers below start after the special character, while l still points to it for
          // error positions.
          Advance();
          if (c == U'(') ParseGroup(alt, l);
          else if (c == U'[') ParseEnumeration(alt);
          else if (c == U'*' || c == U'+' || c == U'?') ApplyQuantifier(alt, c, l);
          else if (c == U'{') ParseParameters(alt, l);
          else Error(l, Fmt(sqcRegExprIllegalSymbol, c));
          break;
        }
        case relInteger:
          Error(l, LoadResString(sqcRegExprIllegalIntegerValue));
          Advance();
          break;
        case relReference:
          Advance();
          AddReference(alt, l);
          break;
        default:
          Advance();
          if (auto item = MakeItem(*l)) {
            // One item counts as one unit. Beyond MaxItems it is dropped and the character that
            // passed the limit is reported.
            if (Reserve(1)) alt.push_back(std::make_unique<TqcRegExprParserSimpleItem>(std::move(item)));
            else Error(l, Fmt(sqcRegExprIllegalSymbol, l->Value[0]));
          }
          break;
      }
    }
    return false;
  }

  static std::unique_ptr<TqcRegExprItem> MakeItem(const TqcLexem& l) {
    switch (l.Code) {
      case relSymbol: return std::make_unique<TqcRegExprSymbol>(l.Value[0]);
      // Reached only from a bracketed set, where "\1" means the digit 1; elsewhere references go
      // to AddReference.
      case relReference: return std::make_unique<TqcRegExprSymbol>(l.Value[0]);
      case relAll: return std::make_unique<TqcRegExprAll>();
      case relIdLetter: return std::make_unique<TqcRegExprIdLetter>(false);
      case relNotIdLetter: return std::make_unique<TqcRegExprIdLetter>(true);
      case relDigit: return std::make_unique<TqcRegExprDigit>(false);
      case relNotDigit: return std::make_unique<TqcRegExprDigit>(true);
      case relSpace: return std::make_unique<TqcRegExprSpace>(false);
      case relNotSpace: return std::make_unique<TqcRegExprSpace>(true);
      case relDateSeparator: return std::make_unique<TqcRegExprDateSeparator>();
      case relTimeSeparator: return std::make_unique<TqcRegExprTimeSeparator>();
      default: return nullptr;
    }
  }

  void ParseGroup(TqcRegExprParserAlt& alt, const TqcLexem* open) {
    auto block = std::make_unique<TqcRegExprParserBlockItem>();
    size_t index = R.FBlocks.size();
    // The number is taken at the opening parenthesis, so in "((a)b)" the outer group is 1 and the
    // inner is 2. The closed flag stays false until the group has been read, which lets
    // AddReference refuse a reference to a group from inside itself.
    R.FBlocks.push_back(block.get());
    R.FBlockClosed.push_back(false);
    ++FLevel;
    ParseAlts(block->Alts, false);
    --FLevel;
    if (IsSpecial(Cur(), U')')) Advance();
    R.FBlockClosed[index] = true;
    block->UpdateMeasures();
    // FLevel counts the groups around this one and Depth those within, so the sum is the real tree
    // depth. Linking, cloning and marking final states all recurse that deep.
    if (!Reserve(1) || FLevel + block->Depth > MaxTreeDepth) {
      Error(open, Fmt(sqcRegExprIllegalSymbol, U'('));
      // FBlocks still points to the group and a later reference may look at it, so it has to stay
      // alive until parsing is over.
      R.FDiscarded.push_back(std::move(block));
      return;
    }
    alt.push_back(std::move(block));
  }

  // Called after "[". The whole set becomes a single item, however many characters and ranges it
  // holds.
  void ParseEnumeration(TqcRegExprParserAlt& alt) {
    auto e = std::make_unique<TqcRegExprUserEnumeration>(false);
    const TqcLexem* l = Cur();
    if (IsSpecial(l, U'^')) {
      e->Inverse = true;
      Advance();
      l = Cur();
    }
    if (IsSpecial(l, U']')) {
      Error(l, LoadResString(sqcRegExprCantCreateEmptyEnum));
      Advance();
      return;
    }
    while ((l = Cur()) != nullptr) {
      if (IsSpecial(l, U']')) {
        Advance();
        break;
      }
      Advance();
      if (l->Code == relSpecial || l->Value.empty()) {
        Error(l, Fmt(sqcRegExprIllegalSymbol, l->Value.empty() ? U'?' : l->Value[0]));
        continue;
      }
      // The lexem just read turns out to be the start of a range, so it is not added on its own.
      if (IsSpecial(Cur(), U'-')) {
        const TqcLexem* dash = Cur();
        Advance();
        const TqcLexem* f = Cur();
        if (!f || f->Code == relSpecial || f->Value.empty()) {
          Error(dash, Fmt(sqcRegExprIllegalSymbol, U'-'));
          continue;
        }
        Advance();
        char32_t start = l->Value[0], finish = f->Value[0];
        // Equal ends are refused too: "[a-a]" is an error just like "[z-a]".
        if (finish <= start) Error(f, LoadResString(sqcRegExprSubrangeOrder));
        else e->Add(std::make_unique<TqcRegExprSubrange>(start, finish));
        // A range cannot be continued: in "[a-c-e]" the second dash is reported and skipped, and e
        // is then read as a single character.
        while (IsSpecial(Cur(), U'-')) {
          Error(Cur(), Fmt(sqcRegExprIllegalSymbol, U'-'));
          Advance();
        }
        continue;
      }
      if (auto item = MakeItem(*l)) e->Add(std::move(item));
    }
    if (Reserve(1)) alt.push_back(std::make_unique<TqcRegExprParserSimpleItem>(std::move(e)));
  }

  // Gives `item` the quantifier; an item that has one already is wrapped in a group
  // that takes the new one. False when the wrapping would nest too deep.
  bool Quantify(std::unique_ptr<TqcRegExprParserItem>& item, std::unique_ptr<TqcRegExprQuantifier> q) {
    if (item->Quantifier->IsSimple()) {
      item->Quantifier = std::move(q);
      return true;
    }
    // The wrapping group adds one level and one item. Both checks come before item is moved, so on
    // false the caller still has it unchanged.
    if (FLevel + item->Depth + 1 > MaxTreeDepth || !Reserve(1)) return false;
    auto block = std::make_unique<TqcRegExprParserBlockItem>();
    auto inner = std::make_unique<TqcRegExprParserAlt>();
    inner->push_back(std::move(item));
    block->Alts.push_back(std::move(inner));
    block->UpdateMeasures();
    block->Quantifier = std::move(q);
    item = std::move(block);
    return true;
  }

  static std::unique_ptr<TqcRegExprQuantifier> MakeQuantifier(char32_t c) {
    if (c == U'*') return std::make_unique<TqcRegExprStarQuantifier>();
    if (c == U'+') return std::make_unique<TqcRegExprPlusQuantifier>();
    return std::make_unique<TqcRegExprQuestionQuantifier>();
  }

  // The quantifier applies to the last item parsed, so at the start of an alternative there is
  // nothing to take it.
  void ApplyQuantifier(TqcRegExprParserAlt& alt, char32_t c, const TqcLexem* l) {
    if (alt.empty()) {
      Error(l, Fmt(sqcRegExprIllegalQuantifier, c));
      return;
    }
    // Repeating something that may match nothing is refused, so "a?+" and "(a?)*" are errors.
    // "a+?" is accepted and becomes a group around "a+" that may be left out.
    if (c != U'?' && alt.back()->CanBeEmpty()) {
      Error(l, c == U'+' ? LoadResString(sqcRegExprCantUsePlusQuantifier) : LoadResString(sqcRegExprCantUseStarQuantifier));
      return;
    }
    if (!Quantify(alt.back(), MakeQuantifier(c))) Error(l, Fmt(sqcRegExprIllegalQuantifier, c));
  }

  // Reads a count of {n,m}; counts above MaxNesting are refused.
  bool ReadCount(int& value) {
    // The index moves only on success, so after a failure the caller can report the offending
    // lexem.
    const TqcLexem* l = Cur();
    if (!l || l->Code != relInteger) return false;
    // Limiting the length first keeps the sum below from overflowing; the value itself is then
    // checked against MaxNesting.
    if (l->Value.size() > 3) return false;
    value = 0;
    for (char32_t d : l->Value) value = value * 10 + int(d - U'0');
    if (value > MaxNesting) return false;
    Advance();
    return true;
  }

  // Continues after the closing "}" so that the rest of the pattern is still parsed and its errors
  // reported.
  void SkipParameters() {
    for (const TqcLexem* l = Cur(); l; l = Cur()) {
      Advance();
      if (IsSpecial(l, U'}')) return;
    }
  }

  // Counted repetition is expanded into copies instead of being counted while matching: "x{2}"
  // becomes (xx), "x{2,}" becomes (xxx*) and "x{2,4}" becomes (xx(xx?)?). The limits must be
  // checked before any copy is made, as nested counts multiply.
  void ParseParameters(TqcRegExprParserAlt& alt, const TqcLexem* brace) {
    int n = 0, m = 0;
    bool open = false;
    const TqcLexem* offending = Cur();
    bool ok = ReadCount(n);
    if (ok) {
      m = n;
      if (IsSpecial(Cur(), U',')) {
        Advance();
        offending = Cur();
        // Nothing after the comma means no upper limit; m then stays equal to n, so the optional
        // chain is not built.
        if (IsSpecial(Cur(), U'}')) open = true;
        else ok = ReadCount(m) && m >= n;
      }
      if (ok) {
        offending = Cur();
        ok = IsSpecial(Cur(), U'}');
      }
    }
    if (!ok) {
      Error(offending ? offending : brace, LoadResString(sqcRegExprIncorrectParameterQuantifier));
      SkipParameters();
      return;
    }
    Advance();  // "}"
    if (alt.empty()) {
      Error(brace, LoadResString(sqcRegExprIncorrectParameterQuantifier));
      return;
    }
    if (alt.back()->CanBeEmpty()) {
      Error(brace, LoadResString(sqcRegExprCantUseParameterQuantifier));
      return;
    }
    std::unique_ptr<TqcRegExprParserItem> x = std::move(alt.back());
    alt.pop_back();
    // Room and depth for n copies, one more for "{n,}", the optional chain for m > n.
    long long copies = n + (open ? 1 : 0) + (m - n);
    // An upper estimate of the groups built around the copies. For "x{2,4}" there are 2 + 0 + 2 =
    // 4 copies and 1 + 2 + 2 = 5 extra items.
    long long extra = 1 + (m - n) + 2;
    // Each optional copy lies inside the one before it, so depth grows with m - n. An item that
    // already has a quantifier needs one more level to take a second.
    int chainDepth = (m - n) + (x->Quantifier->IsSimple() ? 0 : 1);
    if (FLevel + x->Depth + chainDepth + 1 > MaxTreeDepth || !Reserve(copies * x->Size + extra)) {
      Error(brace, LoadResString(sqcRegExprIncorrectParameterQuantifier));
      // The removed item may be, or contain, a numbered group that FBlocks points to, so it is
      // kept rather than freed.
      R.FDiscarded.push_back(std::move(x));
      return;
    }
    auto group = std::make_unique<TqcRegExprParserBlockItem>();
    auto inner = std::make_unique<TqcRegExprParserAlt>();
    // With n = 0 no copy is added here; "x{0}" then leaves an empty alternative that matches no
    // text.
    for (int i = 0; i < n; ++i) inner->push_back(x->Clone());
    if (open) {
      auto c = x->Clone();
      Quantify(c, std::make_unique<TqcRegExprStarQuantifier>());
      inner->push_back(std::move(c));
    } else if (m > n) {
      std::unique_ptr<TqcRegExprParserItem> chain = x->Clone();
      Quantify(chain, std::make_unique<TqcRegExprQuestionQuantifier>());
      // Built from the innermost copy outward. For "x{2,4}" the chain starts as x? and one round
      // turns it into (xx?)?, so the second optional copy can follow only when the first is
      // present.
      for (int i = 1; i < m - n; ++i) {
        auto link = std::make_unique<TqcRegExprParserBlockItem>();
        auto la = std::make_unique<TqcRegExprParserAlt>();
        la->push_back(x->Clone());
        la->push_back(std::move(chain));
        link->Alts.push_back(std::move(la));
        link->UpdateMeasures();
        link->Quantifier = std::make_unique<TqcRegExprQuestionQuantifier>();
        chain = std::move(link);
      }
      inner->push_back(std::move(chain));
    }
    group->Alts.push_back(std::move(inner));
    group->UpdateMeasures();
    alt.push_back(std::move(group));
    // Only copies went into the tree. The original stays alive as the source for later references
    // to its group.
    R.FDiscarded.push_back(std::move(x));
  }

  // A reference repeats the group's pattern and not the text it matched: "(\d)\1" accepts "12" as
  // well as "11".
  void AddReference(TqcRegExprParserAlt& alt, const TqcLexem* l) {
    size_t n = size_t(l->Value[0] - U'0');
    // The lexer gives digits 1 to 9 only, so n - 1 cannot go below zero. A group that opens later
    // or is still open is refused.
    if (n > R.FBlocks.size() || !R.FBlockClosed[n - 1]) {
      Error(l, LoadResString(sqcRegExprTooBigReferenceNumber));
      return;
    }
    TqcRegExprParserBlockItem* b = R.FBlocks[n - 1];
    if (FLevel + b->Depth > MaxTreeDepth || !Reserve(b->Size)) {
      Error(l, LoadResString(sqcRegExprTooBigReferenceNumber));
      return;
    }
    // The copy includes a quantifier the group has been given, so "(a)+\1" behaves like
    // "(a)+(a)+".
    alt.push_back(b->Clone());
  }
};

// ---------------------------------------------------------------- engine

void TqcRegExpr::Clear() {
  // Drops everything that belongs to the last pattern. Settings such as auto-completion and case
  // handling, and the event handlers, are kept.
  FSource.reset();
  FErrors.Clear();
  FLexems.Clear();
  FBlocks.clear();
  FBlockClosed.clear();
  FDiscarded.clear();
  FAutomat.reset();
  FPosition = 0;
  FColumn = 0;
  FLine = 1;
  FCompiled = false;
  FLexemIndex = 0;
  FItemCount = 0;
  FText.clear();
}

// Puts all collected errors into one exception, one per line, with the list itself attached.
// FErrors is copied, not moved, so it can still be read afterwards.
void TqcRegExpr::RaiseErrors() {
  String msg = LoadResString(sqcRegExprErrors);
  for (int i = 0; i < FErrors.Count(); ++i) msg += "\n" + FErrors.Items(i).FullText();
  TqcRegExprErrors errors = FErrors;
  // The unfinished tree goes, and with it the group list, whose raw pointers lead into it.
  FAutomat.reset();
  FBlocks.clear();
  FBlockClosed.clear();
  FDiscarded.clear();
  throw EqcRegExprError(msg, std::move(errors));
}

void TqcRegExpr::Compile(TStream* Stream) {
  // From the second call on the previous expression is dropped first, so a compile that fails
  // leaves nothing to match with.
  if (!FFirstCompile) Clear();
  FFirstCompile = false;
  if (!Stream) {
    AddError(0, 0, LoadResString(sqcRegExprNotAssignedSourceStream));
    RaiseErrors();
  }
  FSource = std::make_unique<TMemoryStream>();
  FSource->CopyFrom(*Stream, 0);
  FSource->SetPosition(0);
  // Decoded to whole code points, so that positions and columns count characters and not bytes.
  FText = Utf8ToUtf32(FSource->DataString());
  bool blank = true;
  for (char32_t c : FText)
    if (!IsBlank(c)) blank = false;
  if (blank) {
    AddError(0, 0, LoadResString(sqcRegExprEmptySourceStream));
    RaiseErrors();
  }
  Lex();
  // The parser relies on well-formed lexems, and Link on a complete tree, so each stage starts
  // only when the one before reported nothing.
  if (FErrors.Count() > 0) RaiseErrors();
  FAutomat = std::make_unique<TqcRegExprAutomat>(this);
  Parser(*this).ParseTop(FAutomat->Alts);
  if (FErrors.Count() > 0) RaiseErrors();
  Link();
  FCompiled = true;
  // Literals forced at the start of the pattern are entered at once, so OnSymbolUpdate can be
  // called from within Compile.
  if (FAutoComplete) CompleteForward();
}

// Does for the top level what LinkBlock does for a group, except that the ends are marked final
// instead of leading to a finish state. It appends to the Next lists, so it must run once per
// tree.
void TqcRegExpr::Link() {
  TqcRegExprSimpleState* start = FAutomat->StartState.get();
  for (auto& alt : FAutomat->Alts) {
    for (auto& item : *alt) {
      start->Next.push_back(item->EntryState());
      if (!item->CanBeEmpty()) break;
    }
    // When an alternative can match nothing, the empty text is already a complete match.
    if (alt->CanBeEmpty()) start->Final = true;
    LinkAlt(*alt);
    alt->SetFinal();
  }
}

void TqcRegExpr::CheckCompiled() const {
  if (!FCompiled) throw Exception(LoadResString(sqcRegExprNotCompiled));
}

namespace qcRegExprCase {

char32_t LowerChar(char32_t c) {
  if (c < 0x80) return (c >= U'A' && c <= U'Z') ? c + 32 : c;
  locale_t loc = UnicodeLocale();
  if (!loc) return c;
  return char32_t(towlower_l(wint_t(c), loc));
}

}  // namespace qcRegExprCase

// Moves all current states on by one character. On failure the current set and the history stay as
// they were, so a refused character has no effect.
bool TqcRegExpr::Step(char32_t& Ch) {
  StepSetInto(FAutomat->Current, Ch, CaseInsensitive, FNext);
  // A text kept in one case still has to pass the ranges and classes written
  // in the other ("[a-z]" under upper case): its letter is tried in both.
  for (char32_t AOther : {qcUpperChar(Ch), qcRegExprCase::LowerChar(Ch)}) {
    // Tried only while nothing has matched. Under FoldCase with "[a-z]", a typed "A" fails as it
    // is, then passes as "a", and the caller gets "a" back.
    if (!FNext.empty() || !FoldCase || AOther == Ch) continue;
    char32_t ATried = AOther;
    StepSetInto(FAutomat->Current, ATried, CaseInsensitive, FNext);
    if (!FNext.empty()) Ch = ATried;
  }
  if (FNext.empty()) return false;
  // The old set is saved before the swap, one entry per accepted character, which is what Prev
  // relies on. After the swap FNext holds the old storage, which the next step clears and uses
  // again.
  FAutomat->History.Push(FAutomat->Current);
  FAutomat->Current.swap(FNext);
  return true;
}

// Ch comes back in the case the pattern accepted, so the caller has to insert the returned
// character and not the one typed.
bool TqcRegExpr::Next(char32_t& Ch) {
  CheckCompiled();
  if (!Step(Ch)) return false;
  if (FAutoComplete && !IsFinal()) CompleteForward();
  return true;
}

// Goes on from the current state without a reset and leaves out what does not fit: with "\d\d" the
// text "1a2" gives "12". Forced literals are not filled in. Text and Accepted must be different
// strings, as Accepted is cleared first.
void TqcRegExpr::NextString(const String& Text, String& Accepted) {
  CheckCompiled();
  Accepted.clear();
  size_t pos = 0;
  while (pos < Text.size()) {
    char32_t c = Utf8Next(Text, pos);
    if (Step(c)) AppendUtf8(Accepted, c);
  }
}

bool TqcRegExpr::Prev() {
  CheckCompiled();
  // Forced literals are taken back first, each announced through OnSymbolDelete, and then one more
  // step is undone without that event. If only forced literals had been entered, they are removed
  // and the answer is false.
  if (FAutoComplete) CompleteBackward();
  if (FAutomat->History.Empty()) return false;
  FAutomat->History.Pop(FAutomat->Current);
  return true;
}

void TqcRegExpr::Reset() {
  CheckCompiled();
  // The links made at compile time stay, so the same expression can match a new text at once.
  FAutomat->History.Clear();
  FAutomat->Current.assign(1, FAutomat->StartState.get());
}

bool TqcRegExpr::IsFinal() const {
  CheckCompiled();
  return AnyFinal(FAutomat->Current);
}

bool TqcRegExpr::IsStart() const {
  CheckCompiled();
  return FAutomat->Current.size() == 1 && FAutomat->Current[0] == FAutomat->StartState.get();
}

// Switching on completes from the current state right away; switching off leaves literals already
// entered in place.
void TqcRegExpr::SetAutoComplete(bool Value) {
  FAutoComplete = Value;
  if (FCompiled && Value) CompleteForward();
}

void TqcRegExpr::CompleteForward() {
  // Every forced literal is a step; an expression holds at most MaxItems of them
  // in a row, so the bound only guards against a cycle of forced literals.
  for (int guard = 0; guard <= MaxItems && !AnyFinal(FAutomat->Current); ++guard) {
    // When every state that can come next stands for the same character, there is no choice left
    // and it can be entered unasked. The loop stops at a final state, where the text may also end.
    TqcRegExprSimpleStates next = ClosureSet(FAutomat->Current);
    char32_t ch;
    if (!SingleLiteral(next, ch)) break;
    // Each forced literal gets a history entry of its own, so that CompleteBackward can undo them
    // one by one.
    FAutomat->History.Push(FAutomat->Current);
    FAutomat->Current = std::move(next);
    if (OnSymbolUpdate) OnSymbolUpdate(ch);
  }
}

// With "\d-\d" and "1" typed, the "-" was added by completion. Going back removes the "-" here,
// and Prev then takes back the "1".
void TqcRegExpr::CompleteBackward() {
  char32_t ch;
  while (SingleLiteral(FAutomat->Current, ch) && !FAutomat->History.Empty()) {
    TqcRegExprSimpleStates prev = FAutomat->History.Back();
    char32_t pc;
    // Checks from the state before that the literal was the only way on and that the text could
    // not have ended there. Otherwise completion would not have entered it, and it is left for
    // Prev to undo as an ordinary step.
    if (!SingleLiteral(ClosureSet(prev), pc) || AnyFinal(prev)) break;
    if (OnSymbolDelete) OnSymbolDelete();
    FAutomat->History.Pop(FAutomat->Current);
  }
}
