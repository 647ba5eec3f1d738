// The regular-expression language of input masks.
//
// TqcRegExpr compiles an expression into a nondeterministic automaton and then
// follows the user's typing one character at a time: a typed character is
// accepted only if some path of the expression can continue with it, accepted
// characters can be taken back, and in completion mode every literal that is the
// only possible continuation is inserted by the engine itself. It matches a whole
// input from its start, incrementally; it is not a search engine.
//
// Characters are Unicode code points: the source is UTF-8, and a non-ASCII letter
// is one character for the automaton, for completion and for Prev.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "Classes.h"
#include "SysUtils.h"

// ---------------------------------------------------------------- errors

// One compile error. Line and Char are 1-based; 0 when the error has no place.
class TqcRegExprError {
public:
  TqcRegExprError(int line, int ch, String message) : Char(ch), Line(line), Message(std::move(message)) {}
  // "Line2, Char5: Missing ']'"; only the message when the error has no place.
  String FullText() const;

  int Char;
  int Line;
  String Message;
};

class TqcRegExprErrors {
public:
  void Add(int line, int ch, const String& message) { FItems.emplace_back(line, ch, message); }
  int Count() const { return int(FItems.size()); }
  const TqcRegExprError& Items(int index) const { return FItems.at(size_t(index)); }
  void Clear() { FItems.clear(); }

private:
  std::vector<TqcRegExprError> FItems;
};

// Raised by Compile with every error the compilation found.
class EqcRegExprError : public Exception {
public:
  EqcRegExprError(const String& message, TqcRegExprErrors errors)
      : Exception(message), Errors(std::move(errors)) {}
  const char* ClassName() const override { return "EqcRegExprError"; }
  TqcRegExprErrors Errors;
};

// ---------------------------------------------------------------- lexems

enum TqcRegExprLexemCode {
  relSymbol = 0,
  relSpecial = 1,  // ( ) [ ] { } , | * + ? - ^
  relInteger = 2,
  relAll = 3,
  relIdLetter = 4,
  relNotIdLetter = 5,
  relDigit = 6,
  relNotDigit = 7,
  relSpace = 8,
  relNotSpace = 9,
  relReference = 10,
  relDateSeparator = 11,
  relTimeSeparator = 12,
};

struct TqcLexem {
  int Char = 0;  // column of the lexem's first character
  int Code = relSymbol;
  int Line = 0;
  std::u32string Value;  // the character, the digits of an integer, the digit of a reference
};

class TqcLexems {
public:
  void Add(const TqcLexem& l) { FItems.push_back(l); }
  int Count() const { return int(FItems.size()); }
  const TqcLexem& Items(int index) const { return FItems.at(size_t(index)); }
  void Clear() { FItems.clear(); }

private:
  std::vector<TqcLexem> FItems;
};

// ---------------------------------------------------------------- character tests

class TqcRegExprItem {
public:
  virtual ~TqcRegExprItem() = default;
  // Tests one character. A case-insensitive symbol replaces Ch by its own character.
  virtual bool Check(char32_t& Ch, bool CaseInsensitive) const = 0;
  virtual std::unique_ptr<TqcRegExprItem> Clone() const = 0;
  // The one character this item stands for, when it is a literal (a symbol or a separator).
  virtual bool IsLiteral(char32_t&) const { return false; }
};

class TqcRegExprSymbol : public TqcRegExprItem {
public:
  explicit TqcRegExprSymbol(char32_t ch) : FChar(ch) {}
  bool Check(char32_t& Ch, bool CaseInsensitive) const override;
  std::unique_ptr<TqcRegExprItem> Clone() const override { return std::make_unique<TqcRegExprSymbol>(FChar); }
  bool IsLiteral(char32_t& ch) const override { ch = FChar; return true; }
  char32_t Char() const { return FChar; }

private:
  char32_t FChar;
};

class TqcRegExprTimeSeparator : public TqcRegExprItem {
public:
  bool Check(char32_t& Ch, bool CaseInsensitive) const override;
  std::unique_ptr<TqcRegExprItem> Clone() const override { return std::make_unique<TqcRegExprTimeSeparator>(); }
  bool IsLiteral(char32_t& ch) const override;
};

class TqcRegExprDateSeparator : public TqcRegExprItem {
public:
  bool Check(char32_t& Ch, bool CaseInsensitive) const override;
  std::unique_ptr<TqcRegExprItem> Clone() const override { return std::make_unique<TqcRegExprDateSeparator>(); }
  bool IsLiteral(char32_t& ch) const override;
};

class TqcRegExprSubrange : public TqcRegExprItem {
public:
  TqcRegExprSubrange(char32_t start, char32_t finish) : FStart(start), FFinish(finish) {}
  bool Check(char32_t& Ch, bool CaseInsensitive) const override;
  std::unique_ptr<TqcRegExprItem> Clone() const override { return std::make_unique<TqcRegExprSubrange>(FStart, FFinish); }

private:
  char32_t FStart, FFinish;
};

