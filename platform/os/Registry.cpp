/*
 * Maps a hive to a JSON file, loads the whole document for an operation, finds keys and values in
 * it, and writes the whole document back when something changed. TRegistry turns backslash paths
 * into name lists and passes them to the RegistryStore functions, which run a small function on
 * the document through Query for reads or Modify for changes. Nothing is cached between calls, so
 * edits made by other processes show up at the next call. Inside the process gStoreLock guards the
 * loading and saving; Modify also takes the hive's lock file, always after gStoreLock. EncodeValue
 * and DecodeValue translate between raw value bytes and their JSON forms.
 */
#include "Registry.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <utility>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "Folders.h"
#include "StringList.h"

using json = nlohmann::json;

namespace {

// ------------------------------------------------------------- hives

struct THive {
  // Folder of the store. The lock file and the temporary file live here too, so a change needs
  // write access to the folder, not just to the store file.
  String Dir;
  String File;
  mode_t FileMode = 0644;
  mode_t DirMode = 0755;
};

String EnvOrEmpty(const char* name) {
  const char* v = std::getenv(name);
  return v ? String(v) : String();
}

// Fills in folder, file name and modes for a hive, reading the environment afresh at each call. A
// false answer means the hive is not available: an unknown root, or the user hive with no folder
// variable, no usable XDG_CONFIG_HOME and no HOME. Trailing slashes are dropped, so "/srv/reg//"
// becomes "/srv/reg", while "/" itself stays.
bool HiveOf(HKEY root, THive& h) {
  switch (root) {
    case HKEY_LOCAL_MACHINE:
      h.Dir = EnvOrEmpty("QM_REGISTRY_MACHINE_DIR");
      if (h.Dir.empty()) h.Dir = "/etc/quillmere";
      h.File = "machine.reg.json";
      break;
    case HKEY_CLASSES_ROOT:
      h.Dir = EnvOrEmpty("QM_REGISTRY_CLASSES_DIR");
      if (h.Dir.empty()) h.Dir = "/etc/quillmere";
      h.File = "classes.reg.json";
      break;
    case HKEY_CURRENT_USER: {
      h.Dir = EnvOrEmpty("QM_REGISTRY_USER_DIR");
      if (h.Dir.empty()) {
        String base = EnvOrEmpty("XDG_CONFIG_HOME");
        // A relative XDG_CONFIG_HOME is ignored like an unset one; otherwise the store's place
        // would depend on the current directory.
        if (base.empty() || base[0] != '/') {
          String home = EnvOrEmpty("HOME");
          if (home.empty()) return false;
          base = home + "/.config";
        }
        h.Dir = base + "/quillmere";
      }
      h.File = "user.reg.json";
      // A user's settings are nobody else's business.
      h.FileMode = 0600;
      h.DirMode = 0700;
      break;
    }
    default:
      return false;
  }
  while (h.Dir.size() > 1 && h.Dir.back() == '/') h.Dir.pop_back();
  return true;
}

String PathOf(const THive& h) { return h.Dir + "/" + h.File; }

// ------------------------------------------------------------- reports

// Never destroyed: a store may still be read while the process ends.
std::mutex gHookLock;
// Callers hold gHookLock while they use the returned reference.
TRegistryReportProc& Hook() {
  static auto* hook = new TRegistryReportProc();
  return *hook;
}

// Copies the hook under the lock but calls it after releasing the lock, so a hook may itself call
// SetRegistryReportHook without blocking on gHookLock. With no hook, or when the hook throws, the
// message goes to standard error, so a failing hook neither loses the report nor breaks the
// registry call that caused it.
void Report(const String& msg) {
  TRegistryReportProc hook;
  {
    std::lock_guard<std::mutex> g(gHookLock);
    hook = Hook();
  }
  if (hook) {
    try {
      hook(msg);
      return;
    } catch (...) {
    }
  }
  std::fprintf(stderr, "%s\n", msg.c_str());
}

// ------------------------------------------------------------- reading and writing the store

// Serialises this process's access; other processes are kept apart by the lock file.
std::recursive_mutex gStoreLock;
// Keys of reports already made in this process, guarded by gStoreLock. A plain path stands for an
// unreadable store that could not be moved; a path followed by a line break stands for one nested
// too deeply, so one report does not silence the other.
std::set<String>& ReportedDamage() {
  static auto* reported = new std::set<String>();
  return *reported;
}

// On failure err holds the errno of the open or read, saved before close can change it, and out
// may hold part of the file. A read interrupted by a signal is repeated.
bool ReadWholeFile(const String& path, String& out, int& err) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    err = errno;
    return false;
  }
  out.clear();
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      err = errno;
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    out.append(buf, size_t(n));
  }
  ::close(fd);
  return true;
}

