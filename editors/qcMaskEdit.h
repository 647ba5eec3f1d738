// The masked text editor: a text editor whose typing, caret movement,
// deletion and validation go through a mask mode object while its properties
// hold a mask. Three modes: the classic fixed-position mask, a regular
// expression, and a regular expression that completes forced literals by
// itself. Without a mask the editor is the plain text editor.
//
// Mask positions, carets and selections count code points. The standard mode
// keeps its text exactly as long as the mask; the expression modes keep the
// text before the caret equal to what their engine has consumed, so no mode
// operation ever indexes past the mask or the text.
#pragma once

#include <memory>

#include "editors/qcRegExpr.h"
#include "editors/qcStandardMask.h"
#include "editors/qcTextEdit.h"

class TqcCustomMaskEdit;
class TqcCustomMaskEditProperties;

enum TqcEditMaskKind { emkStandard = 0, emkRegExpr = 1, emkRegExprEx = 2 };
const TTypeInfo* TypeInfo_TqcEditMaskKind();

using TqcEditMask = String;

// Whether a mask text holds a character other than NUL, tab, line feed, form
// feed, carriage return or blank (a mask of blanks is no mask).
bool qcIsEditMaskText(const String& AMask);

// ================================================================ modes

// What a mask mode does for an editor (or, without one, for the properties
// that prepare display values). The key operations answer whether the
// editor's own handling of the key may go on.
class TqcMaskEditCustomMode : public TObject {
public:
  TqcMaskEditCustomMode(TqcCustomMaskEdit* AEdit, TqcCustomMaskEditProperties* AProperties);
  ~TqcMaskEditCustomMode() override;
  String ClassName() const override { return "TqcMaskEditCustomMode"; }

  virtual TqcEditMaskKind GetMaskKind() const = 0;
  virtual void AfterPaste() {}
  // Raises EqcRegExprError for an expression that does not compile (the old one stays).
  virtual void SetMask(const String& Value);
  virtual String GetEmptyString() = 0;
  virtual void GetFormattedText(const String& Text, String& Result) = 0;
  virtual void CommitTail() {}
  virtual bool IsCursorBegin() = 0;
  virtual bool IsCursorEnd() = 0;
  virtual bool IsValid(const String& Text) = 0;
  virtual void AfterMouseAction() {}
  virtual void BeforePaste() {}
  virtual bool PressBackspace() = 0;
  virtual bool PressDelete() = 0;
  virtual bool PressEnd() = 0;
  virtual bool PressHome() = 0;
  virtual bool CursorLeft() = 0;
  virtual bool CursorRight() = 0;
  virtual bool PressSymbol(char32_t& Ch) = 0;
  virtual void SetText(const String& Value) { (void)Value; }
  virtual void UpdateEditValue() {}
  virtual void ApplyEmptyEditValue() {}
  virtual void GetDisplayText(const String& Text, String& Result) = 0;
  // Takes the properties in effect (the editor hands them over on every change).
  virtual void SetProperties(TqcCustomMaskEditProperties* Value);

  const String& Mask() const { return FMask; }
  TqcCustomMaskEdit* Edit() const { return FEdit; }
  TqcCustomMaskEditProperties* Properties() const { return FProperties; }
  // The length in characters of the text being pasted or inserted.
  int ClipboardTextLength = 0;
  bool NeedUpdateEditValue = false;

protected:
  // The editor's text, caret and selection (nothing without an editor).
  String EditText() const;
  int SelStart() const;
  int SelLength() const;
  void SetSelection(int AStart, int ALength);
  bool IsEditFocusedAndMasked() const;
  void Beep() const;

  String FMask;
  TEditCharCase FCharCase = ecNormal;
  TqcEditEchoMode FEchoMode = eemNormal;
  TqcCustomMaskEdit* FEdit;
  TqcCustomMaskEditProperties* FProperties;
};

using TqcMaskEditModeClass = std::unique_ptr<TqcMaskEditCustomMode> (*)(TqcCustomMaskEdit* AEdit,
                                                                         TqcCustomMaskEditProperties* AProperties);

// The classic fixed-position mask: the character at the caret is selected
// (overwrite look) and typing replaces it.
class TqcMaskEditStandardMode : public TqcMaskEditCustomMode {
public:
  TqcMaskEditStandardMode(TqcCustomMaskEdit* AEdit, TqcCustomMaskEditProperties* AProperties);
  ~TqcMaskEditStandardMode() override;
  String ClassName() const override { return "TqcMaskEditStandardMode"; }

