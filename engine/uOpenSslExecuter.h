// Runs the OpenSSL command-line tool to make the client's key and certificate
// signing request.
//
// The tool is the program folder's "openssl" when one is there, else the
// system's. Its configuration is the program folder's "openssl.conf", else the
// configuration built into the program (written to the private temporary folder).
#pragma once

#include <vector>

#include "SysUtils.h"

// The longest pass phrase the tool reads whole from its standard input.
constexpr size_t MaxOpenSslPassphrase = 1023;

class TQM1OpenSSLExecuter {
public:
  // Folders from the process-wide directory manager.
  TQM1OpenSSLExecuter();
  // Folders given (each with a trailing "/"), for tests and tools.
  TQM1OpenSSLExecuter(const String& AppDir, const String& TempDir, const String& DataDir);

  // Makes DataDir + Name + ".key" and ".csr". Raises on failure.
  void CreateRequest(const String& Subject, const String& Name, const String& Passphrase);
  // Runs the tool once with the arguments (each one word) and waits for it.
  void RunOpenSsl(const std::vector<String>& Arguments, bool UseConfig);
  void RunOpenSslWithStdin(const std::vector<String>& Arguments, const String& Input, bool UseConfig);

  String ToolPath;
  String ConfigPath;
  String DataDir;
  std::vector<String> Environment;  // exactly the four variables the tool gets
  uint32_t TimeoutMs = 600000;

private:
  void Init(const String& AppDir, const String& TempDir, const String& DataDir);
  void Run(const std::vector<String>& Arguments, const String* Input, bool UseConfig);
};

// The command line as it is logged: the tool path and every path quoted.
String OpenSslCommandLineText(const String& ToolPath, const std::vector<String>& Arguments);
