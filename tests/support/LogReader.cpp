#include "LogReader.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <unistd.h>
#include <sstream>

namespace qmtest {

const TLogField* TLogRecord::Field(std::string_view name) const {
  for (const auto& f : Fields)
    if (f.Name == name) return &f;
  return nullptr;
}

namespace {

struct Cursor {
  std::string_view data;
  size_t pos = 0;
  bool Need(size_t n) const { return data.size() - pos >= n; }
  uint8_t Byte() { return uint8_t(data[pos++]); }
  int32_t Int32() {
    int32_t v;
    std::memcpy(&v, data.data() + pos, 4);
    pos += 4;
    return v;
  }
  double Double() {
    double v;
    std::memcpy(&v, data.data() + pos, 8);
    pos += 8;
    return v;
  }
};

// Reads one item's payload into the record; false when the data ends inside it or
// it is malformed (file.Error tells which).
bool ReadItem(uint8_t tag, Cursor& c, TLogFile& file, TLogRecord& rec, bool& isHeader) {
  auto str = [&](int32_t id, std::string& out) {
    if (id < 0 || size_t(id) >= file.Strings.size()) {
      file.Error = "undefined string id " + std::to_string(id);
      return false;
    }
    out = file.Strings[size_t(id)];
    return true;
  };
  auto strItem = [&](std::string& out) { return c.Need(4) && str(c.Int32(), out); };
  isHeader = false;
  std::string s;
  switch (tag) {
    case 2: {
      if (!c.Need(8)) return false;
      int32_t id = c.Int32(), len = c.Int32();
      if (len < 0) {
        file.Error = "negative string length";
        return false;
      }
      if (!c.Need(size_t(len))) return false;
      if (size_t(id) != file.Strings.size()) {
        file.Error = "string id " + std::to_string(id) + " out of order";
        return false;
      }
      file.Strings.emplace_back(c.data.substr(c.pos, size_t(len)));
      c.pos += size_t(len);
      isHeader = true;  // not an item of the record
      return true;
    }
    case 3: case 4: case 5: case 6: case 20: case 21: case 22: case 23: case 24: case 25: {
      TLogField f;
      if (tag == 20) {
        if (!c.Need(8)) return false;
        int32_t n = c.Int32(), v = c.Int32();
        if (!str(n, f.Name) || !str(v, f.Value.Text)) return false;
        f.Value.Kind = TLogValue::String;
        f.Value.Interned = true;
      } else {
        if (!strItem(f.Name)) return false;
        if (tag == 3) {
          if (!c.Need(4)) return false;
          f.Value.Int = c.Int32();
        } else if (tag == 4 || tag == 5) {
          if (!c.Need(8)) return false;
          f.Value.Kind = tag == 4 ? TLogValue::DateTime : TLogValue::Float;
          f.Value.Real = c.Double();
        } else if (tag == 6) {
          if (!c.Need(1)) return false;
          f.Value.Kind = TLogValue::Boolean;
          f.Value.Bool = c.Byte() != 0;
        } else {
          size_t len = size_t(tag - 21);
          if (!c.Need(len)) return false;
          f.Value.Kind = TLogValue::String;
          f.Value.Text = std::string(c.data.substr(c.pos, len));
          c.pos += len;
        }
      }
      rec.Fields.push_back(std::move(f));
      return true;
    }
    case 8: case 18: case 19:
      if (!strItem(rec.Message)) return false;
      rec.MessageTag = tag;
      return true;
    case 9:
      if (!c.Need(8)) return false;
      rec.Time = c.Double();
      return true;
    case 10:
      if (!c.Need(4)) return false;
      rec.Sequence = c.Int32();
      return true;
    case 11:
      if (!c.Need(4)) return false;
      rec.ThreadId = uint32_t(c.Int32());
      return true;
    case 12:
      if (!strItem(s)) return false;
      rec.ThreadName = s;
      return true;
    case 13:
      if (!strItem(s)) return false;
      rec.Module = s;
      return true;
    case 14:
      if (!strItem(s)) return false;
      rec.Category = s;
      return true;
    case 15: case 17:
      if (!strItem(s)) return false;
      (tag == 15 ? file.Description : file.ComputerName) = s;
      isHeader = true;
      return true;
    case 16:
      if (!c.Need(4)) return false;
      file.ProcessId = c.Int32();
      isHeader = true;
      return true;
    case 26: case 27: case 28: case 29: case 30: case 31: case 32: case 33: case 34: case 35: {
      TLogValue v;
      if (tag == 26) {
        if (!c.Need(4)) return false;
        v.Int = c.Int32();
      } else if (tag == 27 || tag == 28) {
        if (!c.Need(8)) return false;
        v.Kind = tag == 27 ? TLogValue::DateTime : TLogValue::Float;
        v.Real = c.Double();
      } else if (tag == 29) {
        if (!c.Need(1)) return false;
        v.Kind = TLogValue::Boolean;
        v.Bool = c.Byte() != 0;
      } else if (tag == 30) {
        v.Kind = TLogValue::String;
        v.Interned = true;
        if (!strItem(v.Text)) return false;
      } else {
        size_t len = size_t(tag - 31);
        if (!c.Need(len)) return false;
        v.Kind = TLogValue::String;
        v.Text = std::string(c.data.substr(c.pos, len));
        c.pos += len;
      }
      rec.Params.push_back(std::move(v));
      return true;
    }
    default:
      file.Error = "unknown tag " + std::to_string(tag);
      return false;
  }
}

}  // namespace

TLogFile ParseLog(std::string_view data) {
  TLogFile file;
  Cursor c{data};
  if (!c.Need(8) || data.substr(0, 4) != std::string_view("qml\xFF", 4)) {
    file.Error = "no header";
    return file;
  }
  c.pos = 4;
  file.Version = c.Int32();
  file.HeaderOk = true;
  TLogRecord rec;
  bool inRecord = false;
  while (c.pos < data.size()) {
    uint8_t tag = c.Byte();
    if (file.Ended) {
      file.Error = "data after the end of the file";
      return file;
    }
    if (tag == 1) {
      if (inRecord) file.Truncated = true;  // a record without its end
      file.Ended = true;
      continue;
    }
    if (tag == 0) {
      file.Records.push_back(std::move(rec));
      rec = TLogRecord();
      inRecord = false;
      continue;
    }
    bool isHeader = false;
    if (!ReadItem(tag, c, file, rec, isHeader)) {
      if (file.Error.empty()) file.Truncated = true;
      return file;
    }
    if (!isHeader) {
      rec.Tags.push_back(tag);
      inRecord = true;
    }
  }
  if (inRecord) file.Truncated = true;
  return file;
}

std::string ReadFileBytes(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TLogFile ReadLogFile(const std::string& fileName) { return ParseLog(ReadFileBytes(fileName)); }

std::vector<std::string> ListLogFiles(const std::string& folder) {
  std::vector<std::string> out;
  if (DIR* d = ::opendir(folder.c_str())) {
    while (dirent* e = ::readdir(d)) {
      std::string n = e->d_name;
      if (n.size() > 4 && n.compare(n.size() - 4, 4, ".qml") == 0) out.push_back(folder + "/" + n);
    }
    ::closedir(d);
  }
  std::sort(out.begin(), out.end());
  return out;
}

TLogTempFolder::TLogTempFolder(const std::string& suffix, bool inMemory) {
  std::string base = "/tmp";
  if (inMemory && ::access("/dev/shm", W_OK | X_OK) == 0) base = "/dev/shm";
  std::string tmpl = base + "/qm-log-test-XXXXXX";
  if (::mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("cannot make a temporary folder");
  FPath = tmpl;
  if (!suffix.empty()) {
    FPath += "/" + suffix;
    std::filesystem::create_directories(FPath);
  }
  FRoot = tmpl;
}

TLogTempFolder::~TLogTempFolder() {
  std::error_code ec;
  std::filesystem::remove_all(FRoot, ec);
}

}  // namespace qmtest
