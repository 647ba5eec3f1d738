/*
 * Turns the text of a dataset filter into a tree of TDBFilterExpr nodes by recursive descent.
 * Parse makes a TParser that holds one token of lookahead: Advance reads the next token into FTok,
 * and the Parse methods test it, consume it and call each other from the loosest operator (OR)
 * down to single operands. Each of them expects FTok on its first token and leaves it on the first
 * one it did not use. What does not fit raises through Fail, and the part of the tree built so far
 * is freed as the exception passes.
 */
#include "DBFilter.h"

#include <algorithm>
#include <cctype>

#include "DB.h"

namespace dbfilter {
namespace {

struct TToken {
  enum TType { ttEnd, ttName, ttText, ttNumber, ttSymbol } Type = ttEnd;
  String Text;
  bool Quoted = false;  // a name in brackets or double quotes is never a keyword
  size_t Pos = 0;
};

class TParser {
public:
  // FText is a reference, so the caller's text must outlive the parser.
  explicit TParser(const String& AText) : FText(AText) { Advance(); }

  std::unique_ptr<TDBFilterExpr> ParseAll() {
    auto e = ParseOr();
    // ParseOr stops at the first token it cannot use, so "a = 1 b" ends here with the name b left
    // over.
    if (FTok.Type != TToken::ttEnd) Fail("unexpected text");
    return e;
  }

private:
  // Parentheses and NOTs nest the parser's calls, and every AND or OR puts the
  // tree one level deeper; the tree is built, run and freed recursively. SQLite
  // refuses expressions deeper than this itself, so no filter that runs today
  // is refused here.
  static constexpr size_t kMaxDepth = 1000;
  // Checked on the way down, before the calls get deeper; SetHeight can judge a subtree only after
  // it was parsed.
  void Enter() {
    if (++FNesting > kMaxDepth) Fail("nested too deeply");
  }
  void Leave() { --FNesting; }
  // The height of the subtree just parsed; fails when it grows too high.
  void SetHeight(size_t AHeight) {
    if (AHeight > kMaxDepth) Fail("nested too deeply");
    FHeight = AHeight;
  }

  [[noreturn]] void Fail(const char* AWhat) {
    DatabaseError(Format("Filter expression incorrect: %s at position %d", AWhat, int(FTok.Pos) + 1));
  }

  bool IsKeyword(const char* AWord) const {
    return FTok.Type == TToken::ttName && !FTok.Quoted && UpperCase(FTok.Text) == AWord;
  }
  bool IsSymbol(const char* ASymbol) const { return FTok.Type == TToken::ttSymbol && FTok.Text == ASymbol; }
  void Expect(const char* ASymbol) {
    if (!IsSymbol(ASymbol)) Fail(Format("'%s' expected", ASymbol).c_str());
    Advance();
  }

