#include "QM1DataObjects.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <unordered_set>

using json = nlohmann::json;

// ------------------------------------------------------------- class information

const TClassInfo& TSiteServer::StaticClassInfo() {
  static const TClassInfo info = [] {
    TPublisher<TSiteServer> p;
    p.Str("SiteCode", &TSiteServer::SiteCode);
    p.Str("SiteName", &TSiteServer::SiteName);
    p.Bool("Online", &TSiteServer::Online);
    p.DateTime("OnlineSince", &TSiteServer::OnlineSince);
    p.DateTime("CertTimestamp", &TSiteServer::CertTimestamp);
    p.Str("InetAddress", &TSiteServer::InetAddress);
    p.Int("PeerID", &TSiteServer::PeerID);
    p.Str("ClientVpnParams", &TSiteServer::ClientVpnParams);
    p.Int("Connections", &TSiteServer::Connections);
    return p.Build("TSiteServer", &TCollectionItem::StaticClassInfo());
  }();
  return info;
}

const TClassInfo& TSiteServerList::StaticClassInfo() {
  static const TClassInfo info = TPublisher<TSiteServerList>().Build("TSiteServerList", &TCollection::StaticClassInfo());
  return info;
}

const TClassInfo& THistoryItem::StaticClassInfo() {
  static const TClassInfo info = [] {
    TPublisher<THistoryItem> p;
    p.Int("HistoryID", &THistoryItem::HistoryID);
    p.DateTime("Timestamp", &THistoryItem::Timestamp);
    p.Str("Action", &THistoryItem::Action);
    p.Str("ClientCode", &THistoryItem::ClientCode);
    p.Str("ClientName", &THistoryItem::ClientName);
    p.Str("SiteCode", &THistoryItem::SiteCode);
    p.Str("SiteName", &THistoryItem::SiteName);
    p.Str("RelayCode", &THistoryItem::RelayCode);
    return p.Build("THistoryItem", &TCollectionItem::StaticClassInfo());
  }();
  return info;
}

const TClassInfo& THistoryList::StaticClassInfo() {
  static const TClassInfo info = TPublisher<THistoryList>().Build("THistoryList", &TCollection::StaticClassInfo());
  return info;
}

const TClassInfo& TTestReport::StaticClassInfo() {
  static const TClassInfo info = [] {
    TPublisher<TTestReport> p;
    p.Str("ReportID", &TTestReport::ReportID);
    p.DateTime("Timestamp", &TTestReport::Timestamp);
    p.Str("Username", &TTestReport::Username);
    p.Str("Organization", &TTestReport::Organization);
    p.Bool("TestResult", &TTestReport::TestResult);
    p.Str("TestReport", &TTestReport::ReportText);
    p.Str("PublicAddress", &TTestReport::PublicAddress);
    return p.Build("TTestReport", &TCollectionItem::StaticClassInfo());
  }();
  return info;
}

const TClassInfo& TTestReportList::StaticClassInfo() {
  static const TClassInfo info = TPublisher<TTestReportList>().Build("TTestReportList", &TCollection::StaticClassInfo());
  return info;
}

const TClassInfo& TCertRequirements::StaticClassInfo() {
  static const TClassInfo info = [] {
    TPublisher<TCertRequirements> p;
    p.Obj("CharClasses", &TCertRequirements::CharClasses, &TCertRequirements::SetCharClasses,
          &TStringList::StaticClassInfo());
    p.Int("MinCharClasses", &TCertRequirements::MinCharClasses);
    p.Int("MinLength", &TCertRequirements::MinLength);
    p.Obj("Description", &TCertRequirements::Description, &TCertRequirements::SetDescription,
          &TStringList::StaticClassInfo());
    return p.Build("TCertRequirements", &TPersistent::StaticClassInfo());
  }();
  return info;
}

const TTypeInfo* TypeInfo_TBlockedReasonCode() {
  static const TTypeInfo t = MakeEnumTypeInfo("TBlockedReasonCode", {"brGeneral", "brCertRevoked", "brAccountBlocked"});
  return &t;
}

