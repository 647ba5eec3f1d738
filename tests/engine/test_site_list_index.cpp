// The merged site list's index by site code, and the merge that uses it: the
// answers must be those of a plain scan of the list, whatever was done to it.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <tuple>

#include "uClient.h"

namespace SiteListIndexTest {

// The first item with that code, by a scan.
TSiteServerEx* Scan(const TSiteServerListEx& List, const String& Code) {
  for (int i = 0; i < List.Count(); ++i)
    if (List.Items(i)->SiteCode == Code) return List.Items(i);
  return nullptr;
}

TSiteServerEx* AddSite(TSiteServerListEx& List, const String& Code, const String& Name = "n") {
  TSiteServerEx* site = List.Add();
  site->SiteCode = Code;  // the usual "add, then fill in"
  site->SiteName = Name;
  return site;
}

void ExpectIndexAgreesWithScan(const TSiteServerListEx& List, const std::string& Step) {
  for (const char* code : {"", "S1", "s1", "S2", "S3", "S4", "none"})
    EXPECT_EQ(List.FindBySiteCode(code), Scan(List, code)) << "after " << Step << ", code \"" << code << "\"";
}

TEST(SiteListIndex, AnswersAsAScanAfterEveryKindOfChange) {
  TSiteServerListEx list, other;
  std::unique_ptr<TCollectionItem> extracted;
  TSiteServer source;
  const std::vector<std::pair<std::string, std::function<void()>>> steps = {
      {"adding", [&] { AddSite(list, "S1"), AddSite(list, "S2"), AddSite(list, "s1"); }},
      {"adding a code again", [&] { AddSite(list, "S2", "second"); }},
      {"inserting a third S2 at the front", [&] { list.Insert(0); list.Items(0)->SiteCode = "S2"; }},
      {"moving the front S2 to the end", [&] { list.Items(0)->SetIndex(list.Count() - 1); }},
      {"taking the first S2 out and destroying it",
       [&] {
         TSiteServerEx* first = Scan(list, "S2");
         first->SetCollection(nullptr);
         delete first;
       }},
      {"sorting", [&] { list.Sort(); }},
      {"renaming by Assign", [&] { source.SiteCode = "S3", Scan(list, "S1")->Assign(&source); }},
      {"renaming to a code that exists", [&] { source.SiteCode = "S2", Scan(list, "s1")->Assign(&source); }},
      {"deleting by index", [&] { list.Delete(0); }},
      {"extracting", [&] { extracted = list.Extract(list.Items(0)); }},
      {"destroying the extracted item", [&] { extracted.reset(); }},
      {"moving an item to another list", [&] { list.Items(0)->SetCollection(&other); }},
      {"moving it back", [&] { other.Items(0)->SetCollection(&list); }},
      {"destroying an item of the list directly", [&] { delete list.Items(list.Count() - 1); }},
      {"adding without looking up in between", [&] { AddSite(list, "S4"), AddSite(list, "S4"), AddSite(list, "S1"); }},
      {"deleting an item never looked up", [&] { AddSite(list, "S3"), list.Delete(list.Count() - 1); }},
      {"clearing", [&] { list.Clear(); }},
      {"re-adding after clearing", [&] { AddSite(list, "S1"), AddSite(list, "S2"); }},
      {"copying another collection", [&] { AddSite(other, "S3"), AddSite(other, "S3"), list.Assign(&other); }},
      {"filling from JSON", [&] { JsonTextToObject(&list, R"([{"SiteCode":"S1"},{"SiteCode":"S4"},{"SiteCode":"S1"}])"); }},
  };
  for (const auto& [name, step] : steps) {
    step();
    ExpectIndexAgreesWithScan(list, name);
    ExpectIndexAgreesWithScan(other, name + " (other list)");
  }
}

TEST(SiteListIndex, ACodeWrittenIntoTheFieldIsNoLongerFoundUnderTheOldOne) {
  TSiteServerListEx list;
  AddSite(list, "S1");
  TSiteServerEx* site = AddSite(list, "S2");
  ASSERT_EQ(list.FindBySiteCode("S2"), site);
  site->SiteCode = "S3";
  EXPECT_EQ(list.FindBySiteCode("S2"), nullptr);
  EXPECT_EQ(list.FindBySiteCode("S3"), site);
}

// ------------------------------------------------------------- the merge

struct SiteRow {
  String Code, Name;
  bool Online;
  TDateTime Since;
};
using Relay = std::vector<SiteRow>;

// The merge as it was first written: a scan for every site, then the list's sort.
void ScanningMerge(TSiteServerListEx& Target, const std::vector<TSiteListSource>& Sources) {
  TUpdateGuard guard(Target);
  Target.Clear();
  for (const TSiteListSource& source : Sources) {
    for (int i = 0; i < source.Sites->Count(); ++i) {
      TSiteServer* site = source.Sites->Items(i);
      TSiteServerEx* entry = Scan(Target, site->SiteCode);
      if (entry) {
        if (entry->Online && !site->Online) continue;
        if (entry->Online == site->Online && site->OnlineSince < entry->OnlineSince) continue;
      } else {
        entry = Target.Add();
      }
      entry->Assign(site);
      entry->Controller = source.Controller;
      entry->RelayAddress = source.RelayAddress;
    }
  }
  Target.Sort();
}

using Entry = std::tuple<String, String, bool, TDateTime, String, TQM1ClientController*, String>;
std::vector<Entry> Entries(const TSiteServerListEx& List) {
  std::vector<Entry> out;
  for (int i = 0; i < List.Count(); ++i) {
    TSiteServerEx* s = List.Items(i);
    out.emplace_back(s->SiteCode, s->SiteName, s->Online, s->OnlineSince, s->ClientVpnParams, s->Controller,
                     s->RelayAddress);
  }
  return out;
}

// Relay lists as site lists, and their sources; controllers are only compared, never used.
struct Sources {
  std::vector<std::unique_ptr<TSiteServerList>> Lists;
  std::vector<TSiteListSource> Items;
  explicit Sources(const std::vector<Relay>& Relays) {
    for (size_t r = 0; r < Relays.size(); ++r) {
      Lists.push_back(std::make_unique<TSiteServerList>());
      for (const SiteRow& row : Relays[r]) {
        TSiteServer* s = Lists.back()->Add();
        s->SiteCode = row.Code;
        s->SiteName = row.Name;
        s->Online = row.Online;
        s->OnlineSince = row.Since;
        s->ClientVpnParams = "--relay " + std::to_string(r);
      }
      Items.push_back({reinterpret_cast<TQM1ClientController*>(r + 1), "relay" + std::to_string(r), Lists.back().get()});
    }
  }
};

void ExpectMergeAsScanningMerge(const std::vector<Relay>& Relays, TSiteServerListEx& Target,
                                TSiteServerListEx& Expected, const std::string& Name) {
  Sources sources(Relays);
  MergeSiteLists(Target, sources.Items);
  ScanningMerge(Expected, sources.Items);
  EXPECT_EQ(Entries(Target), Entries(Expected)) << Name;
  for (const TSiteListSource& source : sources.Items)
    for (int i = 0; i < source.Sites->Count(); ++i) {
      const String& code = source.Sites->Items(i)->SiteCode;
      ASSERT_NE(Target.FindBySiteCode(code), nullptr) << Name << ": " << code;
      EXPECT_EQ(Target.FindBySiteCode(code)->DisplayName(), Scan(Expected, code)->DisplayName()) << Name;
    }
}

TEST(SiteListMerge, GivesTheOrderAndEntriesOfTheScanningMerge) {
  const std::vector<std::pair<std::string, std::vector<Relay>>> cases = {
      {"no relays", {}},
      {"an empty relay", {{}}},
      {"one relay, unsorted", {{{"PLANT-02", "Water works", true, 2}, {"LAB-7", "Test bench", false, 1},
                                {"PLANT-01", "Pump station north", true, 3}}}},
      {"a code twice in one relay, offline then online", {{{"A", "old", false, 5}, {"A", "new", true, 1}}}},
      {"online beats offline across relays", {{{"A", "on", true, 1}}, {{"A", "off", false, 9}}}},
      {"the later time wins", {{{"A", "early", true, 1}}, {{"A", "late", true, 2}}, {{"A", "earlier", true, 0}}}},
      {"equal times: the later relay", {{{"A", "first", true, 1}}, {{"A", "second", true, 1}}}},
      {"codes differing only by case stay apart", {{{"plant", "x", true, 1}, {"PLANT", "y", true, 1}}, {{"Plant", "z", true, 1}}}},
      {"equal display names keep their first order", {{{"A - x", "y", true, 1}, {"A", "x - y", true, 1}}, {{"A - x", "y", true, 2}}}},
      {"a later name moves the site", {{{"B", "b", true, 1}, {"C", "c", true, 1}}, {{"B", "z", true, 2}}}},
      {"empty, control and UTF-8 codes", {{{"", "", true, 1}, {"\x01", "a", false, 0}, {"\xC3\x84", "u", true, 1}, {"a", "&b", true, 1}}}},
      {"already in order", {{{"A", "a", true, 1}, {"B", "b", true, 1}, {"C", "c", false, 1}}}},
      {"names alike in their first 8 bytes", {{{"PLANT-0001", "b", true, 1}, {"PLANT-0000", "z", true, 1},
                                               {"PLANT-00", "a", true, 1}, {"PLANT-00", "", true, 1}}}},
      {"names shorter than 8 bytes and a NUL", {{{"AB", "", true, 1}, {"A", "", true, 1}, {std::string("AB\0", 3), "x", true, 1},
                                                 {"A", "\xFF", true, 1}, {"AB", "c", true, 1}}}},
  };
  for (const auto& [name, relays] : cases) {
    TSiteServerListEx target, expected;
    ExpectMergeAsScanningMerge(relays, target, expected, name);
  }
}

TEST(SiteListMerge, RepeatedMergesIntoOneListStayRight) {
  // Many codes from a small pool, in random order over three relays: duplicates
  // within and across relays, sites that go away and come back.
  std::mt19937 random(28);
  auto relays = [&](int Count) {
    std::vector<Relay> out(3);
    for (Relay& relay : out)
      for (int i = 0; i < Count; ++i) {
        int n = int(random() % 40);
        relay.push_back({(n % 3 ? "S" : "s") + std::to_string(n), "name" + std::to_string(random() % 4),
                         random() % 2 == 0, double(random() % 3)});
      }
    return out;
  };
  TSiteServerListEx target, expected;
  for (int round = 0; round < 6; ++round)
    ExpectMergeAsScanningMerge(relays(round % 2 ? 5 : 60), target, expected, "round " + std::to_string(round));
}

}  // namespace SiteListIndexTest
