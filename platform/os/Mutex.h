// Where a user's own named objects live: the mutexes whose names carry no
// "Global\" and the sockets of published windows. Other users cannot reach it.
#pragma once

#include "SysUtils.h"

// $QM_RUN_DIR/user-<uid> when QM_RUN_DIR is set, else $XDG_RUNTIME_DIR/quillmere,
// else the private temporary folder. Made on first use, mode 0700, owned by the
// user. Raises EOSError when no safe folder can be had.
String GetUserRunDir();
