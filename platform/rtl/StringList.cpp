#include "StringList.h"

#include <algorithm>

namespace {
bool IsBlankOrControl(char c) { return c != '\0' && static_cast<unsigned char>(c) <= ' '; }

}  // namespace

// ------------------------------------------------------------- TStrings

const TClassInfo& TStrings::StaticClassInfo() {
  static const TClassInfo info = TPublisher<TStrings>().Build("TStrings", &TPersistent::StaticClassInfo());
  return info;
}

void TStrings::Error(const char* fmt, int data) const { throw EStringListError(Format(fmt, data)); }

TObject* TStrings::GetObject(int index) const {
  (void)index;
  return nullptr;
}

void TStrings::Put(int index, const String& s) {
  TObject* obj = GetObject(index);
  TUpdateGuard guard(*this);
  Delete(index);
  InsertObject(index, s, obj);
}

void TStrings::PutObject(int index, TObject* obj) {
  (void)index;
  (void)obj;
}

int TStrings::Add(const String& s) {
  int n = Count();
  Insert(n, s);
  return n;
}

int TStrings::AddObject(const String& s, TObject* obj) {
  int i = Add(s);
  PutObject(i, obj);
  return i;
}

void TStrings::InsertObject(int index, const String& s, TObject* obj) {
  Insert(index, s);
  PutObject(index, obj);
}

void TStrings::AddStrings(const TStrings* strings) {
  if (!strings) return;
  TUpdateGuard guard(*this);
  for (int i = 0; i < strings->Count(); ++i) AddObject(strings->Get(i), strings->GetObject(i));
}

int TStrings::IndexOf(const String& s) const {
  for (int i = 0; i < Count(); ++i)
    if (CompareStrings(Get(i), s) == 0) return i;
  return -1;
}

int TStrings::IndexOfObject(const TObject* obj) const {
  for (int i = 0; i < Count(); ++i)
    if (GetObject(i) == obj) return i;
  return -1;
}

int TStrings::IndexOfName(const String& name) const {
  for (int i = 0; i < Count(); ++i) {
    String s = Get(i);
    size_t p = s.find(NameValueSeparator);
    if (p != String::npos && CompareStrings(s.substr(0, p), name) == 0) return i;
  }
  return -1;
}

void TStrings::Exchange(int a, int b) {
  TUpdateGuard guard(*this);
  String sa = Get(a);
  TObject* oa = GetObject(a);
  Put(a, Get(b));
  PutObject(a, GetObject(b));
  Put(b, sa);
  PutObject(b, oa);
}

void TStrings::Move(int from, int to) {
  if (from == to) return;
  TUpdateGuard guard(*this);
  String s = Get(from);
  TObject* o = GetObject(from);
  Delete(from);
  InsertObject(to, s, o);
}

String TStrings::Names(int index) const {
  String s = Get(index);
  size_t p = s.find(NameValueSeparator);
  return p == String::npos ? String() : s.substr(0, p);
}

String TStrings::Values(const String& name) const {
  int i = IndexOfName(name);
  return i < 0 ? String() : ValueFromIndex(i);
}

void TStrings::SetValue(const String& name, const String& value) {
  int i = IndexOfName(name);
  if (!value.empty()) {
    String line = name + NameValueSeparator + value;
    if (i < 0)
      Add(line);
    else
      Put(i, line);
  } else if (i >= 0) {
    Delete(i);
  }
}

String TStrings::ValueFromIndex(int index) const {
  String s = Get(index);
  size_t p = s.find(NameValueSeparator);
  return p == String::npos ? String() : s.substr(p + 1);
}

String TStrings::Text() const {
  String r;
  for (int i = 0; i < Count(); ++i) {
    r += Get(i);
    r += LineBreak;
  }
  return r;
}

void TStrings::SetText(const String& text) {
  TUpdateGuard guard(*this);
  Clear();
  size_t p = 0, n = text.size();
  while (p < n) {
    size_t start = p;
    while (p < n && text[p] != '\r' && text[p] != '\n') ++p;
    Add(text.substr(start, p - start));
    if (p < n && text[p] == '\r') ++p;
    if (p < n && text[p] == '\n') ++p;
  }
}