// Base of the character classes: the test is negated when Inverse is set.
class TqcRegExprEnumeration : public TqcRegExprItem {
public:
  explicit TqcRegExprEnumeration(bool inverse = false) : Inverse(inverse) {}
  bool Check(char32_t& Ch, bool CaseInsensitive) const override { return Test(Ch, CaseInsensitive) != Inverse; }
  bool Inverse;

protected:
  virtual bool Test(char32_t& Ch, bool CaseInsensitive) const = 0;
};

class TqcRegExprUserEnumeration : public TqcRegExprEnumeration {
public:
  using TqcRegExprEnumeration::TqcRegExprEnumeration;
  std::unique_ptr<TqcRegExprItem> Clone() const override;
  void Add(std::unique_ptr<TqcRegExprItem> item) { FItems.push_back(std::move(item)); }
  int Count() const { return int(FItems.size()); }

protected:
  bool Test(char32_t& Ch, bool CaseInsensitive) const override;

private:
  std::vector<std::unique_ptr<TqcRegExprItem>> FItems;
};

class TqcRegExprDigit : public TqcRegExprEnumeration {
public:
  using TqcRegExprEnumeration::TqcRegExprEnumeration;
  std::unique_ptr<TqcRegExprItem> Clone() const override { return std::make_unique<TqcRegExprDigit>(Inverse); }

protected:
  bool Test(char32_t& Ch, bool) const override { return Ch >= U'0' && Ch <= U'9'; }
};

class TqcRegExprIdLetter : public TqcRegExprEnumeration {
public:
  using TqcRegExprEnumeration::TqcRegExprEnumeration;
  std::unique_ptr<TqcRegExprItem> Clone() const override { return std::make_unique<TqcRegExprIdLetter>(Inverse); }

protected:
  bool Test(char32_t& Ch, bool) const override;
};

class TqcRegExprSpace : public TqcRegExprEnumeration {
public:
  using TqcRegExprEnumeration::TqcRegExprEnumeration;
  std::unique_ptr<TqcRegExprItem> Clone() const override { return std::make_unique<TqcRegExprSpace>(Inverse); }

protected:
  bool Test(char32_t& Ch, bool) const override;
};

class TqcRegExprAll : public TqcRegExprItem {
public:
  bool Check(char32_t&, bool) const override { return true; }
  std::unique_ptr<TqcRegExprItem> Clone() const override { return std::make_unique<TqcRegExprAll>(); }
};

// ---------------------------------------------------------------- states

class TqcRegExprState;
class TqcRegExprSimpleState;
// A set of states in the order they were added. Next sets own nothing.
using TqcRegExprStates = std::vector<TqcRegExprState*>;
using TqcRegExprSimpleStates = std::vector<TqcRegExprSimpleState*>;

class TqcRegExprState {
public:
  virtual ~TqcRegExprState() = default;
  // The last walk over the automaton that passed (an empty state) or took (a
  // simple state) this state; a walk needs no set of its own.
  uint64_t WalkMark = 0;
  virtual bool IsSimple() const = 0;
  // The simple states that consume Ch here (itself, or those behind an empty state).
  virtual TqcRegExprSimpleStates Step(char32_t& Ch, bool CaseInsensitive) = 0;
  // The simple states this state stands for.
  virtual TqcRegExprSimpleStates Closure() = 0;
  TqcRegExprStates Next;
};

// A state that consumes one character through its item. The start state has none.
class TqcRegExprSimpleState : public TqcRegExprState {
public:
  explicit TqcRegExprSimpleState(std::unique_ptr<TqcRegExprItem> item) : Item(std::move(item)) {}
  bool IsSimple() const override { return true; }
  TqcRegExprSimpleStates Step(char32_t& Ch, bool CaseInsensitive) override;
  TqcRegExprSimpleStates Closure() override { return {this}; }
  bool Final = false;
  std::unique_ptr<TqcRegExprItem> Item;
};

// An empty state at the entry and the exit of a group.
class TqcRegExprBlockState : public TqcRegExprState {
public:
  bool IsSimple() const override { return false; }
  TqcRegExprSimpleStates Step(char32_t& Ch, bool CaseInsensitive) override;
  TqcRegExprSimpleStates Closure() override;
};

// ---------------------------------------------------------------- quantifiers

class TqcRegExprQuantifier {
public:
  virtual ~TqcRegExprQuantifier() = default;
  virtual bool CanBeEmpty() const = 0;
  virtual bool CanRepeat() const = 0;
  virtual std::unique_ptr<TqcRegExprQuantifier> Clone() const = 0;
  virtual String GetText() const = 0;
  virtual bool IsSimple() const { return false; }
};

