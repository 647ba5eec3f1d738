// A private folder per test for database files, and a data link that records
// the events it hears.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/db/SQLiteDB.h"

// Declare it before any connection to a file inside it: destruction runs in reverse order, so the
// connection goes before the folder is removed.
class TDBTestFolder {
public:
  TDBTestFolder() {
    // mkdtemp overwrites the six trailing X's in place, so it needs a writable string.
    std::string tmpl = (std::filesystem::temp_directory_path() / "qm-db-XXXXXX").string();
    Path = mkdtemp(tmpl.data());
  }
  ~TDBTestFolder() {
    std::error_code ec;
    // With the error_code overload a failed removal does not throw out of the destructor.
    std::filesystem::remove_all(Path, ec);
  }
  std::string File(const char* AName) const { return (std::filesystem::path(Path) / AName).string(); }
  std::string Path;
};

class TRecordingLink : public TDataLink {
public:
  std::vector<std::string> Events;

protected:
  void ActiveChanged() override { Events.push_back(Active() ? "Active" : "Inactive"); }
  void CheckBrowseMode() override { Events.push_back("CheckBrowseMode"); }
  // A change of one record's values alone names the record.
  void DataSetChanged() override {
    // Positions count from zero, so a change to the last of four records logs
    // "DataSetChanged(record 3)"; a negative position names no single record.
    int APosition = DataSet()->ChangedRecordPosition();
    Events.push_back(APosition < 0 ? "DataSetChanged" : "DataSetChanged(record " + std::to_string(APosition) + ")");
  }
  void DataSetScrolled(int Distance) override { Events.push_back("Scrolled(" + std::to_string(Distance) + ")"); }
  void EditingChanged() override { Events.push_back(Editing() ? "Editing" : "NotEditing"); }
  void RecordChanged(TField* Field) override {
    // Edit passes a null field and logs the bare name; writing qty logs "RecordChanged(qty)".
    Events.push_back(Field ? "RecordChanged(" + Field->FieldName() + ")" : "RecordChanged");
  }
  void UpdateData() override { Events.push_back("UpdateData"); }
  void FocusControl(TField* Field) override { Events.push_back("Focus(" + Field->FieldName() + ")"); }
};
