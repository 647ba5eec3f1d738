// Resource strings: texts the program shows or raises, looked up when used so that
// a translation installed at run time replaces the built-in text.
#pragma once

#include "SysUtils.h"

struct TResStringRec {
  const char* Name;  // unique identifier of the text ("sqcStreamReadError")
  const char* Text;  // the built-in text
};

// The translated text of rec when one is installed, else its built-in text.
String LoadResString(const TResStringRec* rec);
inline String LoadResString(const TResStringRec& rec) { return LoadResString(&rec); }

// Installs the translation of the text with the given identifier; Clear removes all.
void SetResStringTranslation(const String& name, const String& text);
void ClearResStringTranslations();
