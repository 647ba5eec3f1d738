// The relay servers' answers as objects, and the JSON mapper that fills them.
//
// Every object's published properties carry exactly the JSON member names; the
// user interface's grids bind their columns to the same names.
//
// The mapper (JsonToObject) walks the target:
//  - a collection, from an array only: cleared, then one new item per element;
//  - a string list, from an array only: cleared, then each element's text;
//  - any other object: each published property that can be read and written
//    and is stored takes the member of its exact name; a missing member leaves
//    the property as it is. A member whose value is JSON null counts as missing:
//    the property keeps its value (a relay that has no value for a field sends
//    null, and that must not wipe what we know).
// Members of the wrong JSON type are read as leniently as sense allows (a
// number for a text gives its digits, "12" for an integer gives 12) and
// otherwise leave the property unchanged; a date-time text that does not read as
// ISO 8601 leaves it unchanged too. The one member that fails the whole call is
// an enumeration member that names no value of the enumeration.
#pragma once

#include <nlohmann/json.hpp>

#include "Persistent.h"
#include "StringList.h"

// ------------------------------------------------------------- site servers

class TSiteServer : public TCollectionItem {
  QM_DECLARE_CLASSINFO()
public:
  // From another TSiteServer copies SiteCode, SiteName, Online, OnlineSince and
  // ClientVpnParams only; from any other object the default applies (it fails).
  void Assign(const TPersistent* Source) override;
  // The same copy from a site known to be one.
  void AssignSite(const TSiteServer& Source);

  String SiteCode;
  String SiteName;
  bool Online = false;
  TDateTime OnlineSince = 0;
  TDateTime CertTimestamp = 0;
  String InetAddress;
  int PeerID = 0;
  String ClientVpnParams;
  int Connections = 0;

protected:
  // SiteCode, " - ", SiteName.
  String GetDisplayName() const override;
};

class TSiteServerList : public TCollection {
  QM_DECLARE_CLASSINFO()
public:
  TSiteServerList() : TCollection(TSiteServer::StaticClassInfo()) {}
  // For lists of a descendant item class.
  explicit TSiteServerList(const TClassInfo& itemClass) : TCollection(itemClass) {}
  TSiteServer* Items(int Index) const { return static_cast<TSiteServer*>(TCollection::Items(Index)); }
  TSiteServer* Add() { return static_cast<TSiteServer*>(TCollection::Add()); }
  // Ascending by display name, byte by byte (capitals before small letters);
  // equal names keep their order.
  void Sort();
};

// ------------------------------------------------------------- history

class THistoryItem : public TCollectionItem {
  QM_DECLARE_CLASSINFO()
public:
  // From another THistoryItem copies all eight properties.
  void Assign(const TPersistent* Source) override;

  int HistoryID = 0;
  TDateTime Timestamp = 0;
  String Action;
  String ClientCode;
  String ClientName;
  String SiteCode;
  String SiteName;
  String RelayCode;
};

class THistoryList : public TCollection {
  QM_DECLARE_CLASSINFO()
public:
  THistoryList() : TCollection(THistoryItem::StaticClassInfo()) {}
  THistoryItem* Items(int Index) const { return static_cast<THistoryItem*>(TCollection::Items(Index)); }
  THistoryItem* Add() { return static_cast<THistoryItem*>(TCollection::Add()); }
  // Appends a copy of each source item in order: one whose HistoryID is 1 or
  // more only when no item with that id is present; ids below 1 always.
  // Existing items are never changed.
  void Merge(const THistoryList* Source);
};

// ------------------------------------------------------------- test reports

class TTestReport : public TCollectionItem {
  QM_DECLARE_CLASSINFO()
public:
  String ReportID;
  TDateTime Timestamp = 0;
  String Username;
  String Organization;
  bool TestResult = false;
  String ReportText;  // the report text, published as "TestReport"
  String PublicAddress;
};