  TqcEditMaskKind GetMaskKind() const override { return emkStandard; }
  void AfterPaste() override;
  void SetMask(const String& Value) override;
  String GetEmptyString() override;
  void GetFormattedText(const String& Text, String& Result) override;
  bool IsCursorBegin() override;
  bool IsCursorEnd() override;
  bool IsValid(const String& Text) override;
  void AfterMouseAction() override;
  void BeforePaste() override;
  bool PressBackspace() override;
  bool PressDelete() override;
  bool PressEnd() override;
  bool PressHome() override;
  bool CursorLeft() override;
  bool CursorRight() override;
  bool PressSymbol(char32_t& Ch) override;
  void SetText(const String& Value) override;
  void UpdateEditValue() override;
  void ApplyEmptyEditValue() override;
  void GetDisplayText(const String& Text, String& Result) override;

  TqcStandardMask* StandardMask() const { return FStandardMask.get(); }

protected:
  bool IsLiteralAt(int AIndex) const;
  bool IsRequiredPositionBlank(const String& Text) const;
  // The editor's text, fitted to the mask when it is not (an unfocused editor
  // shows the stored form).
  std::u32string FittedText();
  // Puts the caret at APos with the character there selected.
  void SelectAt(int APos);
  void ApplyText(const std::u32string& AText, int ACaret);
  // The input position left of APos (-1 none) and the next position right of it.
  int PositionLeftOf(int APos) const;
  int PositionRightOf(int APos) const;

  // Collapses the overwrite look's selected character before Shift grows a
  // selection from the caret; a selection Shift made grows on.
  void CollapseOverwriteSelection();

  std::unique_ptr<TqcStandardMask> FStandardMask;
  int FBeforePasteSelStart = 0;
  // Where the overwrite look selected a character, -1 when the selection is another.
  int FOverwritePos = -1;
};

// A regular expression: Head is the text before the caret that the engine
// has consumed (the engine's state always equals it), Tail the text after it.
class TqcMaskEditRegExprMode : public TqcMaskEditCustomMode {
public:
  TqcMaskEditRegExprMode(TqcCustomMaskEdit* AEdit, TqcCustomMaskEditProperties* AProperties);
  ~TqcMaskEditRegExprMode() override;
  String ClassName() const override { return "TqcMaskEditRegExprMode"; }

  TqcEditMaskKind GetMaskKind() const override { return emkRegExpr; }
  void AfterPaste() override;
  void SetMask(const String& Value) override;
  String GetEmptyString() override { return String(); }
  void GetFormattedText(const String& Text, String& Result) override;
  void CommitTail() override;
  bool IsCursorBegin() override;
  bool IsCursorEnd() override;
  bool IsValid(const String& Text) override;
  void AfterMouseAction() override;
  void BeforePaste() override;
  bool PressBackspace() override;
  bool PressDelete() override;
  bool PressEnd() override;
  bool PressHome() override;
  bool CursorLeft() override;
  bool CursorRight() override;
  bool PressSymbol(char32_t& Ch) override;
  void SetText(const String& Value) override;
  void UpdateEditValue() override;
  void GetDisplayText(const String& Text, String& Result) override { Result = Text; }
  void SetProperties(TqcCustomMaskEditProperties* Value) override;
  virtual void DeleteSelection();
  virtual void RestoreSelection();

  TqcRegExpr* RegExpr() const { return FRegExpr.get(); }
  bool IsCompiled() const;
  const std::u32string& Head() const { return FHead; }
  const std::u32string& Tail() const { return FTail; }
  bool NeedSynchronize = false;

protected:
  // Feeds the text before the caret into the engine (Head) and the rest into
  // Tail; a caret after a character the engine refuses moves back before it.
  virtual void Synchronize();
  // Feeds the tail and takes it back: whether it still fits after the engine's state.
  bool IsTailFits(const std::u32string& ATail);
  // Feeds AText from the start, dropping what the engine refuses; the accepted text.
  virtual std::u32string FeedLenient(const std::u32string& AText);
  // Sets the editor's text and caret as the user's change.
  void ApplyText(const std::u32string& AText, int ACaret);
  // A fresh feed of the whole text: every character accepted, and the engine
  // in a final state unless IgnoreMaskBlank.
  bool IsTextAccepted(const String& Text);
  std::unique_ptr<TqcRegExpr> CompileExpression(const String& AMask) const;
  bool SameChar(char32_t A, char32_t B) const;
  // The editor's text with its selection, clamped to it.
  void ReadText(std::u32string& AText, int& AStart, int& ALength);

