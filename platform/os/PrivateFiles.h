// Files of ours that may hold a secret: made anew, never through a link, readable
// by their owner only.
#pragma once

#include "SysUtils.h"

// Replaces the file with one holding data (mode 0600, created with O_EXCL and
// O_NOFOLLOW after removing the old one). Raises EFCreateError 'Cannot create
// file "%s". %s' or EWriteError 'Cannot write file "%s". %s'.
void WritePrivateFile(const String& path, const String& data);
// The same through a temporary file renamed over path, so that a reader never
// sees a half-written file.
void ReplacePrivateFile(const String& path, const String& data);
