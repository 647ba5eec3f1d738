// The mask editor's modes: the classic fixed-position mask, a regular
// expression, and a regular expression that completes its forced literals.
//
// The expression modes derive Head (the text before the caret) from the
// editor's text before every key by feeding it into the engine from the
// start: the caret may have moved by mouse, by code or by a paste in the
// meantime, and feeding from the start is what keeps the engine's state equal
// to Head without trusting any earlier bookkeeping. Texts here are short
// masks; a long pasted text is fed once, in time linear in its length.
#include <algorithm>

#include "editors/qcMaskEdit.h"
#include "platform/gui/Windows.h"

namespace qcMaskEditModes {

// Carets, selection lengths and mask positions count characters, not bytes, so the modes index
// UTF-32 text and go back to UTF-8 only to hand text to the editor.
std::u32string U(const String& S) { return Utf8ToUtf32(S); }
String S(const std::u32string& U) { return Utf32ToUtf8(U); }

// The characters [AFrom, ATo) of AText, clamped.
std::u32string Part(const std::u32string& AText, int AFrom, int ATo) {
  // AFrom is clamped first and ATo then against it, so a reversed range gives an empty string
  // instead of a negative length. On "abc", Part(2, 9) gives "c" and Part(5, 1) becomes (3, 3),
  // which is empty.
  int ACount = int(AText.size());
  AFrom = std::clamp(AFrom, 0, ACount);
  ATo = std::clamp(ATo, AFrom, ACount);
  return AText.substr(size_t(AFrom), size_t(ATo - AFrom));
}

}  // namespace qcMaskEditModes

using qcMaskEditModes::Part;
using qcMaskEditModes::S;
using qcMaskEditModes::U;

// ================================================================ common

TqcMaskEditCustomMode::TqcMaskEditCustomMode(TqcCustomMaskEdit* AEdit, TqcCustomMaskEditProperties* AProperties)
    : FEdit(AEdit), FProperties(AProperties) {
  // Properties may be null; the case and echo mode then keep their initial values.
  if (FProperties) {
    FCharCase = FProperties->CharCase();
    FEchoMode = FProperties->EchoMode();
  }
}

TqcMaskEditCustomMode::~TqcMaskEditCustomMode() = default;

void TqcMaskEditCustomMode::SetMask(const String& Value) { FMask = Value; }

// Null detaches the properties but keeps the case and echo mode last copied from them.
void TqcMaskEditCustomMode::SetProperties(TqcCustomMaskEditProperties* Value) {
  FProperties = Value;
  if (!FProperties) return;
  FCharCase = FProperties->CharCase();
  FEchoMode = FProperties->EchoMode();
}

// The readers below answer with an empty text or 0 when there is no editor or no inner edit, so
// the key methods need no null checks of their own.
String TqcMaskEditCustomMode::EditText() const { return FEdit ? FEdit->InnerText() : String(); }

int TqcMaskEditCustomMode::SelStart() const {
  IqcInnerTextEdit* AInner = FEdit ? FEdit->InnerTextEdit() : nullptr;
  return AInner ? AInner->GetSelStart() : 0;
}

int TqcMaskEditCustomMode::SelLength() const {
  IqcInnerTextEdit* AInner = FEdit ? FEdit->InnerTextEdit() : nullptr;
  return AInner ? AInner->GetSelLength() : 0;
}

void TqcMaskEditCustomMode::SetSelection(int AStart, int ALength) {
  if (FEdit) FEdit->SetInnerSelection(AStart, ALength);
}

bool TqcMaskEditCustomMode::IsEditFocusedAndMasked() const {
  return FEdit && FEdit->IsEditFocused() && FEdit->IsMasked();
}

void TqcMaskEditCustomMode::Beep() const {
  if (FEdit) FEdit->BeepOnMaskError();
}

// ================================================================ standard mode

TqcMaskEditStandardMode::TqcMaskEditStandardMode(TqcCustomMaskEdit* AEdit, TqcCustomMaskEditProperties* AProperties)
    : TqcMaskEditCustomMode(AEdit, AProperties), FStandardMask(std::make_unique<TqcStandardMask>()) {}

TqcMaskEditStandardMode::~TqcMaskEditStandardMode() = default;

// FMask keeps the value as given, while the standard mask gets an empty string when the value is
// no mask text. The edit value is marked for an update except while the editor is loading; without
// an editor it is marked too.
void TqcMaskEditStandardMode::SetMask(const String& Value) {
  TqcMaskEditCustomMode::SetMask(Value);
  FStandardMask->SetMask(qcIsEditMaskText(Value) ? Value : String());
  NeedUpdateEditValue = !(FEdit && (FEdit->ComponentState() & csLoading));
}

// Positions outside the mask count as not literal, so the loops that skip literals stop at either
// end.
bool TqcMaskEditStandardMode::IsLiteralAt(int AIndex) const {
  return AIndex >= 0 && AIndex < FStandardMask->Count() && FStandardMask->Items(AIndex).IsLiteral();
}

// The text is formatted only when its character count differs from the mask's, so that index i of
// the text can be read as position i of the mask. A text that has the right length is taken as it
// stands.
std::u32string TqcMaskEditStandardMode::FittedText() {
  String AText = EditText();
  if (int(Utf8Length(AText)) != FStandardMask->Count()) FStandardMask->Format(AText, true);
  return U(AText);
}

// Puts the caret at APos and, in a focused masked editor, selects the character there, so that
// typing replaces it. At the end of the mask there is nothing to select and a bare caret remains:
// with 10 positions, SelectAt(12) clamps to 10 and selects nothing.
void TqcMaskEditStandardMode::SelectAt(int APos) {
  int ACount = FStandardMask->Count();
  APos = std::clamp(APos, 0, ACount);
  // The overwrite look: the character at the caret is selected.
  bool ASelect = APos < ACount && IsEditFocusedAndMasked();
  SetSelection(APos, ASelect ? 1 : 0);
  // Remembering the position lets CollapseOverwriteSelection tell this selection from one the user
  // made.
  FOverwritePos = ASelect ? APos : -1;
}

// Turns the one-character overwrite selection back into a caret before a Shift key extends the
// selection. A longer selection, or one that starts elsewhere, belongs to the user and stays. The
// position is forgotten in both cases, so a later one-character selection at the same place is not
// collapsed by mistake.
void TqcMaskEditStandardMode::CollapseOverwriteSelection() {
  if (SelLength() == 1 && SelStart() == FOverwritePos) SetSelection(FOverwritePos, 0);
  FOverwritePos = -1;
}

