// The drop-down editor: the popup's size rules, where its grip goes and which
// edges resize it, the size properties' clamps, the keys and clicks that open
// and close it, and a dragged size kept standalone and per cell.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "edit_form_fixture.h"
#include "editors/qcComboBox.h"
#include "editors/qcPopupEdit.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Windows.h"

namespace {

// ---------------------------------------------------------------- size rules

struct TSizeCase {
  // Printed with a failing size, since width and height are compared separately and the numbers
  // alone would not tell the row.
  const char* Name;
  bool AutoSize, Sizeable, SysPanel, UserSized;
  // Zero means "not set" for the popup sizes: the width then falls back to the editor's and the
  // height to the minimum. In rows with UserSized on, these two fields carry the kept size
  // instead.
  int PopupWidth, PopupHeight, MinWidth, MinHeight;
  // The content's size without borders; Expected is the whole window with them.
  TSize Content;
  TSize Expected;
};

// With auto size, content 100 x 50 plus 2 + 2 of border gives 104 x 54. Without it, a height of 0
// falls to the minimum, 60 in one row, or to the bare borders, 4, when there is none. That
// fallback applies even when the popup is not sizeable, while raising an auto size to the minimums
// needs sizeable. The panel row gives 14 + 16 + 10 = 40, plus 4 of border, so 44, against a
// content that needs only 9.
TEST(DropDownGeometry, PopupSizeFollowsContentSettingsAndClamps) {
  // borders 2 on each side; a panel's close button 14 and grip 16 wide
  const TSizeCase ACases[] = {
      {"auto size takes the content and the borders", true, false, false, false, 0, 0, 0, 0, {100, 50}, {104, 54}},
      {"no auto size, no width: the editor's width", false, false, false, false, 0, 0, 0, 0, {100, 50}, {150, 4}},
      {"no auto size: the set width and height", false, false, false, false, 220, 90, 0, 0, {100, 50}, {220, 90}},
      {"no height set: the minimal height", false, false, false, false, 0, 0, 0, 60, {100, 50}, {150, 60}},
      {"sizeable: never below the minimums", true, true, false, false, 0, 0, 300, 200, {100, 50}, {300, 200}},
      {"not sizeable: the minimums do not count", true, false, false, false, 0, 0, 300, 200, {100, 50}, {104, 54}},
      {"sizeable with a panel: room for button, grip and 10", true, true, true, false, 0, 0, 0, 0, {5, 5}, {44, 9}},
      {"a kept size wins over auto size", true, true, false, true, 260, 180, 0, 0, {100, 50}, {260, 180}},
      {"a kept size counts only when sizeable", true, false, false, true, 260, 180, 0, 0, {100, 50}, {104, 54}},
  };
  for (const TSizeCase& C : ACases) {
    TqcEditPopupSizeInput AInput;
    AInput.AutoSize = C.AutoSize;
    AInput.Sizeable = C.Sizeable;
    AInput.SysPanelStyle = C.SysPanel;
    AInput.UserSized = C.UserSized;
    AInput.PopupWidth = C.PopupWidth;
    AInput.PopupHeight = C.PopupHeight;
    AInput.MinWidth = C.MinWidth;
    AInput.MinHeight = C.MinHeight;
    // Four border thicknesses stored in a rectangle, not a position: left, top, right and bottom
    // are 2 each.
    AInput.BorderExtents = TRect(2, 2, 2, 2);
    AInput.CloseButtonSize = TSize{14, 14};
    AInput.GripSize = TSize{16, 16};
    AInput.ContentSize = C.Content;
    // This is the 150 expected in the rows where no width is set and auto size is off.
    AInput.EditorWidth = 150;
    TSize ASize = qcEditPopupSize(AInput);
    EXPECT_EQ(ASize.cx, C.Expected.cx) << C.Name;
    EXPECT_EQ(ASize.cy, C.Expected.cy) << C.Name;
  }
}

struct TDirectionCase {
  // An index into AGrips: 0 is top left, 1 top right, 2 bottom left, 3 bottom right. The code
  // under test takes the same numbers.
  int Corner;
  TPoint P;
  // A set of edge flags, so a corner is two of them joined, and 0 means that the point does not
  // resize.
  TqcEditPopupResizeDirection Expected;
  TCursor Cursor;
};

// For corner 3, (190, 90) lies in the grip and moves both edges. (198, 40) is past the client's
// right side, 196, but within the window's 200, so it moves only the right edge. (250, 40) is
// further right still and gives nothing, because it has left the window.
TEST(DropDownGeometry, OnlyTheGripAndTheTwoEdgesMeetingAtItResize) {
  // a 200 x 100 window, client 4 .. 196 x 4 .. 80 (panel below), grips 16 x 16
  const TRect AWindow(0, 0, 200, 100), AClient(4, 4, 196, 80);
  // The two upper grips overlap the client area used here. Point (10, 10) with corner 0 is
  // therefore inside both, and resizing is expected: the grip has to be tested before the client
  // area rules a point out.
  const TRect AGrips[] = {TRect(4, 4, 20, 20), TRect(180, 4, 196, 20), TRect(4, 80, 20, 96), TRect(180, 80, 196, 96)};
  const TDirectionCase ACases[] = {
      {3, {190, 90}, eprRight | eprBottom, crSizeNWSE},
      {3, {198, 40}, eprRight, crSizeWE},
      {3, {100, 90}, eprBottom, crSizeNS},
      {3, {1, 40}, 0, crDefault},     // the left edge stays
      {3, {100, 1}, 0, crDefault},    // and the top
      {3, {100, 40}, 0, crDefault},   // the client area
      {0, {10, 10}, eprLeft | eprTop, crSizeNWSE},
      {0, {100, 1}, eprTop, crSizeNS},
      {0, {100, 90}, 0, crDefault},   // opened above: the bottom edge stays
      {1, {190, 10}, eprRight | eprTop, crSizeNESW},
      {1, {1, 40}, 0, crDefault},
      {2, {10, 90}, eprLeft | eprBottom, crSizeNESW},
      {2, {1, 40}, eprLeft, crSizeWE},
      {2, {198, 40}, 0, crDefault},
      {3, {250, 40}, 0, crDefault},   // outside the window
  };
  for (const TDirectionCase& C : ACases) {
    TqcEditPopupResizeDirection ADirection =
        qcEditPopupResizeDirection(AWindow, AClient, AGrips[C.Corner], C.Corner, C.P);
    // Direction and cursor are checked together, since the cursor is derived from the direction:
    // opposite corners share a diagonal, so 0 and 3 show crSizeNWSE while 1 and 2 show crSizeNESW.
    EXPECT_EQ(int(ADirection), int(C.Expected)) << "corner " << C.Corner << " at " << C.P.X << "," << C.P.Y;
    EXPECT_EQ(qcEditPopupResizeCursor(ADirection), C.Cursor) << "corner " << C.Corner;
  }
}

TEST(DropDownGeometry, GripGoesToTheCornerAwayFromTheEditor) {
  // The editor covers 100 .. 250 across and 300 .. 321 down. A popup whose top is 321 hangs below
  // and gets a bottom corner, 2 or 3; one that ends at 300 sits above and gets 0 or 1. Across, a
  // popup at 60 .. 260 reaches 40 past the left side but only 10 past the right, so its grip goes
  // left despite the left alignment. The centred one reaches 25 past both sides, and the left
  // corner is taken.
  const TRect AOwner(100, 300, 250, 321);
  struct {
    TRect Popup;
    TqcPopupAlignHorz Align;
    int Corner;
  } const ACases[] = {
      {TRect(100, 321, 300, 421), pahLeft, 3},   // below, extending right
      {TRect(100, 200, 300, 300), pahLeft, 1},   // above
      {TRect(60, 321, 260, 421), pahLeft, 2},    // pushed back by the screen's right edge
      {TRect(50, 321, 250, 421), pahRight, 2},   // right aligned
      {TRect(50, 200, 250, 300), pahRight, 0},
      {TRect(75, 321, 275, 421), pahCenter, 2},
  };
  for (const auto& C : ACases)
    EXPECT_EQ(qcEditPopupGripCorner(C.Popup, AOwner, C.Align), C.Corner) << C.Popup.Left << "," << C.Popup.Top;
}

// ---------------------------------------------------------------- size properties

TEST(DropDownProperties, PopupSizesClampToTheirMinimums) {
  TqcCustomDropDownEditProperties AProperties;
  EXPECT_EQ(AProperties.PopupWidth(), 0);
  EXPECT_EQ(AProperties.PopupHeight(), 0);
  // The properties come with their drop-down button already made, so a new button added later has
  // index 1.
  EXPECT_EQ(AProperties.Buttons()->Count(), 1);
  EXPECT_EQ(AProperties.Buttons()->Items(0)->Kind(), bkDown);
  AProperties.SetPopupMinWidth(100);
  AProperties.SetPopupWidth(50);
  EXPECT_EQ(AProperties.PopupWidth(), 100) << "a width below the minimum becomes the minimum";
  AProperties.SetPopupWidth(0);
  EXPECT_EQ(AProperties.PopupWidth(), 0) << "0 stays: the editor's width";
  AProperties.SetPopupWidth(-5);
  EXPECT_EQ(AProperties.PopupWidth(), 0);
  AProperties.SetPopupMinHeight(80);
  AProperties.SetPopupHeight(30);
  EXPECT_EQ(AProperties.PopupHeight(), 80);
  // The value was stored already clamped: the 30 asked for became 80 and is not remembered, so a
  // lower minimum has nothing to go back to.
  AProperties.SetPopupMinHeight(20);
  EXPECT_EQ(AProperties.PopupHeight(), 80) << "lowering the minimum does not raise it back";
  // Setting a minimum clamps the stored height too, not just later calls to SetPopupHeight: 80 is
  // raised to 120 here.
  AProperties.SetPopupMinHeight(120);
  EXPECT_EQ(AProperties.PopupHeight(), 120) << "raising the minimum applies it again";
  // Negative minimums are stored as 0, like the negative width above, so neither size can go below
  // zero.
  AProperties.SetPopupMinHeight(-3);
  EXPECT_EQ(AProperties.PopupMinHeight(), 0);
  AProperties.SetPopupHeight(0);
  EXPECT_EQ(AProperties.PopupHeight(), 0);
}

TEST(DropDownProperties, GlyphTurnsTheDropDownButtonIntoAGlyphButtonAndBack) {
  TqcCustomDropDownEditProperties AProperties;
  TBitmap AGlyph(8, 8);
  AProperties.SetButtonGlyph(&AGlyph);
  EXPECT_EQ(AProperties.Buttons()->Items(0)->Kind(), bkGlyph);
  // A bitmap without a size counts as no glyph, so assigning it removes the picture and brings
  // back the plain down arrow. A null pointer is not needed for that.
  TBitmap AEmpty;
  AProperties.SetButtonGlyph(&AEmpty);
  EXPECT_EQ(AProperties.Buttons()->Items(0)->Kind(), bkDown);
  // the drop-down role moves to another button with the glyph
  AProperties.Buttons()->Add()->SetKind(bkEllipsis);
  AProperties.Buttons()->Items(0)->SetGlyph(&AGlyph);
  // Moving the role carries the glyph along: button 1 turns from bkEllipsis into bkGlyph, and
  // button 0 is left without a picture. The glyph belongs to the role, even though it was set on
  // the button itself just above.
  AProperties.SetDropDownButtonIndex(1);
  EXPECT_EQ(AProperties.DropDownButtonIndex(), 1);
  EXPECT_EQ(AProperties.Buttons()->Items(1)->Kind(), bkGlyph);
  EXPECT_TRUE(AProperties.Buttons()->Items(1)->HasGlyph());
  EXPECT_FALSE(AProperties.Buttons()->Items(0)->HasGlyph());
}

TEST(DropDownProperties, AssignCopiesSettingsAndEvents) {
  TqcCustomDropDownEditProperties ASource, ATarget;
  int ACloseUps = 0;
  // The minimum comes before the width, although 300 would survive either order. A width under the
  // minimum would be changed as soon as both are set.
  ASource.SetPopupMinWidth(40);
  ASource.SetPopupWidth(300);
  ASource.SetPopupSizeable(true);
  ASource.SetPopupAlignment(taRightJustify);
  ASource.SetImmediateDropDown(false);
  ASource.OnCloseUp = [&](TObject*) { ++ACloseUps; };
  ATarget.Assign(&ASource);
  EXPECT_EQ(ATarget.PopupWidth(), 300);
  EXPECT_EQ(ATarget.PopupMinWidth(), 40);
  EXPECT_TRUE(ATarget.PopupSizeable());
  EXPECT_EQ(ATarget.PopupAlignment(), taRightJustify);
  EXPECT_FALSE(ATarget.ImmediateDropDown());
  // Stops the test if no handler was copied, because the next line calls it. The handler counts in
  // ACloseUps, so a count of 1 shows that the target runs the source's own handler.
  ASSERT_TRUE(static_cast<bool>(ATarget.OnCloseUp));
  ATarget.OnCloseUp(nullptr);
  EXPECT_EQ(ACloseUps, 1);
}

// ---------------------------------------------------------------- behaviour in windows

class DropDownTest : public TEditFormTest<> {
protected:
  // Other is a second control that can take the focus away from a combo box. The binding test also
  // relies on it being the only control left on the form once the combo box is gone.
  void SetUp() override {
    MakeForm(400, 300);
    Other = new TEdit(Form);
    Other->SetParent(Form);
    Other->SetBounds(10, 250, 100, 21);
    ShowForm();
  }
  void TearDown() override { FreeForm(); }
  // Makes a standalone combo box with the items "Item 0" to "Item 19" by default. Tests of
  // in-place editing build their own, because that is chosen in the constructor.
  TqcComboBox* MakeCombo(int ACount = 20) {
    auto* ACombo = new TqcComboBox(Form);
    ACombo->SetParent(Form);
    ACombo->SetBounds(10, 10, 150, 21);
    for (int i = 0; i < ACount; ++i) ACombo->Properties()->Items()->Add("Item " + std::to_string(i));
    return ACombo;
  }
  TEdit* Other = nullptr;
};

TEST_F(DropDownTest, AltDownTogglesEscapeNeverPostsEnterPostsOnlyWithImmediatePost) {
  // in place, as a grid cell's editor that is told of each post
  for (bool AImmediatePost : {false, true}) {
    // The second argument makes the editor an in-place one. A new editor is built for each pass,
    // so no text, selection or post count carries over from the pass without ImmediatePost.
    auto* ACombo = new TqcComboBox(Form, true);
    ACombo->SetParent(Form);
    ACombo->SetBounds(10, 10, 150, 21);
    for (int i = 0; i < 20; ++i) ACombo->Properties()->Items()->Add("Item " + std::to_string(i));
    ACombo->Properties()->ImmediatePost = AImmediatePost;
    int APosts = 0;
    ACombo->OnPostEditValue = [&](TObject*) { ++APosts; };
    TqcCustomEditData* AData = nullptr;
    // Activate takes the pointer by reference and fills it when it is null. The caller keeps that
    // data and has to free it, as the end of the loop does.
    ACombo->Activate(AData);
    Pump();
    Key(VK_DOWN, {VK_MENU});
    EXPECT_TRUE(ACombo->DroppedDown()) << "Alt+Down opens";
    // The list opens with no current item, so the first Down reaches "Item 0" and the second "Item
    // 1". Escape has to discard that position along with the text.
    Key(VK_DOWN);
    Key(VK_DOWN);
    Key(VK_ESCAPE);
    EXPECT_FALSE(ACombo->DroppedDown());
    EXPECT_EQ(ACombo->Text(), "") << "Escape takes nothing";
    EXPECT_EQ(APosts, 0);
    Key(VK_F4);
    EXPECT_TRUE(ACombo->DroppedDown()) << "F4 opens";
    // Again two steps, and the text becomes "Item 1". Had the position survived Escape, the same
    // two keys would have ended at "Item 3".
    Key(VK_DOWN);
    Key(VK_DOWN);
    Key(VK_RETURN);
    EXPECT_FALSE(ACombo->DroppedDown());
    EXPECT_EQ(ACombo->Text(), "Item 1");
    // Counts the posts of the whole pass so far. Escape must have added none, so the single post
    // with ImmediatePost on can come only from Enter. Without it Enter still changes the text but
    // posts nothing.
    EXPECT_EQ(APosts, AImmediatePost ? 1 : 0) << "ImmediatePost " << AImmediatePost;
    Key(VK_DOWN, {VK_MENU});
    ASSERT_TRUE(ACombo->DroppedDown());
    Key(VK_DOWN, {VK_MENU});
    EXPECT_FALSE(ACombo->DroppedDown()) << "Alt+Down closes";
    delete ACombo;
    delete AData;
    Pump();
  }
}

TEST_F(DropDownTest, AltF4IsNotTheEditorsKey) {
  TqcComboBox* ACombo = MakeCombo();
  Word AKey = VK_F4;
  // Called directly with ssAlt in the shift state instead of through the keyboard. The key is
  // passed by reference and a handler that takes it sets it to 0, so an unchanged VK_F4 shows that
  // the editor left it for others.
  ACombo->DoEditKeyDown(AKey, ssAlt);
  EXPECT_FALSE(ACombo->DroppedDown());
  EXPECT_EQ(AKey, VK_F4) << "the key goes on";
}

TEST_F(DropDownTest, ClickOnTheOpenPopupsButtonClosesItWithoutReopening) {
  TqcComboBox* ACombo = MakeCombo();
  ACombo->SetFocus();
  Pump();
  TqcCustomEditViewInfo* AInfo = ACombo->EditViewInfo();
  ASSERT_GE(AInfo->ButtonCount(), 1);
  TRect AButton = AInfo->Buttons(0)->Bounds;
  // The button's bounds are relative to the editor, while Click wants screen coordinates; the
  // centre keeps the click clear of the button's borders.
  TPoint AAt = ACombo->ClientToScreen(TPoint{(AButton.Left + AButton.Right) / 2, (AButton.Top + AButton.Bottom) / 2});
  Click(AAt);
  EXPECT_TRUE(ACombo->DroppedDown()) << "a click on the button opens";
  // This press lands outside the popup and on the button, so it could count both as a reason to
  // close and as a request to open. The end state shows that one press must not do both.
  Click(AAt);
  EXPECT_FALSE(ACombo->DroppedDown()) << "a second click closes and does not reopen";
  // a click elsewhere, so that the next one is no double click
  Click(Form->ClientToScreen(TPoint{300, 200}));
  Click(AAt);
  EXPECT_TRUE(ACombo->DroppedDown()) << "the next click opens again";
}

// The press that focuses the editor opens it from the button as well: the
// focus change draws the button pressed before the press itself is handled.
TEST_F(DropDownTest, TheClickThatFocusesTheEditorOpensItFromTheButton) {
  TqcComboBox* ACombo = MakeCombo();
  // Gives the focus to the other edit and asserts it, because a combo box that already had the
  // focus would only repeat the test above.
  Other->SetFocus();
  Pump();
  ASSERT_FALSE(ACombo->Focused());
  TRect AButton = ACombo->EditViewInfo()->Buttons(0)->Bounds;
  TPoint AAt = ACombo->ClientToScreen(TPoint{(AButton.Left + AButton.Right) / 2, (AButton.Top + AButton.Bottom) / 2});
  Click(AAt);
  EXPECT_TRUE(ACombo->Focused());
  EXPECT_TRUE(ACombo->DroppedDown()) << "the first click on the button opens";
  Click(AAt);
  EXPECT_FALSE(ACombo->DroppedDown()) << "the next one closes";
}

TEST_F(DropDownTest, LeavingTheEditorClosesThePopup) {
  TqcComboBox* ACombo = MakeCombo();
  ACombo->SetFocus();
  Pump();
  Key(VK_F4);
  ASSERT_TRUE(ACombo->DroppedDown());
  // No key or click is involved: the focus change alone has to close the popup.
  Other->SetFocus();
  Pump();
  EXPECT_FALSE(ACombo->DroppedDown());
}

TEST_F(DropDownTest, PopupNearTheScreenBottomOpensAboveWithItsGripOnTop) {
  TqcComboBox* ACombo = MakeCombo();
  ACombo->Properties()->SetDropDownSizeable(true);
  TRect AWork = qcGetMonitorWorkArea(TPoint{0, 0});
  // The form starts 60 pixels above the bottom of the work area and the editor ends at least 31
  // below the form's top, so at most 29 pixels remain beneath it, too few for the list.
  Form->SetBounds(100, AWork.Bottom - 60, 400, 50);
  Pump();
  ACombo->SetFocus();
  Pump();
  Key(VK_F4);
  ASSERT_TRUE(ACombo->DroppedDown());
  TqcCustomEditPopupWindow* APopup = ACombo->PopupWindowIfMade();
  // The popup's Top is a screen coordinate, so the editor's top has to be converted before the two
  // are compared.
  TPoint AEditorTop = ACombo->ClientToScreen(TPoint{0, 0});
  EXPECT_LE(APopup->Top() + APopup->Height(), AEditorTop.Y) << "above the editor";
  // Corner 1 is the top right one: the popup extends up and to the right, and the grip sits on the
  // corner furthest from the editor.
  EXPECT_EQ(APopup->PopupViewInfo()->GripCorner, 1);
  TRect AGrip = APopup->PopupViewInfo()->SizeGripRect;
  EXPECT_LT(AGrip.Top, APopup->PopupViewInfo()->ClientRect.Top) << "the panel is on top";
  // its bottom edge is not a resizing edge
  const TqcCustomEditPopupWindowViewInfo* AInfo = APopup->PopupViewInfo();
  // Probes the middle of the last pixel row. With the grip on top that edge lies next to the
  // editor, so pulling it would move the popup off its anchor; the answer has to be 0.
  EXPECT_EQ(qcEditPopupResizeDirection(AInfo->Bounds, AInfo->ClientRect, AInfo->SizeGripRect, AInfo->GripCorner,
                                       TPoint{AInfo->Bounds.Width() / 2, AInfo->Bounds.Bottom - 1}),
            0);
}

// Drags the grip of an open popup by (DX, DY) through the window system.
void DragGrip(TqcCustomEditPopupWindow* APopup, int DX, int DY) {
  TRect AGrip = APopup->PopupViewInfo()->SizeGripRect;
  // The grip's rectangle is relative to the popup, while the simulated mouse works on the screen.
  TPoint AFrom = APopup->ClientToScreen(TPoint{(AGrip.Left + AGrip.Right) / 2, (AGrip.Top + AGrip.Bottom) / 2});
  InputMouseMove(AFrom.X, AFrom.Y);
  InputMouseButton(ibLeft, true);
  DropDownTest::Pump();
  // An EXPECT and not an ASSERT, so that a failure still runs on to the release below. Returning
  // here would leave the simulated button held down for whatever comes next.
  EXPECT_TRUE(APopup->IsResizing());
  // Two moves, so the popup also handles a drag in steps. Both are measured from the starting
  // point, so the rounding of DX / 2 for an odd distance does not shift the final position.
  InputMouseMove(AFrom.X + DX / 2, AFrom.Y + DY / 2);
  DropDownTest::Pump();
  InputMouseMove(AFrom.X + DX, AFrom.Y + DY);
  DropDownTest::Pump();
  InputMouseButton(ibLeft, false);
  DropDownTest::Pump();
}

TEST_F(DropDownTest, ResizedPopupKeepsItsSizeStandalone) {
  TqcComboBox* ACombo = MakeCombo();
  ACombo->Properties()->SetDropDownSizeable(true);
  ACombo->SetFocus();
  Pump();
  Key(VK_F4);
  TqcCustomEditPopupWindow* APopup = ACombo->PopupWindowIfMade();
  ASSERT_TRUE(APopup && APopup->Visible());
  int AWidth = APopup->Width(), AHeight = APopup->Height();
  // the list's height goes by whole rows
  const int ADown = 2 * ACombo->ListBox()->GetItemHeight();
  // The height is dragged by exactly two rows so that it is not rounded: any other amount would be
  // cut to whole rows and the sum below would not hold.
  DragGrip(APopup, 60, ADown);
  EXPECT_FALSE(APopup->IsResizing());
  EXPECT_EQ(APopup->Width(), AWidth + 60);
  EXPECT_EQ(APopup->Height(), AHeight + ADown);
  EXPECT_TRUE(ACombo->DroppedDown()) << "resizing does not close";
  // Escape rejects a choice in the list, but not the size the user has dragged.
  Key(VK_ESCAPE);
  Key(VK_F4);
  ASSERT_TRUE(ACombo->DroppedDown());
  EXPECT_EQ(APopup->Width(), AWidth + 60) << "the dragged size comes back";
  EXPECT_EQ(APopup->Height(), AHeight + ADown);
}

TEST_F(DropDownTest, APressOnTheGripMovesNoEdgeWhileThePointerStaysOnIt) {
  TqcComboBox* ACombo = MakeCombo();
  ACombo->Properties()->SetDropDownSizeable(true);
  ACombo->SetFocus();
  Pump();
  Key(VK_F4);
  TqcCustomEditPopupWindow* APopup = ACombo->PopupWindowIfMade();
  ASSERT_TRUE(APopup && APopup->Visible());
  const TRect ABefore = APopup->BoundsRect();
  TRect AGrip = APopup->PopupViewInfo()->SizeGripRect;
  // The grip needs some extent, or the two points below would nearly coincide and the test would
  // pass without a real move.
  ASSERT_GE(AGrip.Width(), 4);
  ASSERT_GE(AGrip.Height(), 4);
  // pressed at the grip's inner corner, moved to its outer corner: still on it
  bool ALeft = AGrip.Left == APopup->PopupViewInfo()->PanelRect.Left;
  // Right and Bottom lie just outside a rectangle, so the last pixel inside is one less. The inner
  // corner is on the right of a left-hand grip and on the left of a right-hand one, so the pointer
  // crosses the grip's full width in either case.
  TPoint AFrom = APopup->ClientToScreen(TPoint{ALeft ? AGrip.Right - 1 : AGrip.Left, AGrip.Top});
  TPoint ATo = APopup->ClientToScreen(TPoint{ALeft ? AGrip.Left : AGrip.Right - 1, AGrip.Bottom - 1});
  InputMouseMove(AFrom.X, AFrom.Y);
  InputMouseButton(ibLeft, true);
  Pump();
  ASSERT_TRUE(APopup->IsResizing());
  InputMouseMove(ATo.X, ATo.Y);
  Pump();
  InputMouseButton(ibLeft, false);
  Pump();
  // The whole rectangle is compared, not just its size, so a popup that moved without resizing
  // would fail as well.
  EXPECT_EQ(APopup->BoundsRect(), ABefore);
  // off the grip the edges follow again
  DragGrip(APopup, 40, 0);
  EXPECT_EQ(APopup->Width(), ABefore.Width() + 40);
}

TEST_F(DropDownTest, ADraggedComboListStopsAtWholeRows) {
  TqcComboBox* ACombo = MakeCombo(40);
  ACombo->Properties()->SetDropDownSizeable(true);
  ACombo->SetFocus();
  Pump();
  Key(VK_F4);
  TqcCustomEditPopupWindow* APopup = ACombo->PopupWindowIfMade();
  ASSERT_TRUE(APopup && APopup->Visible());
  TqcComboBoxListBox* AList = ACombo->ListBox();
  const int ARow = AList->GetItemHeight();
  // Keeps the drags below meaningful: with a row of 5 or more, ARow / 3 is at least 1 and none of
  // the first three distances is a whole number of rows.
  ASSERT_GT(ARow, 4);
  const int AHeight = APopup->Height();
  // With a row of 15 the distances are 20, -5 and 28, then the popup's first full height upwards.
  // The popup stays open, so each drag starts from the size the last one left. The final one tries
  // to shrink it to nothing and has to stop at one row.
  for (int ADrag : {ARow + ARow / 3, -(ARow / 3), 2 * ARow - 2, -AHeight}) {
    SCOPED_TRACE(ADrag);
    DragGrip(APopup, 0, ADrag);
    EXPECT_EQ(AList->ClientHeight() % ARow, 0) << "no row is cut";
    EXPECT_GE(AList->ClientHeight(), ARow) << "at least one row";
  }
}

TEST_F(DropDownTest, ResizedPopupKeepsItsSizePerCell) {
  // an in-place editor over two cells, each with its own edit data
  TqcComboBoxProperties AProperties;
  AProperties.SetDropDownSizeable(true);
  for (int i = 0; i < 20; ++i) AProperties.Items()->Add("Row " + std::to_string(i));
  auto* AEdit = new TqcComboBox(Form, true);
  // The cells' shared settings are copied into the editor's own properties.
  AEdit->OwnProperties()->Assign(&AProperties);
  AEdit->SetParent(Form);
  AEdit->SetBounds(10, 40, 150, 21);
  // Both start as null and are filled by the first Activate for their cell. One editor and one
  // popup window serve both cells, so whatever differs between them has to be stored here.
  TqcCustomEditData* ACellA = nullptr;
  TqcCustomEditData* ACellB = nullptr;
  AEdit->Activate(ACellA);
  Pump();
  Key(VK_F4);
  TqcCustomEditPopupWindow* APopup = AEdit->PopupWindowIfMade();
  ASSERT_TRUE(APopup && APopup->Visible());
  int AWidth = APopup->Width(), AHeight = APopup->Height();
  const int ADown = AEdit->ListBox()->GetItemHeight();  // a whole row
  DragGrip(APopup, 50, ADown);
  Key(VK_ESCAPE);
  // The base type has no size, so the cast also proves that a drop-down editor makes its own kind
  // of data.
  auto* AData = dynamic_cast<TqcCustomDropDownEditData*>(ACellA);
  ASSERT_NE(AData, nullptr);
  // Marks the stored width and height as usable; the cell that was never dragged has to open at
  // the normal size.
  EXPECT_TRUE(AData->Initialized);
  EXPECT_EQ(AData->Width, AWidth + 50);
  EXPECT_EQ(AData->Height, AHeight + ADown);
  // Had the drag been written to the properties, it would have resized the popup of each cell that
  // uses them. The width stays 0, meaning not set.
  EXPECT_EQ(AEdit->Properties()->DropDownWidth(), 0) << "the properties keep their own size";
  // another cell opens at the rows' size, the first one at its dragged size
  AEdit->Activate(ACellB);
  Pump();
  Key(VK_F4);
  // The same window still has cell A's dragged size from before, so it has to be sized anew at
  // each opening, from the data of the cell now active.
  EXPECT_EQ(APopup->Width(), AWidth);
  EXPECT_EQ(APopup->Height(), AHeight);
  Key(VK_ESCAPE);
  AEdit->Activate(ACellA);
  Pump();
  Key(VK_F4);
  EXPECT_EQ(APopup->Width(), AWidth + 50);
  EXPECT_EQ(APopup->Height(), AHeight + ADown);
  Key(VK_ESCAPE);
  // the host frees its cells' data before the editor
  delete ACellA;
  delete ACellB;
  delete AEdit;
}

}  // namespace

