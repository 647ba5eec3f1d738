#include "PrivateFiles.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "Classes.h"

namespace {
[[noreturn]] void WriteFailed(const String& path, int fd, int e) {
  ::close(fd);
  ::unlink(path.c_str());
  throw EWriteError(Format("Cannot write file \"%s\". %s", path.c_str(), SysErrorMessage(e).c_str()));
}
}  // namespace

void WritePrivateFile(const String& path, const String& data) {
  ::unlink(path.c_str());
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    int e = errno;
    throw EFCreateError(Format("Cannot create file \"%s\". %s", path.c_str(), SysErrorMessage(e).c_str()));
  }
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) WriteFailed(path, fd, n < 0 ? errno : ENOSPC);
    done += size_t(n);
  }
  if (::close(fd) != 0) {
    int e = errno;
    ::unlink(path.c_str());
    throw EWriteError(Format("Cannot write file \"%s\". %s", path.c_str(), SysErrorMessage(e).c_str()));
  }
}

void ReplacePrivateFile(const String& path, const String& data) {
  String tmp = path + ".tmp";
  WritePrivateFile(tmp, data);
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    int e = errno;
    ::unlink(tmp.c_str());
    throw EWriteError(Format("Cannot write file \"%s\". %s", path.c_str(), SysErrorMessage(e).c_str()));
  }
}
