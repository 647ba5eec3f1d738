// The memo: its properties and short display text, line breaks, the maximum
// length on insertion counted in characters, Enter and Tab standalone and in
// place typed through the window system's input, and memo cells painted
// without a window in every look, saved to look at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>

#include "edit_form_fixture.h"
#include "editors/qcMemo.h"
#include "platform/gui/Clipbrd.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Pictures.h"
#include "platform/gui/Windows.h"
#include "test_edit_paint_looks.h"

namespace {

TEST(MemoProperties, DefaultsChangeNoticesAndAssign) {
  TqcMemoProperties P;
  EXPECT_EQ(P.ScrollBars(), ssNone);
  EXPECT_TRUE(P.WantReturns());
  EXPECT_FALSE(P.WantTabs());
  EXPECT_TRUE(P.WordWrap());
  EXPECT_FALSE(P.AutoSelect());
  EXPECT_EQ(P.Alignment()->Vert(), taTopJustify);
  EXPECT_FALSE(P.IsTabKeyWanted());
  int ANotices = 0;
  P.OnPropertiesChanged = [&](TObject*) { ++ANotices; };
  // Both values equal the defaults checked above, so the setters must see that nothing changes and
  // stay silent. The count moves to 1 when WantTabs really changes, and that same change is what
  // IsTabKeyWanted reports.
  P.SetWordWrap(true);
  P.SetWantReturns(true);
  EXPECT_EQ(ANotices, 0);
  P.SetWantTabs(true);
  EXPECT_TRUE(P.IsTabKeyWanted());
  EXPECT_EQ(ANotices, 1);
  TqcMemoProperties ACopy;
  int ACopyNotices = 0;
  ACopy.OnPropertiesChanged = [&](TObject*) { ++ACopyNotices; };
  P.SetScrollBars(ssBoth);
  P.SetWordWrap(false);
  P.SetWantReturns(false);
  // By now P differs from a fresh object in WantTabs, ScrollBars, WordWrap and WantReturns. Assign
  // has to gather these changes into one update; setting them one after the other with a notice
  // each would bring the copy's count to 4.
  ACopy.Assign(&P);
  EXPECT_EQ(ACopy.ScrollBars(), ssBoth);
  EXPECT_FALSE(ACopy.WordWrap());
  EXPECT_FALSE(ACopy.WantReturns());
  EXPECT_TRUE(ACopy.WantTabs());
  EXPECT_EQ(ACopyNotices, 1);  // one update for the four
}

TEST(MemoProperties, ShortDisplayTextStopsAtTheFirstLineBreakAndCutsCharacters) {
  TqcMemoProperties P;
  // 300 characters in 600 bytes, so that cutting by bytes and cutting by characters give different
  // texts. The expected short form is 250 characters, which is the first 500 bytes; a cut at 250
  // bytes would keep 125 letters.
  const String AUmlauts = [] {
    String S;
    for (int i = 0; i < 300; ++i) S += "\xC3\xA4";  // ä, two bytes each
    return S;
  }();
  struct TCase {
    const char* Name;
    String Value;
    String Short;
  };
  const TCase ACases[] = {
      {"CR LF", "line1\r\nline2", "line1"},
      {"lone LF", "line1\nline2", "line1"},
      {"lone CR", "a\rb", "a"},
      {"break first", "\r\nsecond", ""},
      {"300 characters", String(300, 'x'), String(250, 'x')},
      {"300 two-byte characters", AUmlauts, AUmlauts.substr(0, 500)},
      {"short", "short", "short"},
  };
  for (const TCase& C : ACases) {
    SCOPED_TRACE(C.Name);
    String AText;
    // Without the third argument the text ends before the first CR or LF, whichever comes first,
    // and holds at most 250 characters. A value that begins with a break therefore gives an empty
    // text.
    P.GetDisplayText(Variant(C.Value), AText);
    EXPECT_EQ(AText, C.Short);
    // With true the whole value is wanted, break or not, in the form that Sanitize gives it. AText
    // still holds the short text from the call above, so the method has to replace what is in its
    // output argument and not add to it.
    P.GetDisplayText(Variant(C.Value), AText, true);
    EXPECT_EQ(AText, qcTextEditText::Sanitize(C.Value));
  }
}

TEST(MemoProperties, RegisteredAndPublished) {
  qcInitializeEdit();
  qcInitializeMemo();
  auto* AList = qcGetRegisteredEditProperties();
  EXPECT_NE(AList->FindByClassName("TqcMemoProperties"), nullptr);
  const TClassInfo& AInfo = TqcMemoProperties::StaticClassInfo();
  // The properties are looked up by name at run time, so a renamed or unpublished one still
  // compiles and shows up here alone as a null result.
  for (const char* AName : {"Alignment", "AutoSelect", "CharCase", "HideSelection", "MaxLength", "OEMConvert",
                            "ReadOnly", "ScrollBars", "WantReturns", "WantTabs", "WordWrap"})
    EXPECT_NE(AInfo.FindProp(AName), nullptr) << AName;
  EXPECT_EQ(TqcMemoProperties::ContainerClass()->ClassName(), "TqcMemo");
  qcFinalizeMemo();
}

// CR LF is one break and stays as it is, and a lone CR or LF becomes one break. LF CR stands for
// two breaks: "\n\r\n\r" is read from the left as two such pairs and gives four breaks, where
// pairing the CR LF in its middle would give three.
TEST(InnerMemo, LineBreaksTakeTheirCrLfForm) {
  struct TCase {
    const char* In;
    const char* Out;
  };
  const TCase ACases[] = {
      {"a\n\rb", "a\r\n\r\nb"}, {"a\r\nb", "a\r\nb"}, {"a\nb", "a\r\nb"},     {"a\rb", "a\r\nb"},
      {"\n\r\n\r", "\r\n\r\n\r\n\r\n"}, {"a\r\n\r\nb", "a\r\n\r\nb"}, {"plain", "plain"},
  };
  for (const TCase& C : ACases) EXPECT_EQ(TqcCustomInnerMemo::NormalizeLineBreaks(C.In), C.Out) << C.In;
}

// The memo's lines: forty, each wider than the memo.
String LongReport() {
  String AText;
  // Each line ends with a break, the last one too, so the memo gets an empty line after the
  // fortieth. Scroll tests need both the height and the width: the number of lines gives the
  // vertical range, the line length the horizontal one when nothing wraps.
  for (int i = 1; i <= 40; ++i)
    AText += "Line " + IntToStr(i) + " of a report that is wider than the memo shows\r\n";
  return AText;
}

// Fixture with one shown form that carries an empty Host control. MakeMemo puts a standalone memo
// straight on the form, while MakeInplace takes one from an edit list and parents it to Host.
// HostEnters counts the Enter keys that the in-place memo lets through.
class MemoTest : public TEditFormTest<> {
protected:
  void SetUp() override {
    MakeForm(420, 260);
    Host = new TCustomControl(Form);
    Host->SetParent(Form);
    // Host starts at x 210, clear of the standalone memo, which MakeMemo places from 10 to 195.
    Host->SetBounds(210, 10, 200, 100);
    ShowForm();
  }
  void TearDown() override {
    // The list goes before the form, because the editor it handed out has Host on that form as its
    // parent. The other way round the list would still hold an editor whose parent is gone.
    List.reset();
    FreeForm();
  }
  TqcMemo* MakeMemo(const String& AText) {
    auto* AMemo = new TqcMemo(Form);
    AMemo->SetParent(Form);
    AMemo->SetBounds(10, 10, 185, 89);
    AMemo->SetEditValue(Variant(AText));
    // Keys in these tests go through the window system to whatever has the focus. The memo
    // therefore takes the focus, and the waiting messages are handled, before the caller types
    // anything.
    AMemo->SetFocus();
    ProcessPendingMessages();
    return AMemo;
  }
  TqcMemo* MakeInplace(bool AWantReturns, const String& AText) {
    // This frees the properties of an earlier call, so a list made from them must be reset first.
    // The in-place Enter test does that at the end of each round.
    Column = std::make_unique<TqcMemoProperties>();
    Column->SetWantReturns(AWantReturns);
    List = std::make_unique<TqcInplaceEditList>();
    // The cast rests on TqcMemo being the container class of TqcMemoProperties, which
    // RegisteredAndPublished checks. The editor belongs to the list's side: tests get rid of it by
    // resetting List, not by deleting it.
    auto* AEdit = static_cast<TqcMemo*>(List->GetEdit(Column.get()));
    AEdit->SetParent(Host);
    AEdit->SetBounds(0, 0, 180, 80);
    // Stands in for the host's key handling. An Enter that the memo uses for a line break must not
    // arrive here as VK_RETURN, so HostEnters stays 0 in those cases.
    AEdit->OnAfterKeyDown = [this](TObject*, Word& AKey, TShiftState) {
      if (AKey == VK_RETURN) ++HostEnters;
    };
    AEdit->SetEditValue(Variant(AText));
    TqcCustomEditData* AData = nullptr;
    AEdit->Activate(AData);
    ProcessPendingMessages();
    return AEdit;
  }

