// Facts about the machine, the process and its modules.
#pragma once

#include <cstdint>

#include "SysUtils.h"

// The machine's host name; empty when it cannot be read.
String GetComputerName();

uint32_t GetCurrentProcessId();

// The executable or shared library that holds a code address.
struct TModuleInfo {
  uintptr_t BaseAddress = 0;  // where the module is loaded
  String FileName;            // full path of the module's file
};
// Finds the module holding Address; false when no loaded module holds it.
bool GetModuleOfAddress(uintptr_t Address, TModuleInfo& Module);

// The program's description: the text a program compiles in with
// QM_FILE_DESCRIPTION, else the executable's file name without folder and
// extension.
String GetApplicationDescription();

// Compiles a description into a program (use once, at namespace scope, in one of
// the program's own source files):  QM_FILE_DESCRIPTION("Quillmere Remote Client");
#define QM_FILE_DESCRIPTION(text) \
  extern "C" const char* QmFileDescription() { return text; }
