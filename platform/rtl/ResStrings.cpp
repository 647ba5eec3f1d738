#include "ResStrings.h"

#include <map>
#include <mutex>

namespace {
std::mutex& TableLock() {
  static std::mutex m;
  return m;
}
std::map<String, String>& Table() {
  static std::map<String, String> t;
  return t;
}
}  // namespace

String LoadResString(const TResStringRec* rec) {
  if (!rec) return String();
  std::lock_guard<std::mutex> lock(TableLock());
  auto& t = Table();
  if (!t.empty()) {
    auto it = t.find(rec->Name);
    if (it != t.end()) return it->second;
  }
  return rec->Text;
}

void SetResStringTranslation(const String& name, const String& text) {
  std::lock_guard<std::mutex> lock(TableLock());
  Table()[name] = text;
}

void ClearResStringTranslations() {
  std::lock_guard<std::mutex> lock(TableLock());
  Table().clear();
}
