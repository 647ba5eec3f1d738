// Quoting of option values inside one argument text ("--cert "/a b/client.crt"").
//
// Double quotes group a value that holds blanks, quotes or "--"; inside quotes a
// doubled quote stands for one quote. The client writes its OpenVPN arguments this
// way and the client helper splits them back into words.
#pragma once

#include <vector>

#include "SysUtils.h"

// The value as it must be written: unchanged when it holds no blank, quote or
// "--" and is not empty; otherwise in double quotes with inner quotes doubled.
String QuoteArgument(const String& value);
// Splits an argument text into words at blanks outside quotes, removing the
// quotes. A word that was quoted is never taken as an option name.
struct TArgWord {
  String Text;
  bool Quoted = false;
};
std::vector<TArgWord> SplitArguments(const String& text);