// Moves a damaged store aside without replacing one moved aside before, which
// may still hold what its owner wants back: the first goes to "<file>.bad", later
// ones to "<file>.bad.2", "<file>.bad.3", ...
bool MoveAside(const String& path, String& bad) {
  // After 100 taken names it gives up, and Damaged then treats the store as one that cannot be
  // moved.
  for (int n = 1; n <= 100; ++n) {
    bad = path + ".bad" + (n == 1 ? String() : "." + std::to_string(n));
    if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, bad.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno == EEXIST) continue;
    // Other errors, such as a missing permission, would meet the next name just the same, so the
    // search ends. EINVAL and ENOSYS mean the no-replace rename itself is unsupported, which the
    // fallback below handles.
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without that kind of rename: look first, then rename.
    if (::access(bad.c_str(), F_OK) == 0) continue;
    return ::rename(path.c_str(), bad.c_str()) == 0;
  }
  return false;
}

// After a successful move the next load finds no file and quietly starts from an empty key, so the
// report is not repeated. When the move fails, each load meets the damage again, and
// ReportedDamage keeps that to one message per path.
void Damaged(const THive& h, const String& reason) {
  String path = PathOf(h);
  String bad;
  if (MoveAside(path, bad)) {
    Report(Format("Registry store \"%s\" could not be read (%s); it was moved to \"%s\" and its values are back "
                  "to their defaults",
                  path.c_str(), reason.c_str(), bad.c_str()));
  } else if (ReportedDamage().insert(path).second) {
    // Cannot move it (a machine store we may not change): say so once per process.
    Report(Format("Registry store \"%s\" could not be read (%s); its values are taken as their defaults",
                  path.c_str(), reason.c_str()));
  }
}

json EmptyKey() { return json{{"keys", json::object()}, {"values", json::object()}}; }

// The result is an object in every case, which Walk relies on for its root. A file that cannot be
// opened or read, a missing one included, gives an empty key without a report; text that does not
// parse, or parses to something other than an object, goes through Damaged first.
json LoadHive(const THive& h) {
  String text;
  int err = 0;
  if (!ReadWholeFile(PathOf(h), text, err)) return EmptyKey();
  json doc;
  try {
    doc = json::parse(text);
  } catch (const std::exception& e) {
    Damaged(h, e.what());
    return EmptyKey();
  }
  if (!doc.is_object()) {
    Damaged(h, "the document is not a key");
    return EmptyKey();
  }
  return doc;
}

bool MakeDirs(const String& dir, mode_t mode) { return DirectoryExists(dir) || CreateDirTree(dir, mode); }

// Deeper than any key tree needs (512 levels of keys, two document levels each),
// and shallow enough for the writer, which descends the document recursively.
constexpr size_t kMaxStoreDepth = 1100;

// Keeps its own stack on the heap instead of recursing, so measuring a very deep document cannot
// exhaust the call stack. The root counts as level 1 and only objects and arrays count: {"keys":
// {}} has depth 2, so it exceeds a limit of 1 but not of 2.
bool NestsDeeperThan(const json& doc, size_t limit) {
  std::vector<std::pair<const json*, size_t>> todo{{&doc, 1}};
  while (!todo.empty()) {
    auto [node, depth] = todo.back();
    todo.pop_back();
    if (!node->is_structured()) continue;
    if (depth > limit) return true;
    for (const json& child : *node) todo.emplace_back(&child, depth + 1);
  }
  return false;
}

