// The dataset filter language: the text is parsed into a tree that a dataset
// runs itself (the SQLite datasets turn it into a WHERE clause with bound
// values), so a value can never become part of a statement.
//
//   expr      := term { OR term }
//   term      := factor { AND factor }
//   factor    := NOT factor | "(" expr ")" | predicate
//   predicate := operand ( cmp operand | [NOT] LIKE operand
//                        | [NOT] BETWEEN operand AND operand
//                        | [NOT] IN "(" operand { "," operand } ")"
//                        | IS [NOT] NULL )
//   cmp       := = | <> | != | < | <= | > | >=
//   operand   := name | [name] | "name" | 'text' ('' inside is one quote)
//              | number | NULL | TRUE | FALSE
// "= NULL" reads as IS NULL and "<> NULL" as IS NOT NULL. Keywords are
// compared without regard to case.
#pragma once

#include <memory>
#include <vector>

#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variants.h"

class TDBFilterExpr {
public:
  enum TKind : uint8_t {
    ekAnd, ekOr, ekNot, ekCompare, ekLike, ekBetween, ekIn, ekIsNull,
    ekField, ekValue,
  };
  TKind Kind = ekValue;
  bool Negated = false;  // NOT LIKE, NOT BETWEEN, NOT IN, IS NOT NULL
  String Op;             // the comparison of ekCompare: = <> < <= > >=
  String FieldName;      // ekField
  Variant Value;         // ekValue
  std::vector<std::unique_ptr<TDBFilterExpr>> Items;

  // Raises EDatabaseError with the position of what does not parse.
  static std::unique_ptr<TDBFilterExpr> Parse(const String& AText);
  // Every field name the tree names, in order of appearance.
  void CollectFieldNames(std::vector<String>& ANames) const;
};
