// Variants of the data layer: how two values compare and when they are equal
// (sorting, grouping, locating and filtering all use this), the kinds of values,
// the variant arrays of BETWEEN and IN conditions, and the tagged variant stream
// with its little-endian primitives.
//
// The tagged stream is a file format (stored filter criteria, value streams):
// one tag byte, then the payload, every byte fixed. Input is untrusted: every
// length and count is checked against the bytes that remain, arrays nest at most
// 256 levels (MaxVariantArrayDepth), and every fault ends in EReadError
// "Stream read error".
#pragma once

#include <cstdint>

#include "platform/rtl/Classes.h"
#include "platform/rtl/Variants.h"

// ---------------------------------------------------------------- comparison

// Negative, zero or positive. Arrays compare by upper bound, then element by
// element; Empty against anything is -1 (both ways); otherwise the plain
// comparison, where a conversion error gives -1.
int qcVarCompare(const Variant& A, const Variant& B);
bool qcVarEquals(const Variant& A, const Variant& B);
// As qcVarEquals, except that a Boolean (code 11) against another non-null value
// compares both as text: True does not equal -1.
bool qcVarEqualsExact(const Variant& A, const Variant& B);
// The exact variant match: the same type code once references are followed,
// and equal under qcVarEqualsExact (so 3 and 3.0, or True and -1, never match).
// Setters use it to store only a value that really differs.
bool qcVarIsExactMatch(const Variant& A, const Variant& B);

// Binary search of the sorted positions Low..High: CompareAt(i) compares the
// entry at i with the key searched. Index becomes the leftmost equal entry, or
// where the key would be inserted; the answer is whether an equal one exists.
// Stays within Low..High+1 whatever the comparison answers.
template <class TCompareAt>
bool qcFindLeftmost(int Low, int High, TCompareAt CompareAt, int& Index) {
  bool found = false;
  while (Low <= High) {
    int mid = Low + (High - Low) / 2;
    int c = CompareAt(mid);
    if (c < 0) {
      Low = mid + 1;
    } else {
      High = mid - 1;
      if (c == 0) found = true;
    }
  }
  Index = Low;
  return found;
}

// ---------------------------------------------------------------- kinds (follow references)

bool qcVarIsDate(const Variant& V);
bool qcVarIsNumeric(const Variant& V);  // integer kinds, Boolean, and real kinds
bool qcVarIsString(const Variant& V);
bool qcVarIsSoftNull(const Variant& V);  // Null, or an empty text

// ---------------------------------------------------------------- arrays ([0..n-1] of varVariant)

void qcVarBetweenArrayCreate(const Variant& Low, const Variant& High, Variant& Result);
void qcVarListArrayCreate(const Variant& Value, Variant& Result);
void qcVarListArrayAddValue(Variant& List, const Variant& Value);

// ---------------------------------------------------------------- stream primitives (little-endian)

// Raises EReadError "Stream read error" unless at least Count bytes remain.
void qcCheckStreamRemaining(TStream& Stream, int64_t Count);
[[noreturn]] void qcRaiseStreamReadError();

bool ReadStreamBoolean(TStream& Stream);
void WriteStreamBoolean(TStream& Stream, bool Value);
uint8_t ReadStreamByte(TStream& Stream);
void WriteStreamByte(TStream& Stream, uint8_t Value);
int16_t ReadStreamSmallint(TStream& Stream);
void WriteStreamSmallint(TStream& Stream, int16_t Value);
uint16_t ReadStreamWord(TStream& Stream);
void WriteStreamWord(TStream& Stream, uint16_t Value);
int32_t ReadStreamInteger(TStream& Stream);
void WriteStreamInteger(TStream& Stream, int32_t Value);
int64_t ReadStreamInt64(TStream& Stream);
void WriteStreamInt64(TStream& Stream, int64_t Value);
double ReadStreamFloat(TStream& Stream);
void WriteStreamFloat(TStream& Stream, double Value);
// 4-byte length, then the bytes. A negative length or one beyond the stream's end
// is a read error.
String ReadStreamAnsiString(TStream& Stream);
void WriteStreamAnsiString(TStream& Stream, const String& Value);
// 4-byte length in UTF-16 code units, then the units.
std::u16string ReadStreamWideString(TStream& Stream);
void WriteStreamWideString(TStream& Stream, const std::u16string& Value);

// ---------------------------------------------------------------- tagged variants

// One tag byte and the value, in the component stream's value numbering
// (Streaming.h): Null 0, array 1 (count, then elements), integers 2/3/4,
// Double as 80-bit extended 5, short text 6, False/True 8/9, long text 12,
// Empty 13, Single 15, Currency 16, Date 17, OLE string 18. A reference to a
// variant is written as the variant it refers to; codes without a tag of their
// own as text; multi-dimensional arrays raise EWriteError "Stream write error".

void WriteTaggedVariant(TStream& Stream, const Variant& V);
void ReadTaggedVariant(TStream& Stream, Variant& V);
