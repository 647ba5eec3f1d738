/*
 * Runs the open and save dialogs as a modal form of ordinary controls and decides which names they
 * may return. Execute either hands the dialog to an installed hook or builds the form and shows
 * it; on both ways the name goes through AcceptFileName, so the options hold for both. Inside the
 * form a new folder, type or typed mask ends in Fill, which reads the folder again, while the OK
 * button and a double click on a file end in Accept. The form leaves its result in Chosen and
 * ChosenFilter, and Execute copies them to the dialog only after mrOk.
 */
#include "FileDialogs.h"

#include <fnmatch.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "ComboBox.h"
#include "ExtCtrls.h"
#include "Pictures.h"
#include "StdCtrls.h"

namespace {

TFileDialogHook g_fileDialogHook;
TCustomForm* g_fileDialogForm = nullptr;

// A folder is listed up to this many entries, so a huge one opens at once.
constexpr size_t kFileDialogMaxEntries = 20000;

// Falls back to the root when the current directory cannot be read, for instance because it was
// deleted.
String FileDialogsCurrentDir() {
  std::error_code ec;
  auto p = std::filesystem::current_path(ec);
  return ec ? String("/") : String(p.string());
}

// The error_code overload answers false for a missing or unreadable path instead of throwing.
bool FileDialogsIsDir(const String& path) {
  std::error_code ec;
  return std::filesystem::is_directory(std::filesystem::path(path), ec);
}

// An absolute name replaces the folder: "/home/a" with "b.txt" gives "/home/a/b.txt", with
// "/tmp/x" just "/tmp/x".
String FileDialogsJoin(const String& folder, const String& name) {
  if (!name.empty() && name[0] == '/') return name;
  return IncludeTrailingPathDelimiter(folder) + name;
}

// Works on the text alone, without following links: "/home/a/.." becomes "/home/" and then
// "/home". The root keeps its slash, and an empty path becomes the root.
String FileDialogsNormal(const String& path) {
  String p = std::filesystem::path(path).lexically_normal().string();
  if (p.size() > 1 && p.back() == '/') p.pop_back();
  return p.empty() ? String("/") : p;
}

// Brackets do not count, so "a[1].txt" is still taken as a file name by Accept.
bool FileDialogsHasWildcard(const String& s) { return s.find_first_of("*?") != String::npos; }

// The dialog's window: where it is, what is there, the name and the type.
class TFileDialogForm : public TForm {
public:
  // The controls come first and the start folder last: GoTo fills the list, which needs FTypes,
  // FFilters and, for pictures, FPreview to exist.
  explicit TFileDialogForm(TOpenDialog& d) : TForm(nullptr), FDialog(d) {
    SetBorderStyle(bsDialog);
    SetText(!d.Title.empty() ? d.Title : d.Saving() ? String("Save As") : String("Open"));
    Position = poScreenCenter;
    bool picture = dynamic_cast<TOpenPictureDialog*>(&d) || dynamic_cast<TSavePictureDialog*>(&d);
    int listWidth = 360, previewWidth = picture ? 150 : 0;
    // 12 + 360 + 12 = 384 for a plain dialog, 12 + 360 + 8 + 150 + 12 = 542 with the preview.
    int clientWidth = 12 + listWidth + (picture ? 8 + previewWidth : 0) + 12;

    Label(d.Saving() ? "Save &in:" : "Look &in:", 12, 15);
    FFolderEdit = new TEdit(this);
    FFolderEdit->SetName("Folder");
    FFolderEdit->SetBounds(80, 12, clientWidth - 80 - 12 - 36, 23);
    FFolderEdit->SetParent(this);
    FUp = new TButton(this);
    FUp->SetName("Up");
    FUp->SetCaption("Up");
    FUp->SetBounds(clientWidth - 12 - 30, 12, 30, 23);
    FUp->SetParent(this);
    // Going up is done on the text: "/home/a/.." normalises to "/home", and at the root it stays
    // "/".
    FUp->OnClick = [this](TObject*) { GoTo(FileDialogsNormal(FFolder + "/..")); };

    FList = new TListBox(this);
    FList->SetName("Files");
    FList->SetBounds(12, 44, listWidth, 220);
    FList->SetParent(this);
    FList->OnClick = [this](TObject*) { ListChosen(false); };
    FList->OnDblClick = [this](TObject*) { ListChosen(true); };
    if (picture) {
      auto* frame = new TPanel(this);
      frame->SetBevelOuter(bvLowered);
      frame->SetCaption("");
      frame->SetBounds(12 + listWidth + 8, 44, previewWidth, 150);
      frame->SetParent(this);
      FPreview = new TImage(frame);
      FPreview->SetAlign(alClient);
      FPreview->SetCenter(true);
      FPreview->SetProportional(true);
      FPreview->SetStretch(true);
      FPreview->SetParent(frame);
      FPreviewSize = new TLabel(this);
      FPreviewSize->SetName("PictureSize");
      FPreviewSize->SetBounds(12 + listWidth + 8, 200, previewWidth, 16);
      FPreviewSize->SetParent(this);
    }

    Label("File &name:", 12, 279);
    FName = new TEdit(this);
    FName->SetName("FileName");
    // Leaves 8 pixels before the 75 wide buttons: 189 in a plain dialog, 347 with the preview.
    int fieldWidth = clientWidth - 100 - 8 - 75 - 12;
    FName->SetBounds(100, 276, fieldWidth, 23);
    FName->SetParent(this);
    Label("Files of &type:", 12, 310);
    FTypes = new TComboBox(this);
    FTypes->SetName("FileType");
    FTypes->SetStyle(csDropDownList);
    FTypes->SetBounds(100, 307, fieldWidth, 23);
    FTypes->SetParent(this);
    FFilters = TOpenDialog::ParseFilter(d.Filter);
    // Masks clamps its index to the size of FFilters, so the list must hold at least one entry.
    if (FFilters.empty()) FFilters.push_back({"All files (*)", "*"});
    for (auto& f : FFilters) FTypes->Items().Add(f.first);
    // From the 1-based FilterIndex to the 0-based item: with three filters, 2 selects item 1,
    // while 0 or 4 falls back to the first.
    int index = d.FilterIndex >= 1 && d.FilterIndex <= int(FFilters.size()) ? d.FilterIndex - 1 : 0;
    FTypes->SetItemIndex(index);
    FTypes->OnChange = [this](TObject*) { Fill(); };

    auto* ok = new TButton(this);
    ok->SetName("OK");
    ok->SetCaption(d.Saving() ? "&Save" : "&Open");
    ok->SetDefault(true);
    ok->SetBounds(clientWidth - 12 - 75, 276, 75, 25);
    ok->SetParent(this);
    ok->OnClick = [this](TObject*) { Accept(); };
    auto* cancel = new TButton(this);
    cancel->SetName("Cancel");
    cancel->SetCaption("Cancel");
    cancel->Cancel = true;
    cancel->ModalResult = mrCancel;
    cancel->SetBounds(clientWidth - 12 - 75, 307, 75, 25);
    cancel->SetParent(this);
    HandleNeeded();  // the client size needs the frame the window has
    SetClientSize(clientWidth, 344);

    String start = d.InitialDir;
    String proposal = d.FileName;
    // InitialDir wins over the folder of the proposed name. Whichever was taken, a folder that
    // does not exist is replaced by the current directory.
    if (start.empty() && !ExtractFilePath(proposal).empty()) start = ExtractFilePath(proposal);
    if (start.empty() || !FileDialogsIsDir(start)) start = FileDialogsCurrentDir();
    FName->SetText(ExtractFileName(proposal));
    GoTo(FileDialogsNormal(start));
  }
  String ClassName() const override { return "TFileDialogForm"; }
  // SetActiveControl throws for a control that cannot take the focus, so it waits until
  // ShowTopLevel has made the form and its children showing. WMActivate then focuses the field
  // when the window becomes active.
  void DoShow() override {
    SetActiveControl(FName);
    FName->SelectAll();
    TForm::DoShow();
  }
  // Set by Accept just before it closes the form; it means something only when ShowModal returned
  // mrOk.
  String Chosen;
  int ChosenFilter = 1;

private:
  void Label(const String& caption, int x, int y) {
    auto* l = new TLabel(this);
    l->SetCaption(caption);
    l->SetLeft(x);
    l->SetTop(y);
    l->SetParent(this);
  }