class TqcRegExprSimpleQuantifier : public TqcRegExprQuantifier {
public:
  bool CanBeEmpty() const override { return false; }
  bool CanRepeat() const override { return false; }
  std::unique_ptr<TqcRegExprQuantifier> Clone() const override { return std::make_unique<TqcRegExprSimpleQuantifier>(); }
  String GetText() const override { return ""; }
  bool IsSimple() const override { return true; }
};

class TqcRegExprQuestionQuantifier : public TqcRegExprQuantifier {
public:
  bool CanBeEmpty() const override { return true; }
  bool CanRepeat() const override { return false; }
  std::unique_ptr<TqcRegExprQuantifier> Clone() const override { return std::make_unique<TqcRegExprQuestionQuantifier>(); }
  String GetText() const override { return "?"; }
};

class TqcRegExprStarQuantifier : public TqcRegExprQuantifier {
public:
  bool CanBeEmpty() const override { return true; }
  bool CanRepeat() const override { return true; }
  std::unique_ptr<TqcRegExprQuantifier> Clone() const override { return std::make_unique<TqcRegExprStarQuantifier>(); }
  String GetText() const override { return "*"; }
};

class TqcRegExprPlusQuantifier : public TqcRegExprQuantifier {
public:
  bool CanBeEmpty() const override { return false; }
  bool CanRepeat() const override { return true; }
  std::unique_ptr<TqcRegExprQuantifier> Clone() const override { return std::make_unique<TqcRegExprPlusQuantifier>(); }
  String GetText() const override { return "+"; }
};

// ---------------------------------------------------------------- parse tree

class TqcRegExprParserItem {
public:
  TqcRegExprParserItem() : Quantifier(std::make_unique<TqcRegExprSimpleQuantifier>()) {}
  virtual ~TqcRegExprParserItem() = default;
  virtual bool CanBeEmpty() const = 0;
  virtual std::unique_ptr<TqcRegExprParserItem> Clone() const = 0;
  // Diagnostic text of the tree, lines ended by CR LF.
  virtual String GetText() const = 0;
  virtual void SetFinal() = 0;
  // The state a path enters this item by, and the one it leaves it from.
  virtual TqcRegExprState* EntryState() = 0;
  virtual TqcRegExprState* ExitState() = 0;

  std::unique_ptr<TqcRegExprQuantifier> Quantifier;
  int Depth = 0;  // nesting depth of groups inside this item
  int Size = 1;   // items in this subtree, this one included
};

class TqcRegExprParserSimpleItem : public TqcRegExprParserItem {
public:
  explicit TqcRegExprParserSimpleItem(std::unique_ptr<TqcRegExprItem> item);
  bool CanBeEmpty() const override { return Quantifier->CanBeEmpty(); }
  std::unique_ptr<TqcRegExprParserItem> Clone() const override;
  String GetText() const override;
  void SetFinal() override { State->Final = true; }
  TqcRegExprState* EntryState() override { return State.get(); }
  TqcRegExprState* ExitState() override { return State.get(); }

  std::unique_ptr<TqcRegExprSimpleState> State;
};

// One alternative: a sequence of items.
class TqcRegExprParserAlt : public std::vector<std::unique_ptr<TqcRegExprParserItem>> {
public:
  bool CanBeEmpty() const;
  String GetText() const;
  void SetFinal();
};

class TqcRegExprParserAlts : public std::vector<std::unique_ptr<TqcRegExprParserAlt>> {};

class TqcRegExprParserBlockItem : public TqcRegExprParserItem {
public:
  TqcRegExprParserBlockItem();
  bool CanBeEmpty() const override;
  std::unique_ptr<TqcRegExprParserItem> Clone() const override;
  String GetText() const override;
  void SetFinal() override;
  TqcRegExprState* EntryState() override { return StartState.get(); }
  TqcRegExprState* ExitState() override { return FinishState.get(); }
  // Recomputes Depth and Size from the alternatives.
  void UpdateMeasures();

  TqcRegExprParserAlts Alts;
  std::unique_ptr<TqcRegExprBlockState> FinishState;
  std::unique_ptr<TqcRegExprBlockState> StartState;
};

// ---------------------------------------------------------------- automaton

class TqcRegExpr;

