// A reader of the binary log format, for tests: parses a file into its header
// items and records, with every string reference resolved.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qmtest {

struct TLogValue {
  enum TKind { Integer, DateTime, Float, Boolean, String } Kind = Integer;
  int32_t Int = 0;
  double Real = 0;  // floating point and date-time
  bool Bool = false;
  std::string Text;
  bool Interned = false;  // a string written by id rather than inline
};

struct TLogField {
  std::string Name;
  TLogValue Value;
};

struct TLogRecord {
  std::optional<std::string> Module;
  std::optional<std::string> ThreadName;
  std::optional<std::string> Category;
  std::optional<double> Time;
  std::optional<int32_t> Sequence;
  std::optional<uint32_t> ThreadId;
  uint8_t MessageTag = 0;  // 8, 18 or 19; 0 when the record has no message
  std::string Message;
  std::vector<TLogValue> Params;
  std::vector<TLogField> Fields;  // in file order
  std::vector<uint8_t> Tags;      // the record's item tags in order, string definitions left out

  bool IsException() const { return MessageTag == 19; }
  // The first field of that name, or null.
  const TLogField* Field(std::string_view name) const;
};

struct TLogFile {
  bool HeaderOk = false;  // "qml", 0xFF and a version
  int32_t Version = 0;
  std::optional<std::string> Description;
  std::optional<int32_t> ProcessId;
  std::optional<std::string> ComputerName;
  std::vector<std::string> Strings;  // by id
  std::vector<TLogRecord> Records;   // whole records only
  bool Ended = false;                // the end-of-file tag was read
  bool Truncated = false;            // the data ended inside an item or a record
  std::string Error;                 // a malformed item stopped the reading
};

// Reads as far as the data is sound: a missing end tag or a truncated record ends
// the data; an unknown tag or an undefined string id ends it with Error set.
TLogFile ParseLog(std::string_view data);
TLogFile ReadLogFile(const std::string& fileName);
std::string ReadFileBytes(const std::string& fileName);
// The ".qml" files of a folder, full paths, sorted by name.
std::vector<std::string> ListLogFiles(const std::string& folder);

// A fresh folder under the system's temporary folder, removed with its contents.
class TLogTempFolder {
public:
  // suffix, when given, is a sub-folder (made) that Path() names. inMemory puts
  // the folder on /dev/shm where there is one: quick for thousands of entries.
  explicit TLogTempFolder(const std::string& suffix = "", bool inMemory = false);
  ~TLogTempFolder();
  TLogTempFolder(const TLogTempFolder&) = delete;
  TLogTempFolder& operator=(const TLogTempFolder&) = delete;
  const std::string& Path() const { return FPath; }

private:
  std::string FPath;
  std::string FRoot;
};

}  // namespace qmtest