String TStrings::CommaText() const { return GetDelimited(',', '"'); }
void TStrings::SetCommaText(const String& text) { SetDelimited(text, ',', '"'); }
String TStrings::DelimitedText() const { return GetDelimited(Delimiter, QuoteChar); }
void TStrings::SetDelimitedText(const String& text) { SetDelimited(text, Delimiter, QuoteChar); }

String TStrings::GetDelimited(char delimiter, char quote) const {
  const int n = Count();
  if (n == 1 && Get(0).empty()) return String(2, quote);
  String r;
  for (int i = 0; i < n; ++i) {
    String s = Get(i);
    bool needsQuotes = std::any_of(s.begin(), s.end(), [&](char c) {
      return static_cast<unsigned char>(c) <= ' ' || c == quote || c == delimiter;
    });
    r += needsQuotes ? QuotedStr(s, quote) : s;
    if (i + 1 < n) r += delimiter;
  }
  return r;
}

void TStrings::SetDelimited(const String& text, char delimiter, char quote) {
  // A NUL ends the text, as it ends the class library's character scan.
  const size_t n = std::min(text.size(), text.find('\0'));
  auto at = [&](size_t p) { return p < n ? text[p] : '\0'; };
  TUpdateGuard guard(*this);
  Clear();
  size_t p = 0;
  while (IsBlankOrControl(at(p))) ++p;
  while (p < n) {
    String s;
    if (at(p) == quote) {
      ++p;
      while (p < n) {
        if (at(p) == quote) {
          if (at(p + 1) == quote) {
            s += quote;
            p += 2;
            continue;
          }
          ++p;  // past the closing quote
          break;
        }
        s += text[p++];
      }
    } else {
      size_t start = p;
      while (p < n && static_cast<unsigned char>(at(p)) > ' ' && at(p) != delimiter) ++p;
      s = text.substr(start, p - start);
    }
    Add(s);
    while (IsBlankOrControl(at(p))) ++p;
    if (p < n && at(p) == delimiter) {
      if (p + 1 >= n) Add(String());
      do {
        ++p;
      } while (IsBlankOrControl(at(p)));
    }
  }
}

void TStrings::BeginUpdate() {
  if (FUpdateCount == 0) SetUpdateState(true);
  ++FUpdateCount;
}

void TStrings::EndUpdate() {
  if (FUpdateCount == 0) return;
  --FUpdateCount;
  if (FUpdateCount == 0) SetUpdateState(false);
}

bool TStrings::Equals(const TStrings* other) const {
  if (!other || other->Count() != Count()) return false;
  for (int i = 0; i < Count(); ++i)
    if (Get(i) != other->Get(i)) return false;
  return true;
}

void TStrings::Assign(const TPersistent* Source) {
  auto* src = dynamic_cast<const TStrings*>(Source);
  if (!src) {
    TPersistent::Assign(Source);
    return;
  }
  if (src == this) return;
  TUpdateGuard guard(*this);
  Clear();
  AddStrings(src);
}

void TStrings::LoadFromStream(TStream& stream) {
  int64_t size = stream.Size() - stream.Position();
  String data(size_t(std::max<int64_t>(size, 0)), '\0');
  if (!data.empty()) stream.ReadBuffer(data.data(), int64_t(data.size()));
  if (data.compare(0, 3, "\xEF\xBB\xBF") == 0) data.erase(0, 3);
  SetText(data);
}

void TStrings::SaveToStream(TStream& stream) const {
  String t = Text();
  stream.WriteBuffer(t.data(), int64_t(t.size()));
}