// The state sets of the steps taken, newest last, in one flat list: a step
// costs no allocation of its own, so feeding a long text stays cheap.
class TqcRegExprHistory {
public:
  bool Empty() const { return FStarts.empty(); }
  size_t Count() const { return FStarts.size(); }
  void Push(const TqcRegExprSimpleStates& set) {
    FStarts.push_back(FStates.size());
    FStates.insert(FStates.end(), set.begin(), set.end());
  }
  // Moves the newest set into `set`.
  void Pop(TqcRegExprSimpleStates& set) {
    set.assign(FStates.begin() + std::ptrdiff_t(FStarts.back()), FStates.end());
    FStates.resize(FStarts.back());
    FStarts.pop_back();
  }
  TqcRegExprSimpleStates Back() const {
    return TqcRegExprSimpleStates(FStates.begin() + std::ptrdiff_t(FStarts.back()), FStates.end());
  }
  void Clear() {
    FStates.clear();
    FStarts.clear();
  }

private:
  TqcRegExprSimpleStates FStates;
  std::vector<size_t> FStarts;
};

class TqcRegExprAutomat {
public:
  explicit TqcRegExprAutomat(TqcRegExpr* owner);
  TqcRegExprSimpleStates Current;
  TqcRegExprParserAlts Alts;
  TqcRegExprHistory History;
  TqcRegExpr* Owner;
  std::unique_ptr<TqcRegExprSimpleState> StartState;
};

// ---------------------------------------------------------------- engine

class TqcRegExpr : public TObject {
public:
  TqcRegExpr();
  ~TqcRegExpr() override;
  String ClassName() const override { return "TqcRegExpr"; }

  // Compiles the expression read from the stream (UTF-8 text); raises
  // EqcRegExprError with every error found, leaving the engine uncompiled.
  void Compile(TStream* Stream);
  bool IsCompiled() const { return FCompiled; }
  // The source stream when compiled, else none.
  TStream* GetStream() const { return FCompiled ? FSource.get() : nullptr; }

  // One step; on success Ch may have been case-adjusted.
  bool Next(char32_t& Ch);
  // Feeds Text without completion; Accepted receives every accepted character.
  void NextString(const String& Text, String& Accepted);
  // Takes the last accepted character back; false at the start.
  bool Prev();
  void Reset();
  bool IsFinal() const;
  bool IsStart() const;
  void SetAutoComplete(bool Value);
  bool AutoComplete() const { return FAutoComplete; }

  bool CaseInsensitive = false;
  // The editor keeps its text in one case: a letter no item takes is tried
  // again in the other case, so ranges and classes take it too.
  bool FoldCase = false;
  // Called for each literal completion appends, and for each one it takes back.
  std::function<void(char32_t)> OnSymbolUpdate;
  std::function<void()> OnSymbolDelete;

  const TqcRegExprErrors& Errors() const { return FErrors; }
  const TqcLexems& Lexems() const { return FLexems; }
  // The compiled top-level alternatives (for diagnostics); none before compiling.
  const TqcRegExprAutomat* Automat() const { return FAutomat.get(); }

  // Bounds that keep a hostile mask from exhausting memory or the stack.
  static constexpr int MaxNesting = 255;      // brackets, and counts of {n,m}
  static constexpr int MaxTreeDepth = 1024;   // groups inside groups, implicit ones included
  static constexpr int MaxItems = 10000;      // items of the whole expression, copies included

private:
  class Parser;
  friend class Parser;
  void Clear();
  void CheckCompiled() const;
  void Lex();
  void LexQuoted();
  void LexEscape(int line, int col, bool inEnumeration);
  void LexEnumeration();
  void LexParameters();
  bool ReadChar(char32_t& c);
  bool PeekNonBlank(char32_t& c) const;
  void AddLexem(int line, int col, int code, std::u32string value);
  void AddError(int line, int col, const String& message) { FErrors.Add(line, col, message); }
  void RaiseErrors();
  void Link();
  void CompleteForward();
  void CompleteBackward();
  // One step without completion: false (nothing changed) when Ch is refused.
  bool Step(char32_t& Ch);

  std::unique_ptr<TqcRegExprAutomat> FAutomat;
  std::vector<TqcRegExprParserBlockItem*> FBlocks;
  std::vector<bool> FBlockClosed;  // a group still being parsed cannot be referenced
  // Items replaced by their copies; kept because FBlocks may point into them.
  std::vector<std::unique_ptr<TqcRegExprParserItem>> FDiscarded;
  int FItemCount = 0;
  int FColumn = 0;
  bool FCompiled = false;
  TqcRegExprErrors FErrors;
  bool FFirstCompile = true;
  size_t FPosition = 0;
  int FLexemIndex = 0;
  TqcLexems FLexems;
  int FLine = 1;
  std::unique_ptr<TMemoryStream> FSource;
  bool FAutoComplete = false;

  TqcRegExprSimpleStates FNext;  // a step's new states, kept to spare an allocation per step
  std::u32string FText;  // the source decoded to code points
  int FDepth = 0;        // open brackets while lexing
};

// Upper case of one code point for case-insensitive comparison.
char32_t qcUpperChar(char32_t c);
