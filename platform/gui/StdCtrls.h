// The standard controls: the window classes "EDIT" (single-line edit and memo)
// and "LISTBOX" of the window manager, answering the EM_ and LB_ messages, and
// the class library's controls over them (TCustomEdit, TEdit, TCustomMemo,
// TMemo, TCustomListBox, TListBox).
//
// Edit text is held as code points: indexes, lengths, selections and the
// maximum length count code points. A memo separates its lines with CR LF,
// which counts as two characters, as the EM_ messages expect.
#pragma once

#include <memory>

#include "Controls.h"
#include "platform/rtl/StringList.h"

// Edit styles and notifications.
enum : DWORD {
  ES_LEFT = 0x0000, ES_CENTER = 0x0001, ES_RIGHT = 0x0002, ES_MULTILINE = 0x0004, ES_UPPERCASE = 0x0008,
  ES_LOWERCASE = 0x0010, ES_PASSWORD = 0x0020, ES_AUTOVSCROLL = 0x0040, ES_AUTOHSCROLL = 0x0080,
  ES_NOHIDESEL = 0x0100, ES_OEMCONVERT = 0x0400, ES_READONLY = 0x0800, ES_WANTRETURN = 0x1000,
  ES_NUMBER = 0x2000,
};
enum : Word {
  EN_SETFOCUS = 0x0100, EN_KILLFOCUS = 0x0200, EN_CHANGE = 0x0300, EN_UPDATE = 0x0400,
  EN_ERRSPACE = 0x0500, EN_MAXTEXT = 0x0501, EN_HSCROLL = 0x0601, EN_VSCROLL = 0x0602,
};

// Registers the standard window classes (done on first use by the controls).
void RegisterStdControlClasses();

enum TAlignment { taLeftJustify = 0, taRightJustify = 1, taCenter = 2 };
enum TBorderStyle { bsNone_ = 0, bsSingle_ = 1 };
enum TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };
enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

// ---------------------------------------------------------------- edit

class TCustomEdit : public TWinControl {
public:
  explicit TCustomEdit(TComponent* AOwner);
  ~TCustomEdit() override;
  String ClassName() const override { return "TCustomEdit"; }

  int MaxLength() const { return FMaxLength; }
  void SetMaxLength(int v);
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool v);
  char32_t PasswordChar() const { return FPasswordChar; }
  void SetPasswordChar(char32_t v);
  bool HideSelection() const { return FHideSelection; }
  void SetHideSelection(bool v);
  TEditCharCase CharCase() const { return FCharCase; }
  void SetCharCase(TEditCharCase v);
  // bsSingle draws the sunken client edge; bsNone no border.
  bool BorderSingle() const { return FBorderSingle; }
  void SetBorderSingle(bool v);
  bool AutoSelect = true;

  int SelStart();
  void SetSelStart(int v);
  int SelLength();
  void SetSelLength(int v);
  String SelText();
  void SetSelText(const String& v);
  bool Modified();
  void SetModified(bool v);
  bool CanUndo();

  void Clear() { SetText(String()); }
  void ClearSelection() { Perform(WM_CLEAR); }
  void CopyToClipboard() { Perform(WM_COPY); }
  void CutToClipboard() { Perform(WM_CUT); }
  void PasteFromClipboard() { Perform(WM_PASTE); }
  void Undo() { Perform(WM_UNDO); }
  void ClearUndo() { Perform(EM_EMPTYUNDOBUFFER); }
  void SelectAll() { Perform(EM_SETSEL, 0, -1); }

  TNotifyEvent OnChange;

protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void DestroyWnd() override;
  void Dispatch(TMessage& M) override;
  String GetText() const override;
  virtual void Change();
  void DoEnter() override;
  void CMFontChanged(TMessage& M) override;
  void CMColorChanged(TMessage& M) override;
  void CMEnabledChanged(TMessage& M) override;

private:
  LRESULT CtlColor(HDC dc);
  void SyncText();
  int FMaxLength = 0;
  bool FReadOnly = false;
  char32_t FPasswordChar = 0;
  bool FHideSelection = true;
  TEditCharCase FCharCase = ecNormal;
  bool FBorderSingle = true;
  bool FModified = false;
  int FSavedSelStart = 0, FSavedSelLength = 0;
  HBRUSH FBrush = nullptr;
  COLORREF FBrushColor = 0;
};

class TEdit : public TCustomEdit {
public:
  using TCustomEdit::TCustomEdit;
  String ClassName() const override { return "TEdit"; }
};

// ---------------------------------------------------------------- memo

class TCustomMemo;

// The lines of a memo, read from and written to its text.
class TMemoStrings : public TStrings {
public:
  explicit TMemoStrings(TCustomMemo* memo) : FMemo(memo) {}
  String ClassName() const override { return "TMemoStrings"; }
  int Count() const override;
  String Get(int Index) const override;
  void Put(int Index, const String& S) override;
  void Insert(int Index, const String& S) override;
  void Delete(int Index) override;
  void Clear() override;
  void SetText(const String& v) override;

private:
  TCustomMemo* FMemo;
};

class TCustomMemo : public TCustomEdit {
public:
  explicit TCustomMemo(TComponent* AOwner);
  ~TCustomMemo() override;
  String ClassName() const override { return "TCustomMemo"; }

  TStrings& Lines() { return *FLines; }
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment v);
  TScrollStyle ScrollBars() const { return FScrollBars; }
  void SetScrollBars(TScrollStyle v);
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool v);
  bool WantReturns = true;
  bool WantTabs = false;
  // The caret as (column, line).
  TPoint CaretPos();
  void SetCaretPos(TPoint p);

protected:
  void CreateParams(TCreateParams& Params) override;
  void Dispatch(TMessage& M) override;

private:
  std::unique_ptr<TMemoStrings> FLines;
  TAlignment FAlignment = taLeftJustify;
  TScrollStyle FScrollBars = ssNone;
  bool FWordWrap = true;
};

class TMemo : public TCustomMemo {
public:
  using TCustomMemo::TCustomMemo;
  String ClassName() const override { return "TMemo"; }
};