  std::unique_ptr<TqcRegExpr> FRegExpr;
  // A second engine for validation and formatting, so the first keeps Head.
  std::unique_ptr<TqcRegExpr> FCheckRegExpr;
  std::u32string FHead;
  std::u32string FSelection;
  std::u32string FTail;
  bool FSelectionAtCaret = false;
  int FSelectionStart = 0;
  int FPasteStart = 0;
  // Whether the engine's state is Head (a new engine or case setting is not).
  bool FEngineSynced = false;
};

// A regular expression that completes the literals it forces.
class TqcMaskEditRegExprExMode : public TqcMaskEditRegExprMode {
public:
  TqcMaskEditRegExprExMode(TqcCustomMaskEdit* AEdit, TqcCustomMaskEditProperties* AProperties);
  ~TqcMaskEditRegExprExMode() override;
  String ClassName() const override { return "TqcMaskEditRegExprExMode"; }

  TqcEditMaskKind GetMaskKind() const override { return emkRegExprEx; }
  void SetMask(const String& Value) override;
  String GetEmptyString() override;
  void GetFormattedText(const String& Text, String& Result) override;
  bool IsValid(const String& Text) override;
  bool PressBackspace() override;
  bool PressDelete() override;
  bool CursorLeft() override;
  bool CursorRight() override;
  bool PressSymbol(char32_t& Ch) override;
  void ApplyEmptyEditValue() override;
  void DeleteSelection() override;
  void RestoreSelection() override;

protected:
  void Synchronize() override;
  std::u32string FeedLenient(const std::u32string& AText) override;
  // The literals the engine completes on an empty input.
  std::u32string LeadingLiterals();
  // Feeds the first AUpTo characters the way typing would: the literals
  // completion adds must follow in the text. Answers how many were taken;
  // APending receives the completed literals not yet in the text.
  int FeedTyped(const std::u32string& AText, int AUpTo, std::u32string& APending);
  // Feeds the tail after the engine's state, literals completed before a
  // character inserted when the tail lacks them; AOut receives the tail so
  // completed, with the literals forced after it. False when it does not fit.
  bool FeedTail(const std::u32string& ATail, std::u32string APending, std::u32string& AOut);
  // The text with Head up to ACaret, the tail tested again (kept when it still
  // fits, else cut), applied with the caret at ACaret.
  void RetestTail(const std::u32string& AText, int ACaret);
  // The text without the selection; a selection at the start keeps the leading literals.
  std::u32string TextWithoutSelection(const std::u32string& AText, int AStart, int ALength, int& ACaret);
  bool IsInLeadingLiterals(const std::u32string& AText, int ACount);
  // Passes the completed literals that follow APos in the text; AMatched
  // receives how many of APending were there.
  int PassPending(const std::u32string& AText, int APos, const std::u32string& APending, size_t& AMatched);
  void DeleteSelectionAndRetest(const std::u32string& AText, int AStart, int ALength);

  std::u32string FUpdatedSymbols;
  int FDeletedSymbolCount = 0;
  int FNewCursorPos = -1;
};

// ================================================================ properties

class TqcCustomMaskEditProperties : public TqcCustomTextEditProperties {
  QM_DECLARE_CLASSINFO()
public:
  explicit TqcCustomMaskEditProperties(TPersistent* AOwner = nullptr);
  ~TqcCustomMaskEditProperties() override;

  static TqcCustomEditClass ContainerClass();
  // The mode class of a mask kind.
  static TqcMaskEditModeClass ModeClass(TqcEditMaskKind AKind);

  // ---- overrides
  void Assign(const TPersistent* Source) override;
  TqcCustomEditClass GetContainerClass() const override { return ContainerClass(); }
  TqcEditDisplayFormatOptions GetDisplayFormatOptions() const override;
  bool IsEditValueValid(Variant& EditValue, bool AEditFocused) const override;
  void PrepareDisplayValue(const Variant& AEditValue, Variant& DisplayValue, bool AEditFocused) const override;
  void ValidateDisplayValue(Variant& DisplayValue, String& ErrorText, bool& Error, TObject* AEdit) override;
  TqcTextEditLookupDataClass GetLookupDataClass() const override;
  void SetCharCase(TEditCharCase Value) override;
  void SetMaxLength(int Value) override;

