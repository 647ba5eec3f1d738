// The image editor: reading values (the store header, values that are no
// picture, damaged bytes kept as they are), the picture's placement, the
// context menu, the clipboard and its keys, the picture file dialogs, and
// editors and cells painted in every look, saved to look at.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>

#include "edit_form_fixture.h"
#include "editors/qcImage.h"
#include "platform/gui/Clipbrd.h"
#include "platform/gui/FileDialogs.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Menus.h"
#include "platform/gui/Pictures.h"
#include "platform/gui/Windows.h"
#include "test_edit_paint_looks.h"

namespace {

// The BMP bytes of a W x H bitmap in one colour with a differing top-left pixel.
String BitmapBytes(int W, int H, TColor AColor = clRed) {
  TBitmap ABitmap(W, H);
  ABitmap.Canvas().Brush().SetColor(AColor);
  ABitmap.Canvas().FillRect(TRect(0, 0, W, H));
  // The odd corner pixel makes the picture asymmetric, so a copy that was flipped or shifted can
  // be told from a true one. The clipboard test checks it at (0, 0).
  ABitmap.Canvas().SetPixel(0, 0, clBlue);
  TMemoryStream AStream;
  ABitmap.SaveToStream(AStream);
  return AStream.DataString();
}

// The 8-byte header some stores put before the graphic.
String WithStoreHeader(const String& AData, uint32_t ALength) {
  // The length goes in with its lowest byte first: 300 is 0x12C and becomes 0x2C, 0x01, 0x00,
  // 0x00. The braces list single characters, so the zero bytes stay in the string instead of
  // ending it.
  String AHeader = {char(1), char(0), char(0), char(1), char(ALength & 0xFF), char((ALength >> 8) & 0xFF),
                    char((ALength >> 16) & 0xFF), char((ALength >> 24) & 0xFF)};
  return AHeader + AData;
}

Variant Bytes(const String& S) { return Variant(S); }

TEST(ImageProperties, ReadingValues) {
  TqcImageProperties P;
  EXPECT_EQ(P.GraphicClassName(), "TBitmap") << "without an editor, bitmaps";
  const String ABmp = BitmapBytes(7, 5);
  struct TCase {
    const char* Name;
    Variant Value;
    int Width, Height;
  };
  // A width and height of 0 stand for no picture. The header is skipped only when its length
  // equals the number of bytes after it. With a length one too large the whole string is taken as
  // the graphic, and it then starts with the header's bytes instead of a bitmap's signature, so
  // nothing is read.
  const TCase Cases[] = {
      {"plain bitmap", Bytes(ABmp), 7, 5},
      {"store header with the length of the rest", Bytes(WithStoreHeader(ABmp, uint32_t(ABmp.size()))), 7, 5},
      {"header with a wrong length is read as it is", Bytes(WithStoreHeader(ABmp, uint32_t(ABmp.size() + 1))), 0, 0},
      {"header only", Bytes(WithStoreHeader(String(), 0)), 0, 0},
      {"empty string", Bytes(String()), 0, 0},
      {"integer", Variant(12), 0, 0},
      {"Null", Variant::Null(), 0, 0},
      {"Empty", Variant::Empty(), 0, 0},
      {"OLE string of the same bytes", Variant::FromOleStr(u"BM"), 0, 0},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TPicture APicture;
    APicture.Bitmap().SetSize(3, 3);  // a picture from before is always replaced
    EXPECT_NO_THROW(P.ReadPictureSafely(APicture, C.Value));
    EXPECT_EQ(APicture.Width(), C.Width);
    EXPECT_EQ(APicture.Height(), C.Height);
  }
  // Written back: the graphic's bytes, as a byte string.
  TPicture APicture;
  P.ReadPicture(APicture, Bytes(ABmp));
  const Variant AValue = TqcCustomImageProperties::PictureValue(APicture);
  EXPECT_EQ(VarType(AValue), varString);
  EXPECT_EQ(AValue.RawString(), ABmp);
  // Assigning no graphic empties the picture, and its value is then an empty byte string rather
  // than Null.
  APicture.Assign(nullptr);
  EXPECT_EQ(TqcCustomImageProperties::PictureValue(APicture).RawString(), "");
  String AText;
  P.GetDisplayText(Bytes(ABmp), AText);
  EXPECT_EQ(AText, "") << "a picture has no text";
}

TEST(ImageProperties, GraphicClassResolvesWithoutRegardToCase) {
  TqcImageProperties P;
  // The lookup ignores case, and the class that is found reports its own spelling.
  P.SetGraphicClassName("tjpegimage");
  ASSERT_NE(P.GraphicClass(), nullptr);
  EXPECT_EQ(P.GraphicClass()->ClassName, "TJPEGImage");
  EXPECT_TRUE(P.IsGraphicClassNameStored());
  // Whether the name is stored depends on a comparison with "TBitmap" that ignores case, so this
  // spelling still counts as the default.
  P.SetGraphicClassName("TBITMAP");
  EXPECT_FALSE(P.IsGraphicClassNameStored()) << "the default of a cell, but for case";
  // A class that reads the bytes as something else shows no picture.
  P.SetGraphicClassName("TIcon");
  TPicture APicture;
  // The bytes are a valid bitmap, but only the chosen class gets to read them. The result is false
  // and the picture holds no graphic; there is no fallback to a class that would fit.
  EXPECT_FALSE(P.ReadPictureSafely(APicture, Bytes(BitmapBytes(4, 4))));
  EXPECT_EQ(APicture.Graphic(), nullptr);
  // The load filter: the custom one, else the class's.
  EXPECT_EQ(P.LoadFilter(), GraphicFilter(FindGraphicClass("TIcon")));
  P.SetCustomFilter("Pictures|*.bmp");
  EXPECT_EQ(P.LoadFilter(), "Pictures|*.bmp");
  // OnAssignPicture may take the assignment over.
  P.SetGraphicClassName("TBitmap");
  int ACalls = 0;
  P.OnAssignPicture = [&](TObject*, TPicture* ATarget, TGraphic* AGraphic, bool& AHandled) {
    ++ACalls;
    // The handler gets the graphic already read, 4 pixels wide, and sizes the target to 8 x 1. The
    // width of 8 checked below shows that a handled assignment is not overwritten with the graphic
    // afterwards.
    ATarget->Bitmap().SetSize(AGraphic->Width() * 2, 1);
    AHandled = true;
  };
  P.ReadPicture(APicture, Bytes(BitmapBytes(4, 4)));
  EXPECT_EQ(ACalls, 1);
  EXPECT_EQ(APicture.Width(), 8);
}

// Bytes that are no picture: random, cut short, or claiming a size beyond the
// readers' limits. None raises; each ends as no picture.
std::vector<std::pair<String, String>> BadByteCases() {
  std::vector<std::pair<String, String>> ACases;
  // A fixed seed gives the same bytes on each call. A failing case can be repeated by its name,
  // and the editor test below relies on it when it calls this function a second time to get the
  // last value.
  std::mt19937 ARandom(19);
  for (int i = 0; i < 20; ++i) {
    // The length runs from 1 to 300, so the string is never empty and S[0] below always exists.
    String S(size_t(1 + ARandom() % 300), '\0');
    for (char& c : S) c = char(ARandom());
    // Half of the cases carry the bitmap signature, so that they get past a check of the first two
    // bytes and reach the reading of the header. The remainder keeps the second index inside a
    // string of length 1, where 'M' simply overwrites 'B'.
    if (i % 2 == 0) S[0] = 'B', S[1 % S.size()] = 'M';
    ACases.emplace_back("random " + IntToStr(i), S);
  }
  const String ABmp = BitmapBytes(40, 30);
  // The cuts fall inside and around the headers, then in the pixel data. In the usual BMP layout
  // 14 bytes are the file header alone and 54 bytes are both headers. The last cut lacks a single
  // byte.
  for (size_t ACut : {size_t(2), size_t(14), size_t(30), size_t(54), ABmp.size() / 2, ABmp.size() - 1})
    ACases.emplace_back("truncated to " + IntToStr(int(ACut)), ABmp.substr(0, ACut));
  // 100,000 x 100,000 and 16,385 x 1 in the header's width and height fields.
  for (auto [W, H] : {std::pair<int32_t, int32_t>{100000, 100000}, {16385, 1}, {-5, 7}, {9000, 9000}}) {
    // Each case changes its own copy, and only the two size fields. The pixel data stays that of
    // 40 x 30, so the claimed size and the bytes present disagree. For 9000 x 9000 each side is
    // below 16,385, but the header claims 81 million pixels where there are 1,200.
    String S = ABmp;
    // The field starts at offset 18, which is no multiple of 4, so it is copied bytewise instead
    // of written through an integer pointer.
    std::memcpy(&S[18], &W, 4);
    std::memcpy(&S[22], &H, 4);
    ACases.emplace_back("oversized " + IntToStr(W) + "x" + IntToStr(H), S);
  }
  // "garbage!" has 8 bytes, so the header's length is right and the header is taken off. The
  // failure then has to come from the rest. This case must stay last if the comment on the
  // editor's last value is to hold, as that test takes the list's back element.
  ACases.emplace_back("header before garbage", WithStoreHeader("garbage!", 8));
  return ACases;
}

TEST(ImageProperties, BadBytesShowNoPictureAndRaiseNothing) {
  EditPaintSetUp();
  TqcImageProperties P;
  TqcImageStyle AStyle(nullptr, false);
  TBitmap ABitmap(60, 40);
  TqcCanvas ACanvas(&ABitmap.Canvas());
  for (const auto& [AName, ABytes] : BadByteCases()) {
    SCOPED_TRACE(AName);
    TPicture APicture;
    // Starts as true so that a read that raises, and therefore assigns nothing, also fails the
    // check for false.
    bool ARead = true;
    EXPECT_NO_THROW(ARead = P.ReadPictureSafely(APicture, Bytes(ABytes)));
    EXPECT_FALSE(ARead);
    EXPECT_EQ(APicture.Graphic(), nullptr);
    // Painted as a cell: nothing raises, the cell shows its background.
    std::unique_ptr<TqcCustomEditViewData> AData(P.CreateViewData(&AStyle, true));
    // The view data comes back as its base class, while the value to paint belongs to the image's
    // own class, hence the cast.
    static_cast<TqcImageViewData*>(AData.get())->EditValue = Bytes(ABytes);
    TqcImageViewInfo AInfo;
    // Calculate fills AInfo from the value and the bounds, and Paint draws from AInfo alone, so
    // this order is needed. The point (-1, -1) lies outside the cell.
    EXPECT_NO_THROW(AData->Calculate(&ACanvas, TRect(0, 0, 60, 40), TPoint{-1, -1}, mbLeft, 0, &AInfo, false));
    EXPECT_NO_THROW(AInfo.Paint(ACanvas));
    EXPECT_FALSE(AInfo.HasGraphic());
  }
}

TEST(ImageGeometry, PictureRectangles) {
  struct TCase {
    const char* Name;
    TRect Client;
    int W, H;
    bool Stretch, Center;
    TPoint Scroll;
    TRect Want;
  };
  // Stretching keeps the proportions and takes the smaller of the two scales. 200 x 100 in 100 x
  // 100 is scaled by 0.5 to 100 x 50; centred, the 50 rows left over put its top at 25. 20 x 40 in
  // 100 x 50 is scaled by 50 / 40 to 25 x 50, and its left edge is 75 / 2, rounded down to 37.
  const TCase Cases[] = {
      {"200 x 100 stretched into 100 x 100", TRect(0, 0, 100, 100), 200, 100, true, false, {0, 0}, TRect(0, 0, 100, 50)},
      {"... and centred", TRect(0, 0, 100, 100), 200, 100, true, true, {0, 0}, TRect(0, 25, 100, 75)},
      {"tall picture fits the height", TRect(0, 0, 100, 50), 20, 40, true, true, {0, 0}, TRect(37, 0, 62, 50)},
      {"small picture grows", TRect(2, 2, 102, 52), 10, 10, true, false, {0, 0}, TRect(2, 2, 52, 52)},
      {"equal ratios take the whole area", TRect(0, 0, 80, 40), 8, 4, true, false, {0, 0}, TRect(0, 0, 80, 40)},
      {"natural size centred", TRect(0, 0, 100, 100), 40, 20, false, true, {5, 5}, TRect(30, 40, 70, 60)},
      {"natural size larger than the client, centred", TRect(0, 0, 10, 10), 30, 30, false, true, {0, 0},
       TRect(-10, -10, 20, 20)},
      {"top-left, scrolled", TRect(2, 2, 52, 52), 100, 80, false, false, {30, 10}, TRect(-28, -8, 72, 72)},
  };
  // At natural size, centring ignores the scroll position: 40 x 20 in 100 x 100 starts at (30, 40)
  // although the scroll is (5, 5). A picture larger than the client gets a negative origin, (10 -
  // 30) / 2 = -10. Without centring the scroll is subtracted from the client's corner: 2 - 30 =
  // -28 and 2 - 10 = -8, with the right edge at -28 + 100 = 72.
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(qcImageCalculatePictureRect(C.Client, C.W, C.H, C.Stretch, C.Center, C.Scroll), C.Want);
  }
}

