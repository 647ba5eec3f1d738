#include "QM1DataObjects.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <exception>
#include <type_traits>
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
    AssignSite(*s);
    return;
  }
  TCollectionItem::Assign(Source);
}

void TSiteServer::AssignSite(const TSiteServer& Source) {
  SiteCode = Source.SiteCode;
  SiteName = Source.SiteName;
  Online = Source.Online;
  OnlineSince = Source.OnlineSince;
  ClientVpnParams = Source.ClientVpnParams;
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

// A scalar as the streaming reader below meets it, with the part of a JSON
// value's interface that the member rules read, so that both readers share
// those rules.
struct TJsonScalar {
  json::value_t Type = json::value_t::null;
  bool Bool = false;
  int64_t Int = 0;
  uint64_t UInt = 0;
  double Float = 0;
  const String* Str = nullptr;  // the reader's text, valid during the call

  bool is_null() const { return Type == json::value_t::null; }
  bool is_boolean() const { return Type == json::value_t::boolean; }
  bool is_string() const { return Type == json::value_t::string; }
  bool is_number_integer() const {
    return Type == json::value_t::number_integer || Type == json::value_t::number_unsigned;
  }
  bool is_number_unsigned() const { return Type == json::value_t::number_unsigned; }
  bool is_number_float() const { return Type == json::value_t::number_float; }
  bool is_number() const { return is_number_integer() || is_number_float(); }
  template <class T>
  T get() const {
    if constexpr (std::is_same_v<T, String>)
      return *Str;
    else if constexpr (std::is_same_v<T, bool>)
      return Bool;
    else
      return Type == json::value_t::number_integer    ? T(Int)
             : Type == json::value_t::number_unsigned ? T(UInt)
                                                      : T(Float);
  }
  template <class T>
  const String& get_ref() const {
    return *Str;
  }
  String dump() const {
    switch (Type) {
      case json::value_t::boolean: return json(Bool).dump();
      case json::value_t::number_integer: return json(Int).dump();
      case json::value_t::number_unsigned: return json(UInt).dump();
      case json::value_t::number_float: return json(Float).dump();
      case json::value_t::string: return json(*Str).dump();
      default: return "null";
    }
  }
};

// The text of a scalar member; false for arrays and objects.
template <class V>
bool ScalarText(const V& v, String& out) {
  if (v.is_string()) {
    out = v.template get_ref<const String&>();
    return true;
  }
  if (v.is_boolean()) {
    out = v.template get<bool>() ? "true" : "false";
    return true;
  }
  if (v.is_number()) {
    out = v.dump();
    return true;
  }
  return false;
}

template <class V>
bool ReadInteger(const V& v, int64_t& out) {
  if (v.is_number_integer()) {
    out = v.template get<int64_t>();
    return true;
  }
  if (v.is_number_unsigned()) {
    out = int64_t(v.template get<uint64_t>());
    return true;
  }
  if (v.is_number_float()) {
    double d = v.template get<double>();
    if (!std::isfinite(d) || std::fabs(d) > 9.2e18) return false;
    out = int64_t(d);
    return true;
  }
  if (v.is_boolean()) {
    out = v.template get<bool>() ? 1 : 0;
    return true;
  }
  if (v.is_string()) return TryStrToInt64(Trim(v.template get_ref<const String&>()), out);
  return false;
}

template <class V>
bool ReadBoolean(const V& v, bool& out) {
  if (v.is_boolean()) {
    out = v.template get<bool>();
    return true;
  }
  if (v.is_number()) {
    out = v.template get<double>() != 0;
    return true;
  }
  if (v.is_string()) {
    String s = Trim(v.template get_ref<const String&>());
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

// One member's value into one property, by the rules of the mapper (the
// member is not null). Without apply only the enumeration names are checked.
template <class V>
void ApplyMember(TObject* target, const TPropInfo* prop, const V& m, bool apply) {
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
        if (m.is_string() && TryISO8601ToDateTime(m.template get_ref<const String&>(), dt))
          SetFloatProp(target, prop, dt);
      } else if (m.is_number()) {
        SetFloatProp(target, prop, m.template get<double>());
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
      // the streaming reader leaves classes with object properties to the tree
      if constexpr (std::is_same_v<V, json>)
        if (TObject* obj = GetObjectProp(target, prop)) Fill(obj, m, apply);
      break;
    default:
      break;  // other kinds are not mapped
  }
}

void FillProperties(TObject* target, const json& value, bool apply) {
  if (!value.is_object()) return;
  for (const TPropInfo* prop : GetPropList(target)) {
    if (!prop->Readable() || !prop->Writable() || !IsStoredProp(target, prop)) continue;
    auto it = value.find(prop->Name);
    if (it == value.end() || it->is_null()) continue;
    ApplyMember(target, prop, *it, apply);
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

namespace QM1DataObjectsDetail {

// Thrown by the reader below for a document whose exact reading needs the
// whole tree (a member named twice; a structured value for an enumeration).
struct TNeedsTree {};

// Reads a JSON array straight into new items of a collection's item class, one
// value at a time, without building the document's tree: a relay's list of
// 100,000 sites is read in one pass with one object per site. The rules are
// the mapper's (see the header); the items are kept aside and take the
// collection's place only once the whole text has been read without fault.
// A fault of a member (an unknown enumeration name) is raised only once the
// text has read as JSON, as the tree raises it after parsing.
// Used for item classes whose stored properties are all scalar.
class TCollectionReader : public nlohmann::json_sax<json> {
public:
  explicit TCollectionReader(const TCollection& Target) : FClass(Target.ItemClass()) {
    for (const TPropInfo* prop : FClass.PropList())
      if (prop->Readable() && prop->Writable()) FProps.push_back(prop);
    FSeen.resize(FProps.size());
  }

  // Whether every property the mapper may write is read from a scalar.
  static bool Suits(const TCollection& Target) {
    if (!Target.ItemClass().Create) return false;
    for (const TPropInfo* prop : Target.ItemClass().PropList())
      if (prop->Readable() && prop->Writable() && prop->Kind() == tkClass) return false;
    return true;
  }

  bool IsArray() const { return FIsArray; }
  // Whether an element of the array is no object.
  bool HasOtherElement() const { return FOtherElement; }
  const String& Error() const { return FError; }
  void SetError(const String& Text) { FError = Text; }
  // Raises the first member's fault, if any.
  void RaiseFault() const {
    if (FFault) std::rethrow_exception(FFault);
  }
  std::vector<std::unique_ptr<TCollectionItem>>& Items() { return FItems; }
  // Forgets what was read, to read a text again from its start.
  void Restart() {
    FItems.clear();
    FDepth = 0;
    FProp = -1;
    FIsArray = false;
    FInItem = false;
    FOtherElement = false;
    FFault = nullptr;
    FError.clear();
  }

  bool null() override { return Scalar({}); }
  bool boolean(bool v) override {
    TJsonScalar s{json::value_t::boolean};
    s.Bool = v;
    return Scalar(s);
  }
  bool number_integer(json::number_integer_t v) override {
    TJsonScalar s{json::value_t::number_integer};
    s.Int = v;
    return Scalar(s);
  }
  bool number_unsigned(json::number_unsigned_t v) override {
    TJsonScalar s{json::value_t::number_unsigned};
    s.UInt = v;
    return Scalar(s);
  }
  bool number_float(json::number_float_t v, const json::string_t&) override {
    TJsonScalar s{json::value_t::number_float};
    s.Float = v;
    return Scalar(s);
  }
  bool string(json::string_t& v) override {
    TJsonScalar s{json::value_t::string};
    s.Str = &v;
    return Scalar(s);
  }
  bool binary(json::binary_t&) override { return Scalar({}); }  // JSON text holds none
  bool start_object(std::size_t) override { return Open(true); }
  bool start_array(std::size_t) override { return Open(false); }
  bool end_object() override { return Close(); }
  bool end_array() override { return Close(); }
  bool key(json::string_t& Name) override {
    if (FDepth != 2 || !FInItem) return true;
    FProp = -1;
    for (size_t i = 0; i < FProps.size(); ++i)
      if (FProps[i]->Name == Name) {
        if (FSeen[i]) throw TNeedsTree();  // the tree keeps the last of the two
        FSeen[i] = true;
        FProp = int(i);
        break;
      }
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
    FError = e.what();
    return false;
  }

private:
  void NewItem(bool FromObject) {
    if (!FromObject) FOtherElement = true;
    std::unique_ptr<TObject> obj(FClass.Create());
    auto* item = dynamic_cast<TCollectionItem*>(obj.get());
    if (!item) throw EInvalidOperation(Format("%s is not a collection item class", FClass.ClassName.c_str()));
    obj.release();
    FItems.emplace_back(item);
    FInItem = FromObject;
    FProp = -1;
    std::fill(FSeen.begin(), FSeen.end(), false);
  }

  // The member's property when the item takes it.
  const TPropInfo* Target() const {
    if (FProp < 0) return nullptr;
    const TPropInfo* prop = FProps[size_t(FProp)];
    return IsStoredProp(FItems.back().get(), prop) ? prop : nullptr;
  }

  bool Scalar(const TJsonScalar& Value) {
    if (FDepth == 1 && FIsArray)
      NewItem(false);  // an element that is no object leaves its item as created
    else if (FDepth == 2 && FInItem && !Value.is_null() && !FFault)
      if (const TPropInfo* prop = Target()) {
        try {
          ApplyMember(FItems.back().get(), prop, Value, true);
        } catch (const Exception&) {
          FFault = std::current_exception();
        }
      }
    return true;
  }

  bool Open(bool Object) {
    if (FDepth == 0) {
      FIsArray = !Object;
    } else if (FDepth == 1 && FIsArray) {
      NewItem(Object);
    } else if (FDepth == 2 && FInItem) {
      // a structured member leaves any other property as it is; an enumeration
      // refuses it with the text the tree gives it
      const TPropInfo* prop = Target();
      if (prop && prop->Kind() == tkEnumeration && !IsBooleanType(prop->PropType)) throw TNeedsTree();
    }
    ++FDepth;
    return true;
  }

  bool Close() {
    if (--FDepth == 1) FInItem = false;
    return true;
  }

  const TClassInfo& FClass;
  std::vector<const TPropInfo*> FProps;
  std::vector<bool> FSeen;  // by FProps' index: named in the current item
  std::vector<std::unique_ptr<TCollectionItem>> FItems;
  int FDepth = 0;
  int FProp = -1;  // the current member's index in FProps
  bool FIsArray = false;
  bool FInItem = false;
  bool FOtherElement = false;
  std::exception_ptr FFault;
  String FError;
};

// Reads the plain JSON relays send straight into a SAX handler, without the
// library's lexer, which builds every token a character at a time and keeps a
// second copy of it for its messages (most of the time a list of 100,000 sites
// took). Plain is: strings of printable ASCII without escapes, integers of up
// to 18 digits, true, false and null. At anything else (an escape, a byte above
// 127, a fraction or exponent, any fault) it stops and answers false: the
// caller then reads the whole text again with the library, whose values and
// messages count. Within plain text the handler hears what the library would
// tell it, in the same order.
template <class THandler>
class TPlainJsonReader {
public:
  TPlainJsonReader(const String& Text, THandler& Handler)
      : FPos(Text.data()), FEnd(Text.data() + Text.size()), FHandler(Handler) {}

  // True when the whole text was read; false: not plain, or not JSON.
  bool Read() {
    SkipBlanks();
    if (!Value()) return false;
    SkipBlanks();
    return FPos == FEnd;
  }

private:
  void SkipBlanks() {
    while (FPos != FEnd && (*FPos == ' ' || *FPos == '\n' || *FPos == '\r' || *FPos == '\t')) ++FPos;
  }

  bool Value() {
    if (FPos == FEnd) return false;
    switch (*FPos) {
      case '{': return Object();
      case '[': return Array();
      case '"': return Text(FText) && FHandler.string(FText);
      case 't': return Word("true") && FHandler.boolean(true);
      case 'f': return Word("false") && FHandler.boolean(false);
      case 'n': return Word("null") && FHandler.null();
      default: return Number();
    }
  }

  // Deeper texts are left to the caller, which refuses them (MaxJsonDepth);
  // this bound keeps the recursion safe.
  bool Nest() { return ++FDepth <= MaxJsonDepth; }
  bool Unnest() {
    --FDepth;
    return true;
  }

  bool Object() {
    ++FPos;
    if (!Nest()) return false;
    FHandler.start_object(std::size_t(-1));
    SkipBlanks();
    if (FPos != FEnd && *FPos == '}') {
      ++FPos;
      return Unnest() && FHandler.end_object();
    }
    for (;;) {
      if (FPos == FEnd || *FPos != '"' || !Text(FText)) return false;
      FHandler.key(FText);
      SkipBlanks();
      if (FPos == FEnd || *FPos != ':') return false;
      ++FPos;
      SkipBlanks();
      if (!Value()) return false;
      SkipBlanks();
      if (FPos == FEnd) return false;
      const char c = *FPos++;
      if (c == '}') return Unnest() && FHandler.end_object();
      if (c != ',') return false;
      SkipBlanks();
    }
  }

  bool Array() {
    ++FPos;
    if (!Nest()) return false;
    FHandler.start_array(std::size_t(-1));
    SkipBlanks();
    if (FPos != FEnd && *FPos == ']') {
      ++FPos;
      return Unnest() && FHandler.end_array();
    }
    for (;;) {
      if (!Value()) return false;
      SkipBlanks();
      if (FPos == FEnd) return false;
      const char c = *FPos++;
      if (c == ']') return Unnest() && FHandler.end_array();
      if (c != ',') return false;
      SkipBlanks();
    }
  }

  // A string at FPos (on its opening quote) into Out.
  bool Text(String& Out) {
    const char* start = ++FPos;
    while (FPos != FEnd) {
      const unsigned char c = static_cast<unsigned char>(*FPos);
      if (c == '"') {
        Out.assign(start, size_t(FPos - start));
        ++FPos;
        return true;
      }
      if (c < 0x20 || c >= 0x80 || c == '\\') return false;
      ++FPos;
    }
    return false;
  }

  bool Word(std::string_view W) {
    if (size_t(FEnd - FPos) < W.size() || std::string_view(FPos, W.size()) != W) return false;
    FPos += W.size();
    return true;
  }

  // An integer as the library reads it: negative ones signed, others unsigned.
  bool Number() {
    const bool negative = *FPos == '-';
    if (negative) ++FPos;
    const char* digits = FPos;
    uint64_t v = 0;
    while (FPos != FEnd && *FPos >= '0' && *FPos <= '9') v = v * 10 + uint64_t(*FPos++ - '0');
    const size_t count = size_t(FPos - digits);
    if (count == 0 || count > 18 || (count > 1 && *digits == '0')) return false;
    if (FPos != FEnd && (*FPos == '.' || *FPos == 'e' || *FPos == 'E')) return false;
    if (negative) return FHandler.number_integer(-static_cast<json::number_integer_t>(v));
    return FHandler.number_unsigned(v);
  }

  const char* FPos;
  const char* const FEnd;
  THandler& FHandler;
  int FDepth = 0;
  String FText;  // the current string, reused
};

// Reads Text into Reader: plainly where it can, else through the library
// (with the reader started afresh). False when the text is no JSON, or nested
// too deeply (Reader's error says which).
bool ReadJson(const String& Text, TCollectionReader& Reader) {
  if (TPlainJsonReader<TCollectionReader>(Text, Reader).Read()) return true;
  Reader.Restart();
  if (JsonNestingDepth(Text) > MaxJsonDepth) {
    Reader.SetError("nested too deeply");
    return false;
  }
  return json::sax_parse(Text, &Reader);
}

// The reader's items in place of Target's own.
void TakeItems(TCollection& Target, TCollectionReader& Reader) {
  TUpdateGuard guard(Target);
  Target.Clear();
  for (std::unique_ptr<TCollectionItem>& item : Reader.Items()) item.release()->SetCollection(&Target);
}

// Reads Text into the collection as JsonTextToObject does; false when the
// text needs the tree to be read exactly.
bool StreamIntoCollection(TCollection& Target, const String& Text) {
  TCollectionReader reader(Target);
  try {
    if (!ReadJson(Text, reader)) throw EConvertError(Format("Invalid JSON text: %s", reader.Error().c_str()));
  } catch (const TNeedsTree&) {
    return false;
  }
  reader.RaiseFault();
  if (!reader.IsArray()) return true;  // a collection is filled from an array only
  TakeItems(Target, reader);
  return true;
}

// Reads Text into the collection as JsonTextToList does; false when the text
// needs the tree to be read exactly.
bool StreamList(TCollection& Target, const String& Text, TJsonListRead& Result) {
  TCollectionReader reader(Target);
  bool parsed = false;
  try {
    parsed = ReadJson(Text, reader);
  } catch (const TNeedsTree&) {
    return false;
  }
  if (!parsed)
    Result = TJsonListRead::NoJson;
  else if (!reader.IsArray())
    Result = TJsonListRead::NoList;
  else if (reader.HasOtherElement())
    Result = TJsonListRead::OtherEntry;
  else {
    reader.RaiseFault();
    TakeItems(Target, reader);
    Result = TJsonListRead::Read;
  }
  return true;
}

}  // namespace QM1DataObjectsDetail

void JsonToObject(TObject* Target, const json& Value) {
  if (!Target) return;
  Fill(Target, Value, false);  // raises before anything changes
  Fill(Target, Value, true);
}

void JsonTextToObject(TObject* Target, const String& Text) {
  // the streaming reader refuses too deep a text itself, after its plain pass
  auto* collection = dynamic_cast<TCollection*>(Target);
  if (collection && QM1DataObjectsDetail::TCollectionReader::Suits(*collection) &&
      QM1DataObjectsDetail::StreamIntoCollection(*collection, Text))
    return;
  if (JsonNestingDepth(Text) > MaxJsonDepth) throw EConvertError("Invalid JSON text: nested too deeply");
  json value;
  try {
    value = json::parse(Text);
  } catch (const json::exception& e) {
    throw EConvertError(Format("Invalid JSON text: %s", e.what()));
  }
  JsonToObject(Target, value);
}

TJsonListRead JsonTextToList(TCollection& Target, const String& Text) {
  TJsonListRead result = TJsonListRead::NoJson;
  if (QM1DataObjectsDetail::TCollectionReader::Suits(Target) && QM1DataObjectsDetail::StreamList(Target, Text, result))
    return result;
  return JsonTreeToList(Target, Text);
}

TJsonListRead JsonTreeToList(TCollection& Target, const String& Text) {
  if (JsonNestingDepth(Text) > MaxJsonDepth) return TJsonListRead::NoJson;
  const json value = json::parse(Text, nullptr, false);
  if (value.is_discarded()) return TJsonListRead::NoJson;
  if (!value.is_array()) return TJsonListRead::NoList;
  for (const json& entry : value)
    if (!entry.is_object()) return TJsonListRead::OtherEntry;
  JsonToObject(&Target, value);  // checks every entry before it changes the target
  return TJsonListRead::Read;
}