// The text is set only when it differs, and the caret after it, since ACaret is a position in the
// new text.
void TqcMaskEditStandardMode::ApplyText(const std::u32string& AText, int ACaret) {
  if (!FEdit) return;
  String ANew = S(AText);
  if (ANew != EditText()) FEdit->SetInnerText(ANew);
  SelectAt(ACaret);
}

// Returns -1 when nothing but literals lies to the left; callers must test for that. In "(12)",
// with literals at 0 and 3, the position left of 1 is -1 and the one left of 4 is 2.
int TqcMaskEditStandardMode::PositionLeftOf(int APos) const {
  int P = APos - 1;
  while (P >= 0 && IsLiteralAt(P)) --P;
  return P;
}

// Returns the mask's count when no editable position follows. In "12/34" the position right of 1
// is 3, since the slash at 2 is skipped.
int TqcMaskEditStandardMode::PositionRightOf(int APos) const {
  int ACount = FStandardMask->Count();
  int P = APos + 1;
  while (P < ACount && IsLiteralAt(P)) ++P;
  return std::min(P, ACount);
}

// Counts on the start that BeforePaste stored: by now the selection has moved. The caret goes
// behind the pasted characters and past literals that follow them, but not beyond the mask.
void TqcMaskEditStandardMode::AfterPaste() {
  int ACount = FStandardMask->Count();
  int P = std::min(FBeforePasteSelStart + ClipboardTextLength, ACount);
  while (P < ACount && IsLiteralAt(P)) ++P;
  SelectAt(P);
}

String TqcMaskEditStandardMode::GetEmptyString() { return FStandardMask->GetEmptyEditValue(); }

// Format works in place, so the text is copied into Result first.
void TqcMaskEditStandardMode::GetFormattedText(const String& Text, String& Result) {
  Result = Text;
  FStandardMask->Format(Result, true);
}

// Literals before the caret do not count, as there is nothing to edit among them. A selection of
// one character is the overwrite look and still passes for a caret; a longer one does not.
bool TqcMaskEditStandardMode::IsCursorBegin() {
  if (SelLength() > 1) return false;
  int AStart = SelStart();
  for (int i = 0; i < AStart; ++i)
    if (!IsLiteralAt(i)) return false;
  return true;
}

bool TqcMaskEditStandardMode::IsCursorEnd() { return SelStart() >= FStandardMask->Count(); }

// An empty mask accepts everything. Otherwise the text must pass the mask's full check and hold no
// blank at a required position; failing that, the untouched empty mask still passes when the
// properties ignore blanks. The blank test reads the text as given, not the copy handed to
// IsFullValid.
bool TqcMaskEditStandardMode::IsValid(const String& Text) {
  if (FStandardMask->Count() == 0) return true;
  String AText = Text;
  if (FStandardMask->IsFullValid(AText) && !IsRequiredPositionBlank(Text)) return true;
  return FProperties && FProperties->IgnoreMaskBlank() && Text == FStandardMask->GetEmptyDisplayText();
}

bool TqcMaskEditStandardMode::IsRequiredPositionBlank(const String& Text) const {
  // A position that takes any character also takes the blank; it is still empty.
  std::u32string AText = U(Text);
  for (size_t i = 0; i < AText.size() && int(i) < FStandardMask->Count(); ++i) {
    // Only items of this class are tested; for others the cast gives null and the position is
    // passed over. Positions beyond the shorter of text and mask are not looked at.
    auto* AItem = dynamic_cast<const TqcStandardMaskManyItem*>(&FStandardMask->Items(int(i)));
    if (AItem && !AItem->Optional && AText[i] == FStandardMask->Blank) return true;
  }
  return false;
}

// A click leaves an empty selection, which becomes the overwrite look. A selection dragged with
// the mouse is left alone.
void TqcMaskEditStandardMode::AfterMouseAction() {
  if (!IsEditFocusedAndMasked() || SelLength() != 0) return;
  SelectAt(SelStart());
}

// Selects as many characters as the paste brings, so that they overwrite instead of pushing the
// rest along; the text has to keep the mask's length. With 10 positions, the caret at 7 and 5
// characters to paste, the room is 3 and 3 are selected.
void TqcMaskEditStandardMode::BeforePaste() {
  FBeforePasteSelStart = SelStart();
  int ARoom = std::max(FStandardMask->Count() - FBeforePasteSelStart, 0);
  SetSelection(FBeforePasteSelStart, std::min(ClipboardTextLength, ARoom));
}

// A caret or overwrite selection first moves to the editable position on its left, and PressDelete
// then blanks what is selected there. SelectAt has to come first, because PressDelete reads the
// selection anew. A longer selection is blanked where it is.
bool TqcMaskEditStandardMode::PressBackspace() {
  if (SelLength() <= 1) {
    int P = PositionLeftOf(SelStart());
    // Nothing before the caret to delete.
    if (P < 0) return false;
    SelectAt(P);
  }
  return PressDelete();
}

// Deleting writes blanks and shifts nothing, so the later characters keep their positions and the
// literals stay. Returning false means the mode did the work and the edit must not handle the key
// as well.
bool TqcMaskEditStandardMode::PressDelete() {
  std::u32string AText = FittedText();
  int ACount = int(AText.size());
  int AStart = std::clamp(SelStart(), 0, ACount);
  // An empty selection deletes the one character at the caret.
  int AEnd = std::min(AStart + std::max(SelLength(), 1), ACount);
  if (AStart >= ACount) return false;
  for (int i = AStart; i < AEnd; ++i)
    if (!IsLiteralAt(i)) AText[size_t(i)] = FStandardMask->Blank;
  ApplyText(AText, AStart);
  return false;
}

// With Shift the edit extends the selection itself, which is why the overwrite selection is
// collapsed and true returned. Without it the caret goes behind the last position, with nothing
// selected.
bool TqcMaskEditStandardMode::PressEnd() {
  if (FEdit && FEdit->ShiftDown) {
    CollapseOverwriteSelection();
    return true;
  }
  SetSelection(FStandardMask->Count(), 0);
  return false;
}