TEST(ImageRegistration, RegisteredAtStartUpWithTheMenuImages) {
  qcInitializeEdit();
  qcInitializeImage();
  EXPECT_EQ(qcFindRegisteredEditProperties("TqcImageProperties"), qcEditPropertiesClass<TqcImageProperties>());
  EXPECT_EQ(qcEditPropertiesClass<TqcImageProperties>()->GetContainerClass(), qcEditClass<TqcImage>());
  TCustomImageList* AImages = TqcCustomImage::MenuImages();
  // The checks below go through this pointer, so a missing list has to end the test here.
  ASSERT_NE(AImages, nullptr);
  EXPECT_EQ(AImages->Width(), 16);
  EXPECT_GE(AImages->Count(), 6);
  // Finalizing takes the class out of the registry, so a lookup by name finds nothing until the
  // next initialization.
  qcFinalizeImage();
  EXPECT_EQ(qcFindRegisteredEditProperties("TqcImageProperties"), nullptr);
  qcFinalizeImage();  // twice does nothing
}

// ================================================================ the editor

class ImageControl : public TEditFormTest<> {
protected:
  // The form comes first because the editor needs it as owner and parent. The clipboard is shared
  // between tests, so it is emptied to keep a bitmap left by an earlier one from enabling Paste.
  void SetUp() override {
    MakeForm(400, 300);
    qcInitializeImage();
    Image = new TqcImage(Form);
    Image->SetParent(Form);
    Image->SetLeft(10);
    Image->SetTop(10);
    ShowForm();
    ClipboardClear();
  }
  // The hooks go first because those of the dialog test refer to its local variables, which are
  // gone by now. The form is freed, and the editor with it, before the image unit is finalized.
  void TearDown() override {
    SetFileDialogHook(nullptr);
    SetMessageBoxHook(nullptr);
    FreeForm();
    qcFinalizeImage();
  }
  // Owned by the form, so TearDown does not delete it. A test that deletes it earlier sets it to
  // null.
  TqcImage* Image = nullptr;
};

