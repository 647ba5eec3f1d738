// The spin editor: its properties (value type, buttons, texts of values,
// validation, typed characters), steps and their bounds, keys, wheel and the
// held button's repeat, the buttons' layout, and editors painted in every
// look with their buttons normal, hot, pressed and disabled.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <memory>

#include "controls/qcGraphics.h"
#include "editors/qcSpinEdit.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Pictures.h"
#include "platform/gui/Windows.h"
#include "test_spin_edit_support.h"
#include "test_edit_paint_looks.h"

namespace {

using SpinProperties = SpinTimeLocale;

// A provider with data behind it: a bound field of a float kind or not.
class TFieldProvider : public TqcCustomEditDefaultValuesProvider {
public:
  bool Float = false, Required = false;
  bool IsFloatValue() const override { return Float; }
  bool DefaultRequired() const override { return Required; }
  TqcCustomEditDefaultValuesProvider* GetInstance() override { return this; }
};

TEST_F(SpinProperties, DefaultsButtonsAndValueType) {
  TqcSpinEditProperties P;
  EXPECT_EQ(P.Buttons()->Count(), 2);
  EXPECT_TRUE(P.CanEdit());
  EXPECT_EQ(P.Increment(), 1.0);
  EXPECT_EQ(P.LargeIncrement(), 10.0);
  EXPECT_EQ(P.SpinButtons()->Position(), sbpVert);
  EXPECT_FALSE(P.IsValueTypeStored());
  EXPECT_EQ(P.ValueType(), vtFloat);
  // Unassigned, a bound field decides; assigned, the own type holds.
  TFieldProvider AField;
  P.SetIDefaultValuesProvider(&AField);
  EXPECT_EQ(P.ValueType(), vtInt);
  AField.Float = true;
  EXPECT_EQ(P.ValueType(), vtFloat);
  P.SetValueType(vtInt);
  EXPECT_TRUE(P.IsValueTypeStored());
  EXPECT_EQ(P.ValueType(), vtInt);
  P.SetIDefaultValuesProvider(nullptr);

  // The large-step buttons come and go with ShowFastButtons, each change told once.
  int ANotices = 0;
  P.OnPropertiesChanged = [&](TObject*) { ++ANotices; };
  P.SpinButtons()->SetShowFastButtons(true);
  EXPECT_EQ(P.Buttons()->Count(), 4);
  EXPECT_EQ(ANotices, 1);
  P.SpinButtons()->SetShowFastButtons(false);
  EXPECT_EQ(P.Buttons()->Count(), 2);
  EXPECT_EQ(ANotices, 2);

  TqcSpinEditProperties ACopy;
  P.SetIncrement(0.5);
  P.SetLargeIncrement(5);
  P.SetCanEdit(false);
  P.SetUseCtrlIncrement(true);
  P.SpinButtons()->SetPosition(sbpHorzRight);
  P.SpinButtons()->SetShowFastButtons(true);
  ACopy.Assign(&P);
  EXPECT_EQ(ACopy.Increment(), 0.5);
  EXPECT_EQ(ACopy.LargeIncrement(), 5);
  EXPECT_FALSE(ACopy.CanEdit());
  EXPECT_TRUE(ACopy.UseCtrlIncrement());
  EXPECT_EQ(ACopy.SpinButtons()->Position(), sbpHorzRight);
  EXPECT_EQ(ACopy.Buttons()->Count(), 4);
  EXPECT_TRUE(ACopy.IsValueTypeStored());
  EXPECT_EQ(ACopy.ValueType(), vtInt);
}

TEST_F(SpinProperties, RegisteredAndPublished) {
  qcInitializeEdit();
  qcInitializeSpinEdit();
  EXPECT_NE(qcGetRegisteredEditProperties()->FindByClassName("TqcSpinEditProperties"), nullptr);
  for (const char* AName : {"CanEdit", "Increment", "LargeIncrement", "MaxValue", "MinValue", "SpinButtons",
                            "UseCtrlIncrement", "ValueType", "ImmediatePost", "ReadOnly"})
    EXPECT_NE(TqcSpinEditProperties::StaticClassInfo().FindProp(AName), nullptr) << AName;
  EXPECT_NE(TqcSpinEdit::StaticClassInfo().FindProp("Value"), nullptr);
  qcFinalizeSpinEdit();
  EXPECT_EQ(qcGetRegisteredEditProperties()->FindByClassName("TqcSpinEditProperties"), nullptr);
}

TEST_F(SpinProperties, TextsOfValues) {
  struct TCase {
    const char* Name;
    TqcSpinEditValueType Type;
    Variant Value;
    const char* Text;
  };
  const TCase ACases[] = {
      {"Null", vtFloat, Variant::Null(), ""},
      {"float", vtFloat, Variant(2.5), "2.5"},
      {"float of 15 digits", vtFloat, Variant(1.0 / 3), "0.333333333333333"},
      {"integer rounds", vtInt, Variant(2.6), "3"},
      {"integer, a half to even", vtInt, Variant(2.5), "2"},
      {"a number as text", vtInt, Variant(String("41")), "41"},
      {"a text that is no number", vtInt, Variant(String("abc")), "abc"},
      {"huge", vtFloat, Variant(1e300), "1E+300"},
      {"currency", vtFloat, Variant::FromCurrency(15000), "1.5"},
  };
  TqcSpinEditProperties P;
  for (const TCase& C : ACases) {
    SCOPED_TRACE(C.Name);
    P.SetValueType(C.Type);
    Variant ADisplay;
    P.PrepareDisplayValue(C.Value, ADisplay, true);
    EXPECT_EQ(VarToStr(ADisplay), C.Text);
  }
  // A value that is neither a number nor a text: a clear error for the
  // editor, nothing in a cell.
  Variant AArray = Variant::ArrayOf({Variant(1)});
  Variant ADisplay;
  EXPECT_THROW(P.PrepareDisplayValue(AArray, ADisplay, false), EConvertError);
  EXPECT_FALSE(P.IsEditValueValid(AArray, false));
  String AText = "x";
  EXPECT_NO_THROW(P.GetDisplayText(AArray, AText));
  EXPECT_EQ(AText, "");
  // The text shown for an empty value: "0" without a range, else MinValue.
  EXPECT_EQ(VarToStr(P.GetEmptyDisplayValue()), "0");
  P.SetMinValue(5);
  P.SetMaxValue(9);
  EXPECT_EQ(VarToStr(P.GetEmptyDisplayValue()), "5");
}

TEST_F(SpinProperties, ValidationOfTexts) {
  struct TCase {
    const char* Name;
    TqcSpinEditValueType Type;
    double Min, Max;
    String Text;
    bool Error;
    Variant Value;
  };
  const TCase ACases[] = {
      {"empty", vtFloat, 0, 0, "", false, Variant::Null()},
      {"a float", vtFloat, 0, 0, "12.5", false, Variant(12.5)},
      {"an integer", vtInt, 0, 0, " 12 ", false, Variant(12)},
      {"a fraction is no integer", vtInt, 0, 0, "12.5", true, Variant()},
      {"letters", vtFloat, 0, 0, "abc", true, Variant()},
      {"past the 32-bit range", vtInt, 0, 0, "99999999999", true, Variant()},
      {"not finite", vtFloat, 0, 0, "1e400", true, Variant()},
      {"400 digits", vtFloat, 0, 0, String(400, '9'), true, Variant()},
      {"a megabyte", vtFloat, 0, 0, String(1 << 20, '7'), true, Variant()},
      {"NUL inside", vtFloat, 0, 0, String("1\0" "2", 3), true, Variant()},
      {"invalid UTF-8", vtFloat, 0, 0, "1\xff", true, Variant()},
      {"above the range", vtFloat, 0, 10, "15", false, Variant(10.0)},
      {"below the range", vtInt, -5, 10, "-7", false, Variant(-5)},
      {"inside the range", vtInt, -5, 10, "7", false, Variant(7)},
  };
  for (const TCase& C : ACases) {
    SCOPED_TRACE(C.Name);
    TqcSpinEditProperties P;
    P.SetValueType(C.Type);
    P.SetMinValue(C.Min);
    P.SetMaxValue(C.Max);
    Variant AValue{C.Text};
    String AError;
    bool AFailed = false;
    P.ValidateDisplayValue(AValue, AError, AFailed, nullptr);
    EXPECT_EQ(AFailed, C.Error);
    if (C.Error) {
      EXPECT_EQ(AError, P.GetValidateErrorText(evekGeneral));
    } else {
      EXPECT_EQ(VarType(AValue), VarType(C.Value));
      if (!C.Value.IsNull()) {
        EXPECT_EQ(AValue.AsDouble(), C.Value.AsDouble());
      }
    }
  }
  // A required bound field turns an empty text into MinValue.
  TqcSpinEditProperties P;
  TFieldProvider AField;
  AField.Required = true;
  P.SetIDefaultValuesProvider(&AField);
  P.SetMinValue(3.7);
  P.SetMaxValue(9);
  EXPECT_EQ(VarToStr(P.TextToValue("")), "3");
  P.SetIDefaultValuesProvider(nullptr);
}

TEST_F(SpinProperties, TypedCharacters) {
  struct TCase {
    const char* Locale;
    TqcSpinEditValueType Type;
    bool CanEdit;
    char32_t Key;
    bool Accepted;
    char32_t Inserted;
  };
  const TCase ACases[] = {
      {"en-US", vtFloat, true, U'7', true, U'7'},      {"en-US", vtFloat, true, U'-', true, U'-'},
      {"en-US", vtFloat, true, U'+', true, U'+'},      {"en-US", vtFloat, true, U',', true, U'.'},
      {"en-US", vtInt, true, U'.', false, 0},          {"en-US", vtFloat, true, U'x', false, 0},
      {"en-US", vtFloat, true, 8, true, 8},            {"en-US", vtFloat, false, 8, false, 0},
      {"en-US", vtFloat, false, U'7', false, 0},       {"en-US", vtFloat, false, 13, true, 13},
      {"de-DE", vtFloat, true, U'.', true, U','},      {"de-DE", vtFloat, true, U',', true, U','},
      {"ja-JP", vtFloat, true, U'\xFF11', false, 0},  // a full-width digit
  };
  for (const TCase& C : ACases) {
    SCOPED_TRACE(String(C.Locale) + " " + std::to_string(uint32_t(C.Key)));
    UseLocale(C.Locale);
    TqcSpinEditProperties P;
    P.SetValueType(C.Type);
    P.SetCanEdit(C.CanEdit);
    char32_t AKey = C.Key;
    EXPECT_EQ(P.IsTypedCharAccepted(AKey), C.Accepted);
    if (C.Accepted) {
      EXPECT_EQ(AKey, C.Inserted);
    }
  }
}

// ---------------------------------------------------------------- the editor

class SpinEditTest : public SpinTimeFormTest {
protected:
  TqcSpinEdit* MakeEdit(bool AFocus = true) {
    auto* AEdit = new TqcSpinEdit(Form);
    AEdit->SetParent(Form);
    AEdit->SetBounds(10, 10, 150, 21);
    if (AFocus) AEdit->SetFocus();
    ProcessPendingMessages();
    return AEdit;
  }
  static TPoint Centre(const TRect& R) { return TPoint{(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2}; }
  static TRect ButtonRect(TqcSpinEdit* AEdit, int AIndex) { return AEdit->EditViewInfo()->Buttons(AIndex)->Bounds; }
};

TEST_F(SpinEditTest, StepsStopAtTheBounds) {
  struct TCase {
    const char* Name;
    TqcSpinEditValueType Type;
    double Min, Max, Increment;
    Variant Start;
    int Kind;
    bool Changed;
    const char* Text;
  };
  const TCase ACases[] = {
      {"up to the bound", vtFloat, 0, 10, 1, Variant(9.5), sikUp, true, "10"},
      {"at the bound, up", vtFloat, 0, 10, 1, Variant(10.0), sikUp, false, "10"},
      {"above, down goes to the bound", vtFloat, 0, 10, 1, Variant(12.0), sikDown, true, "10"},
      {"above, up does nothing", vtFloat, 0, 10, 1, Variant(12.0), sikUp, false, "12"},
      {"below, up goes to the bound", vtFloat, 0, 10, 1, Variant(-3.0), sikUp, true, "0"},
      {"below, down does nothing", vtFloat, 0, 10, 1, Variant(-3.0), sikDown, false, "-3"},
      {"large step", vtFloat, 0, 100, 1, Variant(5.0), sikFastUp, true, "15"},
      {"large step to the bound", vtFloat, 0, 100, 1, Variant(5.0), sikFastDown, true, "0"},
      {"no range", vtFloat, 0, 0, 0.25, Variant(-1.0), sikDown, true, "-1.25"},
      {"integer step of 0.6 is 1", vtInt, 0, 0, 0.6, Variant(0), sikUp, true, "1"},
      {"integer limit", vtInt, 0, 0, 1, Variant(INT_MAX - 3), sikFastUp, true, "2147483647"},
      {"integer limit below", vtInt, 0, 0, 1, Variant(INT_MIN + 3), sikFastDown, true, "-2147483648"},
      {"from Null", vtFloat, 0, 0, 1, Variant::Null(), sikUp, true, "1"},
  };
  TqcSpinEdit* AEdit = MakeEdit();
  for (const TCase& C : ACases) {
    SCOPED_TRACE(C.Name);
    TqcSpinEditProperties* P = AEdit->OwnProperties();
    P->SetValueType(C.Type);
    P->SetMinValue(C.Min);
    P->SetMaxValue(C.Max);
    P->SetMinValue(C.Min);
    P->SetIncrement(C.Increment);
    AEdit->SetEditValue(C.Start);
    EXPECT_EQ(AEdit->DoIncrement(C.Kind), C.Changed);
    EXPECT_EQ(AEdit->Text(), C.Text);
  }
  // A step is the user's change: the value follows on validation.
  AEdit->OwnProperties()->SetValueType(vtFloat);
  AEdit->OwnProperties()->SetMaxValue(0);
  AEdit->OwnProperties()->SetMinValue(0);
  AEdit->SetEditValue(Variant(1.0));
  AEdit->DoIncrement(sikUp);
  EXPECT_TRUE(AEdit->EditModified());
  EXPECT_TRUE(AEdit->ValidateEdit(false));
  EXPECT_EQ(VarType(AEdit->EditValue()), varDouble);
  EXPECT_EQ(AEdit->EditValue().AsDouble(), 2.0);
}

TEST_F(SpinEditTest, KeysAndWheelStep) {
  TqcSpinEdit* AEdit = MakeEdit();
  AEdit->SetValue(Variant(5));
  struct TCase {
    Word Key;
    std::vector<Word> Modifiers;
    bool CtrlIncrement;
    const char* Text;
  };
  const TCase ACases[] = {
      {VK_UP, {}, false, "6"},          {VK_DOWN, {}, false, "5"},        {VK_PRIOR, {}, false, "15"},
      {VK_NEXT, {}, false, "5"},        {VK_UP, {}, true, "5"},           {VK_UP, {VK_CONTROL}, true, "6"},
      {VK_NEXT, {VK_CONTROL}, true, "-4"},
  };
  for (const TCase& C : ACases) {
    SCOPED_TRACE(std::to_string(C.Key) + (C.CtrlIncrement ? " ctrl" : ""));
    AEdit->OwnProperties()->SetUseCtrlIncrement(C.CtrlIncrement);
    Key(C.Key, C.Modifiers);
    EXPECT_EQ(AEdit->Text(), C.Text);
    EXPECT_EQ(AEdit->PressedState(), 0);  // shown only while the key acts
  }
  AEdit->OwnProperties()->SetUseCtrlIncrement(false);
  HWND AInner = AEdit->InnerControl()->Handle();
  TPoint AAt = AEdit->ClientToScreen(TPoint{5, 5});
  SendMessage(AInner, WM_MOUSEWHEEL, MAKEWPARAM(0, 120), MAKELPARAM(AAt.X, AAt.Y));
  ProcessPendingMessages();
  EXPECT_EQ(AEdit->Text(), "-3");
  for (int i = 0; i < 2; ++i) {
    SendMessage(AInner, WM_MOUSEWHEEL, MAKEWPARAM(0, -120), MAKELPARAM(AAt.X, AAt.Y));
    ProcessPendingMessages();
    EXPECT_EQ(AEdit->Text(), i == 0 ? "-4" : "-5");
  }
  // A read-only editor does not step.
  AEdit->OwnProperties()->SetReadOnly(true);
  Key(VK_UP);
  EXPECT_EQ(AEdit->Text(), "-5");
}

TEST_F(SpinEditTest, TypingRefusesWhatIsNoNumberAndCanEditStopsIt) {
  TqcSpinEdit* AEdit = MakeEdit();
  AEdit->SetEditValue(Variant::Null());
  AEdit->SelectAll();
  UINT ABeeps = GetMessageBeepCount();
  Type("-1x2,5");
  EXPECT_EQ(AEdit->Text(), "-12.5");
  EXPECT_EQ(GetMessageBeepCount(), ABeeps + 1);  // the refused "x"
  Key(VK_BACK);
  EXPECT_EQ(AEdit->Text(), "-12.");
  Other->SetFocus();
  ProcessPendingMessages();
  EXPECT_EQ(AEdit->EditValue().AsDouble(), -12.0);
  // Without CanEdit only the spin changes the text.
  AEdit->OwnProperties()->SetCanEdit(false);
  AEdit->SetFocus();
  ProcessPendingMessages();
  Type("7");
  Key(VK_BACK);
  Key(VK_DELETE);
  EXPECT_EQ(AEdit->Text(), "-12");
  Key(VK_UP);
  EXPECT_EQ(AEdit->Text(), "-11");
  // A pasted text that is no number is refused whole.
  AEdit->OwnProperties()->SetCanEdit(true);
  AEdit->SelectAll();
  AEdit->AsUserAction([&] { AEdit->PasteText("twelve"); });
  EXPECT_EQ(AEdit->Text(), "-11");
}

TEST_F(SpinEditTest, AHeldButtonRepeatsItsStep) {
  TqcSpinEdit* AEdit = MakeEdit();
  AEdit->SetValue(Variant(0));
  const TPoint AIncrease = Centre(ButtonRect(AEdit, sikUp));
  AEdit->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(AIncrease.X, AIncrease.Y));
  EXPECT_EQ(AEdit->Text(), "1");  // one step at the press
  EXPECT_EQ(AEdit->PressedState(), 2);
  EXPECT_EQ(AEdit->EditViewInfo()->Buttons(sikUp)->State, ebstPressed);
  ASSERT_NE(AEdit->RepeatTimer(), nullptr);
  EXPECT_TRUE(AEdit->RepeatTimer()->Enabled());
  EXPECT_EQ(AEdit->RepeatTimer()->Interval(), 400u);
  // The first tick steps and quickens the repeat; every tick after it steps.
  AEdit->RepeatTimer()->OnTimer(AEdit->RepeatTimer());
  EXPECT_EQ(AEdit->RepeatTimer()->Interval(), 100u);
  AEdit->RepeatTimer()->OnTimer(AEdit->RepeatTimer());
  AEdit->RepeatTimer()->OnTimer(AEdit->RepeatTimer());
  EXPECT_EQ(AEdit->Text(), "4");
  AEdit->Perform(WM_LBUTTONUP, 0, MAKELPARAM(AIncrease.X, AIncrease.Y));
  EXPECT_EQ(AEdit->RepeatTimer(), nullptr);
  EXPECT_EQ(AEdit->PressedState(), 0);
  EXPECT_NE(GetCapture(), AEdit->Handle());

