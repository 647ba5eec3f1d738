// Lists are read from text in one pass, straight into their items, without the
// document's tree: what they end up holding, and how text is refused, must be
// exactly what reading the tree gives. Each text is read both ways into lists
// that already hold an item, so that "left as it was" shows too.
#include <gtest/gtest.h>

#include <cstdio>

#include "QM1DataObjects.h"

using json = nlohmann::json;

namespace jsonstreamtest {

// An item with an enumeration, whose unknown names fail the whole text.
class TCodedEntry : public TCollectionItem {
  QM_DECLARE_CLASSINFO()
public:
  String Name;
  TBlockedReasonCode Code = brGeneral;
};

const TClassInfo& TCodedEntry::StaticClassInfo() {
  static const TClassInfo info = [] {
    TPublisher<TCodedEntry> p;
    p.Str("Name", &TCodedEntry::Name);
    p.Enum("Code", TypeInfo_TBlockedReasonCode(), &TCodedEntry::Code, &TCodedEntry::Code, brGeneral);
    return p.Build("TCodedEntry", &TCollectionItem::StaticClassInfo());
  }();
  return info;
}

// Every published value of every item, as text.
std::vector<std::string> Contents(const TCollection& list) {
  std::vector<std::string> out;
  for (int i = 0; i < list.Count(); ++i) {
    std::string line;
    for (const TPropInfo* p : GetPropList(list.Items(i))) {
      line += p->Name + "=";
      switch (p->Kind()) {
        case tkFloat: {
          char buf[40];
          std::snprintf(buf, sizeof buf, "%.17g", GetFloatProp(list.Items(i), p));
          line += buf;
          break;
        }
        case tkString:
        case tkLString:
        case tkWString: line += GetStrProp(list.Items(i), p); break;
        default: line += std::to_string(GetOrdProp(list.Items(i), p)); break;
      }
      line += ";";
    }
    out.push_back(line);
  }
  return out;
}

// What reading Text gave: the contents, or the failure's class and message.
struct TOutcome {
  std::vector<std::string> Items;
  std::string Failure;
};

template <class TList>
TOutcome Read(const std::string& Text, bool ThroughTree) {
  TList list;
  // an item from before: a text that is refused or no array leaves it
  JsonTextToObject(&list, R"([{"SiteCode": "OLD", "Name": "old", "HistoryID": 9}])");
  TOutcome r;
  try {
    if (ThroughTree) {
      json tree;
      try {
        tree = json::parse(Text);
      } catch (const json::exception& e) {
        throw EConvertError(Format("Invalid JSON text: %s", e.what()));
      }
      JsonToObject(&list, tree);
    } else {
      JsonTextToObject(&list, Text);
    }
  } catch (const Exception& e) {
    r.Failure = std::string(e.ClassName()) + ": " + e.Message();
  }
  r.Items = Contents(list);
  return r;
}

struct TCase {
  const char* What;
  std::string Text;
};

const TCase kCases[] = {
    {"an empty list", "[]"},
    {"every kind of member",
     R"([{"SiteCode":"S1","SiteName":"Plant","Online":true,"OnlineSince":"2024-05-01T12:30:15Z",
         "CertTimestamp":"2024-01-02 03:04:05","InetAddress":"203.0.113.7","PeerID":17,
         "ClientVpnParams":"--verb 4","Connections":2,"Unknown":{"a":[1,2]}}])"},
    {"null members keep their values", R"([{"SiteCode":null,"SiteName":"x","PeerID":null,"Online":null}])"},
    {"members of the wrong type",
     R"([{"SiteCode":12,"SiteName":true,"PeerID":"12","Online":"TRUE","OnlineSince":5,"Connections":2.9,
         "InetAddress":[1,2],"ClientVpnParams":{"x":1},"CertTimestamp":"not a date"},
        {"PeerID":" -7 ","Online":0,"Connections":true,"SiteName":1.50,"InetAddress":-0.0},
        {"PeerID":1e300,"Connections":18446744073709551615,"Online":"no"}])"},
    {"elements that are no object", R"([1, "x", null, [], [{"SiteCode":"deep"}], true, {"SiteCode":"B"}])"},
    {"a member named twice", R"([{"SiteCode":"A","SiteCode":null},{"SiteName":"x","SiteName":[1]}])"},
    {"escapes and non-ASCII text", R"([{"SiteCode":"\u00e4\ud83d\ude00","SiteName":"tab\tquote\" \\ end"}])"},
    {"deep values inside members", R"([{"SiteName":[[[[{"a":[1]}]]]],"SiteCode":"after"}])"},
    {"an object where a list belongs", R"({"SiteCode":"X"})"},
    {"a text where a list belongs", R"("[{}]")"},
    {"a number where a list belongs", "5"},
    {"text cut short", R"([{"SiteCode":"A"},{"SiteCode")"},
    {"a trailing comma", "[1,]"},
    {"no text", ""},
    {"text after the list", "[] x"},
    {"a control character in a string", "[{\"SiteCode\":\"a\x01\"}]"},
    {"an element that is no object after the entries", R"([{"SiteCode":"A","HistoryID":3},[]])"},
    {"no object, then text cut short", R"([7,{"SiteCode":"A"})"},
    {"test reports", R"([{"ReportID":"r1","Timestamp":"2026-12-12T09:30:00","TestResult":true,
                         "TestReport":"line 1\nline 2","PublicAddress":"198.51.100.7"},{"TestResult":"maybe"}])"},
    // plain text is read without the library's lexer, anything else with it
    {"plain entries, then an escape", R"([{"SiteCode":"A","PeerID":7},{"SiteCode":"B\u0041","PeerID":-3}])"},
    {"integers at the edges of plain",
     R"([{"PeerID":999999999999999999,"Connections":-999999999999999999},
         {"PeerID":1000000000000000000,"Connections":-0},{"PeerID":0,"HistoryID":-9223372036854775808}])"},
    {"fractions and exponents", R"([{"PeerID":1.0,"Connections":2e3,"HistoryID":-1E-2}])"},
    {"a leading zero", R"([{"PeerID":01}])"},
    {"a lone minus", R"([{"PeerID":-}])"},
    {"blanks of every kind between tokens", " \t\r\n[ \t{ \"SiteCode\" \n: \"A\" , \"Online\"\r:\ttrue } ,{ } ] \n"},
    {"a word cut short", R"([{"Online":tru}])"},
    {"a word run on", R"([{"Online":truex}])"},
    {"a byte order mark", "\xEF\xBB\xBF[{\"SiteCode\":\"A\"}]"},
    {"a NUL after the list", std::string("[]\0", 3)},
    {"UTF-8 and DEL in a string", "[{\"SiteName\":\"Pumpe S\xC3\xBC\x64\x7f\"}]"},
    {"invalid UTF-8 in a string", "[{\"SiteName\":\"a\xC3(\"}]"},
    {"a string cut at the end", R"([{"SiteCode":"A)"},
    {"a missing colon", R"([{"SiteCode" "A"}])"},
    {"a missing comma", R"([{"SiteCode":"A" "SiteName":"B"}])"},
    {"a name that is no string", R"([{SiteCode:"A"}])"},
    {"an object closed by a bracket", R"([{"SiteCode":"A"]])"},
    {"an empty name and an empty object", R"([{"":1},{}])"},
};

