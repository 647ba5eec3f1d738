// An option list in the form OpenVPN takes its arguments: "--name value".
// A later option of the same name (compared without regard to case) replaces
// the value of the earlier one, which keeps its place and its first spelling.
#pragma once

#include <vector>

#include "Classes.h"
#include "SysUtils.h"

struct TQM1CmdLineOption {
  String Name;
  String Value;
};

class TQM1CmdLineParams : public TObject {
public:
  String ClassName() const override { return "TQM1CmdLineParams"; }

  // Adds the options of Text: lines (CR LF) and "--" separate options, the
  // leading "--" may be left out; the name runs to the first blank and the
  // trimmed rest is the value. A "--" inside a value starts a new option.
  void Parse(const String& Text);
  // Each option as "--" name and, when it has one, a blank and the value,
  // separated by blanks; empty for an empty list.
  String ToString() const;
  // The option of that name (without regard to case), or -1.
  int IndexOf(const String& Name) const;

  std::vector<TQM1CmdLineOption> Options;  // in the order of first appearance

private:
  void ParseOne(const String& Text);
};