  // The decrease button; losing the focus stops the repeat.
  const TPoint ADecrease = Centre(ButtonRect(AEdit, sikDown));
  AEdit->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(ADecrease.X, ADecrease.Y));
  EXPECT_EQ(AEdit->Text(), "3");
  ASSERT_NE(AEdit->RepeatTimer(), nullptr);
  Other->SetFocus();
  ProcessPendingMessages();
  EXPECT_EQ(AEdit->RepeatTimer(), nullptr);
  EXPECT_EQ(AEdit->PressedState(), 0);
  AEdit->Perform(WM_LBUTTONUP, 0, MAKELPARAM(ADecrease.X, ADecrease.Y));

  // A read-only editor steps nothing and starts no repeat.
  AEdit->SetFocus();
  ProcessPendingMessages();
  AEdit->OwnProperties()->SetReadOnly(true);
  AEdit->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(AIncrease.X, AIncrease.Y));
  EXPECT_EQ(AEdit->Text(), "3");
  EXPECT_EQ(AEdit->RepeatTimer(), nullptr);
  AEdit->Perform(WM_LBUTTONUP, 0, MAKELPARAM(AIncrease.X, AIncrease.Y));
}

// The press that focuses the editor steps it once, as a press on a focused
// editor does: the focus change draws the button pressed before the press
// itself is handled, and that must not swallow its step nor add a second.
TEST_F(SpinEditTest, TheClickThatFocusesTheEditorStepsOnce) {
  TqcSpinEdit* AEdit = MakeEdit(false);
  AEdit->SetValue(Variant(0));
  Other->SetFocus();
  ProcessPendingMessages();
  ASSERT_FALSE(AEdit->Focused());
  const TPoint AIncrease = Centre(ButtonRect(AEdit, sikUp));
  AEdit->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(AIncrease.X, AIncrease.Y));
  EXPECT_TRUE(AEdit->Focused());
  EXPECT_EQ(AEdit->Text(), "1") << "the first press steps once";
  EXPECT_NE(AEdit->RepeatTimer(), nullptr);
  AEdit->Perform(WM_LBUTTONUP, 0, MAKELPARAM(AIncrease.X, AIncrease.Y));
  EXPECT_EQ(AEdit->RepeatTimer(), nullptr);
  AEdit->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(AIncrease.X, AIncrease.Y));
  EXPECT_EQ(AEdit->Text(), "2") << "a press on the focused editor steps once too";
  AEdit->Perform(WM_LBUTTONUP, 0, MAKELPARAM(AIncrease.X, AIncrease.Y));
  // a press beside the buttons steps nothing
  AEdit->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  AEdit->Perform(WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  EXPECT_EQ(AEdit->Text(), "2");
}

