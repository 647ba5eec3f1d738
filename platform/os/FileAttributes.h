// Attributes the file system keeps for a file: the compression flag and the
// creation time.
#pragma once

#include <cstdint>

#include "SysUtils.h"

// Asks the file system to compress a closed file from now on. File systems
// without compression refuse; that is ignored, as every other failure.
void SetFileCompression(const String& FileName);

// When the file was created, as Unix seconds (UTC): the birth time where the file
// system keeps one, else the time of the last modification. False when the file
// cannot be examined.
bool GetFileCreationTime(const String& FileName, int64_t& UnixSeconds);