  // ---- mask settings
  // An edit mask with a character other than NUL, tab, line feed, form feed,
  // carriage return or blank.
  bool IsMasked() const;
  bool CaseInsensitive() const { return FCaseInsensitive; }
  void SetCaseInsensitive(bool Value);
  // The stored mask; for the standard kind without one, the bound field's mask.
  String EditMask() const;
  // Compiles the mask first: an invalid expression raises EqcRegExprError and
  // changes nothing.
  void SetEditMask(const String& Value);
  // The mask as stored, without the field's mask.
  const String& StoredEditMask() const { return FEditMask; }
  // The current mode's empty text (kept up to date by the editor).
  String EmptyString;
  bool IgnoreMaskBlank() const { return FIgnoreMaskBlank; }
  void SetIgnoreMaskBlank(bool Value);
  TqcEditMaskKind MaskKind() const { return FMaskKind; }
  void SetMaskKind(TqcEditMaskKind Value);
  bool AlwaysShowBlanksAndLiterals() const { return FAlwaysShowBlanksAndLiterals; }
  void SetAlwaysShowBlanksAndLiterals(bool Value);
  // The mode that prepares display values without an editor, made again when
  // its kind or mask no longer matches.
  TqcMaskEditCustomMode* GetCachedMode() const;

  // Publishes one mask property (CaseInsensitive, EditMask, IgnoreMaskBlank,
  // MaskKind, and ValidateOnEnter with its default true), or hands the name on.
  template <class C>
  static void PublishMask(TPublisher<C>& P, const String& AName);

private:
  bool FCaseInsensitive = true;
  String FEditMask;
  bool FIgnoreMaskBlank = false;
  TqcEditMaskKind FMaskKind = emkStandard;
  bool FAlwaysShowBlanksAndLiterals = false;
  mutable std::unique_ptr<TqcMaskEditCustomMode> FCachedMode;
};

template <class C>
void TqcCustomMaskEditProperties::PublishMask(TPublisher<C>& P, const String& AName) {
  using T = TqcCustomMaskEditProperties;
  if (AName == "CaseInsensitive") {
    P.Bool("CaseInsensitive", &T::CaseInsensitive, &T::SetCaseInsensitive, 1);
  } else if (AName == "EditMask") {
    P.Str("EditMask", [](const C& A) { return A.StoredEditMask(); },
          [](C& A, const String& V) { A.SetEditMask(V); });
  } else if (AName == "IgnoreMaskBlank") {
    P.Bool("IgnoreMaskBlank", &T::IgnoreMaskBlank, &T::SetIgnoreMaskBlank, 0);
  } else if (AName == "MaskKind") {
    P.Enum("MaskKind", TypeInfo_TqcEditMaskKind(), &T::MaskKind, [](C& A, int64_t V) {
      A.SetMaskKind(TqcEditMaskKind(qcEditCheckEnumValue(TypeInfo_TqcEditMaskKind(), V)));
    }, emkStandard);
  } else if (AName == "ValidateOnEnter") {
    P.Bool("ValidateOnEnter", &T::ValidateOnEnter, &T::ValidateOnEnter, 1);
  } else {
    TqcCustomTextEditProperties::PublishText(P, AName);
  }
}

class TqcMaskEditProperties : public TqcCustomMaskEditProperties {
  QM_DECLARE_CLASSINFO()
public:
  using TqcCustomMaskEditProperties::TqcCustomMaskEditProperties;
};

// ================================================================ the editor

class TqcCustomMaskEdit : public TqcCustomTextEdit {
public:
  TqcCustomMaskEdit(TComponent* AOwner, bool AIsInplace);
  ~TqcCustomMaskEdit() override;
  String ClassName() const override { return "TqcCustomMaskEdit"; }
  static const TClassInfo& StaticClassInfo();
  const TClassInfo* ClassInfo() const override { return &StaticClassInfo(); }

  TqcCustomMaskEditProperties* ActiveProperties() const {
    return static_cast<TqcCustomMaskEditProperties*>(GetActiveProperties());
  }
  TqcMaskEditCustomMode* Mode() const { return FMode.get(); }
  // The mask in effect is usable (properties masked).
  bool IsMasked() const;
  // Set while the editor sends itself a key.
  bool InternalKeyProcessing = false;
  // The Shift state of the last key-down.
  bool ShiftDown = false;
  // The stored form of the text at its last change.
  const String& LastMaskFormattedText() const { return FLastMaskFormattedText; }

  // ---- what the modes call
  // Sends the inner edit a key down and up (with the given shift) as if typed.
  void SendKey(Word Key, TShiftState Shift = {});
  // Sends the inner edit a typed character.
  void SendChar(char32_t Ch);
  // Rejects a key: beeps when the properties ask for it.
  void BeepOnMaskError();
  // The inner edit's text, caret and selection, without notices to the modes.
  String InnerText();
  // Sets the text; ANotify tells the change as the user's (modified, OnChange).
  void SetInnerText(const String& Value, bool ANotify = true);
  void SetInnerSelection(int AStart, int ALength);