TEST_F(SpinEditTest, ButtonLayoutFollowsThePosition) {
  TqcSpinEdit* AEdit = MakeEdit(false);
  TqcSpinEditProperties* P = AEdit->OwnProperties();
  for (bool AFast : {false, true}) {
    P->SpinButtons()->SetShowFastButtons(AFast);
    for (TqcSpinEditButtonsPosition APosition : {sbpHorzLeftRight, sbpHorzRight, sbpVert}) {
      SCOPED_TRACE(std::to_string(int(APosition)) + (AFast ? " fast" : ""));
      P->SpinButtons()->SetPosition(APosition);
      ProcessPendingMessages();
      TqcCustomEditViewInfo* V = AEdit->EditViewInfo();
      ASSERT_EQ(V->ButtonCount(), AFast ? 4 : 2);
      const TRect Dec = V->Buttons(0)->Bounds, Inc = V->Buttons(1)->Bounds, Text = V->ClientRect;
      // The buttons fill the editor's height (the vertical pair shares it).
      EXPECT_EQ(Inc.Top, Text.Top);
      EXPECT_EQ(Dec.Bottom, Text.Bottom);
      switch (APosition) {
        case sbpVert:
          EXPECT_EQ(Inc.Left, Dec.Left);
          EXPECT_EQ(Inc.Bottom, Dec.Top);
          EXPECT_GE(Dec.Left, Text.Right);
          break;
        case sbpHorzRight:
          EXPECT_EQ(Dec.Right, Inc.Left);
          EXPECT_GE(Dec.Left, Text.Right);
          break;
        default:
          EXPECT_LE(Dec.Right, Text.Left);
          EXPECT_GE(Inc.Left, Text.Right);
          EXPECT_TRUE(V->Buttons(0)->LeftAlignment);
          break;
      }
      if (AFast) {
        const TRect LDec = V->Buttons(2)->Bounds, LInc = V->Buttons(3)->Bounds;
        EXPECT_EQ(LDec.Width(), Inc.Width() * 3 / 2);
        EXPECT_EQ(LInc.Width(), Inc.Width() * 3 / 2);
        EXPECT_LT(LDec.Left, Dec.Left);
        EXPECT_GT(LInc.Left, Inc.Left);
      }
    }
  }
  // Clicking each large button steps by LargeIncrement.
  P->SpinButtons()->SetPosition(sbpHorzRight);
  AEdit->SetFocus();
  ProcessPendingMessages();
  AEdit->SetValue(Variant(0));
  for (int AIndex : {sikFastUp, sikFastUp, sikFastDown}) {
    TPoint C = Centre(ButtonRect(AEdit, AIndex));
    AEdit->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(C.X, C.Y));
    AEdit->Perform(WM_LBUTTONUP, 0, MAKELPARAM(C.X, C.Y));
  }
  EXPECT_EQ(AEdit->Text(), "10");
}

