// The registry: keys and typed values kept in files, one store per hive, and the
// class library's TRegistry over it.
//
// Hives and where their stores live (each folder movable by an environment
// variable, so tests work in temporary folders):
//   HKEY_LOCAL_MACHINE  $QM_REGISTRY_MACHINE_DIR, default /etc/quillmere      file machine.reg.json
//   HKEY_CURRENT_USER   $QM_REGISTRY_USER_DIR, default $XDG_CONFIG_HOME/quillmere
//                       (~/.config/quillmere)                                  file user.reg.json
//   HKEY_CLASSES_ROOT   $QM_REGISTRY_CLASSES_DIR, default /etc/quillmere      file classes.reg.json
// Other hives are not available: opening a key of theirs fails.
//
// The store is a JSON document: every key is {"keys": {name: key...}, "values":
// {name: value...}}; a value is {"type": n, "string": text} (REG_SZ and
// REG_EXPAND_SZ ending in one zero byte), {"type": 4, "dword": n} (REG_DWORD),
// {"type": 7, "strings": [...]} (a well-formed REG_MULTI_SZ) or {"type": n,
// "hex": "..."} (anything else, byte for byte). An administrator may write the
// machine store by hand in these forms. Key and value names are compared without
// regard to (ASCII) case and keep the case they were created with.
//
// Every change is a read-modify-write of the whole store under a lock file, and
// the new store replaces the old one atomically (temporary file, then rename),
// so concurrent writers in several processes never leave a torn or empty store.
// A store that cannot be parsed reads as empty (the defaults); it is moved aside
// to "<file>.bad" ("<file>.bad.2", ... when that name is taken by an earlier one)
// and reported once through the report hook. A store nested deeper than any key
// tree (over 1,100 document levels) is read, but writes to it fail and leave it
// as it is.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "Classes.h"
#include "SysUtils.h"

class TStrings;

using HKEY = uintptr_t;
constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000u;
constexpr HKEY HKEY_CURRENT_USER = 0x80000001u;
constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002u;
constexpr HKEY HKEY_USERS = 0x80000003u;
constexpr HKEY HKEY_CURRENT_CONFIG = 0x80000005u;

using REGSAM = uint32_t;
constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_NOTIFY = 0x0010;
constexpr REGSAM KEY_CREATE_LINK = 0x0020;
constexpr REGSAM KEY_READ = 0x20019;
constexpr REGSAM KEY_WRITE = 0x20006;
constexpr REGSAM KEY_EXECUTE = 0x20019;
constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

constexpr uint32_t REG_NONE = 0;
constexpr uint32_t REG_SZ = 1;
constexpr uint32_t REG_EXPAND_SZ = 2;
constexpr uint32_t REG_BINARY = 3;
constexpr uint32_t REG_DWORD = 4;
constexpr uint32_t REG_MULTI_SZ = 7;

QM_DECLARE_EXCEPTION(ERegistryException, Exception);

// Receives the store's reports (a damaged store moved aside). The engine points
// it at its log; without a hook the reports go to standard error.
using TRegistryReportProc = std::function<void(const String& message)>;
void SetRegistryReportHook(TRegistryReportProc hook);

// The store file of a hive; empty for hives that are not available.
String RegistryStoreFileName(HKEY rootKey);

// The store itself, by key path (names without backslashes, from the hive's root).
namespace RegistryStore {
using TKeyPath = std::vector<String>;
bool KeyExists(HKEY root, const TKeyPath& path);
// Creates the key and its missing parents; false when the store cannot be written.
bool CreateKey(HKEY root, const TKeyPath& path);
// Deletes the key with all its subkeys and values; false when it did not exist.
bool DeleteKey(HKEY root, const TKeyPath& path);
bool ReadValue(HKEY root, const TKeyPath& path, const String& name, uint32_t& type, String& data);
// The key must exist; false when it does not or the store cannot be written.
bool WriteValue(HKEY root, const TKeyPath& path, const String& name, uint32_t type, const String& data);
bool DeleteValue(HKEY root, const TKeyPath& path, const String& name);
std::vector<String> SubKeyNames(HKEY root, const TKeyPath& path);
std::vector<String> ValueNames(HKEY root, const TKeyPath& path);
// The hive's store can be changed by this process (the file, or the folder it would go in).
bool Writable(HKEY root);
}  // namespace RegistryStore