bool TqcMaskEditStandardMode::PressHome() {
  if (FEdit && FEdit->ShiftDown) {
    CollapseOverwriteSelection();
    return true;
  }
  // Home goes to the first editable position; with "(" at 0 that is 1.
  int P = 0;
  while (P < FStandardMask->Count() && IsLiteralAt(P)) ++P;
  SelectAt(P);
  return false;
}

bool TqcMaskEditStandardMode::CursorLeft() {
  int AStart = SelStart(), ALength = SelLength();
  if (FEdit && FEdit->ShiftDown) {
    // The selection grows from the caret, not from the selected character.
    CollapseOverwriteSelection();
    return true;
  }
  // A longer selection collapses to its start without a further step, as in an ordinary edit.
  if (ALength > 1) {
    SelectAt(AStart);
    return false;
  }
  // With no editable position to the left, the current one is selected again.
  int P = PositionLeftOf(AStart);
  SelectAt(P < 0 ? AStart : P);
  return false;
}

bool TqcMaskEditStandardMode::CursorRight() {
  int AStart = SelStart(), ALength = SelLength();
  if (FEdit && FEdit->ShiftDown) {
    CollapseOverwriteSelection();
    return true;
  }
  if (ALength > 1) {
    // The caret goes to the end of the selection, then back over the literals that end it. With
    // the first three characters of "12/34" selected, P starts at 3 and steps back over the slash
    // to 2; a character typed there skips to 3 anyway.
    int P = AStart + ALength;
    while (P > AStart && IsLiteralAt(P - 1)) --P;
    SelectAt(P);
    return false;
  }
  if (AStart >= FStandardMask->Count()) return false;
  SelectAt(PositionRightOf(AStart));
  return false;
}

// Works out the new text itself, so it returns false in every case. The caret may stand on a
// literal: P is the next editable position, and with none left the key is dropped. In "1_/__" with
// the caret at 1, typing 2 gives "12/__"; the caret would be 2, but the slash moves it on to 3.
bool TqcMaskEditStandardMode::PressSymbol(char32_t& Ch) {
  std::u32string AText = FittedText();
  int ACount = int(AText.size());
  int AStart = SelStart(), ALength = SelLength();
  if (ACount == 0 || AStart >= ACount) return false;
  int P = AStart;
  while (P < ACount && IsLiteralAt(P)) ++P;
  if (P >= ACount) return false;
  // Check gets a copy, and it is this copy that goes into the text. It is tested before the
  // selection is cleared, so a refused character changes nothing.
  char32_t AChar = Ch;
  if (!FStandardMask->Items(P).Check(AChar)) {
    Beep();
    return false;
  }
  // Typing over a longer selection clears it first.
  if (ALength > 1)
    for (int i = AStart; i < std::min(AStart + ALength, ACount); ++i)
      if (!IsLiteralAt(i)) AText[size_t(i)] = FStandardMask->Blank;
  AText[size_t(P)] = AChar;
  int ACaret = P + 1;
  while (ACaret < ACount && IsLiteralAt(ACaret)) ++ACaret;
  ApplyText(AText, ACaret);
  return false;
}

void TqcMaskEditStandardMode::SetText(const String& Value) {
  // The editor fitted the text to the mask already.
  (void)Value;
}

// The caret is read before the text is replaced and set again after it, so that formatting does
// not move it.
void TqcMaskEditStandardMode::UpdateEditValue() {
  if (!FEdit) return;
  String AText = EditText(), AFormatted;
  GetFormattedText(AText, AFormatted);
  int AStart = SelStart();
  if (AFormatted != AText) FEdit->SetInnerText(AFormatted, false);
  SelectAt(AStart);
  NeedUpdateEditValue = false;
}

void TqcMaskEditStandardMode::ApplyEmptyEditValue() {
  if (!NeedUpdateEditValue || !FEdit) return;
  // Cleared before the value is set, so a call that comes back here from SetEditValue returns at
  // once.
  NeedUpdateEditValue = false;
  FEdit->SetEditValue(Variant(GetEmptyString()));
}

// The text is fitted to the mask first, because GetEditValue takes it position by position; the
// result is what that function makes of it. The flag passed to Format is off when the properties
// ask for a changed character case.
void TqcMaskEditStandardMode::GetDisplayText(const String& Text, String& Result) {
  String AText = Text;
  FStandardMask->Format(AText, !FProperties || FProperties->CharCase() == ecNormal);
  Result = FStandardMask->GetEditValue(AText);
}

// ================================================================ expression mode

TqcMaskEditRegExprMode::TqcMaskEditRegExprMode(TqcCustomMaskEdit* AEdit, TqcCustomMaskEditProperties* AProperties)
    : TqcMaskEditCustomMode(AEdit, AProperties) {}

TqcMaskEditRegExprMode::~TqcMaskEditRegExprMode() = default;

// Key methods test this first and otherwise return true, which leaves the key to the plain edit.
bool TqcMaskEditRegExprMode::IsCompiled() const { return FRegExpr && FRegExpr->IsCompiled(); }

// The two case options are set before Compile. Without properties the expression ignores case and
// folds nothing, the same default that SameChar and SetProperties use. If Compile throws, the
// unique_ptr frees the half-made engine.
std::unique_ptr<TqcRegExpr> TqcMaskEditRegExprMode::CompileExpression(const String& AMask) const {
  auto ARegExpr = std::make_unique<TqcRegExpr>();
  ARegExpr->CaseInsensitive = !FProperties || FProperties->CaseInsensitive();
  ARegExpr->FoldCase = FProperties && FProperties->CharCase() != ecNormal;
  TStringStream AStream(AMask);
  ARegExpr->Compile(&AStream);
  return ARegExpr;
}

void TqcMaskEditRegExprMode::SetMask(const String& Value) {
  if (!qcIsEditMaskText(Value)) {
    FRegExpr.reset();
    FCheckRegExpr.reset();
  } else {
    // Both compile before anything changes: a bad expression keeps the old one.
    auto ARegExpr = CompileExpression(Value);
    auto ACheck = CompileExpression(Value);
    // There are two engines because an engine carries a position. FRegExpr stands where typing is,
    // at the end of Head; FCheckRegExpr is reset and run over whole texts by validation and
    // formatting. With one engine, each check would lose the typing position.
    FRegExpr = std::move(ARegExpr);
    FCheckRegExpr = std::move(ACheck);
  }
  TqcMaskEditCustomMode::SetMask(Value);
  FHead.clear();
  FTail.clear();
  // The new engine has been fed nothing yet, so the next Synchronize must reset it and feed from
  // the start.
  FEngineSynced = false;
  NeedSynchronize = true;
  NeedUpdateEditValue = !(FEdit && (FEdit->ComponentState() & csLoading));
}