// Writes the new store beside the old one and renames it into place as the last step, so a failure
// before that leaves the old store as it was. Runs under the locks taken by Modify.
bool SaveHive(const THive& h, const json& doc) {
  if (!MakeDirs(h.Dir, h.DirMode)) return false;
  // A store nested that deep was not written by us; it is read as it stands but
  // not rewritten, which would run the writer out of stack.
  if (NestsDeeperThan(doc, kMaxStoreDepth)) {
    if (ReportedDamage().insert(PathOf(h) + "\n").second)
      Report(Format("Registry store \"%s\" nests deeper than %d levels; it is read but no longer written",
                    PathOf(h).c_str(), int(kMaxStoreDepth)));
    return false;
  }
  String text;
  try {
    // dump throws on strings that are not valid UTF-8, which a key or value name passed in by a
    // caller can be. The change is then refused and the file stays untouched.
    text = doc.dump(1, '\t');
  } catch (const std::exception&) {
    return false;
  }
  text += '\n';
  String path = PathOf(h);
  // The process id keeps processes from sharing a temporary file, and gStoreLock does the same for
  // threads. Being in the store's own folder, it can be renamed over the store without crossing
  // file systems.
  String tmp = Format("%s.%d.tmp", path.c_str(), int(::getpid()));
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, h.FileMode);
  if (fd < 0) return false;
  bool ok = true;
  size_t done = 0;
  while (ok && done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A write that returns 0 counts as a failure too; otherwise the loop could go on without
    // progress.
    if (n <= 0)
      ok = false;
    else
      done += size_t(n);
  }
  // The data must reach the disk before the rename makes it the store; in the other order a crash
  // could leave the store's name on an incomplete file.
  if (ok && ::fsync(fd) != 0) ok = false;
  if (::close(fd) != 0) ok = false;
  if (ok && ::rename(tmp.c_str(), path.c_str()) != 0) ok = false;
  if (!ok) ::unlink(tmp.c_str());
  return ok;
}

// Holds the hive's lock file for one read-modify-write.
class THiveLock {
public:
  explicit THiveLock(const THive& h) {
    if (!MakeDirs(h.Dir, h.DirMode)) return;
    // The lock is on a file of its own because SaveHive replaces the store by rename: a lock on
    // the store would stay with the old file, while the next process would open and lock the new
    // one. The lock file is left in place after use.
    String lock = h.Dir + "/." + h.File + ".lock";
    FFd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, h.FileMode);
    if (FFd >= 0) {
      while (::flock(FFd, LOCK_EX) != 0 && errno == EINTR) {
      }
    }
  }
  ~THiveLock() {
    if (FFd >= 0) ::close(FFd);  // closing releases the lock
  }
  bool Held() const { return FFd >= 0; }

private:
  int FFd = -1;
};

// ------------------------------------------------------------- keys and values in the document

json* FindMember(json& container, const String& name, String* exactName = nullptr) {
  if (!container.is_object()) return nullptr;
  for (auto it = container.begin(); it != container.end(); ++it) {
    if (SameText(it.key(), name)) {
      if (exactName) *exactName = it.key();
      return &it.value();
    }
  }
  return nullptr;
}

// The first member of that name that is an object. A store edited by hand may
// hold the same name twice in other cases, one of them not an object ("Keys": 5
// beside "keys": {...}); the object is the one that means something, and the
// one a write must go on with instead of starting a second one beside it.
json* FindObjectMember(json& container, const String& name, String* exactName = nullptr) {
  if (!container.is_object()) return nullptr;
  for (auto it = container.begin(); it != container.end(); ++it) {
    if (it.value().is_object() && SameText(it.key(), name)) {
      if (exactName) *exactName = it.key();
      return &it.value();
    }
  }
  return nullptr;
}

json* SubKeys(json& key) { return FindObjectMember(key, "keys"); }

json* Values(json& key) { return FindObjectMember(key, "values"); }

// Each name takes two steps: {"Software", "App"} goes from the root through "keys" to "Software",
// then through its "keys" to "App". An empty path answers the root itself. With create set,
// missing levels are added as empty keys and the result is not null; without it, the first missing
// level ends the walk with null and the document stays unchanged.
json* Walk(json& root, const RegistryStore::TKeyPath& path, bool create) {
  json* node = &root;
  for (const String& name : path) {
    json* subs = SubKeys(*node);
    if (!subs) {
      if (!create) return nullptr;
      (*node)["keys"] = json::object();
      subs = &(*node)["keys"];
    }
    json* next = FindObjectMember(*subs, name);
    if (!next) {
      if (!create) return nullptr;
      (*subs)[name] = EmptyKey();
      next = &(*subs)[name];
    }
    node = next;
  }
  return node;
}