  // A sheet of memos to look at: a column per look, rows enabled, disabled and
  // focused, each set up by ASetUp (memo, row), saved to AFile.
  void SaveSheet(const String& AFile, int ARowHeight, const std::function<void(TqcMemo*, int)>& ASetUp) {
    EditPaintSetUp();
    delete Host;  // the sheet shows memos only
    Host = nullptr;
    // Sized for four looks of 160 pixels each and three rows. With a row height of 80 the form is
    // 650 by 250, and each memo is 150 by 72. A fifth entry in kEditPaintLooks would need a wider
    // form.
    Form->SetBounds(0, 0, 4 * 160 + 10, 3 * ARowHeight + 10);
    Form->SetColor(clBtnFace);
    TqcMemo* AFocused = nullptr;
    int Col = 0;
    for (const TEditPaintLook& ALook : kEditPaintLooks) {
      for (int Row = 0; Row < 3; ++Row) {
        auto* AMemo = new TqcMemo(Form);
        AMemo->SetParent(Form);
        AMemo->SetBounds(5 + Col * 160, 5 + Row * ARowHeight, 150, ARowHeight - 8);
        AMemo->Style()->LookAndFeel()->SetKind(ALook.Kind);
        AMemo->Style()->LookAndFeel()->SetNativeStyle(ALook.Native);
        // The callback runs after the look is set and before the memo in row 1 is disabled, so it
        // fills an enabled memo in every row.
        ASetUp(AMemo, Row);
        if (Row == 1) AMemo->SetEnabled(false);
        // A single control can hold the focus, so just the first look shows a focused memo in the
        // last row; in the other columns that row looks like an enabled one.
        if (Row == 2 && Col == 0) AFocused = AMemo;
      }
      ++Col;
    }
    // The windows settle first, then the focus moves, and the second round of messages lets the
    // focus change reach the screen before the picture is taken.
    ProcessPendingMessages();
    if (AFocused) AFocused->SetFocus();
    ProcessPendingMessages();
    Form->SaveToPng(AFile);
  }