// A state reached under the old case options may not hold under the new ones, so a change marks
// the engine as out of step and Synchronize feeds it again. The comparison must come before the
// loop, which overwrites the engines' options.
void TqcMaskEditRegExprMode::SetProperties(TqcCustomMaskEditProperties* Value) {
  TqcMaskEditCustomMode::SetProperties(Value);
  bool ACaseInsensitive = !FProperties || FProperties->CaseInsensitive();
  if (FRegExpr && FRegExpr->CaseInsensitive != ACaseInsensitive) FEngineSynced = false;
  bool AFoldCase = FProperties && FProperties->CharCase() != ecNormal;
  if (FRegExpr && FRegExpr->FoldCase != AFoldCase) FEngineSynced = false;
  for (TqcRegExpr* AEngine : {FRegExpr.get(), FCheckRegExpr.get()})
    if (AEngine) {
      AEngine->CaseInsensitive = ACaseInsensitive;
      AEngine->FoldCase = AFoldCase;
    }
}

// Case counts here exactly as it does for the engine, with the same default when there are no
// properties.
bool TqcMaskEditRegExprMode::SameChar(char32_t A, char32_t B) const {
  if (A == B) return true;
  return (!FProperties || FProperties->CaseInsensitive()) && qcUpperChar(A) == qcUpperChar(B);
}

// Makes Head the accepted text before the caret, with the engine in the state that Head leads to,
// and Tail the rest. The callers have checked that an engine exists. If Head was "1234" and the
// text is now "12x4" with the caret at 4, two characters are common, two are taken back, and "x4"
// is fed; if "x" is refused, Head is "12", Tail "x4", and the caret moves to 2.
void TqcMaskEditRegExprMode::Synchronize() {
  std::u32string AText = U(EditText());
  size_t AStart = size_t(std::clamp(SelStart(), 0, int(AText.size())));
  if (!FEngineSynced) {
    FRegExpr->Reset();
    FHead.clear();
    FEngineSynced = true;
  }
  // Only what changed before the caret is taken back and fed again, so a key
  // in a long text costs a comparison, not a new feed.
  size_t ACommon = 0, AMax = std::min(FHead.size(), AStart);
  while (ACommon < AMax && FHead[ACommon] == AText[ACommon]) ++ACommon;
  while (FHead.size() > ACommon) {
    FRegExpr->Prev();
    FHead.pop_back();
  }
  while (FHead.size() < AStart) {
    char32_t AChar = AText[FHead.size()];
    if (!FRegExpr->Next(AChar)) break;
    // Head takes the text's own character, not the copy passed to Next, so that the next
    // comparison with the editor's text finds them equal.
    FHead += AText[FHead.size()];
  }
  FTail = AText.substr(FHead.size());
  // The caret must stand at the end of Head, as the key methods take Head's length for its
  // position.
  if (FHead.size() < AStart) SetSelection(int(FHead.size()), 0);
  NeedSynchronize = false;
}

// Tells whether the engine would accept the tail after Head. As many characters as were accepted
// are taken back, also when the test fails, so the engine ends where it began. For "ab9" with the
// 9 refused, two are fed and two taken back.
bool TqcMaskEditRegExprMode::IsTailFits(const std::u32string& ATail) {
  int AFed = 0;
  bool AFits = true;
  for (char32_t AChar : ATail) {
    if (!FRegExpr->Next(AChar)) {
      AFits = false;
      break;
    }
    ++AFed;
  }
  while (AFed-- > 0) FRegExpr->Prev();
  return AFits;
}

void TqcMaskEditRegExprMode::ApplyText(const std::u32string& AText, int ACaret) {
  if (!FEdit) return;
  String ANew = S(AText);
  if (ANew != EditText()) FEdit->SetInnerText(ANew);
  SetSelection(ACaret, 0);
}

// Refused characters are skipped and the next ones still tried: an expression of digits turns
// "1a2" into "12". The engine ends in the state of the returned text, so a caller has to store
// that text in FHead to keep the two in step.
std::u32string TqcMaskEditRegExprMode::FeedLenient(const std::u32string& AText) {
  FRegExpr->Reset();
  std::u32string AAccepted;
  for (char32_t AChar : AText) {
    char32_t AFed = AChar;
    if (FRegExpr->Next(AFed)) AAccepted += AChar;
  }
  FEngineSynced = true;
  return AAccepted;
}

// Head was rebuilt by SetText during the paste and ends where the accepted part ends.
void TqcMaskEditRegExprMode::AfterPaste() {
  SetSelection(int(FHead.size()), 0);
  NeedSynchronize = true;
}

// SetText needs this start to know how much of the new text was pasted; afterwards the selection
// no longer shows it.
void TqcMaskEditRegExprMode::BeforePaste() { FPasteStart = SelStart(); }

// Runs on the check engine, so formatting does not disturb typing. Without an expression the
// result is empty.
void TqcMaskEditRegExprMode::GetFormattedText(const String& Text, String& Result) {
  Result.clear();
  if (!FCheckRegExpr) return;
  FCheckRegExpr->Reset();
  FCheckRegExpr->NextString(Text, Result);
}

void TqcMaskEditRegExprMode::CommitTail() {
  // Head is derived again before the next key; the whole text is before the caret then.
  NeedSynchronize = true;
}

bool TqcMaskEditRegExprMode::IsCursorBegin() { return SelStart() == 0 && SelLength() == 0; }

bool TqcMaskEditRegExprMode::IsCursorEnd() { return SelStart() >= int(Utf8Length(EditText())); }

// Every character must be accepted in turn, and the end must be a final state unless the
// properties ignore blanks, in which case an unfinished text passes. APos counts bytes, and
// Utf8Next moves it on by a whole character.
bool TqcMaskEditRegExprMode::IsTextAccepted(const String& Text) {
  if (!FCheckRegExpr) return true;
  FCheckRegExpr->Reset();
  size_t APos = 0;
  while (APos < Text.size()) {
    char32_t AChar = Utf8Next(Text, APos);
    if (!FCheckRegExpr->Next(AChar)) return false;
  }
  return (FProperties && FProperties->IgnoreMaskBlank()) || FCheckRegExpr->IsFinal();
}