  // The callers pass a path through FileDialogsNormal first, so FFolder has no trailing slash
  // except at the root.
  void GoTo(const String& folder) {
    FFolder = folder;
    FFolderEdit->SetText(folder);
    Fill();
  }

  String Masks() const {
    if (!FMask.empty()) return FMask;
    // No selection (-1) counts as the first type.
    int i = std::clamp(FTypes->ItemIndex(), 0, int(FFilters.size()) - 1);
    return FFilters[size_t(i)].second;
  }

  // Folders first, then the files of the chosen type, each by name; hidden
  // entries (a leading dot) are left out.
  void Fill() {
    std::vector<String> dirs, files;
    std::error_code ec;
    // A folder that cannot be opened sets ec, the loop does not run and the list is simply empty.
    std::filesystem::directory_iterator it(std::filesystem::path(FFolder), ec), end;
    String masks = Masks();
    // The limit counts entries read, hidden and filtered ones included, so fewer rows may appear.
    // A read error ends the loop but keeps what was gathered.
    for (size_t n = 0; !ec && it != end && n < kFileDialogMaxEntries; it.increment(ec), ++n) {
      String name = it->path().filename().string();
      if (name.empty() || name[0] == '.') continue;
      // Has its own error code, so one entry that cannot be examined does not end the whole
      // listing.
      std::error_code e2;
      // The trailing slash is how ListChosen tells a folder from a file; a file name cannot
      // contain one.
      if (it->is_directory(e2)) dirs.push_back(name + "/");
      else if (TOpenDialog::MatchesMasks(name, masks)) files.push_back(name);
    }
    auto byName = [](const String& a, const String& b) { return CompareText(a, b) < 0; };
    std::sort(dirs.begin(), dirs.end(), byName);
    std::sort(files.begin(), files.end(), byName);
    FList->Items().BeginUpdate();
    FList->Items().Clear();
    for (auto& s : dirs) FList->Items().Add(s);
    for (auto& s : files) FList->Items().Add(s);
    FList->Items().EndUpdate();
    // The selection went with the old rows, so the preview is emptied too.
    ShowPreview(String());
  }