const TClassInfo& TBlockedReason::StaticClassInfo() {
  static const TClassInfo info = [] {
    TPublisher<TBlockedReason> p;
    p.Enum("ReasonCode", TypeInfo_TBlockedReasonCode(), &TBlockedReason::ReasonCode, &TBlockedReason::ReasonCode,
           brGeneral);
    p.Obj("Description", &TBlockedReason::Description, &TBlockedReason::SetDescription,
          &TStringList::StaticClassInfo());
    return p.Build("TBlockedReason", &TPersistent::StaticClassInfo());
  }();
  return info;
}

// ------------------------------------------------------------- site servers

void TSiteServer::Assign(const TPersistent* Source) {
  if (auto* s = dynamic_cast<const TSiteServer*>(Source)) {
    SiteCode = s->SiteCode;
    SiteName = s->SiteName;
    Online = s->Online;
    OnlineSince = s->OnlineSince;
    ClientVpnParams = s->ClientVpnParams;
    return;
  }
  TCollectionItem::Assign(Source);
}

String TSiteServer::GetDisplayName() const { return SiteCode + " - " + SiteName; }

void TSiteServerList::Sort() {
  TUpdateGuard guard(*this);
  for (int last = Count() - 1; last > 0; --last) {
    bool moved = false;
    for (int i = 0; i < last; ++i) {
      // std::string compares its bytes as unsigned: capitals before small letters.
      if (Items(i)->DisplayName().compare(Items(i + 1)->DisplayName()) > 0) {
        Items(i + 1)->SetIndex(i);
        moved = true;
      }
    }
    if (!moved) break;
  }
}

// ------------------------------------------------------------- history

void THistoryItem::Assign(const TPersistent* Source) {
  if (auto* s = dynamic_cast<const THistoryItem*>(Source)) {
    HistoryID = s->HistoryID;
    Timestamp = s->Timestamp;
    Action = s->Action;
    ClientCode = s->ClientCode;
    ClientName = s->ClientName;
    SiteCode = s->SiteCode;
    SiteName = s->SiteName;
    RelayCode = s->RelayCode;
    return;
  }
  TCollectionItem::Assign(Source);
}

void THistoryList::Merge(const THistoryList* Source) {
  if (!Source) return;
  std::unordered_set<int> present;
  for (int i = 0; i < Count(); ++i) present.insert(Items(i)->HistoryID);
  const int n = Source->Count();  // merging a list into itself copies what was there
  TUpdateGuard guard(*this);
  for (int i = 0; i < n; ++i) {
    const THistoryItem* src = Source->Items(i);
    if (src->HistoryID >= 1 && !present.insert(src->HistoryID).second) continue;
    Add()->Assign(src);
  }
}

// ------------------------------------------------------------- certificate requirements

TCertRequirements::TCertRequirements()
    : FCharClasses(std::make_unique<TStringList>()), FDescription(std::make_unique<TStringList>()) {}

bool TCertRequirements::CheckPassword(const String& Password, String& ErrorText) const {
  const std::u32string pw = Utf8ToUtf32(Password);
  if (pw.find(U' ') != std::u32string::npos) {
    ErrorText = "Password can not contain spaces.";
    return false;
  }
  if (int64_t(pw.size()) < int64_t(MinLength)) {
    ErrorText = "Password is not long enough.";
    return false;
  }
  int hit = 0;
  const int lines = std::min(FCharClasses->Count(), 256);
  for (int i = 0; i < lines; ++i) {
    const std::u32string cls = Utf8ToUtf32(FCharClasses->Get(i));
    for (char32_t c : pw) {
      if (cls.find(c) != std::u32string::npos) {
        ++hit;
        break;
      }
    }
  }
  if (hit < MinCharClasses) {
    ErrorText = "Password doesn't contain enough character classes.";
    return false;
  }
  ErrorText.clear();
  return true;
}

// ------------------------------------------------------------- blocked reason

TBlockedReason::TBlockedReason() : FDescription(std::make_unique<TStringList>()) {}

// ------------------------------------------------------------- ISO 8601