// A binding of a data-aware kind: it hears each key the editor hands it
// (taking Escape, as one that ends its record's editing would) and may free
// the editor while it acts on one.
class TKeyHearingBinding : public TqcEditDataBinding {
public:
  using TqcEditDataBinding::TqcEditDataBinding;
  // Returning true tells the editor that the key was taken, and the key is cleared to match. Other
  // keys are recorded and handed back unchanged.
  bool ExecuteKey(Word& Key, TShiftState Shift) override {
    // Recorded before the key is cleared below, so an Escape appears in the list as VK_ESCAPE and
    // not as 0.
    Heard.push_back(Key);
    HeardShift.push_back(Shift);
    if (OnKey) OnKey();
    // OnKey may have deleted the editor, and this binding with it. From here on only Key is used,
    // which belongs to the caller; do not read a member after the call.
    if (Key != VK_ESCAPE) return false;
    Key = 0;
    return true;
  }
  std::vector<Word> Heard;
  // Filled in step with Heard, so the same index gives a key and its shift state.
  std::vector<TShiftState> HeardShift;
  std::function<void()> OnKey;
};

// A combo box that puts its own binding in place, as a data-aware one does.
class TBoundComboBox : public TqcComboBox {
public:
  TBoundComboBox(TComponent* AOwner, bool AIsInplace) : TqcComboBox(AOwner, AIsInplace) {
    auto ABinding = std::make_unique<TKeyHearingBinding>(this);
    // The plain pointer is taken before the move, which leaves ABinding empty. The editor then
    // owns the binding, so Binding is valid only as long as the editor is.
    Binding = ABinding.get();
    SetDataBinding(std::move(ABinding));
  }
  TKeyHearingBinding* Binding = nullptr;
};

