#include "uClientSettings.h"

#include <memory>
#include <mutex>

#include "QM1Log.h"
#include "Registry.h"
#include "StringList.h"

const char* const ClientSettingsKey = "SOFTWARE\\Quillmere\\Remote Client";

namespace {

const char* const ValRelayServer = "RelayServer";
const char* const ValShowConnectionDetails = "ShowConnectionDetails";
const char* const ValMinimizeToSystemTray = "MinimizeToSystemTray";
const char* const ValExtraParams = "ExtraParams";

// A REG_MULTI_SZ as comma text: the data without its last byte (the list's
// closing zero) is cut into strings each ended by a zero byte; text after the
// last zero byte is dropped.
String MultiSzToCommaText(const String& data) {
  TStringList list;
  const String body = data.substr(0, data.size() - 1);
  size_t start = 0, zero;
  while ((zero = body.find('\0', start)) != String::npos) {
    list.Add(body.substr(start, zero - start));
    start = zero + 1;
  }
  return list.CommaText();
}

String CommaTextToMultiSz(const String& commaText) {
  TStringList list;
  list.SetCommaText(commaText);
  String data;
  for (int i = 0; i < list.Count(); ++i) {
    data += list[i];
    data += '\0';
  }
  data += '\0';
  return data;
}

String ReadExtraParams(TRegistry& reg) {
  uint32_t type = REG_NONE;
  String data;
  if (!reg.ReadData(ValExtraParams, type, data) || data.empty()) return String();
  if (type == REG_MULTI_SZ) return MultiSzToCommaText(data);
  return reg.ReadString(ValExtraParams);
}

}  // namespace

void InstallRegistryLogHook() {
  static std::once_flag once;
  std::call_once(once, [] { SetRegistryReportHook([](const String& msg) { LogFmt("Registry: %problem%", {msg}); }); });
}

TQM1ClientSettings::TQM1ClientSettings() {
  InstallRegistryLogHook();
  {
    TRegistry reg(KEY_READ);
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    if (reg.OpenKey(ClientSettingsKey, false) && reg.ValueExists(ValRelayServer)) {
      try {
        FDefaultRelayServers = reg.ReadString(ValRelayServer);
      } catch (const ERegistryException&) {
      }
    }
  }
  FRelayServers = FDefaultRelayServers;
  TRegistry reg(KEY_READ);
  reg.SetRootKey(HKEY_CURRENT_USER);
  if (!reg.OpenKey(ClientSettingsKey, false)) return;
  // Each value on its own: one unreadable value does not cost the others.
  auto tryRead = [](auto&& read) {
    try {
      read();
    } catch (const ERegistryException&) {
    }
  };
  if (reg.ValueExists(ValRelayServer)) tryRead([&] { FRelayServers = reg.ReadString(ValRelayServer); });
  if (reg.ValueExists(ValShowConnectionDetails))
    tryRead([&] { FShowConnectionDetails = reg.ReadBool(ValShowConnectionDetails); });
  if (reg.ValueExists(ValMinimizeToSystemTray))
    tryRead([&] { FMinimizeToSystemTray = reg.ReadBool(ValMinimizeToSystemTray); });
  tryRead([&] { FExtraParams = ReadExtraParams(reg); });
}

TQM1ClientSettings::~TQM1ClientSettings() {
  try {
    Save();
  } catch (const std::exception& e) {
    LogFmt("Saving the client settings failed: %error%", {String(e.what())});
  }
}

void TQM1ClientSettings::SetRelayServers(const String& Value) {
  const String v = Trim(Value).empty() ? FDefaultRelayServers : Value;
  if (v == FRelayServers) return;
  FRelayServers = v;
  FModified = true;
}

void TQM1ClientSettings::SetExtraParams(const String& Value) {
  if (Value == FExtraParams) return;
  FExtraParams = Value;
  FModified = true;
}

void TQM1ClientSettings::SetShowConnectionDetails(bool Value) {
  if (Value == FShowConnectionDetails) return;
  FShowConnectionDetails = Value;
  FModified = true;
}

void TQM1ClientSettings::SetMinimizeToSystemTray(bool Value) {
  if (Value == FMinimizeToSystemTray) return;
  FMinimizeToSystemTray = Value;
  FModified = true;
}

void TQM1ClientSettings::Save() {
  if (!FModified) return;
  const String multiSz = CommaTextToMultiSz(FExtraParams);

  bool machineHasRelay = false;
  String machineRelay;
  {
    TRegistry machine(KEY_READ);
    machine.SetRootKey(HKEY_LOCAL_MACHINE);
    if (machine.OpenKey(ClientSettingsKey, false) && machine.ValueExists(ValRelayServer)) {
      try {
        machineRelay = machine.ReadString(ValRelayServer);
        machineHasRelay = true;
      } catch (const ERegistryException&) {
      }
    }
  }

  TRegistry user;
  user.SetRootKey(HKEY_CURRENT_USER);
  if (!user.OpenKey(ClientSettingsKey, true))
    throw ERegistryException(Format("Failed to create key %s", ClientSettingsKey));

  if (machineHasRelay && machineRelay == FRelayServers)
    user.DeleteValue(ValRelayServer);
  else
    user.WriteString(ValRelayServer, FRelayServers);

  if (!FExtraParams.empty())
    user.WriteData(ValExtraParams, REG_MULTI_SZ, multiSz);
  else
    user.DeleteValue(ValExtraParams);

  if (FShowConnectionDetails)
    user.DeleteValue(ValShowConnectionDetails);
  else
    user.WriteBool(ValShowConnectionDetails, false);

  if (FMinimizeToSystemTray)
    user.WriteBool(ValMinimizeToSystemTray, true);
  else
    user.DeleteValue(ValMinimizeToSystemTray);

  TStringList names;
  user.GetValueNames(&names);
  if (!user.HasSubKeys() && names.Count() == 0) user.DeleteKey(String("\\") + ClientSettingsKey);
  user.CloseKey();
  FModified = false;
}

// ------------------------------------------------------------- the process-wide instance

namespace {
std::mutex gSettingsLock;
// Saved and freed at process end, like a unit's finalization.
struct TSettingsHolder {
  std::unique_ptr<TQM1ClientSettings> Settings;
  ~TSettingsHolder() { Settings.reset(); }
} gSettings;
}  // namespace

TQM1ClientSettings* ClientSettings() {
  std::lock_guard<std::mutex> g(gSettingsLock);
  if (!gSettings.Settings) gSettings.Settings = std::make_unique<TQM1ClientSettings>();
  return gSettings.Settings.get();
}

void FinalizeClientSettings() {
  std::unique_ptr<TQM1ClientSettings> s;
  {
    std::lock_guard<std::mutex> g(gSettingsLock);
    s = std::move(gSettings.Settings);
  }
  s.reset();  // saves
}
