// Test helpers: a temporary folder removed afterwards, and environment variables
// set for one test and restored after it.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

class TScopedTempDir {
public:
  TScopedTempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "qmtest-XXXXXX").string();
    char* p = ::mkdtemp(tmpl.data());
    if (p) FPath = p;
  }
  ~TScopedTempDir() {
    std::error_code ec;
    if (!FPath.empty()) std::filesystem::remove_all(FPath, ec);
  }
  TScopedTempDir(const TScopedTempDir&) = delete;
  TScopedTempDir& operator=(const TScopedTempDir&) = delete;
  const std::string& Path() const { return FPath; }
  std::string operator/(const std::string& sub) const { return FPath + "/" + sub; }

private:
  std::string FPath;
};

// A folder of this test process's own, made on first use and removed when the process ends, so a
// file a test writes and reads back never meets another run's file of the same name. Ends in "/",
// as ::testing::TempDir() does.
inline const std::string& ProcessTempDir() {
  static const TScopedTempDir dir;
  static const std::string path = dir.Path() + "/";
  return path;
}

// Where pictures kept for looking at go: the folder the environment variable names (ending in
// "/"), else ProcessTempDir().
inline std::string PictureDir(const char* envName) {
  if (const char* dir = std::getenv(envName)) return std::string(dir) + "/";
  return ProcessTempDir();
}

class TScopedEnv {
public:
  ~TScopedEnv() {
    for (auto& [name, old] : FSaved) {
      if (old)
        ::setenv(name.c_str(), old->c_str(), 1);
      else
        ::unsetenv(name.c_str());
    }
  }
  void Set(const std::string& name, const std::string& value) {
    Save(name);
    ::setenv(name.c_str(), value.c_str(), 1);
  }
  void Unset(const std::string& name) {
    Save(name);
    ::unsetenv(name.c_str());
  }

private:
  void Save(const std::string& name) {
    if (FSaved.count(name)) return;
    const char* v = std::getenv(name.c_str());
    FSaved[name] = v ? std::optional<std::string>(v) : std::nullopt;
  }
  std::map<std::string, std::optional<std::string>> FSaved;
};
