// The client's four user settings, kept in the registry under
// "SOFTWARE\Quillmere\Remote Client": machine-wide defaults under
// HKEY_LOCAL_MACHINE (only "RelayServer" is read there) and the user's own
// values under HKEY_CURRENT_USER. A user's value equal to its default is not kept,
// and a user key left empty is removed.
//
//   "RelayServer"            REG_SZ        RelayServers (comma text of relay entries)
//   "ShowConnectionDetails"  32-bit 0 or 1 default true
//   "MinimizeToSystemTray"   32-bit 0 or 1 default false
//   "ExtraParams"            REG_MULTI_SZ  ExtraParams, one option per string (REG_SZ is read too)
#pragma once

#include "Classes.h"
#include "SysUtils.h"

class TQM1ClientSettings : public TObject {
public:
  // Loads the settings; missing keys or values (or values of a type that cannot
  // be read) give the defaults and nothing is reported.
  TQM1ClientSettings();
  // Saves (when modified). A failure here is logged, never raised.
  ~TQM1ClientSettings() override;
  String ClassName() const override { return "TQM1ClientSettings"; }

  const String& RelayServers() const { return FRelayServers; }
  bool Modified() const { return FModified; }
  const String& ExtraParams() const { return FExtraParams; }
  const String& DefaultRelayServers() const { return FDefaultRelayServers; }
  bool ShowConnectionDetails() const { return FShowConnectionDetails; }
  bool MinimizeToSystemTray() const { return FMinimizeToSystemTray; }

  // Each setter changes the value and marks the settings modified only when the
  // value differs (texts compared with regard to case). A relay list that is
  // empty after trimming stores DefaultRelayServers instead.
  void SetRelayServers(const String& Value);
  void SetExtraParams(const String& Value);
  void SetShowConnectionDetails(bool Value);
  void SetMinimizeToSystemTray(bool Value);

  // Writes the settings when modified. Raises ERegistryException when the
  // user's key cannot be opened or a value cannot be written ("Failed to set
  // data for 'ExtraParams'"); the settings then stay modified.
  void Save();

private:
  String FRelayServers;
  bool FModified = false;
  String FExtraParams;
  String FDefaultRelayServers;
  bool FShowConnectionDetails = true;
  bool FMinimizeToSystemTray = false;
};

// The process-wide settings, created and loaded on first use. They are saved and
// freed when the process ends, or earlier by FinalizeClientSettings() (which the
// program calls before its log shuts down, and tests call to start afresh).
TQM1ClientSettings* ClientSettings();
void FinalizeClientSettings();

// Sends the registry store's reports (a damaged store moved aside) to the log.
// The settings install it when they are first made; a program that reads the
// registry earlier calls it at start. Calling it again does nothing.
void InstallRegistryLogHook();

// The registry key of the settings.
extern const char* const ClientSettingsKey;
