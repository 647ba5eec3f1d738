#include "uSystemInfo.h"

#include <unistd.h>

String GetCurrentUserSid() { return "S-1-22-1-" + std::to_string(::geteuid()); }