// Guards the text forms of EncodeValue, since the JSON writer throws on malformed UTF-8. The lead
// byte gives the length: C3 A9 has length 2 and decodes to (3 << 6) | 0x29 = 0xE9.
bool IsValidUtf8(const String& s) {
  size_t i = 0, n = s.size();
  while (i < n) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + len > n) return false;
    // C0 and C1 could only start an overlong two-byte form of an ASCII character.
    if (len == 2 && c < 0xC2) return false;
    for (size_t k = 1; k < len; ++k)
      if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
    uint32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    // Refuses overlong forms, surrogates and code points above 0x10FFFF. For example, E0 80 80 has
    // a valid shape but decodes to 0, which is below the 0x800 that three bytes are for.
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += len;
  }
  return true;
}

String ToHex(const String& data) {
  static const char* digits = "0123456789abcdef";
  String r;
  r.reserve(data.size() * 2);
  for (unsigned char c : data) {
    r += digits[c >> 4];
    r += digits[c & 15];
  }
  return r;
}

// Takes digits of either case, so hand-written stores may use both: "1F" and "1f" give 1 * 16 + 15
// = 31. An odd length or another character answers false, and out may then hold the bytes decoded
// so far.
bool FromHex(const String& hex, String& out) {
  if (hex.size() % 2) return false;
  out.clear();
  auto nib = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  for (size_t i = 0; i < hex.size(); i += 2) {
    int a = nib(hex[i]), b = nib(hex[i + 1]);
    if (a < 0 || b < 0) return false;
    out += char(a * 16 + b);
  }
  return true;
}

// Uses a readable form only when DecodeValue would rebuild exactly the same bytes, and hex
// otherwise. A REG_SZ of "abc" plus one zero byte becomes "string": "abc"; without the zero, with
// a second zero inside, or with invalid UTF-8 it is kept as hex under the same type.
json EncodeValue(uint32_t type, const String& data) {
  json v{{"type", type}};
  if ((type == REG_SZ || type == REG_EXPAND_SZ) && !data.empty() && data.back() == '\0' &&
      data.find('\0') == data.size() - 1 && IsValidUtf8(data.substr(0, data.size() - 1))) {
    v["string"] = data.substr(0, data.size() - 1);
  } else if (type == REG_DWORD && data.size() == 4) {
    // The first byte is the lowest: 10 27 00 00 gives 0x2710, stored as 10000.
    uint32_t d = uint32_t(uint8_t(data[0])) | uint32_t(uint8_t(data[1])) << 8 | uint32_t(uint8_t(data[2])) << 16 |
                 uint32_t(uint8_t(data[3])) << 24;
    v["dword"] = d;
  } else if (type == REG_MULTI_SZ && data.size() >= 2 && data.compare(data.size() - 2, 2, String("\0\0", 2)) == 0 &&
             data.find(String("\0\0", 2)) == data.size() - 2 && data[0] != '\0' && IsValidUtf8(data)) {
    json list = json::array();
    size_t start = 0;
    // Splits at each zero and stops before the final one, which ends the list. For "a\0b\0\0" (5
    // bytes) start goes 0, 2, 4, yielding "a" and "b", and 4 is not below 5 - 1.
    while (start < data.size() - 1) {
      size_t z = data.find('\0', start);
      list.push_back(data.substr(start, z - start));
      start = z + 1;
    }
    v["strings"] = list;
  } else {
    v["hex"] = ToHex(data);
  }
  return v;
}

