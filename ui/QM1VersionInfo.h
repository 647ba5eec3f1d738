// The version texts of a program file: company, description, product and
// versions, read from the file's version record.
#pragma once

#include <vector>

#include "SysUtils.h"

class TQM1VersionInfo {
public:
  // Reads the record of the file (empty: the running program's own file). A file
  // without a record, or with a malformed one, gives empty values.
  explicit TQM1VersionInfo(const String& FileName = String());
  // The text at "\StringFileInfo\<translation>\<Key>"; empty when absent.
  String GetVersionValue(const String& Key) const;

  String FileName;
  // Language and code page, four upper-case hexadecimal digits each ("040904E4").
  String Translation;
  String ProductVersion, FileVersion, FileDescription, CompanyName, ProductName;

private:
  std::vector<unsigned char> FBuffer;
};