class JsonStream : public ::testing::TestWithParam<TCase> {};

TEST_P(JsonStream, SitesReadAsTheTreeReadsThem) {
  const TOutcome stream = Read<TSiteServerList>(GetParam().Text, false);
  const TOutcome tree = Read<TSiteServerList>(GetParam().Text, true);
  EXPECT_EQ(stream.Failure, tree.Failure);
  EXPECT_EQ(stream.Items, tree.Items);
}

TEST_P(JsonStream, HistoryReadsAsTheTreeReadsIt) {
  const TOutcome stream = Read<THistoryList>(GetParam().Text, false);
  const TOutcome tree = Read<THistoryList>(GetParam().Text, true);
  EXPECT_EQ(stream.Failure, tree.Failure);
  EXPECT_EQ(stream.Items, tree.Items);
}

// A list reply read both ways: what the text is, and what the list holds.
struct TListOutcome {
  int Read = -1;
  TOutcome Outcome;
};

template <class TList>
TListOutcome ReadList(const std::string& Text, bool ThroughTree) {
  TList list;
  JsonTextToObject(&list, R"([{"SiteCode": "OLD", "ReportID": "old", "HistoryID": 9}])");
  TListOutcome r;
  try {
    r.Read = int(ThroughTree ? JsonTreeToList(list, Text) : JsonTextToList(list, Text));
  } catch (const Exception& e) {
    r.Outcome.Failure = std::string(e.ClassName()) + ": " + e.Message();
  }
  r.Outcome.Items = Contents(list);
  return r;
}