// The member that is present picks the form, in the order string, dword, strings, hex; type is
// passed on and not checked against it. When it answers false, type and data may already be partly
// set, so callers must not use them.
bool DecodeValue(const json& v, uint32_t& type, String& data) {
  if (!v.is_object()) return false;
  auto t = v.find("type");
  if (t == v.end() || !t->is_number_unsigned() || t->get<uint64_t>() > UINT32_MAX) return false;
  type = t->get<uint32_t>();
  if (auto s = v.find("string"); s != v.end() && s->is_string()) {
    data = s->get<String>();
    data += '\0';
    return true;
  }
  if (auto d = v.find("dword"); d != v.end() && d->is_number_integer()) {
    // A 32-bit value written signed or unsigned; a number beyond both is no
    // 32-bit value, not one cut down to its low bits.
    if (d->is_number_unsigned() ? d->get<uint64_t>() > UINT32_MAX : d->get<int64_t>() < INT32_MIN) return false;
    // Negative numbers wrap to their two's complement form: -1 becomes 0xFFFFFFFF, the same four
    // bytes as 4294967295.
    uint32_t x = uint32_t(d->get<int64_t>());
    data.assign({char(x & 0xFF), char((x >> 8) & 0xFF), char((x >> 16) & 0xFF), char((x >> 24) & 0xFF)});
    return true;
  }
  if (auto m = v.find("strings"); m != v.end() && m->is_array()) {
    data.clear();
    for (const json& item : *m) {
      if (!item.is_string()) return false;
      data += item.get<String>();
      data += '\0';
    }
    data += '\0';
    return true;
  }
  if (auto h = v.find("hex"); h != v.end() && h->is_string()) return FromHex(h->get<String>(), data);
  return false;
}

// Runs fn on the loaded document under the locks and saves it when fn says it changed.
template <class Fn>
bool Modify(HKEY root, Fn fn) {
  THive h;
  if (!HiveOf(root, h)) return false;
  std::lock_guard<std::recursive_mutex> g(gStoreLock);
  THiveLock lock(h);
  if (!lock.Held()) return false;
  // Loaded after the lock is held. A document read earlier could lack a change saved by another
  // process in between, and saving it would undo that change.
  json doc = LoadHive(h);
  bool changed = false;
  bool result = fn(doc, changed);
  // A failed save turns the answer into false whatever fn returned, so true with a change means
  // the new store is in place.
  if (changed && !SaveHive(h, doc)) return false;
  return result;
}

// Runs fn on a freshly loaded document without the lock file: because stores are replaced by
// rename, a reader opens either the old or the new one whole. An unavailable hive gives a default
// result, false or an empty list. fn must return copies, not pointers into doc, which is gone when
// Query returns.
template <class Fn>
auto Query(HKEY root, Fn fn) -> decltype(fn(std::declval<json&>())) {
  THive h;
  using R = decltype(fn(std::declval<json&>()));
  if (!HiveOf(root, h)) return R();
  std::lock_guard<std::recursive_mutex> g(gStoreLock);
  json doc = LoadHive(h);
  return fn(doc);
}

// Answers for a folder that may not exist yet by climbing to the nearest one that does, where the
// missing ones would be created. If "/home/u/.config/quillmere" and "/home/u/.config" are absent,
// "/home/u" decides. A relative path with no existing part answers false.
bool ExistingAncestorWritable(String dir) {
  while (!dir.empty()) {
    if (DirectoryExists(dir)) return ::access(dir.c_str(), W_OK) == 0;
    size_t p = dir.rfind('/');
    if (p == String::npos) return false;
    dir = p == 0 ? String("/") : dir.substr(0, p);
    if (dir == "/") return ::access("/", W_OK) == 0;
  }
  return false;
}

}  // namespace

void SetRegistryReportHook(TRegistryReportProc hook) {
  std::lock_guard<std::mutex> g(gHookLock);
  Hook() = std::move(hook);
}

String RegistryStoreFileName(HKEY rootKey) {
  THive h;
  return HiveOf(rootKey, h) ? PathOf(h) : String();
}

// ------------------------------------------------------------- RegistryStore

