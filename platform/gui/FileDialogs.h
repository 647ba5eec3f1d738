// File dialogs: open and save, plain and for pictures, shown as modal windows
// of ours made of the standard controls (folder, list of folders and files,
// file name, file type, preview for pictures). Tests answer Execute through a
// hook; the checks of the options run on the hook's answer as on the user's.
#pragma once

#include <utility>
#include <vector>

#include "Forms.h"

enum : uint32_t {
  ofReadOnly = 0x1, ofOverwritePrompt = 0x2, ofHideReadOnly = 0x4, ofPathMustExist = 0x8, ofFileMustExist = 0x10,
  ofEnableSizing = 0x20,
};
using TOpenOptions = uint32_t;

class TOpenDialog : public TComponent {
public:
  explicit TOpenDialog(TComponent* AOwner);
  String ClassName() const override { return "TOpenDialog"; }
  // The chosen file, with its folder; read as the proposal when the dialog opens.
  String FileName;
  // "Description|*.a;*.b|Description|*.c" pairs; FilterIndex counts from 1.
  String Filter;
  int FilterIndex = 1;
  // Without the dot; added to a name typed without an extension.
  String DefaultExt;
  String InitialDir;
  // The window's caption; empty: "Open" or "Save As".
  String Title;
  TOpenOptions Options = ofHideReadOnly | ofEnableSizing;
  // Shows the dialog; true when a file was chosen (FileName, FilterIndex set).
  virtual bool Execute();
  virtual bool Saving() const { return false; }
  // Checks a chosen name as the dialog does before it closes: the default
  // extension, the folder and file that must exist, the overwrite question
  // (asked through Application()->MessageBox). The full name, or empty when
  // the name is refused.
  String AcceptFileName(const String& Name, const String& Folder) const;
  // The entries of Filter as (description, masks).
  static std::vector<std::pair<String, String>> ParseFilter(const String& Filter);
  // Whether a file name matches masks such as "*.bmp;*.ico" (without regard to case).
  static bool MatchesMasks(const String& Name, const String& Masks);
  TNotifyEvent OnShow, OnClose;
};

class TSaveDialog : public TOpenDialog {
public:
  using TOpenDialog::TOpenDialog;
  String ClassName() const override { return "TSaveDialog"; }
  bool Saving() const override { return true; }
};

// The picture dialogs start with the filter of every graphic class and show
// a preview of the picture under the selection.
class TOpenPictureDialog : public TOpenDialog {
public:
  explicit TOpenPictureDialog(TComponent* AOwner);
  String ClassName() const override { return "TOpenPictureDialog"; }
};

class TSavePictureDialog : public TSaveDialog {
public:
  explicit TSavePictureDialog(TComponent* AOwner);
  String ClassName() const override { return "TSavePictureDialog"; }
};

// Answers Execute instead of showing the dialog (tests): the hook may set
// FileName and FilterIndex and answers whether a file was chosen.
using TFileDialogHook = std::function<bool(TOpenDialog& Dialog)>;
void SetFileDialogHook(TFileDialogHook hook);

// The form a file dialog shows (tests drive it through its controls).
TCustomForm* CurrentFileDialogForm();
