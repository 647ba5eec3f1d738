// LIKE pattern matching for the LIKE and NOT LIKE filter conditions, and the
// classification of a pattern as "begins with", "ends with" or "contains".
//
// The wildcards are parameters: AnyRun stands for any run of characters,
// OneChar for exactly one character (one whole UTF-8 encoded character).
// Matching is case-sensitive and takes time proportional to the text length
// times the pattern length, whatever the pattern.
#pragma once

#include <cstdint>

#include "platform/rtl/SysUtils.h"

// True when the whole of S matches the whole of Pattern. An AnyRun that is
// followed by more pattern needs at least one text character left at that
// point: 'a' does not match 'a%%' while 'ab' does.
bool MatchLikePattern(const String& S, const String& Pattern, char AnyRun, char OneChar);

// The matcher with an escape character (0 for none): an escaped character is a
// literal, and the escape character itself consumes no text.
bool qcMatchLikePatternEx(const String& S, const String& Pattern, char32_t AnyRun, char32_t OneChar,
                          char32_t Escape);

// Collapses runs of AnyRun, strips AnyRun from the two ends of patterns of two
// or more characters and answers the shape: 0 none, 1 ends with AnyRun
// ("begins with"), 2 begins with it ("ends with"), 3 both ("contains").
uint8_t ClassifyLikePattern(String& Pattern, char AnyRun);