  // ---- overrides
  void InternalSetDisplayValue(const Variant& Value) override;
  void GetDisplayText(String& Text) override;
  bool SetDisplayText(const String& Text) override;
  void ChangeHandler(TObject* Sender) override;
  void PasteFromClipboard() override;
  void PasteText(const String& Text) override;
  void SelectAll() override;
  void SetSelStart(int Value) override;
  void SetSelLength(int Value) override;
  void SynchronizeDisplayValue() override;
  void SynchronizeEditValue() override;
  void PropertiesChanged(TObject* Sender) override;
  void DoEditKeyDown(Word& Key, TShiftState Shift) override;
  void DoEditKeyPress(char32_t& Key) override;
  void DoEditKeyUp(Word& Key, TShiftState Shift) override;
  void InnerEditWndProc(TMessage& Message) override;

protected:
  TqcCustomMaskEdit(TComponent* AOwner, bool AIsInplace, TqcCustomEditPropertiesClass APropertiesClass);
  // Makes the mode of the properties' kind (the editor's own mode).
  void RecreateMode();
  // Hands a key the mask does not take to the container (a grid's cell moves).
  void PassKeyToContainer(Word& Key, TShiftState Shift);

private:
  void ConstructMask();
  void UpdateEmptyString();

  std::unique_ptr<TqcMaskEditCustomMode> FMode;
  String FLastMaskFormattedText;
  TEditCharCase FLastCharCase = ecNormal;
  TqcEditEchoMode FLastEchoMode = eemNormal;
  String FLastEditMask;
};

class TqcMaskEdit : public TqcCustomMaskEdit {
public:
  TqcMaskEdit(TComponent* AOwner = nullptr, bool AIsInplace = false) : TqcCustomMaskEdit(AOwner, AIsInplace) {}
  String ClassName() const override { return "TqcMaskEdit"; }
  static const TClassInfo& StaticClassInfo();
  const TClassInfo* ClassInfo() const override { return &StaticClassInfo(); }
  TqcMaskEditProperties* Properties() const { return static_cast<TqcMaskEditProperties*>(GetActiveProperties()); }
  TqcMaskEditProperties* OwnProperties() const {
    return static_cast<TqcMaskEditProperties*>(TqcCustomEdit::Properties());
  }
  // Unless a repository item is set: assigns to the own properties.
  void SetProperties(TqcMaskEditProperties* Value);
};

// Publishes the control properties of a published editor of the mask family
// (AutoSize, BeepOnEnter, Enabled, ParentColor, ParentFont, Properties of
// class P, ShowHint, Style, TabStop, Text, Visible).
template <class E, class P>
void qcPublishMaskEditControl(TPublisher<E>& p) {
  p.Bool("AutoSize", &E::AutoSize, &E::SetAutoSize, 1);
  p.Bool("BeepOnEnter", [](const E& A) { return A.BeepOnEnter; }, [](E& A, bool V) { A.BeepOnEnter = V; }, 1);
  p.Bool("Enabled", &E::Enabled, [](E& A, bool V) { A.SetEnabled(V); }, 1);
  p.Bool("ParentColor", &E::ParentColor, &E::SetParentColor, 0);
  p.Bool("ParentFont", &E::ParentFont, &E::SetParentFont, 1);
  p.Obj("Properties", [](const E& A) { return A.Properties(); },
        [](E& A, TObject* V) { A.SetProperties(dynamic_cast<P*>(V)); }, &P::StaticClassInfo());
  p.Bool("ShowHint", [](const E& A) { return A.ShowHint; }, [](E& A, bool V) { A.ShowHint = V; }, 0);
  p.Obj("Style", [](const E& A) { return A.Style(); },
        [](E& A, TObject* V) { A.SetStyle(dynamic_cast<TqcContainerStyle*>(V)); }, &TqcContainerStyle::StaticClassInfo());
  p.Bool("TabStop", &E::TabStop, &E::SetTabStop, 1);
  p.Str("Text", [](const E& A) { return A.Text(); }, [](E& A, const String& V) { A.SetText(V); });
  p.Bool("Visible", &E::Visible, [](E& A, bool V) { A.SetVisible(V); }, 1);
}

// Registers the mask properties under "MaskEdit|Represents a generic masked edit control.".
void qcInitializeMaskEdit();
void qcFinalizeMaskEdit();
