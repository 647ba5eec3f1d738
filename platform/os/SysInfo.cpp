#include "SysInfo.h"

#include <dlfcn.h>
#include <link.h>
#include <climits>
#include <cstdlib>
#include <unistd.h>

#include "Classes.h"
#include "Folders.h"

// Defined by a program through QM_FILE_DESCRIPTION; absent otherwise.
extern "C" const char* QmFileDescription() __attribute__((weak));

String GetComputerName() {
  char buf[HOST_NAME_MAX + 1] = {};
  if (::gethostname(buf, sizeof buf - 1) != 0) return String();
  return String(buf);
}

uint32_t GetCurrentProcessId() { return uint32_t(::getpid()); }

bool GetModuleOfAddress(uintptr_t Address, TModuleInfo& Module) {
  Dl_info info{};
  struct link_map* map = nullptr;
  if (::dladdr1(reinterpret_cast<void*>(Address), &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0)
    return false;
  Module.BaseAddress = reinterpret_cast<uintptr_t>(info.dli_fbase);
  // The loader names the main program by the command it was started with, which
  // may be relative or a bare name: the executable's real path is wanted.
  if (!map || !map->l_name || map->l_name[0] == '\0') {
    Module.FileName = GetProgramFileName();
  } else {
    char real[PATH_MAX];
    Module.FileName = ::realpath(map->l_name, real) ? String(real) : String(map->l_name);
  }
  return !Module.FileName.empty();
}

String GetApplicationDescription() {
  if (QmFileDescription) {
    const char* d = QmFileDescription();
    if (d && *d) return String(d);
  }
  String name = ExtractFileName(GetProgramFileName());
  size_t dot = name.rfind('.');
  if (dot != String::npos && dot > 0) name.erase(dot);
  return name;
}