template <class TList>
void ExpectListReadsAsTheTree(const std::string& Text) {
  const TListOutcome stream = ReadList<TList>(Text, false);
  const TListOutcome tree = ReadList<TList>(Text, true);
  EXPECT_EQ(stream.Read, tree.Read) << Text;
  EXPECT_EQ(stream.Outcome.Failure, tree.Outcome.Failure) << Text;
  EXPECT_EQ(stream.Outcome.Items, tree.Outcome.Items) << Text;
}

TEST_P(JsonStream, ListRepliesReadAsTheTreeReadsThem) {
  ExpectListReadsAsTheTree<THistoryList>(GetParam().Text);
  ExpectListReadsAsTheTree<TTestReportList>(GetParam().Text);
  ExpectListReadsAsTheTree<TSiteServerList>(GetParam().Text);
}

INSTANTIATE_TEST_SUITE_P(Texts, JsonStream, ::testing::ValuesIn(kCases));

// What a list reply is, by its text; a refused one leaves the list's item.
TEST(JsonStreamLists, TellWhatAReplyIsNot) {
  const struct {
    std::string Text;
    TJsonListRead Read;
    size_t Items;
  } cases[] = {
      {R"([{"HistoryID":1},{"HistoryID":2}])", TJsonListRead::Read, 2},
      {"[]", TJsonListRead::Read, 0},
      {"not JSON", TJsonListRead::NoJson, 1},
      {"", TJsonListRead::NoJson, 1},
      {R"([{"HistoryID":1},)", TJsonListRead::NoJson, 1},
      {R"({"HistoryID":1})", TJsonListRead::NoList, 1},
      {"null", TJsonListRead::NoList, 1},
      {R"([{"HistoryID":1},null])", TJsonListRead::OtherEntry, 1},
      {"[[]]", TJsonListRead::OtherEntry, 1},
      {"[{\"Action\":" + std::string(300, '[') + std::string(300, ']') + "}]", TJsonListRead::NoJson, 1},
  };
  for (const auto& c : cases) {
    const TListOutcome r = ReadList<THistoryList>(c.Text, false);
    EXPECT_EQ(r.Read, int(c.Read)) << c.Text;
    EXPECT_EQ(r.Outcome.Items.size(), c.Items) << c.Text;
    ExpectListReadsAsTheTree<THistoryList>(c.Text);
  }
}

// A class with an enumeration: an unknown name, or a structured value, fails
// the whole text with the tree's message and leaves the list as it was.
TEST(JsonStreamEnumerations, FailAsTheTreeFailsAndLeaveTheList) {
  struct TCodedList : TCollection {
    TCodedList() : TCollection(TCodedEntry::StaticClassInfo()) {}
  };
  const char* texts[] = {
      R"([{"Name":"a","Code":"brCertRevoked"},{"Name":"b","Code":"brAccountBlocked"}])",
      R"([{"Name":"a","Code":"brGeneral"},{"Name":"b","Code":"nope"}])",
      R"([{"Name":"a","Code":{"x":[1]}}])",
      R"([{"Name":"a","Code":2}])",
      R"([{"Name":"a","Code":null}])",
      // the unknown name comes before what makes the text no list of objects
      R"([{"Name":"b","Code":"nope"},{"Name":)",
      R"([{"Name":"b","Code":"nope"},7])",
  };
  for (const char* text : texts) {
    const TOutcome stream = Read<TCodedList>(text, false);
    const TOutcome tree = Read<TCodedList>(text, true);
    EXPECT_EQ(stream.Failure, tree.Failure) << text;
    EXPECT_EQ(stream.Items, tree.Items) << text;
    ExpectListReadsAsTheTree<TCodedList>(text);
  }
  EXPECT_NE(Read<TCodedList>(texts[1], false).Failure.find("Invalid property element: nope"), std::string::npos);
  EXPECT_EQ(Read<TCodedList>(texts[0], false).Items.size(), 2u);
}

// Items read from text belong to the list as added items do: ids go on
// counting, and every item knows its list.
TEST(JsonStreamItems, BelongToTheirList) {
  TSiteServerList sites;
  JsonTextToObject(&sites, R"([{"SiteCode":"A"},{"SiteCode":"B"}])");
  JsonTextToObject(&sites, R"([{"SiteCode":"C"},{"SiteCode":"D"}])");
  ASSERT_EQ(sites.Count(), 2);
  EXPECT_EQ(sites.Items(0)->ID(), 2);
  EXPECT_EQ(sites.Items(1)->ID(), 3);
  EXPECT_EQ(sites.Items(1)->Collection(), &sites);
  EXPECT_EQ(sites.Items(1)->Index(), 1);
}

}  // namespace jsonstreamtest
