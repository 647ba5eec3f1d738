#include <gtest/gtest.h>

#include <cmath>

#include "QM1DataObjects.h"

using json = nlohmann::json;

namespace {

// Writes an object's published properties back as JSON (the reverse of the
// mapper), so that every data object can make a round trip through text.
json ObjectToJson(const TObject* obj) {
  if (auto* c = dynamic_cast<const TCollection*>(obj)) {
    json a = json::array();
    for (int i = 0; i < c->Count(); ++i) a.push_back(ObjectToJson(c->Items(i)));
    return a;
  }
  if (auto* l = dynamic_cast<const TStrings*>(obj)) {
    json a = json::array();
    for (int i = 0; i < l->Count(); ++i) a.push_back(l->Get(i));
    return a;
  }
  json o = json::object();
  for (const TPropInfo* p : GetPropList(obj)) {
    const TTypeInfo* t = p->PropType;
    if (t->Kind == tkClass)
      o[p->Name] = ObjectToJson(GetObjectProp(obj, p));
    else if (IsBooleanType(t))
      o[p->Name] = GetOrdProp(obj, p) != 0;
    else if (t->Kind == tkEnumeration)
      o[p->Name] = GetEnumProp(obj, p);
    else if (t->Kind == tkInteger)
      o[p->Name] = GetOrdProp(obj, p);
    else if (IsDateTimeType(t))
      o[p->Name] = FormatDateTime("yyyy-mm-dd\"T\"hh:nn:ss.zzz", GetFloatProp(obj, p));
    else
      o[p->Name] = GetStrProp(obj, p);
  }
  return o;
}

TDateTime Local(int y, int mo, int d, int h, int n, int s, int ms = 0) { return EncodeDateTime(y, mo, d, h, n, s, ms); }

// 2024-05-01 12:30:15 UTC as local time.
TDateTime Utc20240501() { return UnixToLocalDateTime(1714566615); }

void ExpectSameTime(TDateTime a, TDateTime b) { EXPECT_NEAR(a, b, 0.5 / MSecsPerDay) << a << " vs " << b; }

const char* const SitesPayload = R"([
  {"SiteCode": "S1", "SiteName": "Plant", "Online": true, "OnlineSince": "2024-05-01T12:30:15Z",
   "CertTimestamp": "2024-01-02 03:04:05", "InetAddress": "203.0.113.7", "PeerID": 17,
   "ClientVpnParams": "--verb 4", "Connections": 2},
  {"SiteCode": "S2", "SiteName": "Mill", "Online": false, "PeerID": null, "Unknown": 1}
])";

}  // namespace

TEST(DataObjects, SiteListIsFilledFromItsPayload) {
  TSiteServerList sites;
  sites.Add()->SiteCode = "old";
  JsonTextToObject(&sites, SitesPayload);
  ASSERT_EQ(sites.Count(), 2);
  const TSiteServer* s1 = sites.Items(0);
  EXPECT_EQ(s1->SiteCode, "S1");
  EXPECT_EQ(s1->SiteName, "Plant");
  EXPECT_TRUE(s1->Online);
  ExpectSameTime(s1->OnlineSince, Utc20240501());
  ExpectSameTime(s1->CertTimestamp, Local(2024, 1, 2, 3, 4, 5));  // no zone: local already
  EXPECT_EQ(s1->InetAddress, "203.0.113.7");
  EXPECT_EQ(s1->PeerID, 17);
  EXPECT_EQ(s1->ClientVpnParams, "--verb 4");
  EXPECT_EQ(s1->Connections, 2);
  EXPECT_EQ(s1->DisplayName(), "S1 - Plant");
  const TSiteServer* s2 = sites.Items(1);
  EXPECT_EQ(s2->PeerID, 0);  // null counts as missing
  EXPECT_EQ(s2->OnlineSince, 0);
}

TEST(DataObjects, PayloadOfTheWrongShapeChangesNothing) {
  TSiteServerList sites;
  JsonTextToObject(&sites, SitesPayload);
  JsonTextToObject(&sites, R"({"SiteCode": "X"})");  // an object where an array belongs
  ASSERT_EQ(sites.Count(), 2);
  EXPECT_EQ(sites.Items(0)->SiteCode, "S1");

  TCertRequirements req;
  req.CharClasses()->Add("abc");
  JsonTextToObject(&req, R"({"CharClasses": "abc", "MinLength": "8"})");
  EXPECT_EQ(req.CharClasses()->Count(), 1);  // a text where a list belongs
  EXPECT_EQ(req.MinLength, 8);                // a number in text is still read

  JsonToObject(nullptr, json::array());  // a null target does nothing
}

