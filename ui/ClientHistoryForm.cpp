#include "ClientHistoryForm.h"

#include <nlohmann/json.hpp>

#include "engine/QM1Log.h"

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
  SetName("Frm_ClientHistory");
  SetCaption("History");
  HandleNeeded();  // the client size counts the border
  SetClientSize(528, 525);

  Panel1 = new TPanel(this);
  Panel1->SetName("Panel1");
  Panel1->SetCaption("");
  Panel1->SetBevelOuter(bvNone);
  Panel1->SetHeight(41);
  Panel1->SetAlign(alBottom);
  Panel1->SetParent(this);
  bttn_Close = new TButton(this);
  bttn_Close->SetName("bttn_Close");
  bttn_Close->SetCaption("Close");
  bttn_Close->Cancel = true;
  bttn_Close->ModalResult = mrCancel;
  bttn_Close->SetBounds(445, 8, 75, 25);
  bttn_Close->SetAnchors(akRight | akTop);
  bttn_Close->SetParent(Panel1);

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