TEST_F(ImageControl, ValueAndPictureFollowEachOther) {
  EXPECT_EQ(Image->Width(), 140);
  EXPECT_EQ(Image->Height(), 100);
  EXPECT_EQ(Image->Properties()->GraphicClassName(), "") << "an editor's picture reads the bytes as a bitmap";
  const String ABmp = BitmapBytes(30, 20);
  // Setting the value reads the picture from it but does not write the picture back, so the value
  // is not replaced by newly encoded bytes.
  Image->SetEditValue(Bytes(ABmp));
  EXPECT_EQ(Image->Picture()->Width(), 30);
  EXPECT_EQ(Image->EditValue().RawString(), ABmp) << "the value keeps its bytes";
  EXPECT_FALSE(Image->EditModified());
  // A picture set by code becomes the value; no user change.
  TPicture AOther;
  AOther.Bitmap().SetSize(12, 9);
  Image->SetPicture(&AOther);
  EXPECT_EQ(VarType(Image->EditValue()), varString);
  TPicture ABack;
  // The value is read back into a second picture, so the check is on what the bytes hold and not
  // on the picture the editor was given.
  Image->ActiveProperties()->ReadPicture(ABack, Image->EditValue());
  EXPECT_EQ(ABack.Width(), 12);
  EXPECT_FALSE(Image->EditModified());
  // An integer value clears the picture.
  Image->SetEditValue(Variant(5));
  EXPECT_FALSE(Image->HasPicture());
  // The editor keeps a value it cannot show, with its type, instead of turning it into an empty
  // one.
  EXPECT_EQ(VarType(Image->EditValue()), varInteger);
}

