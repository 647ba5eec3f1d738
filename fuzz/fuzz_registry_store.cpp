// The registry's store files as the client finds them: a user's store or an
// administrator's machine store edited by hand or damaged (cut short, garbage,
// huge values, deep keys, odd names). The client's settings load from them
// without an error; every key and value the registry lists can be read through
// its own calls, which raise nothing but ERegistryException; and two settings
// written afterwards are both there, with every value that could be read before
// still there and the same (or the write is refused and the store left as it
// was).
//
// Input layout: the user's store, a NUL byte, the machine's store (without a
// NUL byte, both stores hold the same text).
// fuzz-link: qm_engine
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <tuple>

#include "Folders.h"
#include "Registry.h"
#include "StringList.h"
#include "engine/uClientSettings.h"

namespace {

struct TStores {
  String Root;
  TStores() {
    char dir[] = "/tmp/qm-fuzz-registry-XXXXXX";
    if (!::mkdtemp(dir)) std::abort();
    Root = dir;
    ::setenv("QM_REGISTRY_USER_DIR", (Root + "/user").c_str(), 1);
    ::setenv("QM_REGISTRY_MACHINE_DIR", (Root + "/machine").c_str(), 1);
    ::setenv("QM_REGISTRY_CLASSES_DIR", (Root + "/classes").c_str(), 1);
    CreateDirTree(Root + "/user");
    CreateDirTree(Root + "/machine");
    SetRegistryReportHook([](const String& message) {
      if (message.empty()) std::abort();
    });
  }
  ~TStores() {
    std::error_code ignored;
    std::filesystem::remove_all(Root, ignored);
  }
  void Put(HKEY root, const String& text) const {
    const String file = RegistryStoreFileName(root);
    ::unlink((file + ".bad").c_str());
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(text.data(), std::streamsize(text.size()));
  }
};

using TValue = std::tuple<uint32_t, String>;
using TValues = std::map<String, TValue>;  // by "key path" + "\n" + value name

// Every key reachable by its listed name, and every value readable in it, read
// with the call its type calls for.
void Walk(HKEY root, const String& path, int depth, TValues& found, int& budget) {
  if (depth > 40 || --budget < 0) return;
  TRegistry reg(KEY_READ);
  reg.SetRootKey(root);
  if (!reg.OpenKeyReadOnly(path.empty() ? String("\\") : path)) std::abort();  // listed, so it opens
  TStringList values, keys;
  reg.GetValueNames(&values);
  reg.GetKeyNames(&keys);
  (void)reg.HasSubKeys();
  for (int i = 0; i < values.Count(); ++i) {
    const String name = values[i];
    uint32_t type = 0;
    String data;
    if (!reg.ReadData(name, type, data)) continue;  // a value the store cannot decode reads as absent
    TRegDataInfo info;
    if (!reg.GetDataInfo(name, info) || info.DataSize != int(data.size())) std::abort();
    try {
      switch (info.RegData) {
        case rdString:
        case rdExpandString:
          if (reg.ReadString(name).size() > data.size()) std::abort();
          break;
        case rdInteger:
          (void)reg.ReadInteger(name);
          break;
        default: {
          String buffer(64, '\0');
          (void)reg.ReadBinaryData(name, buffer.data(), int(buffer.size()));
        }
      }
    } catch (const ERegistryException&) {
    }
    found[path + "\n" + name] = TValue(type, data);
  }
  for (int i = 0; i < keys.Count(); ++i) {
    const String name = keys[i];
    // A name the key syntax cannot say is listed but not reached by its name.
    if (name.empty() || name.find('\\') != String::npos) continue;
    Walk(root, path + "\\" + name, depth + 1, found, budget);
  }
}

TValues ReadAll(HKEY root) {
  TValues found;
  int budget = 400;
  Walk(root, String(), 0, found, budget);
  return found;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TStores stores;
  const String text(reinterpret_cast<const char*>(data), size);
  const size_t zero = text.find('\0');
  stores.Put(HKEY_CURRENT_USER, text.substr(0, zero));
  stores.Put(HKEY_LOCAL_MACHINE, zero == String::npos ? text : text.substr(zero + 1));

  // The client's settings: defaults where nothing can be read, never an error.
  try {
    TQM1ClientSettings settings;
    (void)settings.RelayServers();
  } catch (...) {
    std::abort();
  }

  (void)ReadAll(HKEY_LOCAL_MACHINE);
  const TValues before = ReadAll(HKEY_CURRENT_USER);

  bool written = true;
  try {
    TRegistry reg;
    reg.SetRootKey(HKEY_CURRENT_USER);
    written = reg.OpenKey("\\Software\\Quillmere\\Remote Client", true);
    if (written) {
      reg.WriteString("Position", "10,20,300,400");
      reg.WriteInteger("ShowConnectionDetails", 0);
    }
  } catch (const ERegistryException&) {
    written = false;  // refused (a store too deep to write back): then it is left as it was
  }

  if (!written) {
    std::ifstream in(RegistryStoreFileName(HKEY_CURRENT_USER), std::ios::binary);
    if (String(std::istreambuf_iterator<char>(in), {}) != text.substr(0, zero)) std::abort();
  }
  const TValues after = ReadAll(HKEY_CURRENT_USER);
  for (const auto& [where, value] : before) {
    // The two written values may have replaced what stood under their names.
    if (written && (SameText(where, "\\Software\\Quillmere\\Remote Client\nPosition") ||
                    SameText(where, "\\Software\\Quillmere\\Remote Client\nShowConnectionDetails")))
      continue;
    auto it = after.find(where);
    if (it == after.end() || it->second != value) std::abort();
  }
  if (written) {
    TRegistry reg;
    reg.SetRootKey(HKEY_CURRENT_USER);
    if (!reg.OpenKeyReadOnly("\\Software\\Quillmere\\Remote Client")) std::abort();
    try {
      if (reg.ReadString("Position") != "10,20,300,400" || reg.ReadInteger("ShowConnectionDetails") != 0)
        std::abort();
    } catch (const ERegistryException&) {
      std::abort();
    }
  }
  return 0;
}
