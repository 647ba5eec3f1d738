#include "Folders.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
String Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? String(v) : String();
}
String Strip(String s) {
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}
String Home() {
  String h = Env("HOME");
  if (!h.empty()) return h;
  struct passwd pw, *res = nullptr;
  char buf[4096];
  if (getpwuid_r(getuid(), &pw, buf, sizeof buf, &res) == 0 && res && res->pw_dir) return res->pw_dir;
  return String();
}
}  // namespace

String GetProgramFileName() {
  char buf[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return String();
  return String(buf, size_t(n));
}

String GetProgramDir() {
  String d = Env("QM_PROGRAM_DIR");
  if (!d.empty()) return Strip(d);
  String exe = GetProgramFileName();
  size_t p = exe.rfind('/');
  if (p == String::npos) return ".";
  return p == 0 ? "/" : exe.substr(0, p);
}

String GetUserAppDataDir() {
  String d = Env("XDG_DATA_HOME");
  if (!d.empty() && d[0] == '/') return Strip(d);
  String h = Home();
  return h.empty() ? String() : Strip(h) + "/.local/share";
}

String GetUserLocalAppDataDir() {
  String d = Env("XDG_STATE_HOME");
  if (!d.empty() && d[0] == '/') return Strip(d);
  String h = Home();
  return h.empty() ? String() : Strip(h) + "/.local/state";
}

String GetCommonAppDataDir() {
  String d = Env("QM_COMMON_APPDATA_DIR");
  if (!d.empty()) return Strip(d);
  return "/var/lib";
}

bool DirectoryExists(const String& dir) {
  struct stat st;
  return !dir.empty() && ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool CreateDirTree(const String& dir, unsigned mode) {
  if (dir.empty()) return false;
  if (DirectoryExists(dir)) return true;
  String s = Strip(dir);
  size_t p = s.rfind('/');
  if (p != String::npos && p > 0 && !CreateDirTree(s.substr(0, p), mode)) return false;
  if (::mkdir(s.c_str(), mode) == 0) return true;
  return errno == EEXIST && DirectoryExists(s);
}

void EnsurePrivateDir(const String& dir) {
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) RaiseLastOSError();
  struct stat st;
  if (::lstat(dir.c_str(), &st) != 0) RaiseLastOSError();
  // A link or someone else's folder could let another user read our secrets.
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) RaiseLastOSError(EACCES);
  if ((st.st_mode & 0777) != 0700 && ::chmod(dir.c_str(), 0700) != 0) RaiseLastOSError();
}

String GetTempDir() {
  String d = Env("QM_TEMP_DIR");
  if (!d.empty()) {
    d = Strip(d);
    EnsurePrivateDir(d);
    return d;
  }
  String base = Env("XDG_RUNTIME_DIR");
  if (base.empty() || !DirectoryExists(base)) base = Env("TMPDIR");
  if (base.empty() || !DirectoryExists(base)) base = "/tmp";
  String dir = Strip(base) + "/quillmere-" + std::to_string(::getuid());
  EnsurePrivateDir(dir);
  return dir;
}
