#include "QM1CmdLineParams.h"

void TQM1CmdLineParams::Parse(const String& Text) {
  String text = Text;
  size_t p;
  while ((p = text.find("\r\n")) != String::npos) {
    Parse(text.substr(0, p));
    text.erase(0, p + 2);
  }
  text = Trim(text);
  if (text.compare(0, 2, "--") == 0) text.erase(0, 2);
  while ((p = text.find("--")) != String::npos) {
    ParseOne(text.substr(0, p));
    text.erase(0, p + 2);
  }
  ParseOne(text);
}

void TQM1CmdLineParams::ParseOne(const String& Text) {
  const String text = Trim(Text);
  const size_t blank = text.find(' ');
  const String name = blank == String::npos ? text : text.substr(0, blank);
  const String value = blank == String::npos ? String() : Trim(text.substr(blank + 1));
  if (name.empty()) return;
  const int i = IndexOf(name);
  if (i >= 0)
    Options[size_t(i)].Value = value;
  else
    Options.push_back({name, value});
}

int TQM1CmdLineParams::IndexOf(const String& Name) const {
  for (size_t i = 0; i < Options.size(); ++i)
    if (SameText(Options[i].Name, Name)) return int(i);
  return -1;
}

String TQM1CmdLineParams::ToString() const {
  String r;
  for (const TQM1CmdLineOption& o : Options) {
    r += "--" + o.Name + " ";
    if (!o.Value.empty()) r += o.Value + " ";
  }
  if (!r.empty()) r.pop_back();
  return r;
}