  // A single click on a file proposes and previews it, a double click accepts it as well. A folder
  // reacts only to the double click, so a single one leaves the typed name alone.
  void ListChosen(bool open) {
    int i = FList->ItemIndex();
    if (i < 0) return;
    String entry = FList->Items()[i];
    if (!entry.empty() && entry.back() == '/') {
      // "docs/" in "/home/a" joins to "/home/a/docs/" and is normalised to "/home/a/docs".
      if (open) GoTo(FileDialogsNormal(FileDialogsJoin(FFolder, entry)));
      return;
    }
    FName->SetText(entry);
    ShowPreview(FileDialogsJoin(FFolder, entry));
    if (open) Accept();
  }

  // A picture that does not load shows nothing; the dialog goes on.
  void ShowPreview(const String& file) {
    // Only picture dialogs have a preview. FPreviewSize is made together with it, so this one test
    // covers both.
    if (!FPreview) return;
    try {
      // Clearing takes the same path as a failed load, so picture and caption are reset in one
      // place.
      if (file.empty()) throw EInvalidGraphic("");
      FPreview->Picture().LoadFromFile(file);
      FPreviewSize->SetCaption(Format("%d x %d", FPreview->Picture().Width(), FPreview->Picture().Height()));
    } catch (const Exception&) {
      FPreview->Picture().Assign(nullptr);
      FPreviewSize->SetCaption("");
    }
  }