TEST(DataObjects, MembersAreReadLenientlyAndMissingOnesKeepTheirValue) {
  THistoryList history;
  JsonTextToObject(&history, R"([{"HistoryID": 3, "Timestamp": "not a date", "ClientCode": 42,
                                  "SiteCode": ["nested"], "RelayCode": true}])");
  ASSERT_EQ(history.Count(), 1);
  const THistoryItem* h = history.Items(0);
  EXPECT_EQ(h->HistoryID, 3);
  EXPECT_EQ(h->Timestamp, 0);     // text that is no date leaves the value
  EXPECT_EQ(h->Action, "");       // member absent
  EXPECT_EQ(h->ClientCode, "42");  // a number read as text
  EXPECT_EQ(h->SiteCode, "");      // an array is no text
  EXPECT_EQ(h->RelayCode, "true");

  TSiteServer site;
  site.SiteName = "kept";
  site.PeerID = 9;
  JsonToObject(&site, json{{"SiteName", nullptr}, {"PeerID", 2.9}, {"Online", 1}});
  EXPECT_EQ(site.SiteName, "kept");
  EXPECT_EQ(site.PeerID, 2);
  EXPECT_TRUE(site.Online);
}

namespace {
// An item with a text before an enumeration, to see that a bad name in a later
// element leaves the whole collection as it was.
class TCodedItem : public TCollectionItem {
  QM_DECLARE_CLASSINFO()
public:
  String Name;
  TBlockedReasonCode Code = brGeneral;
};
const TClassInfo& TCodedItem::StaticClassInfo() {
  static const TClassInfo info = [] {
    TPublisher<TCodedItem> p;
    p.Str("Name", &TCodedItem::Name);
    p.Enum("Code", TypeInfo_TBlockedReasonCode(), &TCodedItem::Code);
    return p.Build("TCodedItem", &TCollectionItem::StaticClassInfo());
  }();
  return info;
}
}  // namespace

TEST(DataObjects, FailingTextLeavesTheTargetAsItWas) {
  TBlockedReason reason;
  JsonTextToObject(&reason, R"({"ReasonCode": "brCertRevoked", "Description": ["Your certificate", "was revoked"]})");
  EXPECT_EQ(reason.ReasonCode, brCertRevoked);
  EXPECT_EQ(reason.Description()->Count(), 2);

  struct Case {
    const char* text;
    const char* what;
  } cases[] = {
      {R"({"ReasonCode": "brNoSuchReason", "Description": ["x"]})", "Invalid property element: brNoSuchReason"},
      {R"({"ReasonCode": 1})", "Invalid property element: 1"},
      {R"({"ReasonCode": "brGeneral", "Description": ["x"])", "Invalid JSON text"},
      {"", "Invalid JSON text"},
  };
  for (const auto& c : cases) {
    try {
      JsonTextToObject(&reason, c.text);
      ADD_FAILURE() << c.text;
    } catch (const Exception& e) {
      EXPECT_NE(String(e.what()).find(c.what), String::npos) << e.what();
    }
    EXPECT_EQ(reason.ReasonCode, brCertRevoked);
    EXPECT_EQ(reason.Description()->CommaText(), "\"Your certificate\",\"was revoked\"");
  }

  TCollection coded(TCodedItem::StaticClassInfo());
  JsonTextToObject(&coded, R"([{"Name": "first", "Code": "brAccountBlocked"}])");
  EXPECT_THROW(JsonTextToObject(&coded, R"([{"Name": "a", "Code": "brGeneral"}, {"Name": "b", "Code": "nope"}])"),
               EPropertyConvertError);
  ASSERT_EQ(coded.Count(), 1);
  EXPECT_EQ(static_cast<TCodedItem*>(coded.Items(0))->Name, "first");
  EXPECT_EQ(static_cast<TCodedItem*>(coded.Items(0))->Code, brAccountBlocked);
}

TEST(DataObjects, DeeplyNestedTextIsRefused) {
  TSiteServerList sites;
  std::string deep(100000, '[');
  EXPECT_THROW(JsonTextToObject(&sites, deep + std::string(100000, ']')), EConvertError);
  EXPECT_EQ(sites.Count(), 0);
}

