#include "ClientHistoryForm.h"

#include <nlohmann/json.hpp>

#include "engine/QM1Log.h"
#include "ui/ClientFormParts.h"

bool ReadRelayList(TCollection* Target, const String& Payload, const char* Location) {
  // the parser and the tree it builds hold any nesting without recursion; the
  // entries are checked to be objects before anything maps them
  nlohmann::json value = nlohmann::json::parse(Payload, nullptr, false);
  if (value.is_discarded()) {
    LogFmt("%location%: the reply is no JSON text and is left out", {Variant(String(Location))});
    return false;
  }
  if (!value.is_array()) {
    LogFmt("%location%: the reply is no JSON list and is left out", {Variant(String(Location))});
    return false;
  }
  for (const nlohmann::json& entry : value) {
    if (!entry.is_object()) {
      LogFmt("%location%: the reply holds an entry that is no object and is left out", {Variant(String(Location))});
      return false;
    }
  }
  try {
    JsonToObject(Target, value);  // checks every entry before it changes the target
    return true;
  } catch (const std::exception& e) {
    LogExceptionObject(&e, Location);
    return false;
  }
}

TFrm_ClientHistory::TFrm_ClientHistory(TComponent* AOwner)
    : TFrmBase(AOwner), FHistory(std::make_unique<THistoryList>()) {
  using namespace ClientFormParts;
  SetUpWindow(this, "Frm_ClientHistory", "History", bsSizeable, poDesigned, 528, 525);
  Panel1 = NewBottomPanel(this, this, "Panel1", 41);
  bttn_Close = NewButton(this, Panel1, "bttn_Close", "Close", TRect(445, 8, 520, 33), mrCancel, false, true);
  bttn_Close->SetAnchors(akRight | akTop);
  FDataSource = std::make_unique<TQM1RttiCustomDataSource>(FHistory.get());
  DoCreate();
}

TFrm_ClientHistory::~TFrm_ClientHistory() {
  FDataSource->SetCollection(nullptr);
  FDataSource.reset();
  FHistory.reset();
}

void TFrm_ClientHistory::AddHistory(const String& Payload) {
  THistoryList reply;
  if (ReadRelayList(&reply, Payload, "TFrm_ClientHistory.AddHistory")) {
    if (FHistory->Count() == 0)
      FHistory->Assign(&reply);
    else
      FHistory->Merge(&reply);
  }
  FDataSource->DataChanged();
}

int TFrm_ClientHistory::ShowModal() {
  FHistory->Clear();
  FDataSource->DataChanged();
  return TFrmBase::ShowModal();
}