  // The name typed or chosen: a folder opens, masks filter, a file is checked
  // by the dialog's options and closes the dialog.
  void Accept() {
    String name = Trim(FName->Text());
    if (name.empty()) return;
    String full = FileDialogsJoin(FFolder, name);
    // Tested before the disk is asked: a name with wildcards filters the list and never closes the
    // dialog.
    if (FileDialogsHasWildcard(name)) {
      FMask = name;
      FName->SetText("");
      Fill();
      return;
    }
    // Typing ".." in "/home/a" lands here and opens "/home".
    if (FileDialogsIsDir(full)) {
      FName->SetText("");
      GoTo(FileDialogsNormal(full));
      return;
    }
    // Empty means refused, after AcceptFileName has shown its message or question; the dialog
    // stays open with the name still in the field.
    String accepted = FDialog.AcceptFileName(name, FFolder);
    if (accepted.empty()) return;
    Chosen = accepted;
    ChosenFilter = FTypes->ItemIndex() + 1;
    // Only asks to close: the loop in ShowModal sees the result and ends after CloseQuery and
    // DoClose agree.
    SetModalResult(mrOk);
  }

  // The dialog must outlive the form, which holds because Execute keeps the form on its own stack.
  TOpenDialog& FDialog;
  std::vector<std::pair<String, String>> FFilters;
  // FMask is empty until a name with wildcards is typed.
  String FFolder, FMask;
  TEdit* FFolderEdit = nullptr;
  TButton* FUp = nullptr;
  TListBox* FList = nullptr;
  TEdit* FName = nullptr;
  TComboBox* FTypes = nullptr;
  TImage* FPreview = nullptr;
  TLabel* FPreviewSize = nullptr;
};

}  // namespace

// The hook stays for later calls of Execute; setting an empty one brings the real dialog back.
void SetFileDialogHook(TFileDialogHook hook) { g_fileDialogHook = std::move(hook); }
// Null while no dialog is up; with nested dialogs it is the innermost one.
TCustomForm* CurrentFileDialogForm() { return g_fileDialogForm; }

TOpenDialog::TOpenDialog(TComponent* AOwner) : TComponent(AOwner) {}

// Cuts at each bar, then pairs the parts: "Text|*.txt|All|" gives (Text, *.txt) and (All, *). An
// empty filter yields one part, hence no pair.
std::vector<std::pair<String, String>> TOpenDialog::ParseFilter(const String& Filter) {
  std::vector<std::pair<String, String>> out;
  std::vector<String> parts;
  size_t start = 0;
  for (;;) {
    size_t bar = Filter.find('|', start);
    parts.push_back(Filter.substr(start, bar == String::npos ? String::npos : bar - start));
    if (bar == String::npos) break;
    start = bar + 1;
  }
  // A last part without a partner is dropped, and so is a pair with both halves empty.
  for (size_t i = 0; i + 1 < parts.size(); i += 2)
    if (!parts[i].empty() || !parts[i + 1].empty()) out.push_back({parts[i], parts[i + 1].empty() ? "*" : parts[i + 1]});
  return out;
}

// Tries the masks from left to right: for "A.ICO" and "*.bmp; *.ico" the first fails and the
// second, trimmed, matches without regard to case. An empty mask matches nothing.
bool TOpenDialog::MatchesMasks(const String& Name, const String& Masks) {
  size_t start = 0;
  for (;;) {
    size_t semi = Masks.find(';', start);
    String mask = Trim(Masks.substr(start, semi == String::npos ? String::npos : semi - start));
    // "*.*" means every file, with an extension or not
    if (mask == "*.*" || mask == "*") return true;
    if (!mask.empty() && fnmatch(mask.c_str(), Name.c_str(), FNM_CASEFOLD) == 0) return true;
    if (semi == String::npos) return false;
    start = semi + 1;
  }
}