TEST(DataObjects, SiteSortIsByteOrderAndStable) {
  TSiteServerList sites;
  const char* names[][2] = {{"B", "x"}, {"a", "y"}, {"A", "z"}, {"A", "z"}, {"\xC3\x84", "u"}};
  for (auto& n : names) {
    TSiteServer* s = sites.Add();
    s->SiteCode = n[0];
    s->SiteName = n[1];
  }
  sites.Items(2)->PeerID = 1;
  sites.Items(3)->PeerID = 2;
  sites.Sort();
  std::vector<std::string> order;
  for (int i = 0; i < sites.Count(); ++i) order.push_back(sites.Items(i)->DisplayName());
  EXPECT_EQ(order, (std::vector<std::string>{"A - z", "A - z", "B - x", "a - y", "\xC3\x84 - u"}));
  EXPECT_EQ(sites.Items(0)->PeerID, 1);  // equal names keep their order
  EXPECT_EQ(sites.Items(1)->PeerID, 2);
}

TEST(DataObjects, SiteAssignCopiesOnlyItsListedFields) {
  TSiteServerList list;
  JsonTextToObject(&list, SitesPayload);
  TSiteServer copy;
  copy.PeerID = 99;
  copy.Connections = 7;
  copy.InetAddress = "mine";
  copy.Assign(list.Items(0));
  EXPECT_EQ(copy.SiteCode, "S1");
  EXPECT_EQ(copy.SiteName, "Plant");
  EXPECT_TRUE(copy.Online);
  EXPECT_EQ(copy.OnlineSince, list.Items(0)->OnlineSince);
  EXPECT_EQ(copy.ClientVpnParams, "--verb 4");
  EXPECT_EQ(copy.CertTimestamp, 0);  // not copied
  EXPECT_EQ(copy.PeerID, 99);
  EXPECT_EQ(copy.Connections, 7);
  EXPECT_EQ(copy.InetAddress, "mine");
  THistoryItem other;
  EXPECT_THROW(copy.Assign(&other), EConvertError);
}

TEST(DataObjects, MergingHistoryTwiceAddsPositiveIdsOnce) {
  THistoryList source, target;
  JsonTextToObject(&source, R"([{"HistoryID": 1, "Action": "a"}, {"HistoryID": 0, "Action": "b"},
                               {"HistoryID": 2, "Action": "c"}, {"HistoryID": -4, "Action": "d"},
                               {"HistoryID": 1, "Action": "dup"}])");
  target.Merge(&source);
  target.Merge(&source);
  std::string actions;
  for (int i = 0; i < target.Count(); ++i) actions += target.Items(i)->Action + " ";
  EXPECT_EQ(actions, "a b c d b d ");

  // Present items are never changed, and an empty list takes everything.
  THistoryList changed;
  JsonTextToObject(&changed, R"([{"HistoryID": 2, "Action": "changed"}])");
  target.Merge(&changed);
  EXPECT_EQ(target.Items(2)->Action, "c");
  THistoryList empty;
  empty.Merge(&changed);
  EXPECT_EQ(empty.Count(), 1);
  empty.Merge(&empty);
  EXPECT_EQ(empty.Count(), 1);
}

TEST(DataObjects, CheckPasswordRunsItsChecksInOrder) {
  TCertRequirements req;
  req.CharClasses()->SetText("abcdefghijklmnopqrstuvwxyz\n0123456789\n\xC3\xA4\xC3\xB6\xC3\xBC");
  req.MinCharClasses = 2;
  req.MinLength = 6;
  struct Case {
    const char* password;
    bool ok;
    const char* error;
  } cases[] = {
      {"abc123", true, ""},
      {"abcdef", false, "Password doesn't contain enough character classes."},
      {"ab 1", false, "Password can not contain spaces."},  // blank before the length test
      {"ab12", false, "Password is not long enough."},
      {"ABC123", false, "Password doesn't contain enough character classes."},  // exact characters
      {"\xC3\xA4\xC3\xB6\xC3\xBC" "123", true, ""},  // 6 characters in 9 bytes
      {"\xC3\xA4\xC3\xB6" "1", false, "Password is not long enough."},  // 5 bytes would be 3 characters
      {"\xC3\xA9\xC3\xA9\xC3\xA9" "123", false, "Password doesn't contain enough character classes."},
  };
  for (const auto& c : cases) {
    String error = "stale";
    EXPECT_EQ(req.CheckPassword(c.password, error), c.ok) << c.password;
    EXPECT_EQ(error, c.error) << c.password;
  }
  TCertRequirements none;  // new requirements: every pass phrase without blanks passes
  String error;
  EXPECT_TRUE(none.CheckPassword("", error));
}

