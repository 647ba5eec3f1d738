// qm_engine_console: drives the engine facade without windows, for operators and
// scripts. The first line of standard input is the key's pass phrase, every later
// line a command; every notification of the facade is printed as one line (a text
// with line breaks as several), the notification's name first.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <poll.h>
#include <unistd.h>

#include "Folders.h"
#include "QM1Log.h"
#include "Threads.h"
#include "uCertificateRequester.h"
#include "uClient.h"
#include "uClientDirectoryManager.h"
#include "uClientSettings.h"
#include "uOpenSslExecuter.h"

QM_LOG_NO_AUTOSTART()

namespace {

void Usage(FILE* f) {
  std::fprintf(f,
               "usage: qm_engine_console [options] < commands\n"
               "  --relays TEXT        relay entries, comma text (default: the settings)\n"
               "  --data-dir DIR       per-user data folder: client.key, client.crt\n"
               "  --program-dir DIR    program folder: ca.crt, openssl.conf (default: this program's folder)\n"
               "  --log-dir DIR        folder of the structured log\n"
               "  --run-dir DIR        folder of the named mutexes and pipes (the helper's --run-dir)\n"
               "  --extra-params TEXT  the user's extra OpenVPN options, comma text\n"
               "standard input: the key's pass phrase on the first line (may be empty), then commands:\n"
               "  sites | connect CODE | disconnect | refresh | history CODE | client-history |\n"
               "  reports | state | cert-request SUBJECT | cert-withdraw | quit\n");
}

// One line on standard output, at once.
void Out(const String& line) {
  String s = line + "\n";
  std::fwrite(s.data(), 1, s.size(), stdout);
  std::fflush(stdout);
}

// Name, then each line of text after a blank; a text that holds line breaks
// gives one line per text line, each with the name first.
void OutLines(const String& name, const String& text) {
  std::vector<String> lines;
  String cur;
  for (size_t i = 0; i < text.size(); ++i) {
    char ch = text[i];
    if (ch == '\r' || ch == '\n') {
      lines.push_back(cur);
      cur.clear();
      if (ch == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      cur += ch;
    }
  }
  if (!cur.empty() || lines.empty()) lines.push_back(cur);
  for (const String& l : lines) Out(l.empty() ? name : name + " " + l);
}

class TConsoleSubscriber : public IQM1ClientSubscriber {
public:
  TQM1Client* Client = nullptr;

  void HistoryReceived(const String& Payload) override { OutLines("HistoryReceived", Payload); }
  void TestReportsReceived(const String& Payload) override { OutLines("TestReportsReceived", Payload); }
  void SiteServersChanged() override { Out("SiteServersChanged"); }
  void RelayStateChanged() override {
    Out("RelayStateChanged " + IntToStr(Client->ConnectedRelayCount()) + "/" + IntToStr(Client->RelayCount()));
  }
  void StateChanged() override {
    Out("StateChanged " + IntToStr(Client->State) + " " + IntToStr(Client->ProgressPosition) + "/" +
        IntToStr(Client->ProgressMax));
  }
  void SiteServerConnected() override { Out("SiteServerConnected"); }
  void OpenVpnLogLine(const String& Line) override { OutLines("OpenVpnLogLine", Line); }
  void RouteConflict() override { Out("RouteConflict"); }
  void FatalError() override { OutLines("FatalError", Client->ErrorText); }
  void ConnectionBlocked() override {
    TBlockedReason* r = Client->BlockedReason.get();
    String description;
    for (int i = 0; i < r->Description()->Count(); ++i)
      description += (i ? " | " : "") + r->Description()->Strings(i);
    OutLines("ConnectionBlocked", GetEnumName(TypeInfo_TBlockedReasonCode(), r->ReasonCode) + " " + description);
  }
};

// Reads standard input line by line while the main thread keeps running the
// workers' synchronised calls.
class TInput {
public:
  // False at the end of input.
  bool ReadLine(String& Line) {
    for (;;) {
      size_t nl = FBuffer.find('\n');
      if (nl != String::npos) {
        Line = FBuffer.substr(0, nl);
        FBuffer.erase(0, nl + 1);
        if (!Line.empty() && Line.back() == '\r') Line.pop_back();
        return true;
      }
      if (FEnd) {
        if (FBuffer.empty()) return false;
        Line.swap(FBuffer);
        FBuffer.clear();
        return true;
      }
      CheckSynchronize(0);
      pollfd p{0, POLLIN, 0};
      int r = ::poll(&p, 1, 20);
      if (r < 0 && errno != EINTR) {
        FEnd = true;
      } else if (r > 0) {
        char buf[4096];
        ssize_t n = ::read(0, buf, sizeof buf);
        if (n > 0)
          FBuffer.append(buf, size_t(n));
        else if (n == 0 || (errno != EINTR && errno != EAGAIN))
          FEnd = true;
      }
    }
  }

private:
  String FBuffer;
  bool FEnd = false;
};

struct TOptions {
  bool HasRelays = false;
  String Relays;
  String DataDir;
  String LogDir;
  bool HasExtraParams = false;
  String ExtraParams;
};

// The certificate workflow: the key and request made by the OpenSSL tool, and one
// certificate requester over the relay list, made at its first use.
class TCertificateCommands {
public:
  TCertificateCommands(const String& Relays, const String& Passphrase) : FRelays(Relays), FPassphrase(Passphrase) {}

  void Request(const String& Subject) {
    TQM1OpenSSLExecuter tool;
    tool.CreateRequest(Subject, "client.new", FPassphrase);
    Requester().RequestCertificate(DirectoryManager()->DataDir + "client.new");
  }
  void Withdraw() { Requester().WithdrawRequest(); }

private:
  TQM1CertificateRequester& Requester() {
    if (!FRequester) {
      FRequester = std::make_unique<TQM1CertificateRequester>(FRelays);
      FRequester->OnRequirements = [](const String& Payload) { OutLines("Requirements", Payload); };
      FRequester->OnCertificate = [] { Out("Certificate"); };
      FRequester->OnDenied = [] { Out("Denied"); };
      FRequester->Start();
    }
    return *FRequester;
  }
  String FRelays;
  String FPassphrase;
  std::unique_ptr<TQM1CertificateRequester> FRequester;
};

// Runs the commands until "quit" or the end of input.
void RunCommands(TQM1Client& client, TCertificateCommands& certificates, TInput& input) {
  using TCommand = std::function<void(const String& Arg)>;
  const std::map<String, TCommand> commands = {
      {"sites",
       [&](const String&) {
         for (int i = 0; i < client.Sites->Count(); ++i) {
           TSiteServerEx* s = client.Sites->Items(i);
           Out("site\t" + s->SiteCode + "\t" + (s->Online ? "1" : "0") + "\t" + s->DisplayName() + "\t" +
               s->RelayAddress);
         }
         Out("end");
       }},
      {"connect", [&](const String& Arg) { client.ConnectToSite(Arg); }},
      {"disconnect", [&](const String&) { client.DisconnectFromSite(); }},
      {"refresh", [&](const String&) { client.RefreshSiteLists(); }},
      {"history", [&](const String& Arg) { client.QuerySiteHistory(Arg); }},
      {"client-history", [&](const String&) { client.QueryClientHistory(); }},
      {"reports", [&](const String&) { client.QueryTestReports(); }},
      {"state",
       [&](const String&) {
         Out("state " + IntToStr(client.State) + " " + IntToStr(client.ProgressPosition) + "/" +
             IntToStr(client.ProgressMax) + " relays " + IntToStr(client.ConnectedRelayCount()) + "/" +
             IntToStr(client.RelayCount()));
       }},
      {"cert-request", [&](const String& Arg) { certificates.Request(Arg); }},
      {"cert-withdraw", [&](const String&) { certificates.Withdraw(); }},
  };
  String line;
  while (input.ReadLine(line)) {
    line = TrimLeft(line);
    if (Trim(line).empty()) continue;
    size_t blank = line.find(' ');
    String word = Trim(line.substr(0, blank));
    String rest = blank == String::npos ? String() : line.substr(blank + 1);
    // A subject is taken as it stands; other arguments are trimmed.
    String arg = word == "cert-request" ? rest : Trim(rest);
    if (word == "quit") return;
    auto it = commands.find(word);
    if (it == commands.end()) {
      Out("error Unknown command: " + word);
      continue;
    }
    try {
      it->second(arg);
    } catch (const Exception& e) {
      OutLines("error", e.Message());
    } catch (const std::exception& e) {
      OutLines("error", e.what());
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  TOptions options;
  for (int i = 1; i < argc; ++i) {
    String a = argv[i];
    auto value = [&]() -> String {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "qm_engine_console: %s needs a value\n", a.c_str());
        Usage(stderr);
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--help" || a == "-h") {
      Usage(stdout);
      return 0;
    } else if (a == "--relays") {
      options.HasRelays = true;
      options.Relays = value();
    } else if (a == "--data-dir") {
      options.DataDir = value();
    } else if (a == "--program-dir") {
      ::setenv("QM_PROGRAM_DIR", value().c_str(), 1);
    } else if (a == "--log-dir") {
      options.LogDir = value();
    } else if (a == "--run-dir") {
      ::setenv("QM_RUN_DIR", value().c_str(), 1);
    } else if (a == "--extra-params") {
      options.HasExtraParams = true;
      options.ExtraParams = value();
    } else {
      std::fprintf(stderr, "qm_engine_console: unknown option %s\n", a.c_str());
      Usage(stderr);
      return 2;
    }
  }
  std::signal(SIGPIPE, SIG_IGN);

  TQM1LogEngineOptions logOptions = TQM1LogEngineOptions::Default();
  if (!options.LogDir.empty()) logOptions.LogFolder = options.LogDir;
  StartLogging(logOptions);

  TQM1DirectoryManager* dirs = InitClientDirectoryManager();
  if (!options.DataDir.empty()) {
    dirs->DataDir = options.DataDir;
    if (dirs->DataDir.back() != '/') dirs->DataDir += '/';
    CreateDirTree(dirs->DataDir, 0700);  // it holds keys: the owner's alone
  }
  // The extra options hold for this run only: the user's stored setting is put
  // back before the settings are saved at the end.
  const String storedExtraParams = ClientSettings()->ExtraParams();
  if (options.HasExtraParams) ClientSettings()->SetExtraParams(options.ExtraParams);
  const String relays = options.HasRelays ? options.Relays : ClientSettings()->RelayServers();

  TInput input;
  String passphrase;
  input.ReadLine(passphrase);

  int status = 0;
  try {
    TConsoleSubscriber subscriber;
    auto client = std::make_unique<TQM1Client>(relays, passphrase, &subscriber);
    subscriber.Client = client.get();
    TCertificateCommands certificates(relays, passphrase);
    RunCommands(*client, certificates, input);
    client.reset();
  } catch (const Exception& e) {
    std::fprintf(stderr, "qm_engine_console: %s\n", e.Message().c_str());
    status = 1;
  }
  if (options.HasExtraParams) ClientSettings()->SetExtraParams(storedExtraParams);
  FinalizeClientSettings();
  FinalizeClientDirectoryManager();
  StopLogging();
  return status;
}
