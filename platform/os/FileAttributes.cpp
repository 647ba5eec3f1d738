#include "FileAttributes.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

void SetFileCompression(const String& FileName) {
  int fd = ::open(FileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return;
  // The kernel reads and writes an int here, whatever the request's declared type.
  int flags = 0;
  if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && !(flags & FS_COMPR_FL)) {
    flags |= FS_COMPR_FL;
    (void)::ioctl(fd, FS_IOC_SETFLAGS, &flags);
  }
  ::close(fd);
}

bool GetFileCreationTime(const String& FileName, int64_t& UnixSeconds) {
  struct statx sx {};
  if (::statx(AT_FDCWD, FileName.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME | STATX_MTIME, &sx) != 0) return false;
  if (sx.stx_mask & STATX_BTIME) {
    UnixSeconds = sx.stx_btime.tv_sec;
    return true;
  }
  if (sx.stx_mask & STATX_MTIME) {
    UnixSeconds = sx.stx_mtime.tv_sec;
    return true;
  }
  return false;
}