bool TqcMaskEditRegExprMode::IsValid(const String& Text) { return Text.empty() || IsTextAccepted(Text); }

void TqcMaskEditRegExprMode::AfterMouseAction() { NeedSynchronize = true; }

// Returning true lets the edit delete by itself, which is right only if the rest still matches. If
// it does not, everything behind the caret is cut. For two digits, a colon and two digits,
// Backspace at 2 in "12:34" would leave "1:34"; the colon is refused after one digit, so the text
// becomes "1".
bool TqcMaskEditRegExprMode::PressBackspace() {
  if (!IsCompiled()) return true;
  Synchronize();
  std::u32string AText = FHead + FTail;
  // Selected characters lie behind the caret and so at the start of Tail, which limits their
  // number.
  int AStart = int(FHead.size()), ALength = std::min(SelLength(), int(FTail.size()));
  if (ALength == 0) {
    if (AStart == 0) return true;
    // The engine and Head step back together, and the tail is then tested from the new position.
    FRegExpr->Prev();
    FHead.pop_back();
    std::u32string ATail = Part(AText, AStart, int(AText.size()));
    if (IsTailFits(ATail)) return true;
    ApplyText(Part(AText, 0, AStart - 1), AStart - 1);
    return false;
  }
  if (IsTailFits(Part(AText, AStart + ALength, int(AText.size())))) return true;
  ApplyText(FHead, AStart);
  return false;
}

bool TqcMaskEditRegExprMode::PressDelete() {
  if (!IsCompiled()) return true;
  Synchronize();
  int AStart = int(FHead.size()), ALength = std::min(SelLength(), int(FTail.size()));
  if (ALength == 0 && FTail.empty()) return true;
  // Without a selection one character goes. At 1 in "12:34" the tail "2:34" becomes ":34", which
  // does not fit after "1", so ApplyText leaves just "1".
  std::u32string ATail = Part(FTail, std::max(ALength, 1), int(FTail.size()));
  if (IsTailFits(ATail)) return true;
  ApplyText(FHead, AStart);
  return false;
}

bool TqcMaskEditRegExprMode::PressEnd() { return true; }
bool TqcMaskEditRegExprMode::PressHome() { return true; }

bool TqcMaskEditRegExprMode::CursorLeft() {
  NeedSynchronize = true;
  return true;
}

bool TqcMaskEditRegExprMode::CursorRight() {
  NeedSynchronize = true;
  return true;
}

// The character must be accepted after Head, and then the tail behind the selection must still fit
// after it. If it does not, the tail is dropped: with the pattern of two digits, a colon and two
// digits, typing 5 at 1 in "12:34" gives "15".
bool TqcMaskEditRegExprMode::PressSymbol(char32_t& Ch) {
  if (!IsCompiled()) return true;
  Synchronize();
  int AStart = int(FHead.size()), ALength = std::min(SelLength(), int(FTail.size()));
  char32_t AChar = Ch;
  if (!FRegExpr->Next(AChar)) {
    Beep();
    return false;
  }
  std::u32string ATail = Part(FTail, ALength, int(FTail.size()));
  // Head takes the character before the edit has inserted it, because the engine has already taken
  // it. Once the edit has done so, the next comparison finds both equal.
  FHead += AChar;
  if (IsTailFits(ATail)) {
    // The edit itself puts the (case-adjusted) character over the selection.
    Ch = AChar;
    FTail = ATail;
    return true;
  }
  FTail.clear();
  ApplyText(FHead, AStart + 1);
  return false;
}

void TqcMaskEditRegExprMode::SetText(const String& Value) {
  // A clipboard length of zero or less means that the text did not come from a paste.
  if (ClipboardTextLength <= 0 || !IsCompiled() || !FEdit) {
    // Head stays in step with the engine; the next key compares it with the text.
    NeedSynchronize = true;
    return;
  }
  // A paste: the text up to the end of the pasted part goes through the
  // engine, which drops what it refuses; the rest stays as it was.
  std::u32string AText = U(Value);
  // With 3 characters pasted at 2, the first 5 characters of the text go through the engine.
  int AEnd = FPasteStart + ClipboardTextLength;
  FHead = FeedLenient(Part(AText, 0, AEnd));
  FTail = Part(AText, AEnd, int(AText.size()));
  std::u32string ANew = FHead + FTail;
  if (ANew != AText) FEdit->SetInnerText(S(ANew));
  SetSelection(int(FHead.size()), 0);
}

void TqcMaskEditRegExprMode::UpdateEditValue() {
  if (!FEdit || !IsCompiled()) return;
  String AText = EditText(), AFormatted;
  GetFormattedText(AText, AFormatted);
  if (AFormatted != AText) FEdit->SetInnerText(AFormatted, false);
  // The formatted text is fed as a whole, so Head is all of it, Tail is empty and the caret stands
  // at the end.
  std::u32string AHead = U(AFormatted);
  SetSelection(int(AHead.size()), 0);
  FHead = FeedLenient(AHead);
  FTail.clear();
  NeedUpdateEditValue = false;
  NeedSynchronize = false;
}

// Takes the selection out and keeps it for RestoreSelection. An empty selection is stored as well,
// which makes a later restore do nothing instead of bringing back an older one.
void TqcMaskEditRegExprMode::DeleteSelection() {
  std::u32string AText;
  int AStart, ALength;
  ReadText(AText, AStart, ALength);
  FSelection = Part(AText, AStart, AStart + ALength);
  FSelectionStart = AStart;
  FSelectionAtCaret = true;
  if (ALength == 0) return;
  ApplyText(Part(AText, 0, AStart) + Part(AText, AStart + ALength, int(AText.size())), AStart);
  NeedSynchronize = true;
}

void TqcMaskEditRegExprMode::RestoreSelection() {
  if (FSelection.empty()) return;
  std::u32string AText = U(EditText());
  // The text may have become shorter since the selection was taken out, so its start is clamped.
  int AStart = std::clamp(FSelectionStart, 0, int(AText.size()));
  ApplyText(Part(AText, 0, AStart) + FSelection + Part(AText, AStart, int(AText.size())), AStart);
  SetSelection(AStart, int(FSelection.size()));
  // Emptied so that a second restore does not insert the text again.
  FSelection.clear();
  FSelectionAtCaret = false;
  NeedSynchronize = true;
}