bool TryISO8601ToDateTime(const String& Text, TDateTime& Value) {
  const String s = Trim(Text);
  size_t p = 0;
  auto isDigit = [&](size_t i) { return i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); };
  auto digits = [&](int n, int& v) {
    v = 0;
    for (int i = 0; i < n; ++i) {
      if (!isDigit(p)) return false;
      v = v * 10 + (s[p++] - '0');
    }
    return true;
  };
  auto at = [&](char c) { return p < s.size() && s[p] == c; };

  int y, mo, d;
  if (!digits(4, y)) return false;
  const bool extended = at('-');
  if (extended) ++p;
  if (!digits(2, mo)) return false;
  if (extended) {
    if (!at('-')) return false;
    ++p;
  }
  if (!digits(2, d)) return false;
  TDateTime date;
  if (!TryEncodeDate(y, mo, d, date)) return false;

  int h = 0, n = 0, sec = 0;
  int64_t nanos = 0;
  bool zoned = false;
  int offsetMinutes = 0;
  if (p < s.size()) {
    if (!at('T') && !at('t') && !at(' ')) return false;
    ++p;
    if (!digits(2, h)) return false;
    const bool colons = at(':');
    if (colons) ++p;
    if (!digits(2, n)) return false;
    if (colons ? at(':') : isDigit(p)) {
      if (colons) ++p;
      if (!digits(2, sec)) return false;
      if (at('.') || at(',')) {
        ++p;
        if (!isDigit(p)) return false;
        int64_t scale = 100000000;
        while (isDigit(p)) {
          nanos += (s[p++] - '0') * scale;
          scale /= 10;
        }
      }
    }
    if (at('Z') || at('z')) {
      zoned = true;
      ++p;
    } else if (at('+') || at('-')) {
      const int sign = at('-') ? -1 : 1;
      ++p;
      int zh, zm = 0;
      if (!digits(2, zh)) return false;
      if (p < s.size()) {
        if (at(':')) ++p;
        if (!digits(2, zm)) return false;
      }
      if (zh > 23 || zm > 59) return false;
      zoned = true;
      offsetMinutes = sign * (zh * 60 + zm);
    }
    if (p != s.size()) return false;
  }

  TDateTime time;
  if (!TryEncodeTime(h, n, sec, int(nanos / 1000000), time)) return false;
  if (!zoned) {
    Value = date >= 0 ? date + time : date - time;
    return true;
  }
  const int64_t days = int64_t(date) - 25569;  // 1970-01-01
  const int64_t unixSeconds = days * 86400 + h * 3600 + n * 60 + sec - int64_t(offsetMinutes) * 60;
  Value = UnixToLocalDateTime(unixSeconds, int(nanos));
  return true;
}

// ------------------------------------------------------------- the mapper