void TStrings::LoadFromFile(const String& fileName) {
  TFileStream f(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(f);
}

void TStrings::SaveToFile(const String& fileName) const {
  TFileStream f(fileName, fmCreate);
  SaveToStream(f);
}

int TStrings::CompareStrings(const String& a, const String& b) const { return CompareText(a, b); }

// ------------------------------------------------------------- TStringList

const TClassInfo& TStringList::StaticClassInfo() {
  static const TClassInfo info = TPublisher<TStringList>().Build("TStringList", &TStrings::StaticClassInfo());
  return info;
}

TStringList::~TStringList() {
  OnChange = nullptr;
  OnChanging = nullptr;
}

void TStringList::CheckIndex(int index) const {
  if (index < 0 || index >= Count()) Error("List index out of bounds (%d)", index);
}

String TStringList::Get(int index) const {
  CheckIndex(index);
  return FItems[size_t(index)].S;
}

TObject* TStringList::GetObject(int index) const {
  CheckIndex(index);
  return FItems[size_t(index)].Obj;
}

void TStringList::Put(int index, const String& s) {
  if (FSorted) Error("Operation not allowed on sorted list", 0);
  CheckIndex(index);
  Changing();
  FItems[size_t(index)].S = s;
  Changed();
}

void TStringList::PutObject(int index, TObject* obj) {
  CheckIndex(index);
  Changing();
  FItems[size_t(index)].Obj = obj;
  Changed();
}

int TStringList::Add(const String& s) { return AddObject(s, nullptr); }

int TStringList::AddObject(const String& s, TObject* obj) {
  int index;
  if (!FSorted) {
    index = Count();
  } else if (Find(s, index)) {
    if (FDuplicates == dupIgnore) return index;
    if (FDuplicates == dupError) Error("String list does not allow duplicates", 0);
  }
  InsertItem(index, s, obj);
  return index;
}

void TStringList::Insert(int index, const String& s) {
  if (FSorted) Error("Operation not allowed on sorted list", 0);
  if (index < 0 || index > Count()) Error("List index out of bounds (%d)", index);
  InsertItem(index, s, nullptr);
}

void TStringList::InsertItem(int index, const String& s, TObject* obj) {
  Changing();
  FItems.insert(FItems.begin() + index, TStringItem{s, obj});
  Changed();
}

void TStringList::Delete(int index) {
  CheckIndex(index);
  Changing();
  FItems.erase(FItems.begin() + index);
  Changed();
}

void TStringList::Clear() {
  if (FItems.empty()) return;
  Changing();
  FItems.clear();
  Changed();
}

void TStringList::Exchange(int a, int b) {
  CheckIndex(a);
  CheckIndex(b);
  Changing();
  std::swap(FItems[size_t(a)], FItems[size_t(b)]);
  Changed();
}

int TStringList::IndexOf(const String& s) const {
  if (!FSorted) return TStrings::IndexOf(s);
  int i;
  return Find(s, i) ? i : -1;
}

bool TStringList::Find(const String& s, int& index) const {
  int lo = 0, hi = Count();
  while (lo < hi) {
    int mid = (lo + hi) / 2;
    if (CompareStrings(FItems[size_t(mid)].S, s) < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  index = lo;
  return lo < Count() && CompareStrings(FItems[size_t(lo)].S, s) == 0;
}

void TStringList::Sort() {
  if (FSorted || Count() < 2) return;
  Changing();
  std::stable_sort(FItems.begin(), FItems.end(),
                   [this](const TStringItem& a, const TStringItem& b) { return CompareStrings(a.S, b.S) < 0; });
  Changed();
}

void TStringList::CustomSort(const TStringListSortCompare& compare) {
  if (FSorted || Count() < 2) return;
  Changing();
  // Quicksort in place: the compare function reads the list by index.
  std::function<void(int, int)> quick = [&](int l, int r) {
    int i;
    do {
      i = l;
      int j = r, p = (l + r) / 2;
      do {
        while (compare(this, i, p) < 0) ++i;
        while (compare(this, j, p) > 0) --j;
        if (i <= j) {
          if (i != j) std::swap(FItems[size_t(i)], FItems[size_t(j)]);
          if (p == i)
            p = j;
          else if (p == j)
            p = i;
          ++i;
          --j;
        }
      } while (i <= j);
      if (l < j) quick(l, j);
      l = i;
    } while (i < r);
  };
  quick(0, Count() - 1);
  Changed();
}

void TStringList::SetSorted(bool value) {
  if (FSorted == value) return;
  if (value) Sort();
  FSorted = value;
}

void TStringList::SetCaseSensitive(bool value) {
  if (FCaseSensitive == value) return;
  FCaseSensitive = value;
  if (FSorted) {
    // Keep the order valid for the new comparison.
    FSorted = false;
    Sort();
    FSorted = true;
  }
}

int TStringList::CompareStrings(const String& a, const String& b) const {
  return FCaseSensitive ? CompareStr(a, b) : CompareText(a, b);
}

void TStringList::SetUpdateState(bool updating) {
  if (updating)
    Changing();
  else
    Changed();
}

void TStringList::Changed() {
  if (UpdateCount() == 0 && OnChange) OnChange(this);
}

void TStringList::Changing() {
  if (UpdateCount() == 0 && OnChanging) OnChanging(this);
}
