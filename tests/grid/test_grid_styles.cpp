// Styles, style sheets and their chains, view parameters, and the grid's
// shared pieces (cell state to button state, prefix renaming, drag-open infos).
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "grid/qcGrid.h"
#include "grid/qcStyles.h"
#include "platform/rtl/Streaming.h"

namespace {

// Defaults per index: colour 100 + index, text colour 200 + index, a font of its own.
class TDefaultsStyles : public TqcStyles {
  QM_DECLARE_CLASSINFO()
public:
  // The owner matters when it is a component being written, as the csWriting test below shows;
  // most tests do without one.
  explicit TDefaultsStyles(TPersistent* AOwner = nullptr) : TqcStyles(AOwner) {}
  // The view parameters carry the address of this font, so the tests can tell it from a style's
  // font by pointer, and a result must not be used after this object is gone.
  TFont DefaultFont;
  TBitmap DefaultBitmap;
  // Shows whether a lookup needed the defaults at all, which the resulting values would not always
  // tell.
  int DefaultsAsked = 0;
  std::vector<int> ChangedIndexes;
  // Lets the base fill the parameters and then puts known values over them: index 3 gives colour
  // 103 and text colour 203.
  void GetDefaultViewParams(int AIndex, const void* AData, TqcViewParams& AParams) override {
    TqcStyles::GetDefaultViewParams(AIndex, AData, AParams);
    ++DefaultsAsked;
    AParams.Color = TColor(100 + AIndex);
    AParams.TextColor = TColor(200 + AIndex);
    AParams.Font = &DefaultFont;
    AParams.Bitmap = &DefaultBitmap;
  }

protected:
  // Keeps the indexes in the order of the notices, repeats included, so the tests can check both
  // order and number.
  void DoChanged(int AIndex) override { ChangedIndexes.push_back(AIndex); }
};

const TClassInfo& TDefaultsStyles::StaticClassInfo() {
  static const TClassInfo info = [] {
    TPublisher<TDefaultsStyles> p;
    return p.Build("TDefaultsStyles", &TqcStyles::StaticClassInfo());
  }();
  return info;
}

class TDefaultsSheet : public TqcCustomStyleSheet {
public:
  using TqcCustomStyleSheet::TqcCustomStyleSheet;
  // Sets the class of the sheet's styles, and with it which styles can use the sheet: a sheet of
  // another styles class is refused.
  TqcCustomStylesClass GetStylesClass() const override { return qcStylesClass<TDefaultsStyles>(); }
};

// Here clDefault means "leave unset", so NewStyle(&owner) gives a style with no value assigned.
// The owner deletes the style.
TqcStyle* NewStyle(TComponent* AOwner, TColor AColor = clDefault, TColor ATextColor = clDefault) {
  auto* s = new TqcStyle(AOwner);
  if (AColor != clDefault) s->SetColor(AColor);
  if (ATextColor != clDefault) s->SetTextColor(ATextColor);
  return s;
}

TEST(GridStyles, ColorDefaultIsNeitherStoredNorSet) {
  TComponent owner;
  TqcStyle* s = NewStyle(&owner);
  s->SetColor(clRed);
  EXPECT_TRUE(s->IsAssigned(svColor));
  s->SetColor(clDefault);
  EXPECT_FALSE(s->IsAssigned(svColor));
  const TPropInfo* color = GetPropInfo(s, "Color");
  // What is stored follows the assigned flag, so a colour set back to the default is left out of
  // the stream.
  EXPECT_FALSE(IsStoredProp(s, color));
  s->SetTextColor(clBlue);
  EXPECT_TRUE(s->IsAssigned(svTextColor));
  EXPECT_TRUE(IsStoredProp(s, GetPropInfo(s, "TextColor")));
  // a font change always sets the font; an empty bitmap clears its flag
  s->Font()->SetSize(14);
  EXPECT_TRUE(s->IsAssigned(svFont));
  TBitmap bmp;
  bmp.SetSize(4, 4);
  s->SetBitmap(&bmp);
  EXPECT_TRUE(s->IsAssigned(svBitmap));
  TBitmap empty;
  s->SetBitmap(&empty);
  EXPECT_FALSE(s->IsAssigned(svBitmap));
  // clearing a flag keeps the value behind it
  s->SetAssignedValues(0);
  // Only the flags were cleared, so blue is still there; RestoreDefaults below resets the value as
  // well.
  EXPECT_EQ(s->TextColor(), clBlue);
  s->RestoreDefaults();
  EXPECT_EQ(s->TextColor(), clDefault);
  EXPECT_EQ(s->AssignedValues(), 0);
}

TEST(GridStyles, ViewParamsTable) {
  TComponent owner;
  TqcStyle* given = NewStyle(&owner, clRed);
  TqcStyle* own = NewStyle(&owner, clGreen, clBlue);
  TqcStyle* fontOnly = NewStyle(&owner);
  fontOnly->Font()->SetSize(20);
  // slot is the style set at the index, passed the one given to the call. ownFont tells whether
  // the font of fontOnly is expected instead of the default one.
  struct TCase {
    const char* name;
    TqcStyle* slot;
    TqcStyle* passed;
    bool bitmapsFromStyles;
    TColor color, textColor;
    bool ownFont;
    bool defaultsAsked;
  };
  // Each value is looked up by itself: first in the passed style, then in the slot, then in the
  // defaults. In the third case red comes from given, blue from own since given has no text
  // colour, and the font from the defaults. In the last two both colours and the font are found;
  // only with bitmaps from styles does the missing bitmap still call for the defaults.
  const TCase cases[] = {
      {"no styles: exactly the defaults", nullptr, nullptr, false, TColor(103), TColor(203), false, true},
      {"slot colours, default font", own, nullptr, false, clGreen, clBlue, false, true},
      {"given style wins over the slot", own, given, false, clRed, clBlue, false, true},
      {"all values set: defaults not asked", fontOnly, own, false, clGreen, clBlue, true, false},
      {"bitmaps from styles: missing bitmap asks defaults", fontOnly, own, true, clGreen, clBlue, true, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // New for each case, so the count of asked defaults starts at 0.
    TDefaultsStyles styles;
    styles.SetBitmapsFromStyles(c.bitmapsFromStyles);
    styles.SetValue(3, c.slot);
    TqcViewParams p;
    styles.GetViewParams(3, nullptr, c.passed, p);
    EXPECT_EQ(p.Color, c.color);
    EXPECT_EQ(p.TextColor, c.textColor);
    if (c.ownFont)
      EXPECT_EQ(p.Font, fontOnly->Font());
    else
      EXPECT_EQ(p.Font, &styles.DefaultFont);
    EXPECT_EQ(styles.DefaultsAsked > 0, c.defaultsAsked);
    // the default bitmap fills a missing bitmap whenever defaults are asked
    EXPECT_EQ(p.Bitmap, c.defaultsAsked ? &styles.DefaultBitmap : nullptr);
    styles.SetValue(3, nullptr);
  }
}

TEST(GridStyles, SheetChainsAndRefusedCycles) {
  TComponent owner;
  TqcStyleRepository repo(&owner);
  auto* sheetA = static_cast<TDefaultsSheet*>(repo.CreateStyleSheet(qcComponentClass<TDefaultsSheet>()));
  auto* sheetB = static_cast<TDefaultsSheet*>(repo.CreateStyleSheet(qcComponentClass<TDefaultsSheet>()));
  TqcStyle* red = static_cast<TqcStyle*>(repo.CreateItem(qcComponentClass<TqcStyle>()));
  red->SetColor(clRed);
  // Only the far end of the chain has a style at index 1, so finding it takes two steps: styles to
  // sheetA, then to sheetB.
  sheetB->Styles()->SetValue(1, red);
  sheetA->Styles()->SetStyleSheet(sheetB);
  TDefaultsStyles styles;
  styles.SetStyleSheet(sheetA);
  // an empty slot takes the style through the chain
  EXPECT_EQ(styles.GetValue(1), red);
  TqcViewParams p;
  styles.GetViewParams(1, nullptr, nullptr, p);
  EXPECT_EQ(p.Color, clRed);
  // assigning what the chain already yields makes no own slot and no notice
  styles.ChangedIndexes.clear();
  styles.SetValue(1, red);
  EXPECT_EQ(styles.SlotCount(), 0);
  EXPECT_TRUE(styles.ChangedIndexes.empty());
  // a cycle is refused, as is a sheet of another styles class or the own sheet
  sheetB->Styles()->SetStyleSheet(sheetA);
  // A refused sheet raises no error, so the link has to be read back to see the result: sheetB
  // still has none, and sheetA below keeps the one it had.
  EXPECT_EQ(sheetB->Styles()->StyleSheet(), nullptr);
  sheetA->Styles()->SetStyleSheet(sheetA);
  EXPECT_EQ(sheetA->Styles()->StyleSheet(), sheetB);
  TqcCustomStyleSheet plain;
  styles.SetStyleSheet(&plain);
  EXPECT_EQ(styles.StyleSheet(), sheetA);
  // a style change in the chain reaches the user once per index
  styles.ChangedIndexes.clear();
  red->SetColor(clMaroon);
  // The change passes through sheetB and sheetA and still arrives as a single notice.
  EXPECT_EQ(styles.ChangedIndexes, std::vector<int>{1});
  // leaving the sheet reports the indexes of the old chain
  styles.ChangedIndexes.clear();
  styles.SetStyleSheet(nullptr);
  EXPECT_EQ(styles.ChangedIndexes, std::vector<int>{1});
  EXPECT_EQ(styles.GetValue(1), nullptr);
}

TEST(GridStyles, DestroyedStyleEmptiesEverySlotOnce) {
  TComponent owner;
  TqcStyle* s = NewStyle(&owner, clRed);
  TDefaultsStyles first, second;
  first.SetValue(0, s);
  first.SetValue(4, s);
  second.SetValue(2, s);
  // Two and not three: first uses the style in two slots but counts as one listener.
  EXPECT_EQ(s->ListenerCount(), 2);
  first.ChangedIndexes.clear();
  second.ChangedIndexes.clear();
  delete s;
  EXPECT_EQ(first.SlotCount(), 0);
  EXPECT_EQ(second.SlotCount(), 0);
  // The slots are emptied from the highest index down, and each gives one notice.
  EXPECT_EQ(first.ChangedIndexes, (std::vector<int>{4, 0}));
  EXPECT_EQ(second.ChangedIndexes, std::vector<int>{2});
}

TEST(GridStyles, SlotsStayOrderedAndSheetsLeaveTheirUsers) {
  TComponent owner;
  TDefaultsStyles styles;
  std::vector<TqcStyle*> all;
  // Set out of order on purpose; the slots must still read back sorted by index.
  for (int index : {7, 2, 9, 0, 5}) {
    all.push_back(NewStyle(&owner, TColor(index + 1)));
    styles.SetValue(index, all.back());
  }
  std::vector<int> order;
  for (int i = 0; i < styles.SlotCount(); ++i) order.push_back(styles.SlotIndex(i));
  EXPECT_EQ(order, (std::vector<int>{0, 2, 5, 7, 9}));
  styles.SetValue(5, nullptr);
  EXPECT_EQ(styles.SlotCount(), 4);
  // all follows the order of the loop, so all[4] is the style that was set at index 5. Emptying
  // its only slot must also end the listening.
  EXPECT_EQ(all[4]->ListenerCount(), 0);
  // a destroyed sheet clears the sheet of each user
  auto* sheet = new TDefaultsSheet(&owner);
  styles.SetStyleSheet(sheet);
  EXPECT_EQ(sheet->UserCount(), 1);
  delete sheet;
  EXPECT_EQ(styles.StyleSheet(), nullptr);
}

TEST(GridStyles, SheetSlotsReadEmptyWhileTheOwnerIsWritten) {
  TComponent owner;
  auto* sheet = new TDefaultsSheet(&owner);
  TqcStyle* s = NewStyle(&owner, clRed);
  sheet->Styles()->SetValue(1, s);
  // a stream writer sets csWriting on the component it writes
  struct TWrittenComponent : TComponent {
    using TComponent::TComponent;
    // Turns the one bit on or off and leaves the rest of the state as it is.
    void SetWriting(bool On) {
      SetComponentState(On ? ComponentState() | csWriting : ComponentState() & ~csWriting);
    }
  };
  auto* user = new TWrittenComponent(&owner);
  // The styles belong to the component whose state changes, which is how they learn that they are
  // being written.
  TDefaultsStyles styles(user);
  styles.SetStyleSheet(sheet);
  EXPECT_EQ(styles.GetValue(1), s);
  user->SetWriting(true);
  // The style comes from the sheet and not from an own slot. Reading it as empty keeps a writer
  // from taking it for the owner's own value.
  EXPECT_EQ(styles.GetValue(1), nullptr);
  user->SetWriting(false);
  EXPECT_EQ(styles.GetValue(1), s);
  styles.SetStyleSheet(nullptr);
}

TEST(GridStyles, SheetCaptionAndBuiltInStream) {
  TComponent owner;
  TDefaultsSheet sheet(&owner);
  sheet.SetName("Sheet1");
  // With no caption set, the name stands in for it. The comparison in SetCaption ignores case, so
  // "sheet1" below counts as the name.
  EXPECT_EQ(sheet.Caption(), "Sheet1");
  sheet.SetCaption("sheet1");  // the name again: nothing stored
  EXPECT_FALSE(sheet.IsCaptionStored());
  sheet.SetCaption("Blue rows");
  EXPECT_EQ(sheet.Caption(), "Blue rows");
  sheet.SetBuiltIn(true);
  TMemoryStream stream;
  TWriter(stream).WriteRootObject(&sheet, "Sheet1");
  stream.SetPosition(0);
  TDefaultsSheet back(&owner);
  TReader(stream).ReadRootObject(&back);
  EXPECT_TRUE(back.BuiltIn());
  EXPECT_EQ(back.Caption(), "Blue rows");
}

TEST(GridStyles, FontNoticeReachesIndexesUsingTheDefaultFont) {
  TComponent owner;
  TDefaultsStyles styles;
  TqcViewParams p;
  styles.GetViewParams(2, nullptr, nullptr, p);  // raises the highest index asked to 2
  TqcStyle* withFont = NewStyle(&owner);
  withFont->Font()->SetSize(16);
  styles.SetValue(1, withFont);
  styles.ChangedIndexes.clear();
  styles.FontChanged(nullptr, &styles.DefaultFont);
  // Index 2 was the highest one asked for, so 0 to 2 are looked at; 1 drops out because its style
  // has a font of its own.
  EXPECT_EQ(styles.ChangedIndexes, (std::vector<int>{0, 2}));
  styles.ChangedIndexes.clear();
  TFont other;
  // Both fonts are made the same way, so it is the object and not its values that decides whether
  // the notice concerns these styles.
  styles.FontChanged(nullptr, &other);
  EXPECT_TRUE(styles.ChangedIndexes.empty());
}

// ---------------------------------------------------------------- common pieces

TEST(GridCommon, CellStateToButtonState) {
  // Adding 128 changes nothing in the result: 129 gives the same as 1, and 130 the same as 2.
  const std::pair<int, TqcButtonState> cases[] = {
      {0, qcbsNormal}, {1, qcbsHot}, {2, qcbsPressed}, {128, qcbsNormal}, {129, qcbsHot}, {130, qcbsPressed}};
  for (auto [state, expected] : cases) EXPECT_EQ(qcGridCellStateToButtonState(state), expected) << state;
}

// The six numbers fill 2108 to 2113 without a gap or a repeat, though not in the order listed
// here.
TEST(GridCommon, CursorNumbers) {
  EXPECT_EQ(crqcGridHorzSize, 2110);
  EXPECT_EQ(crqcGridVertSize, 2109);
  EXPECT_EQ(crqcGridRemove, 2108);
  EXPECT_EQ(crqcGridNoDrop, 2112);
  EXPECT_EQ(crqcGridDrag, 2113);
  EXPECT_EQ(crqcGridMultiDrag, 2111);
}

TEST(GridCommon, PrefixRenaming) {
  struct TCase {
    const char* before;
    const char* after;
  };
  const TCase cases[] = {
      {"GridView1", "ListView1"},   // prefix replaced, rest kept
      {"gridLevel2", "ListLevel2"},  // case ignored, new prefix as passed
      {"Grid", "Grid"},              // exactly the prefix: kept
      {"Other", "Other"},            // no prefix: kept
      {"Gri", "Gri"},
  };
  TComponent root;
  std::vector<TComponent*> children;
  for (const TCase& c : cases) {
    auto* child = new TComponent(&root);
    child->SetName(c.before);
    children.push_back(child);
  }
  TComponent foreign;  // owned elsewhere: left alone
  foreign.SetName("GridForeign");
  children.push_back(&foreign);
  qcReplaceComponentsNamePrefix(&root, children, "Grid", "List");
  // Runs over the cases and not over children, which has foreign as one more entry at its end.
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(children[i]->Name(), cases[i].after);
  EXPECT_EQ(foreign.Name(), "GridForeign");
}

TEST(GridCommon, PrefixRenamingChecksEveryNameFirst) {
  TComponent root;
  auto* a = new TComponent(&root);
  a->SetName("GridA");
  auto* b = new TComponent(&root);
  b->SetName("GridB");
  auto* taken = new TComponent(&root);
  taken->SetName("ListB");
  // GridA could become ListA, but GridB would become ListB, which is taken. As the names are
  // checked before the first change, GridA keeps its name too.
  EXPECT_THROW(qcReplaceComponentsNamePrefix(&root, {a, b}, "Grid", "List"), EComponentError);
  EXPECT_EQ(a->Name(), "GridA");  // nothing renamed
  // names that only swap among the renamed components go through
  auto* c = new TComponent(&root);
  c->SetName("GGX");
  auto* d = new TComponent(&root);
  d->SetName("GX");
  // d comes first and is to become GGX, the name c still has at that moment. A plain one-by-one
  // rename would fail there, although c moves on to GGGX and the final names are distinct.
  qcReplaceComponentsNamePrefix(&root, {d, c}, "G", "GG");
  EXPECT_EQ(d->Name(), "GGX");
  EXPECT_EQ(c->Name(), "GGGX");
}

TEST(GridCommon, DragOpenInfoEquality) {
  TqcGridLevel levelA, levelB;
  TqcGridDragOpenInfoTab a1(&levelA), a2(&levelA), b(&levelB);
  TqcCustomGridDragOpenInfo base;
  // Two separate objects are equal when they are of the same kind and name the same level. The
  // base object differs in kind, so it is unequal from either side, and null is unequal as well.
  EXPECT_TRUE(a1.IsEqual(&a2));
  EXPECT_FALSE(a1.IsEqual(&b));
  EXPECT_FALSE(a1.IsEqual(&base));
  EXPECT_FALSE(base.IsEqual(&a1));
  EXPECT_FALSE(a1.IsEqual(nullptr));
}

}  // namespace