// ================================================================ expression mode with completion

TqcMaskEditRegExprExMode::TqcMaskEditRegExprExMode(TqcCustomMaskEdit* AEdit,
                                                   TqcCustomMaskEditProperties* AProperties)
    : TqcMaskEditRegExprMode(AEdit, AProperties) {}

TqcMaskEditRegExprExMode::~TqcMaskEditRegExprExMode() = default;

// The inherited method makes a new engine, so the handlers must be attached each time. They come
// before SetAutoComplete(true), which completes the start at once and reports it through them.
// Only the typing engine completes; GetFormattedText switches completion on in the check engine
// just for a moment.
void TqcMaskEditRegExprExMode::SetMask(const String& Value) {
  TqcMaskEditRegExprMode::SetMask(Value);
  if (!FRegExpr) return;
  FRegExpr->OnSymbolUpdate = [this](char32_t AChar) { FUpdatedSymbols += AChar; };
  FRegExpr->OnSymbolDelete = [this] { ++FDeletedSymbolCount; };
  FUpdatedSymbols.clear();
  FRegExpr->SetAutoComplete(true);
}

// Resets the typing engine and leaves it right behind the literals the expression begins with.
// Whoever calls this, directly or through GetEmptyString or IsInLeadingLiterals, loses the typing
// position and has to feed the text again before using the engine.
std::u32string TqcMaskEditRegExprExMode::LeadingLiterals() {
  if (!IsCompiled()) return std::u32string();
  // Reset completes nothing; turning completion on again completes the start.
  FRegExpr->Reset();
  FUpdatedSymbols.clear();
  FRegExpr->SetAutoComplete(true);
  std::u32string ALiterals = FUpdatedSymbols;
  FUpdatedSymbols.clear();
  return ALiterals;
}

// Feeds the first AUpTo characters from the start and returns how many were taken. APending gets
// the literals that the engine has completed but the fed part does not show yet, so the engine is
// ahead by just those. For two digits, a dash and two digits, feeding 2 characters of "12-34"
// returns 2 with "-" pending; feeding 3 returns 3 with none.
int TqcMaskEditRegExprExMode::FeedTyped(const std::u32string& AText, int AUpTo, std::u32string& APending) {
  APending = LeadingLiterals();
  AUpTo = std::min(AUpTo, int(AText.size()));
  int i = 0;
  while (i < AUpTo) {
    char32_t AChar = AText[size_t(i)];
    if (!APending.empty()) {
      // Completed literals are in the text right after the character that completed them.
      if (!SameChar(AChar, APending[0])) break;
      APending.erase(0, 1);
      ++i;
      continue;
    }
    FUpdatedSymbols.clear();
    if (!FRegExpr->Next(AChar)) break;
    APending = FUpdatedSymbols;
    ++i;
  }
  FUpdatedSymbols.clear();
  return i;
}

// Feeds the text behind the caret from the engine's present state and builds in AOut what it
// should read. Unlike FeedTyped it puts in the literals that are missing: with "-" pending, the
// tail "34" becomes "-34". On false AOut is only partly built and must not be used. An empty tail
// gives the pending literals alone.
bool TqcMaskEditRegExprExMode::FeedTail(const std::u32string& ATail, std::u32string APending, std::u32string& AOut) {
  AOut.clear();
  for (char32_t AChar : ATail) {
    if (!APending.empty()) {
      if (SameChar(AChar, APending[0])) {
        // The literal is written as the engine completed it, which may differ in case from the
        // text.
        AOut += APending[0];
        APending.erase(0, 1);
        continue;
      }
      AOut += APending;
      APending.clear();
    }
    FUpdatedSymbols.clear();
    if (!FRegExpr->Next(AChar)) return false;
    AOut += AChar;
    APending = FUpdatedSymbols;
  }
  // Literals completed by the last character belong to the text as well.
  AOut += APending;
  FUpdatedSymbols.clear();
  return true;
}

// Also adds the literals the expression forces, so a text without them gains them: after a leading
// "+", the text "12" becomes "+12". Refused characters are dropped.
std::u32string TqcMaskEditRegExprExMode::FeedLenient(const std::u32string& AText) {
  std::u32string AHead = LeadingLiterals();
  std::u32string APending;
  size_t i = 0;
  // The leading literals may or may not be in the text already.
  while (i < AText.size() && i < AHead.size() && SameChar(AText[i], AHead[i])) ++i;
  for (; i < AText.size(); ++i) {
    char32_t AChar = AText[i];
    if (!APending.empty()) {
      if (SameChar(AChar, APending[0])) {
        APending.erase(0, 1);
        continue;
      }
      APending.clear();
    }
    FUpdatedSymbols.clear();
    if (!FRegExpr->Next(AChar)) continue;
    AHead += AChar;
    // Completed literals go into the result at once. APending only serves to skip the text's own
    // copy of them; otherwise "12-34" would have its dash fed a second time.
    AHead += FUpdatedSymbols;
    APending = FUpdatedSymbols;
  }
  FUpdatedSymbols.clear();
  return AHead;
}

// Feeds from the start on each call and does not use the inherited comparison. If a character is
// refused or does not match a pending literal, Head ends before it and the caret moves back there.
void TqcMaskEditRegExprExMode::Synchronize() {
  std::u32string AText = U(EditText());
  int AStart = std::clamp(SelStart(), 0, int(AText.size()));
  std::u32string APending;
  int AFed = FeedTyped(AText, AStart, APending);
  FHead = Part(AText, 0, AFed);
  FTail = Part(AText, AFed, int(AText.size()));
  if (AFed < AStart) SetSelection(AFed, 0);
  NeedSynchronize = false;
}

// True when the first ACount characters are leading literals; a count of 0 is true as well. The
// call resets the engine, see LeadingLiterals.
bool TqcMaskEditRegExprExMode::IsInLeadingLiterals(const std::u32string& AText, int ACount) {
  std::u32string ALead = LeadingLiterals();
  if (ACount > int(ALead.size())) return false;
  for (int i = 0; i < ACount && i < int(AText.size()); ++i)
    if (!SameChar(AText[size_t(i)], ALead[size_t(i)])) return false;
  return true;
}