  TCustomControl* Host = nullptr;
  // Declared before List so that it is destroyed after it, since the list's editor was made from
  // these properties.
  std::unique_ptr<TqcMemoProperties> Column;
  std::unique_ptr<TqcInplaceEditList> List;
  int HostEnters = 0;
};

TEST_F(MemoTest, AStandaloneMemoIsMultiLineAndTakesItsSize) {
  auto* AMemo = new TqcMemo(Form);
  EXPECT_FALSE(AMemo->AutoSize());
  EXPECT_EQ(AMemo->Width(), 185);
  EXPECT_EQ(AMemo->Height(), 89);
  ASSERT_NE(AMemo->InnerMemo(), nullptr);
  // LF CR is two breaks, so the memo holds "a", an empty line and "b". That makes three lines and
  // puts "b" at index 2. It shows that the editor itself applies the line break rule, not just the
  // static function.
  AMemo->SetEditValue(Variant(String("a\n\rb")));
  EXPECT_EQ(AMemo->Text(), "a\r\n\r\nb");
  EXPECT_EQ(AMemo->Lines().Count(), 3);
  EXPECT_EQ(AMemo->Lines()[2], "b");
}

TEST_F(MemoTest, EnterBreaksTheLineStandalone) {
  // A standalone memo has no host to hand the key to, so Ctrl makes no difference while
  // WantReturns is on. A plain Enter with WantReturns off is the one case that leaves the text
  // alone.
  struct TCase {
    const char* Name;
    bool WantReturns;
    bool Ctrl;
    const char* Text;
  };
  const TCase ACases[] = {
      {"Enter with WantReturns", true, false, "ab\r\ncd"},
      {"Ctrl+Enter with WantReturns", true, true, "ab\r\ncd"},
      {"Enter without WantReturns", false, false, "abcd"},
      {"Ctrl+Enter without WantReturns", false, true, "ab\r\ncd"},
  };
  for (const TCase& C : ACases) {
    SCOPED_TRACE(C.Name);
    TqcMemo* AMemo = MakeMemo("abcd");
    AMemo->OwnProperties()->SetWantReturns(C.WantReturns);
    // The caret stands after "ab", so a break gives "ab", CR LF, "cd". A fresh memo for each round
    // keeps the text and the WantReturns setting of one case out of the next.
    AMemo->SetSelStart(2);
    Key(VK_RETURN, C.Ctrl ? std::vector<Word>{VK_CONTROL} : std::vector<Word>{});
    EXPECT_EQ(AMemo->Text(), C.Text);
    delete AMemo;
    ProcessPendingMessages();
  }
}

// In place, Ctrl turns the meaning of WantReturns round: the line breaks when exactly one of the
// two is true, and otherwise the host gets the key. The row for Ctrl+Enter with WantReturns is
// where this differs from the standalone memo.
TEST_F(MemoTest, EnterInPlaceBreaksTheLineOrGoesToTheHost) {
  struct TCase {
    const char* Name;
    bool WantReturns;
    bool Ctrl;
    const char* Text;
    int HostEnters;
  };
  const TCase ACases[] = {
      {"Enter with WantReturns breaks", true, false, "ab\r\ncd", 0},
      {"Ctrl+Enter with WantReturns goes to the host", true, true, "abcd", 1},
      {"Enter without WantReturns goes to the host", false, false, "abcd", 1},
      {"Ctrl+Enter without WantReturns breaks", false, true, "ab\r\ncd", 0},
  };
  for (const TCase& C : ACases) {
    SCOPED_TRACE(C.Name);
    HostEnters = 0;
    TqcMemo* AMemo = MakeInplace(C.WantReturns, "abcd");
    AMemo->SetSelStart(2);
    // A line break typed over a selection would replace it, so the selection is cleared to leave a
    // bare caret between "ab" and "cd".
    AMemo->SetSelLength(0);
    Key(VK_RETURN, C.Ctrl ? std::vector<Word>{VK_CONTROL} : std::vector<Word>{});
    EXPECT_EQ(AMemo->Text(), C.Text);
    EXPECT_EQ(HostEnters, C.HostEnters);
    List.reset();
    ProcessPendingMessages();
  }
}

TEST_F(MemoTest, TypingAndTabsAndSelectAll) {
  TqcMemo* AMemo = MakeMemo("");
  Type("one");
  Key(VK_RETURN);
  Type("zwei \xC3\xA4");
  EXPECT_EQ(AMemo->Text(), "one\r\nzwei \xC3\xA4");
  EXPECT_EQ(AMemo->Lines().Count(), 2);
  // Without WantTabs a Tab types nothing; with it the memo keeps the tab.
  Key(VK_TAB);
  EXPECT_EQ(AMemo->Text(), "one\r\nzwei \xC3\xA4");
  AMemo->OwnProperties()->SetWantTabs(true);
  // The Tab sent before may have moved the focus on, so the memo takes it back before the next
  // key. The caret at 3 is right after "one", which puts the tab character in front of the CR LF.
  AMemo->SetFocus();
  AMemo->SetSelStart(3);
  Key(VK_TAB);
  EXPECT_EQ(AMemo->Text(), "one\t\r\nzwei \xC3\xA4");
  Key('A', {VK_CONTROL});
  EXPECT_EQ(AMemo->SelStart(), 0);
  // Positions count characters, not bytes. The text has 12 characters here: "one", the tab, CR,
  // LF, "zwei", a space and the umlaut. It takes 13 bytes, so a byte count would be one too high.
  EXPECT_EQ(AMemo->SelLength(), int(Utf8Length(AMemo->Text())));
  // The edit value follows the typed lines.
  EXPECT_TRUE(AMemo->ValidateEdit(false));
  EXPECT_EQ(VarToStr(AMemo->EditValue()), AMemo->Text());
}

TEST_F(MemoTest, InsertingStopsAtMaxLengthCountedInCharacters) {
  // MaxLength limits the whole text, and what does not fit is cut from the end of the insertion.
  // With "abc" and a limit of 5 there is room for "12". CR LF takes two places and is not split:
  // with room for one, "\r\nx" is dropped whole and not even the "x" gets in. A limit of 0 means
  // none.
  struct TCase {
    const char* Name;
    String Before;  // the text, caret at its end
    String Inserted;
    int MaxLength;
    String After;
  };
  const TCase ACases[] = {
      {"room for two", "abc", "12345", 5, "abc12"},
      {"no room", "abcde", "1", 5, "abcde"},
      {"characters, not bytes", "\xC3\xA4\xC3\xB6", "\xC3\xBC\xC3\x9F\xC3\xA4", 3, "\xC3\xA4\xC3\xB6\xC3\xBC"},
      {"a line break counts two", "ab", "\r\ncd", 4, "ab\r\n"},
      {"half a line break is dropped", "abc", "\r\nx", 4, "abc"},
      {"no limit", "ab", "cdef", 0, "abcdef"},
  };
  TqcMemo* AMemo = MakeMemo("");
  for (const TCase& C : ACases) {
    SCOPED_TRACE(C.Name);
    // Each starting text fits its limit, so the value set from code is not what gets cut; the
    // insertion is.
    AMemo->OwnProperties()->SetMaxLength(C.MaxLength);
    AMemo->SetEditValue(Variant(C.Before));
    // The caret position is in characters too: two umlauts put it at 2, although they take four
    // bytes.
    AMemo->SetSelStart(int(Utf8Length(C.Before)));
    AMemo->AsUserAction([&] { AMemo->PasteText(C.Inserted); });
    EXPECT_EQ(AMemo->Text(), C.After);
  }
  // A paste through the clipboard counts the same way.
  AMemo->OwnProperties()->SetMaxLength(5);
  AMemo->SetEditValue(Variant(String("abc")));
  AMemo->SetSelStart(3);
  ClipboardSetText("12345");
  Key('V', {VK_CONTROL});
  EXPECT_EQ(AMemo->Text(), "abc12");
}

// ---------------------------------------------------------------- cells without a window

class MemoCells : public ::testing::Test {
protected:
  void SetUp() override {
    Application();
    EditPaintSetUp();
  }
  // Paints a memo cell of the properties alone.
  static void PaintCell(TqcCanvas& ACanvas, TqcMemoProperties& AProperties, TqcCustomEditStyle& AStyle,
                        const TRect& ABounds, const String& AText, bool AEnabled, bool AFocused, bool ASelected) {
    // The order matters. The states go into the view data first, Calculate lays the cell out into
    // AView from them, EditValueToDrawValue then puts the text into the same view info, and Paint
    // draws from that. The mouse point of -1, -1 lies outside the cells, so no part of them is
    // under the pointer.
    std::unique_ptr<TqcCustomEditViewData> AData(AProperties.CreateViewData(&AStyle, true));
    auto* ATextData = static_cast<TqcCustomTextEditViewData*>(AData.get());
    TqcCustomMemoViewInfo AView;
    TqcCustomMemoViewInfo* AViewInfo = &AView;
    ATextData->Enabled = AEnabled;
    ATextData->Focused = AFocused;
    ATextData->Selected = ASelected;
    ATextData->Calculate(&ACanvas, ABounds, TPoint{-1, -1}, mbLeft, 0, AViewInfo, false);
    ATextData->EditValueToDrawValue(&ACanvas, Variant(AText), AViewInfo);
    AViewInfo->Paint(ACanvas);
  }
  // The rows (y) that hold ink darker than the window colour inside R.
  static int InkRows(TBitmap& ABitmap, const TRect& R) {
    int ARows = 0;
    // The channel sum runs from 0 for black to 765 for white, so a limit of 300 lets dark pixels
    // count and passes over lighter ones: a grey of 128 gives 384. The break counts a row once,
    // however much ink it holds.
    for (int Y = R.Top; Y < R.Bottom; ++Y)
      for (int X = R.Left; X < R.Right; ++X) {
        COLORREF C = GetPixel(ABitmap.Canvas().Handle(), X, Y);
        if (GetRValue(C) + GetGValue(C) + GetBValue(C) < 300) {
          ++ARows;
          break;
        }
      }
    return ARows;
  }
};

TEST_F(MemoCells, WrapsOnlyWithoutAHorizontalScrollBar) {
  const String AText = "one two three four five six seven eight nine ten";
  TBitmap ABitmap(120, 100);
  TqcCanvas ACanvas(&ABitmap.Canvas());
  TqcEditStyle AStyle(nullptr, false);
  struct TCase {
    TScrollStyle Bars;
    bool Wrapped;
  };
  // WordWrap keeps its default of true in all four cases, so the scroll bars alone decide. A
  // horizontal bar turns wrapping off, because the text can then run past the edge.
  const TCase ACases[] = {{ssNone, true}, {ssVertical, true}, {ssHorizontal, false}, {ssBoth, false}};
  int AOneRow = 0;
  for (const TCase& C : ACases) {
    SCOPED_TRACE(int(C.Bars));
    TqcMemoProperties AProperties;
    AProperties.SetScrollBars(C.Bars);
    // The bitmap is shared by the cases, so it is cleared first; otherwise rows painted by the
    // case before would be counted as well.
    ACanvas.FillRect(TRect(0, 0, 120, 100), clWindow);
    PaintCell(ACanvas, AProperties, AStyle, TRect(0, 0, 120, 100), AText, true, false, false);
    int ARows = InkRows(ABitmap, TRect(0, 0, 120, 100));
    if (!C.Wrapped) {
      AOneRow = ARows;
      EXPECT_GT(ARows, 0);
    } else {
      EXPECT_GT(ARows, 20) << "several rows of text";
    }
  }
  // 20 pixel rows is the dividing line: one line of text stays below it, and wrapped text in the
  // 120 pixel cell goes above it.
  EXPECT_LT(AOneRow, 20);
}

TEST_F(MemoCells, SheetOfCellsInEveryLook) {
  const char* ADir = std::getenv("QM_EDIT_PNG_DIR");
  // The test draws pictures for a person to look at, so it has nothing to do without a directory
  // to save them in and reports itself as skipped.
  if (!ADir) GTEST_SKIP() << "QM_EDIT_PNG_DIR not set";
  const String AText = "First line of the report\r\nsecond line, long enough to wrap in the cell\r\nthird";
  struct TColumn {
    const char* Name;
    bool Enabled, Focused, Selected;
    TScrollStyle Bars;
    TAlignment Align;
  };
  const TColumn AColumns[] = {{"enabled", true, false, false, ssNone, taLeftJustify},
                              {"disabled", false, false, false, ssNone, taLeftJustify},
                              {"focused", true, true, false, ssNone, taLeftJustify},
                              {"selected", true, false, true, ssNone, taLeftJustify},
                              {"no wrap", true, false, false, ssBoth, taLeftJustify},
                              {"right", true, false, false, ssVertical, taRightJustify}};
  const int W = 150, H = 70, Gap = 4;
  const int ACount = int(std::size(AColumns));
  for (const TEditPaintLook& ALook : kEditPaintLooks) {
    // One strip per look, with a gap round each cell. Six columns of 150 with gaps of 4 give 4 + 6
    // * 154 = 928 pixels in width, and the height is 78.
    TBitmap ABitmap(Gap + ACount * (W + Gap), Gap + H + Gap);
    TqcCanvas ACanvas(&ABitmap.Canvas());
    ACanvas.FillRect(TRect(0, 0, ABitmap.Width(), ABitmap.Height()), clBtnFace);
    TqcEditStyle AStyle(nullptr, false);
    AStyle.LookAndFeel()->SetKind(ALook.Kind);
    AStyle.LookAndFeel()->SetNativeStyle(ALook.Native);
    for (int Col = 0; Col < ACount; ++Col) {
      const TColumn& C = AColumns[Col];
      TqcMemoProperties AProperties;
      AProperties.SetScrollBars(C.Bars);
      AProperties.Alignment()->SetHorz(C.Align);
      PaintCell(ACanvas, AProperties, AStyle, Bounds(Gap + Col * (W + Gap), Gap, W, H), AText, C.Enabled,
                C.Focused, C.Selected);
    }
    String AFile = String(ADir) + "/memo-cells-" + ALook.Name + ".png";
    EXPECT_TRUE(SaveBitmapImage(ABitmap.Handle(), AFile)) << AFile;
  }
}

TEST_F(MemoTest, WindowsInEveryLook) {
  const char* ADir = std::getenv("QM_EDIT_PNG_DIR");
  if (!ADir) GTEST_SKIP() << "QM_EDIT_PNG_DIR not set";
  SaveSheet(String(ADir) + "/memo-windows.png", 80, [](TqcMemo* AMemo, int) {
    AMemo->SetEditValue(Variant(String("Line one\r\nLine two is long enough to wrap\r\nthree")));
  });
}

// ---------------------------------------------------------------- the editor's own scroll bars

// What a painted bar differs in from the memo's own one ("" when it stands in
// for it exactly: shown when it is, over it, with its range, page and position).
String BarMismatch(TqcCustomMemo* AMemo, TScrollBarKind AKind) {
  // The result is a text and not a bool, so that a failed comparison with "" prints what is wrong.
  // The checks go from coarse to fine and stop at the first difference.
  TqcCustomInnerMemo* AInner = AMemo->InnerMemo();
  TqcScrollBar* ABar = AKind == sbVertical ? AInner->VScrollBar() : AInner->HScrollBar();
  // A bar that was not made is right as long as the scroll style asks for none in this direction.
  if (!ABar) return AKind == sbVertical ? (AInner->ScrollBars() == ssVertical || AInner->ScrollBars() == ssBoth ? "no painted bar" : "")
                                         : (AInner->ScrollBars() == ssHorizontal || AInner->ScrollBars() == ssBoth ? "no painted bar" : "");
  TScrollBarInfo AInfo;
  // The memo's own bar counts as shown when the window reports it, its first state entry lacks the
  // invisible flag and its rectangle has an area.
  bool AShown = GetScrollBarInfo(AInner->Handle(), AKind == sbVertical ? OBJID_VSCROLL : OBJID_HSCROLL, AInfo) &&
                !(AInfo.rgstate[0] & STATE_SYSTEM_INVISIBLE) && !AInfo.rcScrollBar.IsEmpty();
  if (ABar->Visible() != AShown) return AShown ? "painted bar hidden" : "painted bar shown";
  if (!AShown) return "";
  TRect AOwn = AInfo.rcScrollBar;
  // The system gives the rectangle in screen coordinates. It is mapped to the editor's window,
  // where the painted bar's BoundsRect is measured; without this the two would match just for an
  // editor at the screen's corner.
  qcMapWindowRect(nullptr, AMemo->Handle(), AOwn);
  if (ABar->BoundsRect() != AOwn) return "not over the memo's own bar";
  TScrollInfo ASi;
  ASi.fMask = SIF_ALL;
  GetScrollInfo(AInner->Handle(), AKind == sbVertical ? SB_VERT : SB_HORZ, ASi);
  if (ABar->Min() != ASi.nMin || ABar->Max() != ASi.nMax || ABar->Position() != ASi.nPos ||
      ABar->PageSize() != int(ASi.nPage))
    return "range " + IntToStr(ABar->Min()) + ".." + IntToStr(ABar->Max()) + " page " + IntToStr(ABar->PageSize()) +
           " at " + IntToStr(ABar->Position()) + ", the memo's " + IntToStr(ASi.nMin) + ".." + IntToStr(ASi.nMax) +
           " page " + IntToStr(int(ASi.nPage)) + " at " + IntToStr(ASi.nPos);
  return "";
}

int FirstVisibleLine(TqcCustomMemo* AMemo) {
  // Asks the inner memo's window, not the painted bar, so the tests can hold the bar's position
  // against an independent reading. The first line is 0.
  return int(SendMessage(AMemo->InnerMemo()->Handle(), EM_GETFIRSTVISIBLELINE, 0, 0));
}

TEST_F(MemoTest, ThePaintedBarsStandInForTheMemosOwnForEveryScrollStyle) {
  TqcMemo* AMemo = MakeMemo(LongReport());
  // One memo goes through all the styles in turn, so bars have to disappear again as well as
  // appear: the vertical one goes at ssHorizontal, and the horizontal one at ssNone.
  for (TScrollStyle AStyle : {ssVertical, ssBoth, ssHorizontal, ssNone}) {
    SCOPED_TRACE(int(AStyle));
    AMemo->Properties()->SetScrollBars(AStyle);
    Pump();
    // A bar that was not made and one that is hidden both count as not shown.
    auto shown = [](TqcScrollBar* ABar) { return ABar && ABar->Visible(); };
    EXPECT_EQ(shown(AMemo->InnerMemo()->VScrollBar()), AStyle == ssVertical || AStyle == ssBoth);
    EXPECT_EQ(shown(AMemo->InnerMemo()->HScrollBar()), AStyle == ssHorizontal || AStyle == ssBoth);
    EXPECT_EQ(BarMismatch(AMemo, sbVertical), "");
    EXPECT_EQ(BarMismatch(AMemo, sbHorizontal), "");
  }
  // a smaller memo moves its bars along
  AMemo->Properties()->SetScrollBars(ssBoth);
  AMemo->SetBounds(10, 10, 150, 70);
  Pump();
  EXPECT_EQ(BarMismatch(AMemo, sbVertical), "");
  EXPECT_EQ(BarMismatch(AMemo, sbHorizontal), "");
  // the bars take the editor's state
  AMemo->SetEnabled(false);
  Pump();
  EXPECT_FALSE(AMemo->InnerMemo()->VScrollBar()->Enabled());
}

TEST_F(MemoTest, ThePaintedVerticalBarScrollsTheMemoAndFollowsIt) {
  TqcMemo* AMemo = MakeMemo(LongReport());
  AMemo->Properties()->SetScrollBars(ssVertical);
  Pump();
  TqcScrollBar* ABar = AMemo->InnerMemo()->VScrollBar();
  ASSERT_TRUE(ABar->Visible());
  ASSERT_EQ(FirstVisibleLine(AMemo), 0);
  // a click on the lower arrow scrolls one line
  const TRect AArrow = ABar->SecondArrowRect();
  // The click goes to the middle of the arrow, turned into screen coordinates because it travels
  // through the window system's input.
  Click(ABar->ClientToScreen(TPoint{(AArrow.Left + AArrow.Right) / 2, (AArrow.Top + AArrow.Bottom) / 2}));
  EXPECT_EQ(FirstVisibleLine(AMemo), 1);
  EXPECT_EQ(ABar->Position(), 1);
  const int APage = ABar->PageSize();
  // With a page of one line, scPageDown could not be told from scLineDown.
  ASSERT_GT(APage, 1);
  struct TCase {
    TScrollCode Code;
    int Pos;
    int Line;  // first visible line after it
  } const ACases[] = {
      {scLineDown, 0, 2}, {scLineUp, 0, 1}, {scPageDown, 0, 1 + APage}, {scPosition, 20, 20}, {scTop, 0, 0},
  };
  for (const TCase& C : ACases) {
    SCOPED_TRACE(int(C.Code));
    int APos = C.Pos;
    // Calls the bar's scroll handler directly, as the bar would for each code, so no mouse
    // positions have to be worked out for pages and thumb.
    ABar->OnScroll(ABar, C.Code, APos);
    Pump();
    EXPECT_EQ(FirstVisibleLine(AMemo), C.Line);
    EXPECT_EQ(BarMismatch(AMemo, sbVertical), "");
  }
  // the memo scrolled by keys: the bar follows
  Key(VK_END, {VK_CONTROL});
  EXPECT_GT(FirstVisibleLine(AMemo), 0);
  EXPECT_EQ(ABar->Position(), FirstVisibleLine(AMemo));
  EXPECT_EQ(BarMismatch(AMemo, sbVertical), "");
}

TEST_F(MemoTest, ScrollBarsInEveryLook) {
  const char* ADir = std::getenv("QM_EDIT_PNG_DIR");
  if (!ADir) GTEST_SKIP() << "QM_EDIT_PNG_DIR not set";
  SaveSheet(String(ADir) + "/memo-scroll-bars.png", 110, [](TqcMemo* AMemo, int ARow) {
    // The last row gets the vertical bar alone, so the sheet also shows the long lines wrapped;
    // the two rows above have both bars and lines that run on.
    AMemo->Properties()->SetScrollBars(ARow == 2 ? ssVertical : ssBoth);
    AMemo->SetEditValue(Variant(LongReport()));
  });
}

}  // namespace