TEST_F(ImageControl, StoredPropertiesOfAnEditorAndOfACell) {
  TqcImageProperties* P = Image->Properties();
  // Asks the property's type information whether it would be written out, as a form being saved
  // does.
  auto AStored = [](TqcImageProperties* AProperties, const char* AName) {
    return IsStoredProp(AProperties, GetPropInfo(AProperties, AName));
  };
  // The default differs with the owner: an empty name for the editor's properties, "TBitmap" for
  // properties without an editor. The same name can therefore be stored in one place and left out
  // in the other, as the two halves of this check show.
  EXPECT_FALSE(AStored(P, "GraphicClassName"));
  P->SetGraphicClassName("TBitmap");
  EXPECT_TRUE(AStored(P, "GraphicClassName")) << "an editor stores any class it was given";
  TqcImageProperties ACell;
  EXPECT_FALSE(AStored(&ACell, "GraphicClassName"));
  ACell.SetGraphicClassName("");
  EXPECT_TRUE(AStored(&ACell, "GraphicClassName")) << "a cell stores leaving bitmaps";
  // The menu layout is copied whole, the custom glyph included.
  TqcPopupMenuLayout ALayout;
  ALayout.SetMenuItems(qcPopupMenuItemBit(pmiCustom));
  ALayout.SetCustomMenuItemCaption("&Rotate");
  TBitmap AGlyph(16, 16);
  ALayout.SetCustomMenuItemGlyph(&AGlyph);
  int AChanges = 0;
  // The previous handler is kept and called from the new one, so whoever listened before still
  // hears of each change while the test counts.
  const TNotifyEvent AOld = P->OnPropertiesChanged;
  P->OnPropertiesChanged = [&](TObject* Sender) {
    ++AChanges;
    if (AOld) AOld(Sender);
  };
  P->SetPopupMenuLayout(&ALayout);
  EXPECT_GE(AChanges, 1);
  EXPECT_EQ(P->PopupMenuLayout()->MenuItems(), qcPopupMenuItemBit(pmiCustom));
  EXPECT_EQ(P->PopupMenuLayout()->CustomMenuItemCaption(), "&Rotate");
  EXPECT_TRUE(P->PopupMenuLayout()->HasCustomMenuItemGlyph());
  // The properties hold a layout of their own, so the glyph is removed from that copy; passing
  // null is how a glyph is taken away.
  P->PopupMenuLayout()->SetCustomMenuItemGlyph(nullptr);
  EXPECT_FALSE(P->PopupMenuLayout()->HasCustomMenuItemGlyph());
  // The counting handler refers to AChanges, which ends with this test, while the editor and its
  // properties live until TearDown.
  P->OnPropertiesChanged = AOld;
}

TEST_F(ImageControl, UnreadableBytesAreKeptUntilTheUserChangesThePicture) {
  int AChanges = 0;
  Image->Properties()->OnEditValueChanged = [&](TObject*) { ++AChanges; };
  for (const auto& [AName, ABytes] : BadByteCases()) {
    SCOPED_TRACE(AName);
    EXPECT_NO_THROW(Image->SetEditValue(Bytes(ABytes)));
    EXPECT_FALSE(Image->HasPicture());
    EXPECT_EQ(Image->EditValue().RawString(), ABytes);
    EXPECT_NO_THROW(Image->Repaint());
    EXPECT_EQ(Image->EditValue().RawString(), ABytes) << "painting keeps the value";
  }
  // Posting an untouched editor writes back what it was given.
  Image->SetFocus();
  ProcessPendingMessages();
  // The loop above left the last case's value in the editor. Building the list again gives the
  // same bytes because the random numbers are seeded with a constant.
  const String ALast = BadByteCases().back().second;
  // Validating must not encode the picture: there is none, and writing its empty value back would
  // destroy the bytes.
  EXPECT_TRUE(Image->ValidateEdit(false));
  EXPECT_EQ(Image->EditValue().RawString(), ALast);
  // The user's paste replaces them.
  TBitmap ABitmap(6, 4);
  // The bitmap is 6 wide so that the new picture can be recognised by its width.
  ClipboardSetBitmap(ABitmap.Handle());
  Key('V', {VK_CONTROL});
  EXPECT_EQ(Image->Picture()->Width(), 6);
  EXPECT_NE(Image->EditValue().RawString(), ALast);
  EXPECT_TRUE(Image->EditModified());
  EXPECT_GT(AChanges, 0);
}

TEST_F(ImageControl, ClipboardCommandsAndTheirKeys) {
  Image->SetFocus();
  ProcessPendingMessages();
  struct TCase {
    const char* Name;
    Word Key;
    std::vector<Word> Modifiers;
    bool ReadOnly;
    bool StartWithPicture, ClipboardBitmap;
    bool WantPicture, WantClipboard, WantModified;
  };
  // The three last columns describe the state after the key. In the read-only paste the clipboard
  // still has a bitmap because the case put it there, not because anything was copied. A read-only
  // cut behaves as a copy: the picture stays, the clipboard is filled and the editor is not
  // modified.
  const TCase Cases[] = {
      {"Ctrl+C copies", 'C', {VK_CONTROL}, false, true, false, true, true, false},
      {"Ctrl+Insert copies", VK_INSERT, {VK_CONTROL}, false, true, false, true, true, false},
      {"Ctrl+X cuts", 'X', {VK_CONTROL}, false, true, false, false, true, true},
      {"Shift+Delete cuts", VK_DELETE, {VK_SHIFT}, false, true, false, false, true, true},
      {"Ctrl+V pastes", 'V', {VK_CONTROL}, false, false, true, true, true, true},
      {"Shift+Insert pastes", VK_INSERT, {VK_SHIFT}, false, false, true, true, true, true},
      {"read-only: Ctrl+V changes nothing", 'V', {VK_CONTROL}, true, false, true, false, true, false},
      {"read-only: Ctrl+X only copies", 'X', {VK_CONTROL}, true, true, false, true, true, false},
      {"nothing to copy", 'C', {VK_CONTROL}, false, false, false, false, false, false},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Image->Properties()->SetReadOnly(false);
    Image->SetEditValue(C.StartWithPicture ? Bytes(BitmapBytes(9, 7)) : Variant::Null());
    // Cuts and pastes of earlier cases mark the editor as modified. Clearing the mark after the
    // value is set leaves only the effect of this case's key to be judged.
    Image->SetEditModified(false);
    ClipboardClear();
    if (C.ClipboardBitmap) {
      // The same 9 x 7 size as the starting picture, so one size check below serves the copied and
      // the pasted cases alike.
      TBitmap ABitmap(9, 7);
      ClipboardSetBitmap(ABitmap.Handle());
    }
    Image->Properties()->SetReadOnly(C.ReadOnly);
    Key(C.Key, C.Modifiers);
    EXPECT_EQ(Image->HasPicture(), C.WantPicture);
    EXPECT_EQ(ClipboardHasFormat(CF_BITMAP), C.WantClipboard);
    EXPECT_EQ(Image->EditModified(), C.WantModified);
    if (C.WantPicture) {
      EXPECT_EQ(Image->Picture()->Width(), 9);
      EXPECT_EQ(Image->Picture()->Height(), 7);
    }
  }
  // A copy comes back from the clipboard with the same pixels.
  Image->Properties()->SetReadOnly(false);
  Image->SetEditValue(Bytes(BitmapBytes(9, 7, clLime)));
  Image->CopyToClipboard();
  HBITMAP AHandle = ClipboardGetBitmap();
  ASSERT_NE(AHandle, nullptr);
  TBitmap ACopy;
  ACopy.SetHandle(AHandle);
  // Both pixels are needed: the blue corner shows that the rows are not upside down, the lime one
  // that the fill colour came through.
  EXPECT_EQ(ACopy.Canvas().Pixel(0, 0), clBlue);
  EXPECT_EQ(ACopy.Canvas().Pixel(5, 5), clLime);
}