// With the leading literals "+7", deleting all of "+7123" keeps 2 characters and gives "+7" with
// the caret at 2. A selection that starts later is cut out whole. The engine may have been reset
// afterwards, so the callers feed the text again.
std::u32string TqcMaskEditRegExprExMode::TextWithoutSelection(const std::u32string& AText, int AStart, int ALength,
                                                              int& ACaret) {
  if (AStart == 0 && ALength > 0) {
    std::u32string ALead = LeadingLiterals();
    int AKeep = std::min(int(ALead.size()), ALength);
    if (IsInLeadingLiterals(AText, AKeep)) {
      // The leading literals stay; only the rest of the selection goes.
      ACaret = AKeep;
      return Part(AText, 0, AKeep) + Part(AText, ALength, int(AText.size()));
    }
  }
  ACaret = AStart;
  return Part(AText, 0, AStart) + Part(AText, AStart + ALength, int(AText.size()));
}

// Start and length are clamped to the text, so the callers can cut with them unchecked.
void TqcMaskEditRegExprMode::ReadText(std::u32string& AText, int& AStart, int& ALength) {
  AText = U(EditText());
  AStart = std::clamp(SelStart(), 0, int(AText.size()));
  ALength = std::clamp(SelLength(), 0, int(AText.size()) - AStart);
}

// Returns the position behind the pending literals that the text does hold. If AMatched is less
// than their number, some are missing from the text. The engine is not fed, as it has passed them
// already.
int TqcMaskEditRegExprExMode::PassPending(const std::u32string& AText, int APos, const std::u32string& APending,
                                          size_t& AMatched) {
  AMatched = 0;
  while (AMatched < APending.size() && APos < int(AText.size()) && SameChar(AText[size_t(APos)], APending[AMatched])) {
    ++APos;
    ++AMatched;
  }
  return APos;
}

void TqcMaskEditRegExprExMode::DeleteSelectionAndRetest(const std::u32string& AText, int AStart, int ALength) {
  int ACaret = AStart;
  std::u32string AWithout = TextWithoutSelection(AText, AStart, ALength, ACaret);
  RetestTail(AWithout, ACaret);
}

// Sets the text after a deletion: the part before the caret is fed, the rest is fitted behind it
// with literals filled in, and a rest that does not fit is dropped whole. For two digits, a dash
// and two digits, "134" with the caret at 1 becomes "13-4".
void TqcMaskEditRegExprExMode::RetestTail(const std::u32string& AText, int ACaret) {
  std::u32string APending;
  int AFed = FeedTyped(AText, ACaret, APending);
  std::u32string AHead = Part(AText, 0, AFed), AOut;
  if (FeedTail(Part(AText, AFed, int(AText.size())), APending, AOut)) {
    FHead = AHead;
    FTail = AOut;
  } else {
    FHead = AHead;
    FTail.clear();
  }
  ApplyText(FHead + FTail, AFed);
}

String TqcMaskEditRegExprExMode::GetEmptyString() { return S(LeadingLiterals()); }

void TqcMaskEditRegExprExMode::GetFormattedText(const String& Text, String& Result) {
  TqcMaskEditRegExprMode::GetFormattedText(Text, Result);
  if (!FCheckRegExpr) return;
  std::u32string ALiterals;
  FCheckRegExpr->OnSymbolUpdate = [&ALiterals](char32_t AChar) { ALiterals += AChar; };
  // Switching completion on makes the engine complete from where the text ended, so "12" gains its
  // dash. It goes off again at once, so that later checks test texts as they stand, and the
  // handler is cleared because it refers to a local variable.
  FCheckRegExpr->SetAutoComplete(true);
  FCheckRegExpr->SetAutoComplete(false);
  FCheckRegExpr->OnSymbolUpdate = nullptr;
  Result += S(ALiterals);
}

// The leading literals alone count as an empty edit. An empty text gets no exemption of its own
// when the expression begins with literals.
bool TqcMaskEditRegExprExMode::IsValid(const String& Text) {
  if (Text == GetEmptyString()) return true;
  return IsTextAccepted(Text);
}

// Builds the new text in a copy and sets the editor's text only at the end, which is how a refused
// character leaves both text and selection alone. Without a compiled expression the edit handles
// the key.
bool TqcMaskEditRegExprExMode::PressSymbol(char32_t& Ch) {
  if (!IsCompiled()) return true;
  std::u32string AText;
  int AStart, ALength;
  ReadText(AText, AStart, ALength);
  int ACaret = AStart;
  std::u32string AWithout = TextWithoutSelection(AText, AStart, ALength, ACaret);
  std::u32string APending;
  int AFed = FeedTyped(AWithout, ACaret, APending);
  // Completed literals right after the caret are passed; missing ones are put in.
  size_t q = 0;
  int P = PassPending(AWithout, AFed, APending, q);
  if (q < APending.size()) {
    // The engine is already behind these literals, so they must be in the text before the new
    // character.
    AWithout.insert(size_t(P), APending.substr(q));
    P += int(APending.size() - q);
  }
  char32_t AChar = Ch;
  FUpdatedSymbols.clear();
  // The mode sets the text itself, so the character is taken from the edit on success and on
  // refusal alike.
  Ch = 0;
  if (!FRegExpr->Next(AChar)) {
    // The text, the selection included, stays as it was.
    Beep();
    return false;
  }
  std::u32string ACompleted = FUpdatedSymbols;
  FUpdatedSymbols.clear();
  // The caret goes behind the literals just completed: typing 2 after "1" gives "12-" with the
  // caret at 3.
  FHead = Part(AWithout, 0, P) + AChar + ACompleted;
  std::u32string ATail = Part(AWithout, P, int(AWithout.size()));
  // Literals just completed that the tail already holds are the same literals.
  size_t k = 0;
  while (k < ACompleted.size() && k < ATail.size() && SameChar(ATail[k], ACompleted[k])) ++k;
  ATail.erase(0, k);
  std::u32string AOut;
  // Nothing is pending here, since the completed literals are already in Head.
  if (FeedTail(ATail, std::u32string(), AOut)) FTail = AOut;
  else FTail.clear();
  ApplyText(FHead + FTail, int(FHead.size()));
  return false;
}