class TTestReportList : public TCollection {
  QM_DECLARE_CLASSINFO()
public:
  TTestReportList() : TCollection(TTestReport::StaticClassInfo()) {}
  TTestReport* Items(int Index) const { return static_cast<TTestReport*>(TCollection::Items(Index)); }
  TTestReport* Add() { return static_cast<TTestReport*>(TCollection::Add()); }
};

// ------------------------------------------------------------- certificate requirements

class TCertRequirements : public TPersistent {
  QM_DECLARE_CLASSINFO()
public:
  TCertRequirements();

  TStringList* CharClasses() const { return FCharClasses.get(); }  // one line per class: its characters
  void SetCharClasses(TStringList* Value) { FCharClasses->Assign(Value); }
  int MinCharClasses = 0;
  int MinLength = 0;
  TStringList* Description() const { return FDescription.get(); }  // text for the user
  void SetDescription(TStringList* Value) { FDescription->Assign(Value); }

  // Checks a pass phrase; the first failing rule decides:
  //  a blank: "Password can not contain spaces."
  //  fewer characters than MinLength: "Password is not long enough."
  //  fewer classes hit than MinCharClasses: "Password doesn't contain enough character classes."
  // Lengths count characters and classes match whole characters (UTF-8), so a
  // pass phrase with non-ASCII letters is judged as the user typed it. Only the
  // first 256 lines of CharClasses count. Never raises.
  bool CheckPassword(const String& Password, String& ErrorText) const;

private:
  std::unique_ptr<TStringList> FCharClasses;
  std::unique_ptr<TStringList> FDescription;
};

// ------------------------------------------------------------- blocked reason

enum TBlockedReasonCode { brGeneral = 0, brCertRevoked = 1, brAccountBlocked = 2 };
const TTypeInfo* TypeInfo_TBlockedReasonCode();

class TBlockedReason : public TPersistent {
  QM_DECLARE_CLASSINFO()
public:
  TBlockedReason();

  TBlockedReasonCode ReasonCode = brGeneral;
  TStringList* Description() const { return FDescription.get(); }
  void SetDescription(TStringList* Value) { FDescription->Assign(Value); }

private:
  std::unique_ptr<TStringList> FDescription;
};

// ------------------------------------------------------------- the mapper

// Fills Target from a JSON value by the rules above. A null Target does
// nothing. Raises EPropertyConvertError for an enumeration name that is no
// value; the target is then left exactly as it was (names are checked before
// anything changes).
void JsonToObject(TObject* Target, const nlohmann::json& Value);
// Parses Text and applies JsonToObject. Text that is not valid JSON raises
// EConvertError "Invalid JSON text: ..." and leaves the target unchanged.
void JsonTextToObject(TObject* Target, const String& Text);

// What a list reply's text turned out to be (JsonTextToList).
enum class TJsonListRead {
  Read,        // a JSON array of objects: the list holds its entries
  NoJson,      // no JSON text (or one nested deeper than any reply)
  NoList,      // JSON, but no array
  OtherEntry,  // an array with an element that is no object
};
// Reads a relay's list reply, a JSON array of objects, into Target by the
// mapper's rules. Target's items are replaced only when the text is all that;
// otherwise Target is left as it was and the answer says what the text is not.
// An enumeration name that is no value raises EPropertyConvertError as
// JsonToObject does, Target unchanged. Reads straight from the text, one item
// at a time and without the document's tree, where the item class allows.
TJsonListRead JsonTextToList(TCollection& Target, const String& Text);
// The same through the document's tree: JsonTextToList's way for item classes
// with object properties and for the rare texts only the tree reads exactly.
TJsonListRead JsonTreeToList(TCollection& Target, const String& Text);

// Reads the ISO 8601 forms relay servers send: a date ("2024-05-01"), or a date
// and a time separated by "T" or a blank, with or without seconds, fraction and
// zone ("Z", "+02:00", "+0200", "+02"); the basic forms without separators too.
// With a zone the result is converted to local time; without one it is taken
// as local time already.
bool TryISO8601ToDateTime(const String& Text, TDateTime& Value);