  void Advance() {
    size_t& i = FPos;
    while (i < FText.size() && std::isspace(static_cast<unsigned char>(FText[i]))) ++i;
    FTok = TToken();
    // Set before anything can fail, so an unterminated quote is reported at its opening quote and
    // not at the end of the text.
    FTok.Pos = i;
    if (i >= FText.size()) return;
    char c = FText[i];
    if (c == '\'' || c == '"' || c == '[') {
      char close = c == '[' ? ']' : c;
      String s;
      ++i;
      for (;;) {
        if (i >= FText.size()) Fail("unterminated quote");
        if (FText[i] == close) {
          // A doubled quote stands for one: 'it''s' gives it's. Brackets have no such form and end
          // at the first closing bracket.
          if (close != ']' && i + 1 < FText.size() && FText[i + 1] == close) {
            s += close;
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        s += FText[i++];
      }
      FTok.Type = c == '\'' ? TToken::ttText : TToken::ttName;
      FTok.Quoted = c != '\'';
      FTok.Text = s;
      return;
    }
    // A minus sign belongs to the number when a digit follows it directly. The scan is loose and
    // takes 1.2.3 as one token; the conversions in ParseOperand decide whether it is a number.
    // Further signs are taken only straight after an e, as in 1e-5.
    if (std::isdigit(static_cast<unsigned char>(c)) ||
        ((c == '-' || c == '.') && i + 1 < FText.size() && std::isdigit(static_cast<unsigned char>(FText[i + 1])))) {
      size_t start = i++;
      while (i < FText.size() &&
             (std::isdigit(static_cast<unsigned char>(FText[i])) || FText[i] == '.' || FText[i] == 'e' ||
              FText[i] == 'E' || ((FText[i] == '+' || FText[i] == '-') && (FText[i - 1] == 'e' || FText[i - 1] == 'E'))))
        ++i;
      FTok.Type = TToken::ttNumber;
      FTok.Text = FText.substr(start, i - start);
      return;
    }
    // Bytes from 0x80 up count as letters, which keeps the multi-byte letters of UTF-8 names
    // whole.
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_' || (static_cast<unsigned char>(c) & 0x80)) {
      size_t start = i;
      while (i < FText.size() && (std::isalnum(static_cast<unsigned char>(FText[i])) || FText[i] == '_' ||
                                  (static_cast<unsigned char>(FText[i]) & 0x80)))
        ++i;
      FTok.Type = TToken::ttName;
      FTok.Text = FText.substr(start, i - start);
      return;
    }
    // Tried before the single characters; otherwise <= would be read as < followed by =.
    static const char* const kTwo[] = {"<>", "<=", ">=", "!="};
    for (const char* s : kTwo)
      if (FText.compare(i, 2, s) == 0) {
        FTok.Type = TToken::ttSymbol;
        FTok.Text = s;
        i += 2;
        return;
      }
    if (String("=<>(),").find(c) != String::npos) {
      FTok.Type = TToken::ttSymbol;
      FTok.Text = String(1, c);
      ++i;
      return;
    }
    Fail("unexpected character");
  }

  std::unique_ptr<TDBFilterExpr> Node(TDBFilterExpr::TKind AKind) {
    auto e = std::make_unique<TDBFilterExpr>();
    e->Kind = AKind;
    return e;
  }

  // Chains lean to the left: a OR b OR c becomes (a OR b) OR c. Each ParseAnd overwrites FHeight,
  // so the height of the left side is held in a local.
  std::unique_ptr<TDBFilterExpr> ParseOr() {
    auto left = ParseAnd();
    size_t height = FHeight;
    while (IsKeyword("OR")) {
      Advance();
      auto n = Node(TDBFilterExpr::ekOr);
      n->Items.push_back(std::move(left));
      n->Items.push_back(ParseAnd());
      left = std::move(n);
      height = std::max(height, FHeight) + 1;
      SetHeight(height);
    }
    FHeight = height;
    return left;
  }

  std::unique_ptr<TDBFilterExpr> ParseAnd() {
    auto left = ParseNot();
    size_t height = FHeight;
    while (IsKeyword("AND")) {
      Advance();
      auto n = Node(TDBFilterExpr::ekAnd);
      n->Items.push_back(std::move(left));
      n->Items.push_back(ParseNot());
      left = std::move(n);
      // With three predicates of height 2 the first AND gives max(2, 2) + 1 = 3 and the second
      // max(3, 2) + 1 = 4.
      height = std::max(height, FHeight) + 1;
      SetHeight(height);
    }
    FHeight = height;
    return left;
  }

  // NOT binds tighter than AND: NOT a = 1 AND b = 2 negates the first comparison only. Parentheses
  // make no node, so they count in FNesting but leave FHeight as the inner expression set it.
  std::unique_ptr<TDBFilterExpr> ParseNot() {
    if (IsKeyword("NOT")) {
      Enter();
      Advance();
      auto n = Node(TDBFilterExpr::ekNot);
      n->Items.push_back(ParseNot());
      SetHeight(FHeight + 1);
      Leave();
      return n;
    }
    if (IsSymbol("(")) {
      Enter();
      Advance();
      auto e = ParseOr();
      Expect(")");
      Leave();
      return e;
    }
    auto e = ParsePredicate();
    FHeight = 2;  // a predicate over its operands (an IN list is flat)
    return e;
  }

  std::unique_ptr<TDBFilterExpr> ParseOperand() {
    std::unique_ptr<TDBFilterExpr> e;
    switch (FTok.Type) {
      case TToken::ttText:
        e = Node(TDBFilterExpr::ekValue);
        e->Value = Variant(FTok.Text);
        break;
      case TToken::ttNumber: {
        e = Node(TDBFilterExpr::ekValue);
        int64_t i;
        double d;
        // Whole numbers are kept as integers; 1.5 fails this conversion and becomes a double.
        if (TryStrToInt64(FTok.Text, i))
          e->Value = Variant(i);
        else if (TryStrToFloat(FTok.Text, d, DBInvariantFormat()))
          e->Value = Variant(d);
        else
          Fail("invalid number");
        break;
      }
      case TToken::ttName:
        if (!FTok.Quoted && UpperCase(FTok.Text) == "NULL") {
          e = Node(TDBFilterExpr::ekValue);
          e->Value = Variant::Null();
        } else if (!FTok.Quoted && (UpperCase(FTok.Text) == "TRUE" || UpperCase(FTok.Text) == "FALSE")) {
          e = Node(TDBFilterExpr::ekValue);
          e->Value = Variant(UpperCase(FTok.Text) == "TRUE");
        } else if (!FTok.Quoted && IsReserved(FTok.Text)) {
          Fail("operand expected");
        } else {
          e = Node(TDBFilterExpr::ekField);
          e->FieldName = FTok.Text;
        }
        break;
      default: Fail("operand expected");
    }
    Advance();
    return e;
  }

  static bool IsReserved(const String& AWord) {
    // NULL, TRUE and FALSE are not listed because ParseOperand deals with them before it asks.
    static const char* const kWords[] = {"AND", "OR", "NOT", "LIKE", "BETWEEN", "IN", "IS"};
    String u = UpperCase(AWord);
    for (const char* w : kWords)
      if (u == w) return true;
    return false;
  }

  std::unique_ptr<TDBFilterExpr> ParsePredicate() {
    auto left = ParseOperand();
    bool negated = false;
    // A NOT after the operand belongs to the predicate and sets Negated; one before it is taken by
    // ParseNot and makes an ekNot node.
    if (IsKeyword("NOT")) {
      negated = true;
      Advance();
      if (!IsKeyword("LIKE") && !IsKeyword("BETWEEN") && !IsKeyword("IN")) Fail("LIKE, BETWEEN or IN expected");
    }
    if (IsKeyword("LIKE")) {
      Advance();
      auto n = Node(TDBFilterExpr::ekLike);
      n->Negated = negated;
      n->Items.push_back(std::move(left));
      n->Items.push_back(ParseOperand());
      return n;
    }
    if (IsKeyword("BETWEEN")) {
      Advance();
      auto n = Node(TDBFilterExpr::ekBetween);
      n->Negated = negated;
      n->Items.push_back(std::move(left));
      n->Items.push_back(ParseOperand());
      // This AND is consumed here, so in "a BETWEEN 1 AND 5 AND b = 2" ParseAnd sees the second
      // one only.
      if (!IsKeyword("AND")) Fail("AND expected");
      Advance();
      n->Items.push_back(ParseOperand());
      return n;
    }
    if (IsKeyword("IN")) {
      Advance();
      auto n = Node(TDBFilterExpr::ekIn);
      n->Negated = negated;
      n->Items.push_back(std::move(left));
      Expect("(");
      // One item is required, so IN () fails here. Items[0] is the tested operand and the list
      // starts at Items[1].
      n->Items.push_back(ParseOperand());
      while (IsSymbol(",")) {
        Advance();
        n->Items.push_back(ParseOperand());
      }
      Expect(")");
      return n;
    }
    if (IsKeyword("IS")) {
      Advance();
      auto n = Node(TDBFilterExpr::ekIsNull);
      if (IsKeyword("NOT")) {
        n->Negated = true;
        Advance();
      }
      if (!IsKeyword("NULL")) Fail("NULL expected");
      Advance();
      n->Items.push_back(std::move(left));
      return n;
    }
    if (FTok.Type != TToken::ttSymbol || FTok.Text == "(" || FTok.Text == ")" || FTok.Text == ",")
      Fail("comparison expected");
    String op = FTok.Text == "!=" ? String("<>") : FTok.Text;
    Advance();
    auto right = ParseOperand();
    // "= NULL" and "<> NULL" test for null, as the data controller's filter writes them.
    auto isNull = [](const TDBFilterExpr& e) { return e.Kind == TDBFilterExpr::ekValue && e.Value.IsNull(); };
    // NULL may stand on either side: NULL <> a becomes a IS NOT NULL. With other operators NULL
    // stays an operand of the comparison.
    if ((op == "=" || op == "<>") && (isNull(*right) || isNull(*left))) {
      auto n = Node(TDBFilterExpr::ekIsNull);
      n->Negated = op == "<>";
      n->Items.push_back(isNull(*right) ? std::move(left) : std::move(right));
      return n;
    }
    auto n = Node(TDBFilterExpr::ekCompare);
    n->Op = op;
    n->Items.push_back(std::move(left));
    n->Items.push_back(std::move(right));
    return n;
  }

  const String& FText;
  size_t FPos = 0;
  TToken FTok;
  size_t FNesting = 0;  // parentheses and NOTs open now
  size_t FHeight = 0;   // of the subtree parsed last
};

}  // namespace
}  // namespace dbfilter

std::unique_ptr<TDBFilterExpr> TDBFilterExpr::Parse(const String& AText) {
  dbfilter::TParser p(AText);
  return p.ParseAll();
}

// Visits a node before its children, left to right. A field named twice is added twice, and names
// already in ANames stay.
void TDBFilterExpr::CollectFieldNames(std::vector<String>& ANames) const {
  if (Kind == ekField) ANames.push_back(FieldName);
  for (const auto& i : Items) i->CollectFieldNames(ANames);
}