// Deletes the last typed character together with the literals it completed, then fits the rest
// again. In "12-34" with the caret at 3 this removes "2-", and the remaining "1" and "34" become
// "13-4".
bool TqcMaskEditRegExprExMode::PressBackspace() {
  if (!IsCompiled()) return true;
  std::u32string AText;
  int AStart, ALength;
  ReadText(AText, AStart, ALength);
  if (ALength > 0) {
    DeleteSelectionAndRetest(AText, AStart, ALength);
    return false;
  }
  std::u32string APending;
  int AFed = FeedTyped(AText, AStart, APending);
  if (AFed == 0 || IsInLeadingLiterals(AText, AFed)) {
    // Only completed leading literals before the caret: nothing to take back.
    Beep();
    return false;
  }
  // IsInLeadingLiterals has reset the engine, so the text is fed once more before Prev.
  FeedTyped(AText, AFed, APending);
  FDeletedSymbolCount = 0;
  bool ATaken = FRegExpr->Prev();
  // Prev takes back one character and reports the literals that go with it. Those still pending
  // lie behind the caret and must not be counted. In "12-34" at 3 that is 1 + 1 - 0 = 2; at 2,
  // with the dash pending, it is 1 + 1 - 1 = 1.
  int ARemoved = (ATaken ? 1 : 0) + FDeletedSymbolCount - int(APending.size());
  // At least one character goes, and not more than stand before the caret.
  ARemoved = std::clamp(ARemoved, 1, AFed);
  std::u32string AWithout = Part(AText, 0, AFed - ARemoved) + Part(AText, AFed, int(AText.size()));
  RetestTail(AWithout, AFed - ARemoved);
  return false;
}

bool TqcMaskEditRegExprExMode::PressDelete() {
  if (!IsCompiled()) return true;
  std::u32string AText;
  int AStart, ALength;
  ReadText(AText, AStart, ALength);
  if (ALength > 0) {
    DeleteSelectionAndRetest(AText, AStart, ALength);
    return false;
  }
  if (AStart >= int(AText.size())) return false;
  std::u32string ALead = LeadingLiterals();
  // A leading literal cannot be deleted, so the key only beeps.
  if (!ALead.empty() && AStart < int(ALead.size()) && IsInLeadingLiterals(AText, AStart + 1)) {
    Beep();
    return false;
  }
  std::u32string APending;
  int AFed = FeedTyped(AText, AStart, APending);
  // Completed literals after the caret belong to the character before it.
  size_t q = 0;
  // In "12-34" with the caret at 2 the dash is passed and the 3 goes, which leaves "12-4" with the
  // caret still at 2.
  int P = PassPending(AText, AFed, APending, q);
  if (P >= int(AText.size())) return false;
  int AEnd = P + 1;
  // Only when all pending literals were found does the engine stand exactly at P. The character is
  // then fed to learn which literals it completes, and those go with it: at 1 in "12-34" the "2-"
  // is removed, not just the 2.
  if (q == APending.size()) {
    char32_t AChar = AText[size_t(P)];
    FUpdatedSymbols.clear();
    if (FRegExpr->Next(AChar)) {
      const std::u32string ACompleted = FUpdatedSymbols;
      size_t k = 0;
      while (k < ACompleted.size() && AEnd < int(AText.size()) && SameChar(AText[size_t(AEnd)], ACompleted[k])) {
        ++AEnd;
        ++k;
      }
    }
    FUpdatedSymbols.clear();
  }
  RetestTail(Part(AText, 0, P) + Part(AText, AEnd, int(AText.size())), AFed);
  return false;
}

// One step passes a typed character and the literals it completed, so the caret goes from 3 to 1
// in "12-34". With Shift or a selection the edit moves the caret itself.
bool TqcMaskEditRegExprExMode::CursorLeft() {
  if (!IsCompiled() || (FEdit && FEdit->ShiftDown) || SelLength() > 0) return true;
  std::u32string AText = U(EditText());
  int AStart = std::clamp(SelStart(), 0, int(AText.size()));
  if (AStart == 0) return true;
  std::u32string APending;
  int AFed = FeedTyped(AText, AStart, APending);
  FDeletedSymbolCount = 0;
  bool ATaken = FRegExpr->Prev();
  // The same count as in PressBackspace, with a minimum of 1 so that the caret does move.
  int ARemoved = (ATaken ? 1 : 0) + FDeletedSymbolCount - int(APending.size());
  SetSelection(std::max(AFed - std::max(ARemoved, 1), 0), 0);
  return false;
}

// The counterpart of CursorLeft. Pending literals are passed first, and if there were some the
// step ends behind them. Otherwise the next character is fed and its literals are passed too: in
// "12-34" the caret goes from 1 to 3, and from 2 also to 3.
bool TqcMaskEditRegExprExMode::CursorRight() {
  if (!IsCompiled() || (FEdit && FEdit->ShiftDown) || SelLength() > 0) return true;
  std::u32string AText = U(EditText());
  int AStart = std::clamp(SelStart(), 0, int(AText.size()));
  if (AStart >= int(AText.size())) return true;
  std::u32string APending;
  int AFed = FeedTyped(AText, AStart, APending);
  size_t q = 0;
  int P = PassPending(AText, AFed, APending, q);
  if (q == 0 && P < int(AText.size())) {
    char32_t AChar = AText[size_t(P)];
    FUpdatedSymbols.clear();
    bool AAccepted = FRegExpr->Next(AChar);
    // A character the engine refuses is still passed, so the caret does not get stuck in front of
    // it.
    ++P;
    if (AAccepted)
      for (size_t k = 0; k < FUpdatedSymbols.size() && P < int(AText.size()) &&
                         SameChar(AText[size_t(P)], FUpdatedSymbols[k]);
           ++k)
        ++P;
    FUpdatedSymbols.clear();
  }
  SetSelection(P, 0);
  return false;
}

void TqcMaskEditRegExprExMode::ApplyEmptyEditValue() {
  if (!NeedUpdateEditValue || !FEdit) return;
  // Cleared first, so that SetEditValue cannot lead to a second round.
  NeedUpdateEditValue = false;
  FEdit->SetEditValue(Variant(GetEmptyString()));
}

void TqcMaskEditRegExprExMode::DeleteSelection() {
  TqcMaskEditRegExprMode::DeleteSelection();
  // Set from the start that the inherited method has just stored, so it has to come after it.
  FNewCursorPos = FSelectionStart;
}

void TqcMaskEditRegExprExMode::RestoreSelection() {
  TqcMaskEditRegExprMode::RestoreSelection();
  FNewCursorPos = -1;
}