TEST(DataObjects, CertRequirementsAndBlockedReasonFromTheirObjects) {
  TCertRequirements req;
  JsonTextToObject(&req, R"({"CharClasses": ["abc", "123", "!?"], "MinCharClasses": 3, "MinLength": 10,
                             "Description": ["Use ten characters", "from three classes"]})");
  EXPECT_EQ(req.CharClasses()->CommaText(), "abc,123,!?");
  EXPECT_EQ(req.MinCharClasses, 3);
  EXPECT_EQ(req.MinLength, 10);
  EXPECT_EQ(req.Description()->Count(), 2);

  TBlockedReason reason;
  EXPECT_EQ(reason.ReasonCode, brGeneral);
  JsonTextToObject(&reason, R"({"ReasonCode": "brAccountBlocked"})");
  EXPECT_EQ(reason.ReasonCode, brAccountBlocked);
  EXPECT_EQ(GetPropValue(&reason, "ReasonCode").AsString(), "brAccountBlocked");
}

TEST(DataObjects, Iso8601Forms) {
  struct Case {
    const char* text;
    TDateTime expected;
  } cases[] = {
      {"2024-05-01", Local(2024, 5, 1, 0, 0, 0)},
      {"20240501", Local(2024, 5, 1, 0, 0, 0)},
      {"2024-05-01T12:30", Local(2024, 5, 1, 12, 30, 0)},
      {"2024-05-01T12:30:15", Local(2024, 5, 1, 12, 30, 15)},
      {"2024-05-01 12:30:15.25", Local(2024, 5, 1, 12, 30, 15, 250)},
      {"20240501T123015", Local(2024, 5, 1, 12, 30, 15)},
      {"2024-05-01T12:30:15Z", Utc20240501()},
      {"2024-05-01T12:30:15.000Z", Utc20240501()},
      {"2024-05-01T14:30:15+02:00", Utc20240501()},
      {"2024-05-01T14:30:15+0200", Utc20240501()},
      {"2024-05-01T14:30:15+02", Utc20240501()},
      {"2024-05-01T07:00:15-05:30", Utc20240501()},
      {"1899-12-29T06:00:00", -1.25},
  };
  for (const auto& c : cases) {
    TDateTime v = -1;
    ASSERT_TRUE(TryISO8601ToDateTime(c.text, v)) << c.text;
    ExpectSameTime(v, c.expected);
  }
  for (const char* bad : {"", "2024", "2024-13-01", "2024-02-30", "2024-05-01T25:00", "2024-05-01X12:00",
                          "2024-05-01T12:30:15+2", "2024-05-01T12:30:15 junk", "May 1, 2024"}) {
    TDateTime v = 7;
    EXPECT_FALSE(TryISO8601ToDateTime(bad, v)) << bad;
    EXPECT_EQ(v, 7);
  }
}

TEST(DataObjects, EveryDataObjectRoundTripsThroughJsonText) {
  TSiteServerList sites;
  JsonTextToObject(&sites, SitesPayload);
  sites.Items(1)->OnlineSince = Local(2023, 12, 31, 23, 59, 59, 999);

  THistoryList history;
  JsonTextToObject(&history, R"([{"HistoryID": 5, "Timestamp": "2024-02-29T08:00:00", "Action": "Connect",
      "ClientCode": "C1", "ClientName": "Ann \"A\"", "SiteCode": "S1", "SiteName": "Plant", "RelayCode": "R1"}])");

  TTestReportList reports;
  JsonTextToObject(&reports, R"([{"ReportID": "r-1", "Timestamp": "2024-03-01T10:00:00Z", "Username": "ann",
      "Organization": "Org", "TestResult": true, "TestReport": "line 1\nline 2", "PublicAddress": "198.51.100.1"}])");
  ASSERT_EQ(reports.Count(), 1);
  EXPECT_EQ(reports.Items(0)->ReportText, "line 1\nline 2");

  TCertRequirements req;
  JsonTextToObject(&req, R"({"CharClasses": ["abc", "\u00e4\u00f6"], "MinCharClasses": 1, "MinLength": 4,
                             "Description": ["x", ""]})");
  TBlockedReason reason;
  JsonTextToObject(&reason, R"({"ReasonCode": "brCertRevoked", "Description": ["a"]})");

  TSiteServerList sites2;
  THistoryList history2;
  TTestReportList reports2;
  TCertRequirements req2;
  TBlockedReason reason2;
  std::pair<TObject*, TObject*> pairs[] = {
      {&sites, &sites2}, {&history, &history2}, {&reports, &reports2}, {&req, &req2}, {&reason, &reason2}};
  for (auto [original, copy] : pairs) {
    const std::string text = ObjectToJson(original).dump();
    JsonTextToObject(copy, text);
    EXPECT_EQ(ObjectToJson(copy).dump(), text);
  }
  ExpectSameTime(sites2.Items(1)->OnlineSince, Local(2023, 12, 31, 23, 59, 59, 999));
  EXPECT_EQ(history2.Items(0)->ClientName, "Ann \"A\"");
}