namespace RegistryStore {

bool KeyExists(HKEY root, const TKeyPath& path) {
  return Query(root, [&](json& doc) { return Walk(doc, path, false) != nullptr; });
}

bool CreateKey(HKEY root, const TKeyPath& path) {
  // An existing key is answered without the lock file, so this works on a store that cannot be
  // changed.
  if (KeyExists(root, path)) return true;
  return Modify(root, [&](json& doc, bool& changed) {
    // Looks again under the lock, as another process may have created the key since the first
    // check; the store is then not rewritten.
    if (Walk(doc, path, false)) return true;
    changed = Walk(doc, path, true) != nullptr;
    return changed;
  });
}

// Walks to the parent, because the key has to be erased from its parent's "keys" object, under the
// spelling stored there. When it is missing, changed stays false and nothing is saved.
bool DeleteKey(HKEY root, const TKeyPath& path) {
  if (path.empty()) return false;  // a hive's root cannot go
  return Modify(root, [&](json& doc, bool& changed) {
    TKeyPath parent(path.begin(), path.end() - 1);
    json* p = Walk(doc, parent, false);
    json* subs = p ? SubKeys(*p) : nullptr;
    String exact;
    if (!subs || !FindObjectMember(*subs, path.back(), &exact)) return false;
    subs->erase(exact);
    changed = true;
    return true;
  });
}

// A value whose JSON cannot be decoded answers false, just like an absent one.
bool ReadValue(HKEY root, const TKeyPath& path, const String& name, uint32_t& type, String& data) {
  return Query(root, [&](json& doc) {
    json* k = Walk(doc, path, false);
    json* vals = k ? Values(*k) : nullptr;
    json* v = vals ? FindMember(*vals, name) : nullptr;
    return v && DecodeValue(*v, type, data);
  });
}

bool WriteValue(HKEY root, const TKeyPath& path, const String& name, uint32_t type, const String& data) {
  return Modify(root, [&](json& doc, bool& changed) {
    json* k = Walk(doc, path, false);
    if (!k) return false;
    json* vals = Values(*k);
    if (!vals) {
      (*k)["values"] = json::object();
      vals = &(*k)["values"];
    }
    String exact = name;
    FindMember(*vals, name, &exact);  // keep the case it was first written with
    (*vals)[exact] = EncodeValue(type, data);
    changed = true;
    return true;
  });
}

bool DeleteValue(HKEY root, const TKeyPath& path, const String& name) {
  return Modify(root, [&](json& doc, bool& changed) {
    json* k = Walk(doc, path, false);
    json* vals = k ? Values(*k) : nullptr;
    String exact;
    if (!vals || !FindMember(*vals, name, &exact)) return false;
    vals->erase(exact);
    changed = true;
    return true;
  });
}

// Lists names in the order the JSON library keeps object members, sorted by their bytes, not in
// order of creation. Members that are not objects are skipped, as Walk would not enter them
// either.
std::vector<String> SubKeyNames(HKEY root, const TKeyPath& path) {
  return Query(root, [&](json& doc) {
    std::vector<String> names;
    json* k = Walk(doc, path, false);
    json* subs = k ? SubKeys(*k) : nullptr;
    if (subs)
      for (auto it = subs->begin(); it != subs->end(); ++it)
        if (it.value().is_object()) names.push_back(it.key());
    return names;
  });
}

std::vector<String> ValueNames(HKEY root, const TKeyPath& path) {
  return Query(root, [&](json& doc) {
    std::vector<String> names;
    json* k = Walk(doc, path, false);
    json* vals = k ? Values(*k) : nullptr;
    if (vals)
      for (auto it = vals->begin(); it != vals->end(); ++it) names.push_back(it.key());
    return names;
  });
}

bool Writable(HKEY root) {
  THive h;
  if (!HiveOf(root, h)) return false;
  String path = PathOf(h);
  // The folder counts as well as the file, because SaveHive creates its temporary file there and
  // renames it over the store.
  if (::access(path.c_str(), F_OK) == 0) return ::access(path.c_str(), W_OK) == 0 && ::access(h.Dir.c_str(), W_OK) == 0;
  return ExistingAncestorWritable(h.Dir);
}

}  // namespace RegistryStore

// ------------------------------------------------------------- TRegistry

namespace {
// Empty parts are dropped, so leading, trailing and doubled backslashes do no harm:
// "\Software\\App\" gives "Software" and "App". A name therefore cannot be empty, and "\" alone
// gives the empty path of the root.
RegistryStore::TKeyPath SplitKey(const String& key) {
  RegistryStore::TKeyPath parts;
  size_t start = 0;
  while (start <= key.size()) {
    size_t p = key.find('\\', start);
    String part = key.substr(start, p == String::npos ? String::npos : p - start);
    if (!part.empty()) parts.push_back(part);
    if (p == String::npos) break;
    start = p + 1;
  }
  return parts;
}

[[noreturn]] void ReadError(const String& name) {
  throw ERegistryException(Format("Invalid data type for '%s'", name.c_str()));
}
[[noreturn]] void GetDataFailed(const String& name) {
  throw ERegistryException(Format("Failed to get data for '%s'", name.c_str()));
}
[[noreturn]] void PutDataFailed(const String& name) {
  throw ERegistryException(Format("Failed to set data for '%s'", name.c_str()));
}

// REG_NONE, REG_MULTI_SZ and unlisted types come out as rdUnknown, which ReadBinaryData accepts,
// so their raw bytes remain readable.
TRegDataType DataTypeOf(uint32_t t) {
  switch (t) {
    case REG_SZ:
      return rdString;
    case REG_EXPAND_SZ:
      return rdExpandString;
    case REG_DWORD:
      return rdInteger;
    case REG_BINARY:
      return rdBinary;
    default:
      return rdUnknown;
  }
}
}  // namespace

