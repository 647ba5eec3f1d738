// The identity of the current user.
#pragma once

#include "SysUtils.h"

// A security-identifier text for the user of this process: "S-1-22-1-" and the
// user id, the form used for Unix users. Stable for a user, different between users.
String GetCurrentUserSid();