TEST_F(ImageControl, ContextMenuItemsFollowTheLayoutAndTheState) {
  TPopupMenu* AMenu = Image->BuiltInPopupMenu();
  // The code below indexes the items from 0 to 8, so any other count has to stop the test.
  ASSERT_EQ(AMenu->Items().Count(), 9);
  const char* ACaptions[] = {"Cu&t", "&Copy", "&Paste", "&Delete", "-", "&Load...", "Save &As...", "-", ""};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(AMenu->Items().Items(i)->Caption, ACaptions[i]) << i;
  // Turns the menu into one letter for each item, after the update that sets the items' states. A
  // dot is hidden, a dash a visible line, E enabled and d disabled. Visibility is tested first, so
  // a hidden line shows as a dot.
  auto AStates = [&] {
    Image->UpdatePopupMenuItems();
    String S;
    for (int i = 0; i < 9; ++i) {
      TMenuItem* AItem = AMenu->Items().Items(i);
      S += !AItem->Visible ? '.' : AItem->IsLine() ? '-' : AItem->Enabled ? 'E' : 'd';
    }
    return S;
  };
  struct TCase {
    const char* Name;
    bool Picture, ReadOnly, ClipboardBitmap;
    TqcPopupMenuItems Items;
    const char* Custom;
    const char* Want;  // cut copy paste delete - load save - custom
  };
  const TqcPopupMenuItems AAll = qcDefaultPopupMenuItems | qcPopupMenuItemBit(pmiCustom);
  // Paste needs a bitmap on the clipboard and a writable editor; read-only leaves just Copy and
  // Save. A line shows only between visible items: with Load and Save alone the first line has
  // nothing above it and is hidden. With Copy and the custom item, the first line is hidden and
  // the second one separates the two, giving ".E.....-E".
  const TCase Cases[] = {
      {"empty", false, false, false, qcDefaultPopupMenuItems, "", "dddd-Ed.."},
      {"picture", true, false, false, qcDefaultPopupMenuItems, "", "EEdE-EE.."},
      {"picture, bitmap on the clipboard", true, false, true, qcDefaultPopupMenuItems, "", "EEEE-EE.."},
      {"read-only picture", true, true, true, qcDefaultPopupMenuItems, "", "dEdd-dE.."},
      {"with the custom item", false, false, false, AAll, "&Rotate", "dddd-Ed-E"},
      {"only load and save", true, false, false, qcPopupMenuItemBit(pmiLoad) | qcPopupMenuItemBit(pmiSave), "",
       ".....EE.."},
      {"only copy and custom", true, false, false, qcPopupMenuItemBit(pmiCopy) | qcPopupMenuItemBit(pmiCustom), "X",
       ".E.....-E"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Image->Properties()->SetReadOnly(false);
    Image->SetEditValue(C.Picture ? Bytes(BitmapBytes(5, 5)) : Variant::Null());
    ClipboardClear();
    if (C.ClipboardBitmap) {
      TBitmap ABitmap(3, 3);
      ClipboardSetBitmap(ABitmap.Handle());
    }
    Image->Properties()->SetReadOnly(C.ReadOnly);
    Image->Properties()->PopupMenuLayout()->SetMenuItems(C.Items);
    // The caption reaches the menu item through the update in AStates, which is why the check
    // after the loop finds the last case's "X" there.
    Image->Properties()->PopupMenuLayout()->SetCustomMenuItemCaption(C.Custom);
    EXPECT_EQ(AStates(), C.Want);
  }
  EXPECT_EQ(AMenu->Items().Items(8)->Caption, "X");
  // The custom item runs OnCustomClick.
  int AClicks = 0;
  // The handler receives the editor as sender, not the menu item that was clicked.
  Image->Properties()->OnCustomClick = [&](TObject* Sender) {
    EXPECT_EQ(Sender, Image);
    ++AClicks;
  };
  AMenu->Items().Items(8)->Click();
  EXPECT_EQ(AClicks, 1);
  // Delete through the menu is the user's change.
  Image->Properties()->SetReadOnly(false);
  // The last case left a 5 x 5 picture in the editor and hides Delete in its layout. Click runs
  // the item's command all the same.
  Image->SetEditModified(false);
  AMenu->Items().Items(3)->Click();
  EXPECT_FALSE(Image->HasPicture());
  EXPECT_TRUE(Image->EditModified());
  // Deleting leaves an empty byte string as the value, not Null.
  EXPECT_EQ(Image->EditValue().RawString(), "");
}

TEST_F(ImageControl, ContextMenuShowsOnlyWithoutAMenuOfItsOwnAndWithItems) {
  int AShown = 0;
  // An open menu runs its own message loop, so the test cannot go on until the menu closes. This
  // hidden window gets a message from within that loop, notes whether a menu window is really
  // open, and closes it.
  HWND ACloser = AllocateHWnd([&](TMessage& M) {
    if (M.Msg != WM_USER + 1) return;
    AShown += !TPopupMenu::OpenMenuWindows().empty();
    TPopupMenu::CloseMenus();
  });
  // The message is posted rather than sent: OnPopup runs before the menu is on screen, and a
  // posted message waits until the menu's loop fetches it.
  Image->BuiltInPopupMenu()->OnPopup = [&](TObject*) { PostMessage(ACloser, WM_USER + 1, 0, 0); };
  // From the keyboard (-1): at client point (10, 10).
  Image->Perform(WM_CONTEXTMENU, WPARAM(Image->Handle()), LPARAM(-1));
  EXPECT_EQ(AShown, 1);
  Image->Properties()->PopupMenuLayout()->SetMenuItems(0);
  // False means that no menu was shown, so the call returns at once and needs no closing message.
  EXPECT_FALSE(Image->ShowBuiltInPopupMenu(TPoint{10, 10}));
  Image->Perform(WM_CONTEXTMENU, WPARAM(Image->Handle()), LPARAM(-1));
  EXPECT_EQ(AShown, 1) << "no items: no menu";
  Image->Properties()->PopupMenuLayout()->SetMenuItems(qcDefaultPopupMenuItems);
  TPopupMenu AOwn(Form);
  AOwn.Items().Add(TMenuItem::Create("Own"));
  Image->PopupMenu = &AOwn;
  EXPECT_FALSE(Image->ShowBuiltInPopupMenu(TPoint{10, 10}));
  // AOwn is a local object and the editor outlives it, so the editor must let go of it before the
  // test ends.
  Image->PopupMenu = nullptr;
  DeallocateHWnd(ACloser);
}

// The process id in the name keeps test runs at the same time from overwriting each other's files.
String TempPath(const char* AName) { return String("/tmp/qm-image-test-") + IntToStr(int(getpid())) + "-" + AName; }

TEST_F(ImageControl, LoadAndSaveThroughThePictureDialogs) {
  const String AGood = TempPath("good.bmp"), ABad = TempPath("bad.bmp"), ASaved = TempPath("saved.bmp");
  {
    TBitmap ABitmap(11, 13);
    ABitmap.SaveToFile(AGood);
    // The stream is closed at the end of this block, so the file is complete before the dialogs
    // load it.
    TFileStream AStream(ABad, fmCreate);
    // The right signature with nonsense behind it, so the file is refused by the reading of its
    // content and not by its first two bytes.
    AStream.WriteString("BM this is no bitmap");
  }
  String AFilter;
  String AFile;
  // Takes the place of the dialog on screen: it records the filter the editor asked for and
  // answers with AFile. An empty AFile is returned as false, which is a cancelled dialog.
  SetFileDialogHook([&](TOpenDialog& ADialog) {
    AFilter = ADialog.Filter;
    ADialog.FileName = AFile;
    return !AFile.empty();
  });
  std::vector<String> AMessages;
  // Collects the error texts and answers with OK, so no message box waits for a user.
  SetMessageBoxHook([&](const String& AText, const String&, UINT) {
    AMessages.push_back(AText);
    return IDOK;
  });
  // Loading: the editor's filter is every graphic's.
  AFile = AGood;
  Image->ExecuteMenuCommand(pmiLoad);
  EXPECT_EQ(AFilter, GraphicFilter(nullptr));
  EXPECT_EQ(Image->Picture()->Width(), 11);
  EXPECT_TRUE(Image->EditModified());
  const String AValue = Image->EditValue().RawString();
  // A file that does not load changes nothing and its error is shown.
  AFile = ABad;
  Image->ExecuteMenuCommand(pmiLoad);
  // Exactly one message after two loads: the good file gave none and the bad one gave a single
  // one.
  EXPECT_EQ(AMessages.size(), 1u);
  EXPECT_EQ(Image->Picture()->Width(), 11);
  EXPECT_EQ(Image->EditValue().RawString(), AValue);
  // Cancelled: nothing either.
  AFile.clear();
  Image->ExecuteMenuCommand(pmiLoad);
  EXPECT_EQ(Image->Picture()->Width(), 11);
  // A read-only editor does not load.
  Image->Properties()->SetReadOnly(true);
  // Read-only stops the user's commands, not code: the value can still be cleared here, so that a
  // picture afterwards could only come from the load.
  Image->SetEditValue(Variant::Null());
  AFile = AGood;
  Image->ExecuteMenuCommand(pmiLoad);
  EXPECT_FALSE(Image->HasPicture());
  // Saving writes the picture with its class's filter.
  Image->Properties()->SetReadOnly(false);
  Image->SetEditValue(Bytes(BitmapBytes(8, 6)));
  AFile = ASaved;
  Image->ExecuteMenuCommand(pmiSave);
  // The load above offered the filter for all graphics; saving narrows it to the class of the
  // picture held, here a bitmap.
  EXPECT_EQ(AFilter, GraphicFilter(FindGraphicClass("TBitmap")));
  TPicture ABack;
  ABack.LoadFromFile(ASaved);
  EXPECT_EQ(ABack.Width(), 8);
  EXPECT_EQ(ABack.Height(), 6);
  for (const String& F : {AGood, ABad, ASaved}) std::remove(F.c_str());
}

TEST_F(ImageControl, InPlaceEditorPostsTheUsersPictureImmediately) {
  TqcInplaceEditList AList;
  TqcImageProperties AColumn;
  // With this set, a change by the user is posted at once, without waiting for the editor to be
  // left.
  AColumn.ImmediatePost = true;
  AColumn.SetGraphicTransparency(gtTransparent);
  auto* ACell = dynamic_cast<TqcImage*>(AList.GetEdit(&AColumn));
  ASSERT_NE(ACell, nullptr);
  EXPECT_EQ(ACell->ActiveProperties()->GraphicClassName(), "TBitmap") << "copied from the column";
  ACell->SetParent(Form);
  ACell->SetBounds(10, 150, 80, 40);
  int APosts = 0;
  Variant APosted;
  // The value is taken at the time of the call, which shows that the editor's value is already the
  // new one when the event runs.
  ACell->OnPostEditValue = [&](TObject*) {
    ++APosts;
    APosted = ACell->EditValue();
  };
  ACell->SetEditValue(Bytes(BitmapBytes(4, 4)));
  EXPECT_EQ(APosts, 0) << "a value from the data is not posted back";
  TqcCustomEditData* AData = nullptr;
  ACell->Activate(AData);
  TBitmap ABitmap(5, 3);
  ClipboardSetBitmap(ABitmap.Handle());
  // The menu command counts as the user's change, unlike SetEditValue above, and so raises exactly
  // one post.
  ACell->ExecuteMenuCommand(pmiPaste);
  EXPECT_EQ(APosts, 1);
  EXPECT_EQ(VarType(APosted), varString);
  TPicture APicture;
  AColumn.ReadPicture(APicture, APosted);
  EXPECT_EQ(APicture.Width(), 5);
  EXPECT_TRUE(ACell->Picture()->Graphic()->Transparent()) << "the column's transparency is forced";
  // Deleted: the empty string is posted.
  ACell->ExecuteMenuCommand(pmiDelete);
  EXPECT_EQ(APosts, 2);
  EXPECT_EQ(VarType(APosted), varString);
  EXPECT_EQ(APosted.RawString(), "");
}

TEST_F(ImageControl, ScrollBarsForALargePictureAtTheTopLeft) {
  // Scroll bars are for pictures at natural size that are not centred, so centring has to be off.
  Image->Properties()->SetCenter(false);
  Image->SetEditValue(Bytes(BitmapBytes(400, 300)));
  TScrollInfo AInfo;
  AInfo.fMask = SIF_ALL;
  ASSERT_TRUE(GetScrollInfo(Image->Handle(), SB_HORZ, AInfo));
  // The range counts from 0, so a picture 400 wide ends at 399.
  EXPECT_EQ(AInfo.nMax, 399);
  const LONG AStyle = GetWindowLong(Image->Handle(), GWL_STYLE);
  EXPECT_TRUE(AStyle & WS_HSCROLL);
  EXPECT_TRUE(AStyle & WS_VSCROLL);
  {
    TRect C;
    GetClientRect(Image->Handle(), C);
    // Each bar takes its thickness from the other direction: the vertical one narrows the client
    // area, the horizontal one lowers it. Nothing else is taken off the editor's size.
    EXPECT_EQ(C.Width(), Image->Width() - GetSystemMetrics(SM_CXVSCROLL));
    EXPECT_EQ(C.Height(), Image->Height() - GetSystemMetrics(SM_CYHSCROLL));
  }
  Image->Perform(WM_HSCROLL, SB_PAGEDOWN, 0);
  EXPECT_GT(Image->ScrollPos().X, 0);
  Image->Perform(WM_VSCROLL, SB_BOTTOM, 0);
  TRect AClient;
  GetClientRect(Image->Handle(), AClient);
  // The last position shows the picture's final row at the lower edge. If the horizontal bar is 16
  // high, the 100-high editor has 84 rows left and the position is 300 - 84 = 216.
  EXPECT_EQ(Image->ScrollPos().Y, 300 - AClient.Height());
  // Centred or stretched pictures do not scroll.
  Image->Properties()->SetStretch(true);
  // Stretching also drops the position reached by the scrolling above, so the picture is not drawn
  // shifted.
  EXPECT_EQ(Image->ScrollPos(), (TPoint{0, 0}));
}

// ================================================================ looks

TEST_F(ImageControl, EditorsAndCellsInEveryLook) {
  const char* ADir = std::getenv("QM_EDIT_PNG_DIR");
  if (!ADir) GTEST_SKIP() << "QM_EDIT_PNG_DIR not set";
  EditPaintSetUp();
  // The fixture's editor would cover part of the grid in the saved image. The pointer is cleared
  // because the object is gone while the fixture lives on.
  delete Image;
  Image = nullptr;
  const String APicture = BitmapBytes(48, 32, clTeal);
  // A picture whose frame is its transparent colour (the bottom-left pixel).
  String ATransparent;
  {
    TBitmap ABitmap(40, 30);
    ABitmap.Canvas().Brush().SetColor(clFuchsia);
    ABitmap.Canvas().FillRect(TRect(0, 0, 40, 30));
    ABitmap.Canvas().Brush().SetColor(clNavy);
    ABitmap.Canvas().FillRect(TRect(6, 6, 34, 24));
    TMemoryStream AStream;
    ABitmap.SaveToStream(AStream);
    ATransparent = AStream.DataString();
  }
  // Editors: per look a column of: picture, picture stretched, no picture with
  // a caption, disabled with a picture, focused, a large picture at the
  // top-left with scroll bars, a transparent picture over a yellow background.
  const int W = 110, H = 70, Gap = 6, ARows = 7;
  // Room for four looks side by side and seven rows: 6 + 4 * 116 = 470 wide and 6 + 7 * 76 = 538
  // high. A further look would need a larger factor here and in the sheet of cells below.
  Form->SetBounds(100, 100, Gap + 4 * (W + Gap), Gap + ARows * (H + Gap));
  Form->SetColor(clBtnFace);
  TqcImage* AFocused = nullptr;
  int Col = 0;
  for (const TEditPaintLook& ALook : kEditPaintLooks) {
    for (int Row = 0; Row < ARows; ++Row) {
      auto* AImage = new TqcImage(Form);
      AImage->SetParent(Form);
      AImage->SetBounds(Gap + Col * (W + Gap), Gap + Row * (H + Gap), W, H);
      AImage->Style()->LookAndFeel()->SetKind(ALook.Kind);
      AImage->Style()->LookAndFeel()->SetNativeStyle(ALook.Native);
      AImage->Properties()->SetCaption("(no picture)");
      AImage->Properties()->SetStretch(Row == 1);
      AImage->SetEditValue(Row == 2 ? Variant::Null() : Bytes(APicture));
      // Disabled: the pictures in every look, the caption in the last two.
      if (Row == 3 || (Row == 2 && Col >= 2)) AImage->SetEnabled(false);
      // Only one window can have the focus, so the focused row shows it in the first column alone.
      if (Row == 4 && Col == 0) AFocused = AImage;
      if (Row == 5) {
        AImage->Properties()->SetCenter(false);
        // 160 x 120 exceeds the 110 x 70 editor in both directions, so both scroll bars appear.
        AImage->SetEditValue(Bytes(BitmapBytes(160, 120, clTeal)));
      }
      if (Row == 6) {
        AImage->Style()->SetColor(clYellow);
        AImage->Properties()->SetGraphicTransparency(gtTransparent);
        AImage->SetEditValue(Bytes(ATransparent));
      }
    }
    ++Col;
  }
  ProcessPendingMessages();
  if (AFocused) AFocused->SetFocus();
  // The messages that follow the change of focus have to be handled before the form is saved, or
  // the image could still show the state without focus.
  ProcessPendingMessages();
  EXPECT_TRUE(Form->SaveToPng(String(ADir) + "/image-windows.png"));

  // Cells through the properties alone: picture, stretched, bad bytes,
  // disabled, focused in place.
  TqcImageProperties AProperties;
  AProperties.SetCaption("(none)");
  const int CW = 90, CH = 50;
  // Five columns of states and four rows of looks: 6 + 5 * 96 = 486 by 6 + 4 * 56 = 230 pixels.
  TBitmap ASheet(Gap + 5 * (CW + Gap), Gap + 4 * (CH + Gap));
  TqcCanvas ACanvas(&ASheet.Canvas());
  ACanvas.FillRect(TRect(0, 0, ASheet.Width(), ASheet.Height()), clBtnFace);
  int Row = 0;
  for (const TEditPaintLook& ALook : kEditPaintLooks) {
    TqcImageStyle AStyle(nullptr, false);
    AStyle.LookAndFeel()->SetKind(ALook.Kind);
    AStyle.LookAndFeel()->SetNativeStyle(ALook.Native);
    for (int C = 0; C < 5; ++C) {
      // One properties object serves all cells, so the stretch setting is written for each cell
      // and does not carry over from the second column to the third.
      AProperties.SetStretch(C == 1);
      std::unique_ptr<TqcCustomEditViewData> AData(AProperties.CreateViewData(&AStyle, true));
      // The third cell gets bytes with a bitmap signature but no bitmap, and is expected to show
      // the caption or background without raising.
      static_cast<TqcImageViewData*>(AData.get())->EditValue = C == 2 ? Bytes("BM broken") : Bytes(APicture);
      AData->Enabled = C != 3;
      AData->Focused = C == 4;
      TqcImageViewInfo AInfo;
      AData->Calculate(&ACanvas, Bounds(Gap + C * (CW + Gap), Gap + Row * (CH + Gap), CW, CH), TPoint{-1, -1}, mbLeft,
                       0, &AInfo, false);
      AInfo.Paint(ACanvas);
    }
    ++Row;
  }
  EXPECT_TRUE(SaveBitmapImage(ASheet.Handle(), String(ADir) + "/image-cells.png"));
}

TEST_F(ImageControl, OpenContextMenuForLooking) {
  const char* ADir = std::getenv("QM_EDIT_PNG_DIR");
  if (!ADir) GTEST_SKIP() << "QM_EDIT_PNG_DIR not set";
  EditPaintSetUp();
  Image->SetEditValue(Bytes(BitmapBytes(48, 32, clTeal)));
  Image->Properties()->PopupMenuLayout()->SetMenuItems(qcDefaultPopupMenuItems | qcPopupMenuItemBit(pmiCustom));
  Image->Properties()->PopupMenuLayout()->SetCustomMenuItemCaption("&Rotate");
  TBitmap AGlyph(16, 16);
  AGlyph.Canvas().Brush().SetColor(clFuchsia);
  AGlyph.Canvas().FillRect(TRect(0, 0, 16, 16));
  AGlyph.Canvas().Brush().SetColor(clNavy);
  AGlyph.Canvas().FillRect(TRect(3, 3, 13, 13));
  Image->Properties()->PopupMenuLayout()->SetCustomMenuItemGlyph(&AGlyph);
  // Stays false when no menu window was open or the saving failed, so the final check covers both.
  bool ASaved = false;
  HWND ACloser = AllocateHWnd([&](TMessage& M) {
    if (M.Msg != WM_USER + 1) return;
    std::vector<HWND> AWindows = TPopupMenu::OpenMenuWindows();
    if (!AWindows.empty()) {
      UpdateWindow(AWindows.front());  // painted before the queue would empty
      ASaved = SaveWindowImage(AWindows.front(), String(ADir) + "/image-menu.png");
    }
    // Closes the menu even when no window was found to save, since the call that opened it returns
    // only after the menu has closed.
    TPopupMenu::CloseMenus();
  });
  Image->BuiltInPopupMenu()->OnPopup = [&](TObject*) { PostMessage(ACloser, WM_USER + 1, 0, 0); };
  // Returns once the posted message has been handled and the menu closed, so ASaved is settled and
  // the helper window can go.
  Image->ShowBuiltInPopupMenu(TPoint{10, 10});
  DeallocateHWnd(ACloser);
  EXPECT_TRUE(ASaved);
}

}  // namespace