// The open path belongs to the old hive, so it is closed first. Setting the same root again keeps
// the key open.
void TRegistry::SetRootKey(HKEY value) {
  if (value == FRootKey) return;
  CloseKey();
  FRootKey = value;
}

String TRegistry::CurrentPath() const {
  String r;
  for (const String& p : FPath) {
    if (!r.empty()) r += '\\';
    r += p;
  }
  return r;
}

// With {"A"} open, "B" gives {"A", "B"}, "\B" gives {"B"} and an empty key gives the open key
// itself. With no key open, relative paths start at the root too.
RegistryStore::TKeyPath TRegistry::Resolve(const String& key) const {
  RegistryStore::TKeyPath path;
  if (key.empty() || key[0] != '\\') path = FOpen ? FPath : RegistryStore::TKeyPath();
  for (String& p : SplitKey(key)) path.push_back(std::move(p));
  return path;
}

// State changes only at the end, so a failed call leaves the key opened before still open. With
// canCreate the existence check comes first, and an existing key needs no write.
bool TRegistry::OpenKey(const String& key, bool canCreate) {
  if (RegistryStoreFileName(FRootKey).empty()) return false;
  RegistryStore::TKeyPath path = Resolve(key);
  // KEY_READ (0x20019) has neither bit, so it opens keys of a store that cannot be changed;
  // KEY_ALL_ACCESS has both and fails there.
  bool wantsWrite = (FAccess & (KEY_SET_VALUE | KEY_CREATE_SUB_KEY)) != 0;
  if (wantsWrite && !RegistryStore::Writable(FRootKey)) return false;
  bool ok = canCreate ? (RegistryStore::KeyExists(FRootKey, path) ||
                         (RegistryStore::Writable(FRootKey) && RegistryStore::CreateKey(FRootKey, path)))
                      : RegistryStore::KeyExists(FRootKey, path);
  if (!ok) return false;
  FPath = std::move(path);
  FOpen = true;
  // Writes are judged by the access at opening time; a later SetAccess takes effect with the next
  // OpenKey.
  FOpenAccess = FAccess;
  return true;
}

bool TRegistry::OpenKeyReadOnly(const String& key) {
  // Stays KEY_READ afterwards, even when the open fails, so later OpenKey calls are read-only
  // until SetAccess is called.
  FAccess = KEY_READ;
  return OpenKey(key, false);
}

bool TRegistry::CreateKey(const String& key) {
  return RegistryStore::Writable(FRootKey) && RegistryStore::CreateKey(FRootKey, Resolve(key));
}

bool TRegistry::KeyExists(const String& key) { return RegistryStore::KeyExists(FRootKey, Resolve(key)); }

bool TRegistry::DeleteKey(const String& key) { return RegistryStore::DeleteKey(FRootKey, Resolve(key)); }

void TRegistry::CloseKey() {
  FOpen = false;
  FOpenAccess = 0;
  FPath.clear();
}

bool TRegistry::ReadData(const String& name, uint32_t& type, String& data) {
  return FOpen && RegistryStore::ReadValue(FRootKey, FPath, name, type, data);
}

// No open key, a key opened without write access and a failed save all raise the same exception.
void TRegistry::WriteData(const String& name, uint32_t type, const String& data) {
  if (!CanWrite() || !RegistryStore::WriteValue(FRootKey, FPath, name, type, data)) PutDataFailed(name);
}

bool TRegistry::ValueExists(const String& name) {
  TRegDataInfo info;
  return GetDataInfo(name, info);
}

void TRegistry::GetKeyNames(TStrings* strings) {
  TUpdateGuard guard(*strings);
  strings->Clear();
  if (FOpen)
    for (const String& n : RegistryStore::SubKeyNames(FRootKey, FPath)) strings->Add(n);
}