String TOpenDialog::AcceptFileName(const String& Name, const String& Folder) const {
  String full = FileDialogsNormal(FileDialogsJoin(Folder.empty() ? FileDialogsCurrentDir() : Folder, Name));
  // Comes before the checks, so they and the overwrite question concern the final name: with
  // "txt", "notes" becomes "notes.txt" and "notes.md" stays.
  if (!DefaultExt.empty() && ExtractFileExt(full).empty()) full += "." + DefaultExt;
  String caption = !Title.empty() ? Title : Saving() ? String("Save As") : String("Open");
  String folder = ExtractFilePath(full);
  // A file that must exist needs its folder too, so either option reports a missing folder first.
  if ((Options & (ofPathMustExist | ofFileMustExist)) && !FileDialogsIsDir(folder)) {
    Application()->MessageBox(full + "\nPath does not exist.\nCheck the path and try again.", caption,
                              MB_OK | MB_ICONWARNING);
    return String();
  }
  bool exists = FileExists(full);
  if ((Options & ofFileMustExist) && !exists) {
    Application()->MessageBox(full + "\nFile not found.\nCheck the file name and try again.", caption,
                              MB_OK | MB_ICONWARNING);
    return String();
  }
  // The box is the last condition, so it appears only for an existing file in a save dialog that
  // asks for it. The second button, No, is the default, and anything but Yes refuses the name.
  if (Saving() && (Options & ofOverwritePrompt) && exists &&
      Application()->MessageBox(full + " already exists.\nDo you want to replace it?", caption,
                                MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES)
    return String();
  return full;
}

bool TOpenDialog::Execute() {
  if (g_fileDialogHook) {
    // Holds the proposal, so that a hook's choice refused by the checks leaves FileName and
    // FilterIndex as they were.
    TOpenDialog answer(nullptr);
    answer.FileName = FileName;
    answer.FilterIndex = FilterIndex;
    answer.Filter = Filter;
    answer.InitialDir = InitialDir;
    if (!g_fileDialogHook(*this)) return false;
    // the hook's choice passes the same checks as the user's
    String full = AcceptFileName(FileName, InitialDir);
    if (full.empty()) {
      FileName = answer.FileName;
      FilterIndex = answer.FilterIndex;
      return false;
    }
    FileName = full;
    return true;
  }
  TFileDialogForm f(*this);
  // A dialog opened while another is up puts the outer form back when it ends.
  TCustomForm* outer = g_fileDialogForm;
  g_fileDialogForm = &f;
  int result;
  try {
    // The form has already read its texts, filter and folder from the dialog, so changes made here
    // do not reach its controls. Options are read later, by AcceptFileName.
    if (OnShow) OnShow(this);
    result = f.ShowModal();
  } catch (...) {
    // The form is destroyed as the exception leaves; without this CurrentFileDialogForm would
    // return a dangling pointer.
    g_fileDialogForm = outer;
    throw;
  }
  g_fileDialogForm = outer;
  // Runs for a cancelled dialog too, and before the chosen name is copied to FileName.
  if (OnClose) OnClose(this);
  if (result != mrOk) return false;
  FileName = f.Chosen;
  FilterIndex = f.ChosenFilter;
  return true;
}

TOpenPictureDialog::TOpenPictureDialog(TComponent* AOwner) : TOpenDialog(AOwner) {
  Filter = GraphicFilter(nullptr);
}

TSavePictureDialog::TSavePictureDialog(TComponent* AOwner) : TSaveDialog(AOwner) {
  Filter = GraphicFilter(nullptr);
}
