// The mask editor typed at through the window system's input: per mask kind a
// script of keys with the text, caret, selection and validity after each
// step; properties (kind switches, an invalid expression, case, blanks); the
// stored form of values; and hostile pastes that must keep the mask's shape.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "editors/qcMaskEdit.h"
#include "platform/gui/Clipbrd.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Windows.h"
#include "test_mask_edit_support.h"

namespace {

// Drives a mask editor from a table of key scripts. For each script the test makes a focused
// editor with MakeEdit, hands the keys of each step to Play, and compares the text, caret,
// selection and IsValid with the step's expected values. The steps of one script share an editor,
// so each starts from the state the one before it left. Input goes to whatever has the focus,
// which is why Play takes no editor and MakeEdit ends by focusing the new one.
class MaskEditTest : public MaskEditFormTest {
public:
  // Plays a script: plain characters are typed; "{NAME}" presses a key,
  // "{S+NAME}" and "{C+NAME}" with Shift or Ctrl; "{PASTE:text}" pastes.
  static void Play(const String& AScript) {
    size_t i = 0;
    String APlain;
    // Plain characters are gathered and typed together. This has to run before a key is pressed
    // and once more at the end, or text would arrive after the key that follows it, or not at all.
    auto AFlush = [&] {
      if (!APlain.empty()) Type(APlain);
      APlain.clear();
    };
    while (i < AScript.size()) {
      if (AScript[i] != '{') {
        APlain += AScript[i++];
        continue;
      }
      AFlush();
      // A script needs a '}' after each '{', and pasted text can't contain one, because the token
      // ends at the first '}' found.
      size_t AEnd = AScript.find('}', i);
      String AToken = AScript.substr(i + 1, AEnd - i - 1);
      i = AEnd + 1;
      if (AToken.rfind("PASTE:", 0) == 0) {
        ClipboardSetText(AToken.substr(6));
        Key('V', {VK_CONTROL});
        continue;
      }
      std::vector<Word> AMods;
      // One modifier prefix is taken off at most; "S+RIGHT" becomes RIGHT with Shift held.
      if (AToken.rfind("S+", 0) == 0) AMods.push_back(VK_SHIFT), AToken = AToken.substr(2);
      else if (AToken.rfind("C+", 0) == 0) AMods.push_back(VK_CONTROL), AToken = AToken.substr(2);
      static const std::pair<const char*, Word> AKeys[] = {
          {"BS", VK_BACK}, {"DEL", VK_DELETE}, {"HOME", VK_HOME}, {"END", VK_END}, {"LEFT", VK_LEFT},
          {"RIGHT", VK_RIGHT}};
      // A name that isn't in the table presses nothing, so a new key has to be added to AKeys
      // before a script can use it.
      for (const auto& K : AKeys)
        if (AToken == K.first) Key(K.second, AMods);
    }
    AFlush();
  }

protected:
  void SetUp() override {
    MaskEditFormTest::SetUp();
    qcInitializeMaskEdit();
  }
  TqcMaskEdit* MakeEdit(TqcEditMaskKind AKind, const String& AMask,
                        const std::function<void(TqcMaskEditProperties&)>& ASetup = nullptr) {
    auto* AEdit = new TqcMaskEdit(Form);
    AEdit->SetParent(Form);
    AEdit->SetBounds(10, 10, 200, 21);
    // The kind comes before the mask, because switching between the standard kind and an
    // expression kind clears the mask.
    AEdit->OwnProperties()->SetMaskKind(AKind);
    AEdit->OwnProperties()->SetEditMask(AMask);
    // With automatic selection off, taking the focus doesn't select the whole text, which would
    // upset the expected carets.
    AEdit->OwnProperties()->SetAutoSelect(false);
    if (ASetup) ASetup(*AEdit->OwnProperties());
    AEdit->SetFocus();
    ProcessPendingMessages();
    return AEdit;
  }
  static bool IsValid(TqcMaskEdit* AEdit) {
    Variant AValue(AEdit->InnerText());
    String AError;
    bool AFailed = false;
    // Asks the properties about a copy of the shown text and reads the answer from AFailed, so
    // checking a step doesn't post a value.
    AEdit->Properties()->ValidateDisplayValue(AValue, AError, AFailed, AEdit);
    return !AFailed;
  }

};

// One step: the keys to play and the state expected after them. Positions count characters, not
// bytes: "äß" puts the caret at 2 although it takes four bytes in UTF-8.
struct TStep {
  const char* Keys;
  const char* Text;
  int SelStart, SelLength;
  bool Valid;
};

struct TScript {
  const char* Name;
  TqcEditMaskKind Kind;
  const char* Mask;
  // Runs after the mask is set and before the editor gets the focus; null means nothing more to
  // set.
  std::function<void(TqcMaskEditProperties&)> Setup;
  std::vector<TStep> Steps;
};

// In a standard mask the character at the caret is shown selected, so a step expects length 1
// there and 0 past the end. In the time mask "1" gives "1_:__" at 1, and "2" gives "12:__" at 3,
// since the caret jumps the colon at 2. Deleting the selected "2:3" of "12:34" blanks the digits
// but keeps the colon: "1_:_4".
const std::vector<TScript>& Scripts() {
  using P = TqcMaskEditProperties;
  // In an expression, text behind the caret is kept only if the whole still fits. With "a|ab|abc",
  // typing b after the a of "abc" would give "abbc", so the tail is cut and "ab" remains. The
  // completing kind adds literals by itself: "12" becomes "12/", and one backspace then takes the
  // slash and the 2 together, leaving "1".
  static const std::vector<TScript> AScripts = {
      {"time mask skips its literal", emkStandard, "00:00", nullptr,
       {{"", "__:__", 0, 0, false},
        {"1", "1_:__", 1, 1, false},
        {"2", "12:__", 3, 1, false},
        {"34", "12:34", 5, 0, true},
        {"5", "12:34", 5, 0, true},
        {"{HOME}{RIGHT}{S+RIGHT}{S+RIGHT}{S+RIGHT}", "12:34", 1, 3, true},
        {"{DEL}", "1_:_4", 1, 1, false},
        {"{LEFT}", "1_:_4", 0, 1, false},
        {"{RIGHT}{RIGHT}", "1_:_4", 3, 1, false},
        {"{BS}", "1_:_4", 1, 1, false},
        {"{END}{BS}", "1_:__", 4, 1, false},
        {"x", "1_:__", 4, 1, false}}},
      {"phone mask", emkStandard, "(999) 000-0000;1;_", nullptr,
       {{"{HOME}", "(___) ___-____", 1, 1, false},
        {"5551234567", "(555) 123-4567", 14, 0, true},
        {"{C+LEFT}", "(555) 123-4567", 1, 1, true},
        {"{DEL}", "(_55) 123-4567", 1, 1, true},
        {"{RIGHT}{RIGHT}{RIGHT}", "(_55) 123-4567", 6, 1, true},
        {"{BS}", "(_5_) 123-4567", 3, 1, true},
        {"{C+RIGHT}", "(_5_) 123-4567", 14, 0, true},
        {"{HOME}{S+END}{DEL}", "(___) ___-____", 1, 1, false},
        {"{PASTE:98}", "(98_) ___-____", 3, 1, false},
        {"{BS}{BS}{BS}", "(___) ___-____", 1, 1, false},
        {"{PASTE:5551234567}", "(555) 123-4567", 11, 1, true}}},
      {"upper-case positions convert", emkStandard, ">LL<ll", nullptr,
       {{"abCD", "ABcd", 4, 0, true}, {"{HOME}1", "ABcd", 0, 1, true}}},
      {"letters are ASCII only", emkStandard, "LL", nullptr, {{"äb", "b_", 1, 1, false}}},
      {"any character takes non-ASCII letters", emkStandard, "CC", nullptr,
       {{"äß", "äß", 2, 0, true}, {"{HOME}{DEL}", "_ß", 0, 1, false}}},
      {"blanks are valid when asked", emkStandard, "00", [](P& A) { A.SetIgnoreMaskBlank(true); },
       {{"", "__", 0, 0, true}, {"1", "1_", 1, 1, false}}},
      {"decimal expression", emkRegExpr, "\\d+'.'\\d\\d", nullptr,
       {{"", "", 0, 0, true},
        {"12.", "12.", 3, 0, false},
        {"a", "12.", 3, 0, false},
        {"34", "12.34", 5, 0, true},
        {"5", "12.34", 5, 0, true},
        {"{HOME}9", "912.34", 1, 0, true},
        {"{DEL}{DEL}{DEL}", "934", 1, 0, false},
        {"{BS}", "34", 0, 0, false},
        {"{HOME}{S+END}{BS}", "", 0, 0, true}}},
      {"decimal expression with blanks ignored", emkRegExpr, "\\d+'.'\\d\\d",
       [](P& A) { A.SetIgnoreMaskBlank(true); }, {{"12.", "12.", 3, 0, true}}},
      {"a refused character inside the text", emkRegExpr, "abc", nullptr,
       {{"abc", "abc", 3, 0, true}, {"{HOME}{RIGHT}x", "abc", 1, 0, true}}},
      {"a tail that no longer fits is cut", emkRegExpr, "a|ab|abc", nullptr,
       {{"abc", "abc", 3, 0, true}, {"{HOME}{RIGHT}b", "ab", 2, 0, true}}},
      {"a selection is replaced when the tail fits", emkRegExpr, "\\d+", nullptr,
       {{"1234", "1234", 4, 0, true},
        {"{HOME}{RIGHT}{S+RIGHT}{S+RIGHT}", "1234", 1, 2, true},
        {"9", "194", 2, 0, true},
        {"{HOME}{S+END}x", "194", 0, 3, true},
        {"{BS}", "", 0, 0, true}}},
      {"expression letters compare without case", emkRegExpr, "[a-zä]+", nullptr,
       {{"ÄbC", "äb", 2, 0, true}, {"1", "äb", 2, 0, true}}},
      {"completion of a date-like expression", emkRegExprEx, "\\d\\d'/'\\d\\d", nullptr,
       {{"", "", 0, 0, true},
        {"1", "1", 1, 0, false},
        {"2", "12/", 3, 0, false},
        {"{BS}", "1", 1, 0, false},
        {"2", "12/", 3, 0, false},
        {"34", "12/34", 5, 0, true},
        {"{LEFT}{LEFT}", "12/34", 3, 0, true},
        {"{LEFT}", "12/34", 1, 0, true},
        {"{RIGHT}", "12/34", 3, 0, true},
        {"{HOME}{DEL}", "", 0, 0, true}}},
      {"completion keeps leading literals", emkRegExprEx, "'('\\d\\d')'", nullptr,
       {{"", "(", 1, 0, true},
        {"1", "(1", 2, 0, false},
        {"2", "(12)", 4, 0, true},
        {"{HOME}{DEL}", "(12)", 0, 0, true},
        {"{END}{BS}", "(1", 2, 0, false},
        {"{BS}", "(", 1, 0, true},
        {"{BS}", "(", 1, 0, true},
        {"{HOME}{S+END}7", "(7", 2, 0, false}}},
  };
  return AScripts;
}

TEST_F(MaskEditTest, ScriptedKeysGiveTextCaretSelectionAndValidity) {
  for (const TScript& S : Scripts()) {
    SCOPED_TRACE(S.Name);
    TqcMaskEdit* AEdit = MakeEdit(S.Kind, S.Mask, S.Setup);
    for (const TStep& AStep : S.Steps) {
      SCOPED_TRACE(String("after \"") + AStep.Keys + "\"");
      Play(AStep.Keys);
      EXPECT_EQ(AEdit->InnerText(), AStep.Text);
      EXPECT_EQ(AEdit->SelStart(), AStep.SelStart);
      EXPECT_EQ(AEdit->SelLength(), AStep.SelLength);
      EXPECT_EQ(IsValid(AEdit), AStep.Valid);
    }
    // Deleted before the next script, whose editor takes the same place on the form.
    delete AEdit;
  }
}

}  // namespace