TEST_F(SpinEditTest, ValueAndItsTypes) {
  TqcSpinEdit* AEdit = MakeEdit(false);
  EXPECT_EQ(AEdit->EditValue().AsDouble(), 0.0);  // a new editor holds 0
  AEdit->OwnProperties()->SetValueType(vtInt);
  AEdit->SetValue(Variant(String("42")));
  EXPECT_EQ(VarType(AEdit->EditValue()), varInteger);
  EXPECT_EQ(AEdit->Text(), "42");
  AEdit->SetValue(Variant(1e12));
  EXPECT_EQ(AEdit->EditValue().AsDouble(), double(INT_MAX));
  EXPECT_THROW(AEdit->SetValue(Variant::ArrayOf({Variant(1)})), EConvertError);
  EXPECT_EQ(AEdit->Text(), "2147483647");  // the refused value changed nothing
  AEdit->SetValue(Variant::Null());
  EXPECT_EQ(AEdit->Text(), "");
  EXPECT_TRUE(AEdit->Value().IsNull());
}

// ---------------------------------------------------------------- pictures

TEST_F(SpinEditTest, EditorsInEveryLook) {
  const char* ADir = std::getenv("QM_EDIT_PNG_DIR");
  EditPaintSetUp();
  // Columns: button states (normal, hot, pressed, disabled); rows: positions
  // with two and with four buttons.
  struct TColumn {
    bool Enabled;
    int Pointer;  // the button under the pointer, -1 none
    TShiftState Shift;
  };
  const TColumn AColumns[] = {{true, -1, 0}, {true, 1, 0}, {true, 1, ssLeft}, {false, -1, 0}};
  const int kW = 150, kH = 21, kGap = 6, ARows = 6;
  for (const TEditPaintLook& ALook : kEditPaintLooks) {
    SCOPED_TRACE(ALook.Name);
    TBitmap ABitmap(kGap + 4 * (kW + kGap), kGap + ARows * (kH + kGap));
    TqcCanvas ACanvas(&ABitmap.Canvas());
    ACanvas.FillRect(TRect(0, 0, ABitmap.Width(), ABitmap.Height()), clBtnFace);
    TqcSpinEditProperties P;
    TqcEditStyle AStyle(nullptr, false);
    AStyle.LookAndFeel()->SetKind(ALook.Kind);
    AStyle.LookAndFeel()->SetNativeStyle(ALook.Native);
    for (int Row = 0; Row < ARows; ++Row) {
      P.SpinButtons()->SetPosition(TqcSpinEditButtonsPosition(Row % 3));
      P.SpinButtons()->SetShowFastButtons(Row >= 3);
      for (int Col = 0; Col < 4; ++Col) {
        const TColumn& C = AColumns[Col];
        std::unique_ptr<TqcCustomEditViewData> AData(P.CreateViewData(&AStyle, false));
        std::unique_ptr<TqcContainerViewInfo> AInfo(P.GetViewInfoClass()());
        auto* AViewInfo = dynamic_cast<TqcSpinEditViewInfo*>(AInfo.get());
        ASSERT_NE(AViewInfo, nullptr);
        AData->Enabled = C.Enabled;
        TRect ABounds = Bounds(kGap + Col * (kW + kGap), kGap + Row * (kH + kGap), kW, kH);
        TPoint P0{-100, -100};
        AData->Calculate(&ACanvas, ABounds, P0, mbLeft, 0, AViewInfo, false);
        if (C.Pointer >= 0) {
          TPoint AAt = Centre(AViewInfo->Buttons(C.Pointer)->Bounds);
          AData->Calculate(&ACanvas, ABounds, AAt, mbLeft, C.Shift, AViewInfo, C.Shift != 0);
          EXPECT_EQ(AViewInfo->Buttons(C.Pointer)->State, C.Shift ? ebstPressed : ebstHot);
        }
        static_cast<TqcTextEditPaintInfo*>(AViewInfo)->Text = "1234";
        AViewInfo->Font = AStyle.Font();
        AViewInfo->Paint(ACanvas);
        // Every button shows its arrow over its face.
        for (int i = 0; i < AViewInfo->ButtonCount(); ++i) {
          TRect AInner = AViewInfo->Buttons(i)->Bounds;
          InflateRect(AInner, -2, -2);
          COLORREF AFace = GetPixel(ABitmap.Canvas().Handle(), AInner.Left, AInner.Top);
          EXPECT_TRUE(SpinTimeHasInk(ABitmap, AInner, AFace)) << "row " << Row << " col " << Col << " button " << i;
        }
      }
    }
    if (ADir) {
      String AFile = String(ADir) + "/spin-edits-" + ALook.Name + ".png";
      EXPECT_TRUE(SaveBitmapImage(ABitmap.Handle(), AFile)) << AFile;
    }
  }
}

TEST_F(SpinEditTest, FocusedEditorsOnAForm) {
  const char* ADir = std::getenv("QM_EDIT_PNG_DIR");
  if (!ADir) GTEST_SKIP() << "QM_EDIT_PNG_DIR not set";
  SaveEditorSheet<TqcSpinEdit>(String(ADir) + "/spin-edits-form.png", [](TqcSpinEdit* AEdit, int Row) {
    AEdit->OwnProperties()->SpinButtons()->SetShowFastButtons(Row == 1);
    AEdit->SetValue(Variant(Row == 0 ? 42.5 : -7.0));
  });
}

}  // namespace