namespace {

// The text of a scalar member; false for arrays and objects.
bool ScalarText(const json& v, String& out) {
  if (v.is_string()) {
    out = v.get<String>();
    return true;
  }
  if (v.is_boolean()) {
    out = v.get<bool>() ? "true" : "false";
    return true;
  }
  if (v.is_number()) {
    out = v.dump();
    return true;
  }
  return false;
}

bool ReadInteger(const json& v, int64_t& out) {
  if (v.is_number_integer()) {
    out = v.get<int64_t>();
    return true;
  }
  if (v.is_number_unsigned()) {
    out = int64_t(v.get<uint64_t>());
    return true;
  }
  if (v.is_number_float()) {
    double d = v.get<double>();
    if (!std::isfinite(d) || std::fabs(d) > 9.2e18) return false;
    out = int64_t(d);
    return true;
  }
  if (v.is_boolean()) {
    out = v.get<bool>() ? 1 : 0;
    return true;
  }
  if (v.is_string()) return TryStrToInt64(Trim(v.get<String>()), out);
  return false;
}

bool ReadBoolean(const json& v, bool& out) {
  if (v.is_boolean()) {
    out = v.get<bool>();
    return true;
  }
  if (v.is_number()) {
    out = v.get<double>() != 0;
    return true;
  }
  if (v.is_string()) {
    String s = Trim(v.get<String>());
    if (SameText(s, "true")) {
      out = true;
      return true;
    }
    if (SameText(s, "false")) {
      out = false;
      return true;
    }
  }
  return false;
}

void Fill(TObject* target, const json& value, bool apply);

void FillCollection(TCollection* c, const json& value, bool apply) {
  if (!value.is_array()) return;
  if (!apply) {
    // Check every element against a scratch item of the item class.
    if (!c->ItemClass().Create) return;
    for (const json& el : value) {
      std::unique_ptr<TObject> scratch(c->ItemClass().Create());
      Fill(scratch.get(), el, false);
    }
    return;
  }
  TUpdateGuard guard(*c);
  c->Clear();
  for (const json& el : value) Fill(c->Add(), el, true);
}

void FillStrings(TStrings* list, const json& value, bool apply) {
  if (!value.is_array() || !apply) return;
  TUpdateGuard guard(*list);
  list->Clear();
  for (const json& el : value) {
    String s;
    if (!ScalarText(el, s) && !el.is_null()) s = el.dump();
    list->Add(s);
  }
}

void FillProperties(TObject* target, const json& value, bool apply) {
  if (!value.is_object()) return;
  for (const TPropInfo* prop : GetPropList(target)) {
    if (!prop->Readable() || !prop->Writable() || !IsStoredProp(target, prop)) continue;
    auto it = value.find(prop->Name);
    if (it == value.end() || it->is_null()) continue;
    const json& m = *it;
    const TTypeInfo* type = prop->PropType;
    switch (type->Kind) {
      case tkInteger:
      case tkChar:
      case tkWChar: {
        int64_t v;
        if (apply && ReadInteger(m, v)) SetOrdProp(target, prop, v);
        break;
      }
      case tkEnumeration: {
        if (IsBooleanType(type)) {
          bool b;
          if (apply && ReadBoolean(m, b)) SetOrdProp(target, prop, b ? 1 : 0);
          break;
        }
        String name;
        if (!ScalarText(m, name)) name = m.dump();
        int64_t v = GetEnumValue(type, name);
        if (v < 0) throw EPropertyConvertError(Format("Invalid property element: %s", name.c_str()));
        if (apply) SetOrdProp(target, prop, v);
        break;
      }
      case tkFloat: {
        if (!apply) break;
        if (IsDateTimeType(type)) {
          TDateTime dt;
          if (m.is_string() && TryISO8601ToDateTime(m.get<String>(), dt)) SetFloatProp(target, prop, dt);
        } else if (m.is_number()) {
          SetFloatProp(target, prop, m.get<double>());
        }
        break;
      }
      case tkString:
      case tkLString:
      case tkWString: {
        String s;
        if (apply && ScalarText(m, s)) SetStrProp(target, prop, s);
        break;
      }
      case tkClass:
        if (TObject* obj = GetObjectProp(target, prop)) Fill(obj, m, apply);
        break;
      default:
        break;  // other kinds are not mapped
    }
  }
}

void Fill(TObject* target, const json& value, bool apply) {
  if (auto* c = dynamic_cast<TCollection*>(target))
    FillCollection(c, value, apply);
  else if (auto* list = dynamic_cast<TStrings*>(target))
    FillStrings(list, value, apply);
  else
    FillProperties(target, value, apply);
}

// Deeper documents are refused: no relay answer nests like that, and walking one
// would only risk the stack.
constexpr int MaxJsonDepth = 256;

// The deepest nesting of arrays and objects in Text; brackets inside strings do
// not count. The depth is found by this scan rather than by a parser callback:
// the library's callback parser looks through the whole enclosing array at the
// end of every object in it, which makes a long list take quadratic time.
int JsonNestingDepth(const String& Text) {
  int depth = 0, deepest = 0;
  bool inString = false, escaped = false;
  for (char c : Text) {
    if (inString) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return deepest;
}

}  // namespace

void JsonToObject(TObject* Target, const json& Value) {
  if (!Target) return;
  Fill(Target, Value, false);  // raises before anything changes
  Fill(Target, Value, true);
}

void JsonTextToObject(TObject* Target, const String& Text) {
  if (JsonNestingDepth(Text) > MaxJsonDepth) throw EConvertError("Invalid JSON text: nested too deeply");
  json value;
  try {
    value = json::parse(Text);
  } catch (const json::exception& e) {
    throw EConvertError(Format("Invalid JSON text: %s", e.what()));
  }
  JsonToObject(Target, value);
}
