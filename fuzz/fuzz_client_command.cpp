// Received control lines on untrusted bytes: every line is split and dispatched
// as the controller thread does; a payload that does not map raises the class
// library's Exception (the controller logs it) and nothing else may happen.
// fuzz-link: qm_engine
#include <cstdlib>

#include "engine/uClientControl.h"

namespace {

struct TQuietSubscriber : IQM1ClientControlSubscriber {
  void SiteListChanged(TQM1ClientController* c) override {
    // Read what the notification hands over, as the facade does.
    for (int i = 0; i < c->SiteList()->Count(); ++i) (void)c->SiteList()->Count();
  }
  void HistoryReceived(const String&) override {}
  void TestReportsReceived(const String&) override {}
  void BlockedReceived(const String&) override {}
  void RelayConnected(TQM1ClientController*) override {}
  void RelayDisconnected(TQM1ClientController*) override {}
};

TQM1ClientController& Controller() {
  static TQuietSubscriber subscriber;
  static TQM1ClientController* c = [] {
    // A controller whose thread has stopped: only the dispatch runs, here on
    // the main thread, where the hand-over to the main thread runs at once.
    auto* c = new TQM1ClientController("", "", nullptr);
    c->Finish();
    c->WaitFor();
    c->AddSubscriber(&subscriber);
    return c;
  }();
  return *c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TQM1ClientController& c = Controller();
  String text(reinterpret_cast<const char*>(data), size);
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t end = text.find_first_of("\r\n", pos);
    if (end == String::npos) end = text.size();
    String command, params;
    TQM1ClientController::SplitCommand(text.substr(pos, end - pos), command, params);
    if (command.find(' ') != String::npos) std::abort();
    try {
      c.HandleCommand(command, params);
    } catch (const Exception&) {
      // a payload the mapper refuses: logged by the controller
    }
    pos = end + 1;
  }
  return 0;
}
