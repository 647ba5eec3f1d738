#include "uOpenSslExecuter.h"

#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

#include "Common/uDirectoryManager.h"
#include "PrivateFiles.h"
#include "Process.h"
#include "QM1Log.h"
#include "ShippedOpenSslConf.h"

namespace {

bool IsExecutableFile(const String& path) { return FileExists(path) && ::access(path.c_str(), X_OK) == 0; }

// The built-in configuration, written once per process into the private
// temporary folder when the program folder has none.
String ShippedConfig(const String& tempDir) {
  String path = tempDir + "openssl.conf";
  WritePrivateFile(path, kShippedOpenSslConf);
  return path;
}

// Words that hold a path, a subject or a blank are quoted in the logged text.
bool NeedsQuotes(const String& word, const String& previous) {
  return previous == "-keyout" || previous == "-out" || previous == "-subj" || previous == "-config" ||
         word.find(' ') != String::npos;
}

}  // namespace

String OpenSslCommandLineText(const String& ToolPath, const std::vector<String>& Arguments) {
  String text = "\"" + ToolPath + "\"";
  String previous;
  for (const String& a : Arguments) {
    text += " ";
    text += NeedsQuotes(a, previous) ? "\"" + a + "\"" : a;
    previous = a;
  }
  return text;
}

TQM1OpenSSLExecuter::TQM1OpenSSLExecuter() {
  TQM1DirectoryManager* dm = DirectoryManager();
  Init(dm->AppDir, dm->TempDir, dm->DataDir);
}

TQM1OpenSSLExecuter::TQM1OpenSSLExecuter(const String& AppDir, const String& TempDir, const String& DataDir) {
  Init(AppDir, TempDir, DataDir);
}

void TQM1OpenSSLExecuter::Init(const String& AppDir, const String& TempDir, const String& DataDir_) {
  DataDir = DataDir_;
  ToolPath = IsExecutableFile(AppDir + "openssl") ? AppDir + "openssl" : FindProgram("openssl");
  if (ToolPath.empty()) ToolPath = AppDir + "openssl";  // fails to start, with the system's error
  ConfigPath = FileExists(AppDir + "openssl.conf") ? AppDir + "openssl.conf" : ShippedConfig(TempDir);
  const char* root = std::getenv("SystemRoot");
  Environment = {"OPENSSL_TEMP=" + TempDir, "OPENSSL_DATA=" + DataDir, "KEY_SIZE=2048",
                 String("SystemRoot=") + (root ? root : "")};
}

void TQM1OpenSSLExecuter::CreateRequest(const String& Subject, const String& Name, const String& Passphrase) {
  String key = DataDir + Name + ".key";
  String csr = DataDir + Name + ".csr";
  if (!Passphrase.empty()) {
    // The tool reads at most this much and would quietly use a shortened phrase.
    if (Passphrase.size() > MaxOpenSslPassphrase)
      throw Exception(Format("The pass phrase is too long: at most %u bytes are possible",
                             unsigned(MaxOpenSslPassphrase)));
    RunOpenSslWithStdin({"req", "-days", "3650", "-passout", "stdin", "-new", "-keyout", key, "-out", csr, "-subj", Subject},
                        Passphrase, true);
  } else {
    RunOpenSsl({"req", "-days", "3650", "-nodes", "-new", "-keyout", key, "-out", csr, "-subj", Subject}, true);
  }
}

void TQM1OpenSSLExecuter::RunOpenSsl(const std::vector<String>& Arguments, bool UseConfig) {
  Run(Arguments, nullptr, UseConfig);
}

void TQM1OpenSSLExecuter::RunOpenSslWithStdin(const std::vector<String>& Arguments, const String& Input,
                                              bool UseConfig) {
  Run(Arguments, &Input, UseConfig);
}

void TQM1OpenSSLExecuter::Run(const std::vector<String>& Arguments, const String* Input, bool UseConfig) {
  TProcessStartInfo info;
  info.Program = ToolPath;
  info.Arguments = Arguments;
  if (UseConfig) {
    info.Arguments.push_back("-config");
    info.Arguments.push_back(ConfigPath);
  }
  LogFmt("OpenSSL cmdline %cmdline%", {Variant(OpenSslCommandLineText(ToolPath, info.Arguments))});
  info.Environment = Environment;
  info.InheritEnvironment = false;
  info.WorkingDirectory = ExtractFilePath(ToolPath);
  info.RedirectInput = Input != nullptr;
  info.Umask = 077;  // the key and the request are the user's alone
  std::unique_ptr<TProcess> tool = TProcess::Start(info);
  int code = 0;
  // The phrase is written while the tool runs, so a long one cannot block us.
  bool ended = tool->Communicate(Input ? *Input : String(), TimeoutMs, nullptr, nullptr, code);
  if (!ended) {
    Log("execute openssl timeout");
    tool->Detach();  // the tool is left running
    throw Exception("OpenSSL timeout expired (10 minutes)");
  }
  if (code != 0) throw Exception("OpenSSL returned exit code " + std::to_string(code));
}
