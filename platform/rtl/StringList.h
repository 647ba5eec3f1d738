// String lists: TStrings (the abstract list of strings with attached objects)
// and TStringList (the kept list, optionally sorted).
//
// Comma text follows the class library's rules exactly:
//  writing: items joined by the delimiter; an item holding a character up to
//    blank (control characters, blanks, line breaks), the quote or the delimiter
//    is enclosed in quotes with inner quotes doubled; a list of exactly one empty
//    item is written as two quotes; other empty items are written as nothing.
//  reading: items are separated by the delimiter and by characters up to blank;
//    runs of blanks and control characters around separators are skipped; a
//    quoted item runs to its closing quote ("" inside stands for one quote); a
//    delimiter at the very end adds one empty item.
// Texts are UTF-8; bytes of multi-byte characters are never separators.
// Comparisons without regard to case fold ASCII letters only.
#pragma once

#include <functional>
#include <vector>

#include "Persistent.h"

class TStrings : public TPersistent {
  QM_DECLARE_CLASSINFO()
public:
  TStrings() = default;
  TStrings(const TStrings&) = delete;
  TStrings& operator=(const TStrings&) = delete;

  virtual int Count() const = 0;
  virtual String Get(int index) const = 0;
  virtual TObject* GetObject(int index) const;
  virtual void Put(int index, const String& s);
  virtual void PutObject(int index, TObject* obj);
  virtual void Insert(int index, const String& s) = 0;
  virtual void Delete(int index) = 0;
  virtual void Clear() = 0;
  virtual int Add(const String& s);
  virtual int AddObject(const String& s, TObject* obj);
  void InsertObject(int index, const String& s, TObject* obj);
  void Append(const String& s) { Add(s); }
  void AddStrings(const TStrings* strings);
  virtual int IndexOf(const String& s) const;
  int IndexOfObject(const TObject* obj) const;
  int IndexOfName(const String& name) const;
  virtual void Exchange(int a, int b);
  virtual void Move(int from, int to);

  String Strings(int index) const { return Get(index); }
  String operator[](int index) const { return Get(index); }
  TObject* Objects(int index) const { return GetObject(index); }

  // name=value pairs.
  String Names(int index) const;
  String Values(const String& name) const;
  // An empty value removes the pair.
  void SetValue(const String& name, const String& value);
  String ValueFromIndex(int index) const;
  char NameValueSeparator = '=';

  // Lines joined, each followed by LineBreak; reading splits at CR, LF or CR LF.
  String Text() const;
  virtual void SetText(const String& text);
  String LineBreak = "\n";

  String CommaText() const;
  void SetCommaText(const String& text);
  String DelimitedText() const;
  void SetDelimitedText(const String& text);
  char Delimiter = ',';
  char QuoteChar = '"';

  // Changes inside an update are reported once, when the count returns to 0.
  void BeginUpdate();
  void EndUpdate();
  int UpdateCount() const { return FUpdateCount; }

  // Same count and the same strings (exact comparison).
  bool Equals(const TStrings* other) const;
  void Assign(const TPersistent* Source) override;

  void LoadFromFile(const String& fileName);
  void SaveToFile(const String& fileName) const;
  void LoadFromStream(TStream& stream);
  void SaveToStream(TStream& stream) const;

  // <0, 0, >0; the base compares without regard to case.
  virtual int CompareStrings(const String& a, const String& b) const;

protected:
  virtual void SetUpdateState(bool updating) { (void)updating; }
  [[noreturn]] void Error(const char* fmt, int data) const;

private:
  String GetDelimited(char delimiter, char quote) const;
  void SetDelimited(const String& text, char delimiter, char quote);
  int FUpdateCount = 0;
};

enum TDuplicates { dupIgnore, dupAccept, dupError };

class TStringList;
using TStringListSortCompare = std::function<int(TStringList* list, int index1, int index2)>;
using TNotifyEvent = std::function<void(TObject* sender)>;

class TStringList : public TStrings {
  QM_DECLARE_CLASSINFO()
public:
  TStringList() = default;
  // Objects are not owned.
  ~TStringList() override;

  int Count() const override { return int(FItems.size()); }
  String Get(int index) const override;
  TObject* GetObject(int index) const override;
  // Raises EStringListError "Operation not allowed on sorted list" when sorted.
  void Put(int index, const String& s) override;
  void PutObject(int index, TObject* obj) override;
  // Sorted lists insert in order and apply Duplicates: dupIgnore answers the index
  // of the present string, dupError raises "String list does not allow duplicates".
  int Add(const String& s) override;
  int AddObject(const String& s, TObject* obj) override;
  // Raises "Operation not allowed on sorted list" when sorted.
  void Insert(int index, const String& s) override;
  void Delete(int index) override;
  void Clear() override;
  void Exchange(int a, int b) override;
  int IndexOf(const String& s) const override;
  // Binary search of a sorted list: true when found; index is the match or the
  // place where s would go.
  bool Find(const String& s, int& index) const;
  void Sort();
  void CustomSort(const TStringListSortCompare& compare);

  bool Sorted() const { return FSorted; }
  void SetSorted(bool value);
  TDuplicates Duplicates() const { return FDuplicates; }
  void SetDuplicates(TDuplicates value) { FDuplicates = value; }
  bool CaseSensitive() const { return FCaseSensitive; }
  void SetCaseSensitive(bool value);

  int CompareStrings(const String& a, const String& b) const override;

  TNotifyEvent OnChange;
  TNotifyEvent OnChanging;

protected:
  void SetUpdateState(bool updating) override;
  virtual void Changed();
  virtual void Changing();

private:
  struct TStringItem {
    String S;
    TObject* Obj = nullptr;
  };
  void InsertItem(int index, const String& s, TObject* obj);
  void CheckIndex(int index) const;
  std::vector<TStringItem> FItems;
  bool FSorted = false;
  bool FCaseSensitive = false;
  TDuplicates FDuplicates = dupIgnore;
};
