// The classic fixed-position edit mask: one mask position per character of the
// display text ("!99/99/9999;1; ", "(999)000-0000;0;_", ">LL<ll").
//
// Positions are Unicode code points: a non-ASCII character typed into a position
// is one character. Letter and digit classes and the case conversion are ASCII.
#pragma once

#include <memory>
#include <vector>

#include "SysUtils.h"

// One display position.
class TqcStandardMaskCustomItem {
public:
  virtual ~TqcStandardMaskCustomItem() = default;
  // Tests the character; input positions convert it in place (whether or not they accept it).
  virtual bool Check(char32_t& Ch) const = 0;
  virtual bool IsLiteral() const { return false; }
};

class TqcStandardMaskLiteralItem : public TqcStandardMaskCustomItem {
public:
  explicit TqcStandardMaskLiteralItem(char32_t literal) : Literal(literal) {}
  bool Check(char32_t& Ch) const override { return Ch == Literal; }
  bool IsLiteral() const override { return true; }
  char32_t Literal;
};

enum TqcStandardMaskCaseConversion { mccUpper = 0, mccLower = 1, mccNone = 2 };

// Base of the input positions.
class TqcStandardMaskManyItem : public TqcStandardMaskCustomItem {
public:
  TqcStandardMaskManyItem(int caseConversion, bool optional) : CaseConversion(caseConversion), Optional(optional) {}
  bool Check(char32_t& Ch) const override;
  int CaseConversion;
  bool Optional;

protected:
  virtual bool Accepts(char32_t Ch) const = 0;
};

class TqcStandardMaskAlphaItem : public TqcStandardMaskManyItem {
public:
  using TqcStandardMaskManyItem::TqcStandardMaskManyItem;

protected:
  bool Accepts(char32_t Ch) const override;
};

class TqcStandardMaskAlphaNumericItem : public TqcStandardMaskManyItem {
public:
  using TqcStandardMaskManyItem::TqcStandardMaskManyItem;

protected:
  bool Accepts(char32_t Ch) const override;
};

class TqcStandardMaskASCIIItem : public TqcStandardMaskManyItem {
public:
  using TqcStandardMaskManyItem::TqcStandardMaskManyItem;

protected:
  bool Accepts(char32_t) const override { return true; }
};

class TqcStandardMaskNumericItem : public TqcStandardMaskManyItem {
public:
  using TqcStandardMaskManyItem::TqcStandardMaskManyItem;

protected:
  bool Accepts(char32_t Ch) const override { return Ch >= U'0' && Ch <= U'9'; }
};

class TqcStandardMaskNumericSymbolItem : public TqcStandardMaskManyItem {
public:
  explicit TqcStandardMaskNumericSymbolItem(int caseConversion) : TqcStandardMaskManyItem(caseConversion, true) {}

protected:
  bool Accepts(char32_t Ch) const override { return (Ch >= U'0' && Ch <= U'9') || Ch == U'+' || Ch == U'-'; }
};

class TqcStandardMask {
public:
  TqcStandardMask() = default;
  TqcStandardMask(const TqcStandardMask&) = delete;
  TqcStandardMask& operator=(const TqcStandardMask&) = delete;

  void SetMask(const String& Text);
  const String& Mask() const { return FMask; }
  int Count() const { return int(FItems.size()); }
  const TqcStandardMaskCustomItem& Items(int Index) const { return *FItems.at(size_t(Index)); }

  // Literals in place, Blank in each input position.
  String GetEmptyDisplayText() const;
  // A blank for each input position, the literals when SaveLiterals is set.
  String GetEmptyEditValue() const;
  // The text to store for a display text.
  String GetEditValue(const String& DisplayText) const;
  // True when Text fills the mask; Text receives the case-converted characters.
  bool IsFullValid(String& Text) const;
  // Fits an arbitrary text into the positions (each character moves on to the
  // first free position that takes it); the result replaces Text.
  void Format(String& Text, bool UseConverted) const;

  char32_t Blank = U'_';
  bool SaveLiterals = true;

private:
  void Clear();
  void Parse(const std::u32string& mask);
  bool IsBlankAt(size_t index, char32_t ch) const;

  std::vector<std::unique_ptr<TqcStandardMaskCustomItem>> FItems;
  String FMask;
};