// Enter or Escape that closes the open list is still offered to the binding,
// once the list is closed; keys that only open, close or move in the list are
// not, nor Enter and Escape typed with the list closed.
TEST_F(DropDownTest, AKeyThatClosedTheListIsOfferedToTheBinding) {
  for (bool AInplace : {false, true}) {
    SCOPED_TRACE(AInplace ? "in place" : "standalone");
    auto* ACombo = new TBoundComboBox(Form, AInplace);
    ACombo->SetParent(Form);
    ACombo->SetBounds(10, 10, 150, 21);
    for (int i = 0; i < 5; ++i) ACombo->Properties()->Items()->Add("Item " + std::to_string(i));
    TqcCustomEditData* AData = nullptr;
    // An in-place editor is started with Activate, which fills AData; a standalone one only needs
    // the focus. AData then stays null, and deleting it at the end does nothing.
    if (AInplace)
      ACombo->Activate(AData);
    else
      ACombo->SetFocus();
    Pump();
    TKeyHearingBinding* ABinding = ACombo->Binding;
    ASSERT_EQ(ACombo->DataBinding(), ABinding);
    // Starts as true, so the check after the steps also fails when the binding was never called.
    bool AOpenWhenHeard = true;
    ABinding->OnKey = [&] { AOpenWhenHeard = ACombo->DroppedDown(); };
    struct Step {
      Word Key;
      std::vector<Word> Modifiers;
      bool Open;                // the list afterwards
      // The list grows from step to step, so a step that repeats the one before it says that its
      // key was not offered.
      std::vector<Word> Heard;  // every key heard so far
    } const steps[] = {
        {VK_F4, {}, true, {}},
        {VK_DOWN, {}, true, {}},
        {VK_ESCAPE, {}, false, {VK_ESCAPE}},
        {VK_ESCAPE, {}, false, {VK_ESCAPE}},  // nothing to close
        {VK_DOWN, {VK_MENU}, true, {VK_ESCAPE}},
        {VK_DOWN, {}, true, {VK_ESCAPE}},
        {VK_RETURN, {VK_SHIFT}, false, {VK_ESCAPE, VK_RETURN}},
        {VK_RETURN, {}, false, {VK_ESCAPE, VK_RETURN}},  // nothing to close
        {VK_F4, {}, true, {VK_ESCAPE, VK_RETURN}},
        {VK_F4, {}, false, {VK_ESCAPE, VK_RETURN}},  // closed by its toggle key
    };
    // The steps form one session, each starting from the state the last one left, so they cannot
    // be reordered. The third closes the open list and is heard; the fourth is the same key with
    // nothing to close, and is not.
    for (const Step& s : steps) {
      Key(s.Key, s.Modifiers);
      EXPECT_EQ(ACombo->DroppedDown(), s.Open) << "after key " << s.Key;
      EXPECT_EQ(ABinding->Heard, s.Heard) << "after key " << s.Key;
    }
    EXPECT_FALSE(AOpenWhenHeard) << "the binding hears the key once the list is closed";
    // Guards the index in the next line. Of the two keys heard, the second is the Enter typed with
    // Shift.
    ASSERT_EQ(ABinding->HeardShift.size(), 2u);
    EXPECT_TRUE(ABinding->HeardShift[1] & ssShift) << "with the key's shift state";
    EXPECT_EQ(ACombo->Text(), "Item 0") << "Enter took the list's item";
    // A binding that frees its editor on the key (a grid ending the edit):
    // the closing ends there, with nothing touching the freed editor.
    Key(VK_F4);
    ASSERT_TRUE(ACombo->DroppedDown());
    // Replaces the earlier handler. Once it has run, ACombo points to a freed object, so the check
    // below asks the form instead.
    ABinding->OnKey = [&] { delete ACombo; };
    Key(VK_ESCAPE);
    EXPECT_EQ(Form->ControlCount(), 1) << "only the other edit is left";
    // The data belongs to the host and not to the editor, so it is still there to be freed after
    // the editor has gone.
    delete AData;
    Pump();
  }
}

TEST(DropDownRegistration, ComboBoxAndPopupEditPropertiesAreFoundByName) {
  Application();
  qcInitializeEdit();
  qcInitializeDropDownEdit();
  EXPECT_NE(qcFindRegisteredEditProperties("TqcComboBoxProperties"), nullptr);
  EXPECT_NE(qcFindRegisteredEditProperties("TqcPopupEditProperties"), nullptr);
  // Undoes the registration, so the same names that were just found must now give null. The first
  // two lookups prove that this is a change and not a name that never existed.
  qcFinalizeDropDownEdit();
  EXPECT_EQ(qcFindRegisteredEditProperties("TqcComboBoxProperties"), nullptr);
  EXPECT_EQ(qcFindRegisteredEditProperties("TqcPopupEditProperties"), nullptr);
}
