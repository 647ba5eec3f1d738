// Received control lines on untrusted bytes: every line is split and dispatched
// as the controller thread does; a payload that does not map raises the class
// library's Exception (the controller logs it) and nothing else may happen.
// fuzz-link: qm_engine
#include <cstdlib>

#include "engine/QM1DataObjects.h"
#include "engine/uClient.h"
#include "engine/uClientControl.h"

namespace {

// Does with each payload what the client does with it: the site list merged
// into the client's list, history merged into what was received before, test
// reports and the blocked notice read into their objects. A payload that does
// not map raises Exception, which the client logs.
struct TQuietSubscriber : IQM1ClientControlSubscriber {
  TSiteServerListEx Sites;
  TSiteServerList Earlier;  // a second relay's list: the previous one received
  THistoryList History;
  TTestReportList Reports;
  TBlockedReason Blocked;

  void SiteListChanged(TQM1ClientController* c) override {
    MergeSiteLists(Sites, {{nullptr, "earlier", &Earlier}, {c, "now", c->SiteList()}});
    // One entry per code, and the index finds each of them.
    for (int i = 0; i < Sites.Count(); ++i) {
      TSiteServerEx* site = Sites.Items(i);
      if (Sites.FindBySiteCode(site->SiteCode) != site) std::abort();
    }
    for (int i = 1; i < Sites.Count(); ++i)
      if (Sites.Items(i - 1)->DisplayName() > Sites.Items(i)->DisplayName()) std::abort();
    Earlier.Assign(c->SiteList());
  }
  void HistoryReceived(const String& payload) override {
    THistoryList reply;
    JsonTextToObject(&reply, payload);
    if (History.Count() == 0) History.Assign(&reply);
    else History.Merge(&reply);
    if (History.Count() > 100000) History.Clear();
  }
  void TestReportsReceived(const String& payload) override { JsonTextToObject(&Reports, payload); }
  void BlockedReceived(const String& payload) override { JsonTextToObject(&Blocked, payload); }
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