void TRegistry::GetValueNames(TStrings* strings) {
  TUpdateGuard guard(*strings);
  strings->Clear();
  if (FOpen)
    for (const String& n : RegistryStore::ValueNames(FRootKey, FPath)) strings->Add(n);
}

bool TRegistry::HasSubKeys() { return FOpen && !RegistryStore::SubKeyNames(FRootKey, FPath).empty(); }

// DataSize counts stored bytes, including the closing zero of a string: "abc" written by
// WriteString has size 4. On failure value is back at rdUnknown and 0.
bool TRegistry::GetDataInfo(const String& valueName, TRegDataInfo& value) {
  uint32_t type;
  String data;
  value = TRegDataInfo();
  if (!ReadData(valueName, type, data)) return false;
  value.RegData = DataTypeOf(type);
  value.DataSize = int(data.size());
  return true;
}

int TRegistry::GetDataSize(const String& valueName) {
  TRegDataInfo info;
  return GetDataInfo(valueName, info) ? info.DataSize : -1;
}

TRegDataType TRegistry::GetDataType(const String& valueName) {
  TRegDataInfo info;
  return GetDataInfo(valueName, info) ? info.RegData : rdUnknown;
}

String TRegistry::ReadString(const String& name) {
  uint32_t type;
  String data;
  // Emptiness is tested before the type, so a value of zero bytes reads as "" whatever its type.
  if (!ReadData(name, type, data) || data.empty()) return String();
  if (type != REG_SZ && type != REG_EXPAND_SZ) ReadError(name);
  size_t z = data.find('\0');
  return z == String::npos ? data : data.substr(0, z);
}

int TRegistry::ReadInteger(const String& name) {
  uint32_t type;
  String data;
  // Size is tested before type: a string of more than 4 bytes raises "Failed to get data", a
  // shorter one "Invalid data type".
  if (!ReadData(name, type, data) || data.size() > 4) GetDataFailed(name);
  if (type != REG_DWORD) ReadError(name);
  uint32_t v = 0;
  // Fewer than four bytes are filled up with zeros: a REG_DWORD stored as hex "1027" gives 0x10 +
  // 0x27 * 256 = 10000.
  for (size_t i = 0; i < data.size(); ++i) v |= uint32_t(uint8_t(data[i])) << (8 * i);
  return int(v);
}

int TRegistry::ReadBinaryData(const String& name, void* buffer, int bufSize) {
  uint32_t type;
  String data;
  if (!ReadData(name, type, data)) return 0;
  TRegDataType t = DataTypeOf(type);
  if (t != rdBinary && t != rdUnknown) ReadError(name);
  // A value larger than the buffer raises an exception and copies nothing, instead of being cut.
  // An absent value answers 0, the same as an empty one; ValueExists tells them apart.
  if (int(data.size()) > bufSize) GetDataFailed(name);
  if (!data.empty()) std::memcpy(buffer, data.data(), data.size());
  return int(data.size());
}

// The added zero is what lets EncodeValue store plain text. A value with a zero inside, such as
// "a\0b", is kept whole as hex, but ReadString answers just "a".
void TRegistry::WriteString(const String& name, const String& value) {
  String data = value;
  data += '\0';
  WriteData(name, REG_SZ, data);
}

void TRegistry::WriteExpandString(const String& name, const String& value) {
  String data = value;
  data += '\0';
  WriteData(name, REG_EXPAND_SZ, data);
}

void TRegistry::WriteInteger(const String& name, int value) {
  // Goes through unsigned so that the shifts are well defined for negative values: -1 is stored as
  // four FF bytes and ReadInteger turns them back into -1.
  uint32_t v = uint32_t(value);
  String data({char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char((v >> 24) & 0xFF)});
  WriteData(name, REG_DWORD, data);
}

void TRegistry::WriteBinaryData(const String& name, const void* buffer, int bufSize) {
  // A negative size is taken as 0; converted to size_t directly it would become a huge length.
  WriteData(name, REG_BINARY, String(static_cast<const char*>(buffer), size_t(std::max(bufSize, 0))));
}

bool TRegistry::DeleteValue(const String& name) {
  return FOpen && RegistryStore::DeleteValue(FRootKey, FPath, name);
}