enum TRegDataType { rdUnknown, rdString, rdExpandString, rdInteger, rdBinary };

struct TRegDataInfo {
  TRegDataType RegData = rdUnknown;
  int DataSize = 0;
};

// Access to one key at a time of one hive. Key names are paths with "\": a path
// that begins with "\" starts at the hive's root, any other is relative to the
// open key.
class TRegistry : public TObject {
public:
  TRegistry() = default;
  explicit TRegistry(REGSAM access) : FAccess(access) {}
  ~TRegistry() override { CloseKey(); }
  String ClassName() const override { return "TRegistry"; }

  HKEY RootKey() const { return FRootKey; }
  // Closes the open key.
  void SetRootKey(HKEY value);
  REGSAM Access() const { return FAccess; }
  void SetAccess(REGSAM value) { FAccess = value; }
  // Not 0 while a key is open.
  HKEY CurrentKey() const { return FOpen ? FRootKey : 0; }
  // The open key's path from the hive's root, without a leading "\".
  String CurrentPath() const;

  // Opens a key with Access; creates it (and missing parents) when canCreate.
  // Fails when the key is missing (and not created) or when Access asks for
  // changes that the hive's store does not allow.
  bool OpenKey(const String& key, bool canCreate);
  // Opens with KEY_READ (Access becomes KEY_READ).
  bool OpenKeyReadOnly(const String& key);
  bool CreateKey(const String& key);
  bool KeyExists(const String& key);
  bool DeleteKey(const String& key);
  void CloseKey();

  bool ValueExists(const String& name);
  void GetKeyNames(TStrings* strings);
  void GetValueNames(TStrings* strings);
  bool HasSubKeys();
  bool GetDataInfo(const String& valueName, TRegDataInfo& value);
  int GetDataSize(const String& valueName);  // -1 when the value is absent
  TRegDataType GetDataType(const String& valueName);

  // Absent or empty: "". Not a string: ERegistryException "Invalid data type for '%s'".
  String ReadString(const String& name);
  // Absent: ERegistryException "Failed to get data for '%s'"; not a 32-bit
  // value: "Invalid data type for '%s'".
  int ReadInteger(const String& name);
  bool ReadBool(const String& name) { return ReadInteger(name) != 0; }
  // Copies at most bufSize bytes of a binary value; answers the bytes copied.
  int ReadBinaryData(const String& name, void* buffer, int bufSize);
  // Writes raise ERegistryException "Failed to set data for '%s'".
  void WriteString(const String& name, const String& value);
  void WriteExpandString(const String& name, const String& value);
  void WriteInteger(const String& name, int value);
  void WriteBool(const String& name, bool value) { WriteInteger(name, value ? 1 : 0); }
  void WriteBinaryData(const String& name, const void* buffer, int bufSize);
  bool DeleteValue(const String& name);

  // The value's bytes and system type as stored.
  bool ReadData(const String& name, uint32_t& type, String& data);
  void WriteData(const String& name, uint32_t type, const String& data);

private:
  RegistryStore::TKeyPath Resolve(const String& key) const;
  bool CanWrite() const { return FOpen && (FOpenAccess & (KEY_SET_VALUE | KEY_CREATE_SUB_KEY)) != 0; }
  HKEY FRootKey = HKEY_CURRENT_USER;
  REGSAM FAccess = KEY_ALL_ACCESS;
  REGSAM FOpenAccess = 0;
  bool FOpen = false;
  RegistryStore::TKeyPath FPath;
};
