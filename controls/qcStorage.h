// Text forms of stored property values that have no natural text: binary data as
// hexadecimal text, Booleans as "TRUE"/"FALSE", and sets (at most 4 bytes, 32
// elements) as a bracketed list of element names.
#pragma once

#include <vector>

#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"  // EPropertyConvertError

QM_DECLARE_EXCEPTION(EqcHexStringConvertError, Exception);

// Every byte as two upper-case hexadecimal digits.
void StrToHexText(const String& S, String& Result);
String StrToHexText(const String& S);
// Pairs of hexadecimal digits (either case) back to bytes; a last unpaired
// character is ignored; any other character raises EqcHexStringConvertError.
void HexTextToStr(const String& S, String& Result);
String HexTextToStr(const String& S);

// "TRUE" or "FALSE" without regard to ASCII case, else EPropertyConvertError.
bool TextToBoolean(const String& S);

// "[a,c]": the names of the elements in the set, in element order. The set is
// Size bytes (1 to 4) at SetBytes, bit i standing for the element of ordinal i.
void SetToText(const void* SetBytes, int Size, const std::vector<String>& Names, String& Result);
// The reverse: "[" ... "]" split at ","; each part (not trimmed) is compared
// upper-cased with the upper-cased names, and a part that matches none is
// ignored.
void TextToSet(const String& S, void* SetBytes, int Size, const std::vector<String>& Names);
