#include <gtest/gtest.h>

#include <memory>

#include "Persistent.h"
#include "StringList.h"
#include "TypInfo.h"

namespace {

enum TShape { shCircle, shSquare, shTriangle };
const TTypeInfo* TypeInfo_TShape() {
  static const TTypeInfo t = MakeEnumTypeInfo("TShape", {"shCircle", "shSquare", "shTriangle"});
  return &t;
}
const TTypeInfo* TypeInfo_TShapes() {
  static const TTypeInfo t = MakeSetTypeInfo("TShapes", TypeInfo_TShape());
  return &t;
}

// A class with one property of every kind, through fields and accessors.
class TWidget : public TPersistent {
  QM_DECLARE_CLASSINFO()
public:
  TWidget() : Lines(std::make_unique<TStringList>()) {}
  int GetWidth() const { return FWidth; }
  void SetWidth(int v) {
    FWidth = v;
    ++WidthWrites;
  }
  TStringList* GetLines() const { return Lines.get(); }
  void SetLines(TStringList* v) { Lines->Assign(v); }
  String Computed() const { return "w" + IntToStr(FWidth); }

  int FWidth = 10;
  int WidthWrites = 0;
  bool Visible = true;
  TShape Shape = shCircle;
  uint32_t Shapes = 0;
  double Ratio = 0;
  TDateTime When = 0;
  String Caption;
  int64_t Big = 0;
  char Letter = 'a';
  Variant Tag;
  bool Secret = false;
  std::unique_ptr<TStringList> Lines;
};

const TClassInfo& TWidget::StaticClassInfo() {
  static const TClassInfo info = [] {
    TPublisher<TWidget> p;
    p.Int("Width", &TWidget::GetWidth, &TWidget::SetWidth, 10);
    p.Bool("Visible", &TWidget::Visible, &TWidget::Visible, 1);
    p.Enum("Shape", TypeInfo_TShape(), &TWidget::Shape, &TWidget::Shape, shCircle);
    p.Ordinal("Shapes", TypeInfo_TShapes(), &TWidget::Shapes, &TWidget::Shapes);
    p.Double("Ratio", &TWidget::Ratio);
    p.DateTime("When", &TWidget::When);
    p.Str("Caption", &TWidget::Caption);
    p.Int64("Big", &TWidget::Big);
    p.Char("Letter", &TWidget::Letter, &TWidget::Letter);
    p.Var("Tag", &TWidget::Tag, &TWidget::Tag);
    p.Obj("Lines", &TWidget::GetLines, &TWidget::SetLines, &TStringList::StaticClassInfo());
    p.Str("Computed", &TWidget::Computed, nullptr);
    p.Bool("Secret", &TWidget::Secret);
    p.NotStored();
    return p.Build("TWidget", &TPersistent::StaticClassInfo());
  }();
  return info;
}

// A descendant adds a property and redeclares an inherited one.
class TFancyWidget : public TWidget {
  QM_DECLARE_CLASSINFO()
public:
  String Style;
};

const TClassInfo& TFancyWidget::StaticClassInfo() {
  static const TClassInfo info = [] {
    TPublisher<TFancyWidget> p;
    p.Str("Style", &TFancyWidget::Style);
    p.Int("Width", &TWidget::GetWidth, &TWidget::SetWidth, 20).Default = 20;
    return p.Build("TFancyWidget", &TWidget::StaticClassInfo());
  }();
  return info;
}

std::vector<std::string> Names(const std::vector<const TPropInfo*>& props) {
  std::vector<std::string> r;
  for (auto* p : props) r.push_back(p->Name);
  return r;
}

}  // namespace

TEST(PublishedProperties, ListedInDeclarationOrderInheritedFirst) {
  TFancyWidget w;
  auto names = Names(GetPropList(&w));
  std::vector<std::string> expected = {"Width", "Visible", "Shape", "Shapes", "Ratio",    "When",   "Caption",
                                       "Big",   "Letter",  "Tag",   "Lines",  "Computed", "Secret", "Style"};
  EXPECT_EQ(names, expected);
  const TPropInfo* width = GetPropInfo(&w, "width");
  ASSERT_NE(width, nullptr);
  EXPECT_EQ(width->Default, 20);  // the redeclaration replaced the inherited entry in place
  EXPECT_EQ(width->NameIndex, 0);
  EXPECT_EQ(w.ClassName(), "TFancyWidget");
  EXPECT_TRUE(w.ClassInfo()->InheritsFrom(&TWidget::StaticClassInfo()));
  EXPECT_FALSE(TWidget::StaticClassInfo().InheritsFrom(&TFancyWidget::StaticClassInfo()));

  TObject plain;
  EXPECT_EQ(GetClassInfo(&plain), nullptr);
  EXPECT_TRUE(GetPropList(&plain).empty());
}

TEST(PublishedProperties, TypedAccessByName) {
  TWidget w;
  SetOrdProp(&w, "Width", 42);
  EXPECT_EQ(w.FWidth, 42);
  EXPECT_EQ(w.WidthWrites, 1);  // went through the setter
  EXPECT_EQ(GetOrdProp(&w, "WIDTH"), 42);
  SetEnumProp(&w, "Shape", "shtriangle");  // names compare without regard to case
  EXPECT_EQ(w.Shape, shTriangle);
  EXPECT_EQ(GetEnumProp(&w, "Shape"), "shTriangle");
  SetOrdProp(&w, "Visible", 0);
  EXPECT_FALSE(w.Visible);
  SetFloatProp(&w, "Ratio", 1.5);
  EXPECT_DOUBLE_EQ(GetFloatProp(&w, "Ratio"), 1.5);
  SetStrProp(&w, "Caption", "Hello");
  EXPECT_EQ(GetStrProp(&w, "Caption"), "Hello");
  SetOrdProp(&w, "Big", int64_t(1) << 40);
  EXPECT_EQ(w.Big, int64_t(1) << 40);
  EXPECT_EQ(GetStrProp(&w, "Computed"), "w42");
  EXPECT_EQ(GetObjectProp(&w, "Lines"), w.Lines.get());

  TStringList other;
  other.Add("x");
  SetObjectProp(&w, "Lines", &other);  // the setter copies
  EXPECT_EQ(w.Lines->CommaText(), "x");
}

TEST(PublishedProperties, VariantAccess) {
  TWidget w;
  w.Shapes = (1u << shCircle) | (1u << shTriangle);
  w.When = EncodeDate(2024, 5, 1);
  EXPECT_EQ(GetPropValue(&w, "Shape").AsString(), "shCircle");
  EXPECT_EQ(GetPropValue(&w, "Shape", false).AsInteger(), 0);
  EXPECT_EQ(GetPropValue(&w, "Shapes").AsString(), "shCircle,shTriangle");
  EXPECT_EQ(VarType(GetPropValue(&w, "Visible")), varBoolean);
  EXPECT_EQ(VarType(GetPropValue(&w, "When")), varDate);
  EXPECT_EQ(VarType(GetPropValue(&w, "Width")), varInteger);
  EXPECT_EQ(VarType(GetPropValue(&w, "Big")), varInt64);
  EXPECT_EQ(VarType(GetPropValue(&w, "Caption")), varString);
  EXPECT_THROW(GetPropValue(&w, "Lines"), EPropertyConvertError);

  SetPropValue(&w, "Shape", Variant("shSquare"));
  EXPECT_EQ(w.Shape, shSquare);
  SetPropValue(&w, "Shape", Variant(2));
  EXPECT_EQ(w.Shape, shTriangle);
  SetPropValue(&w, "Shapes", Variant("[shSquare]"));
  EXPECT_EQ(w.Shapes, 1u << shSquare);
  SetPropValue(&w, "Visible", Variant(false));
  EXPECT_FALSE(w.Visible);
  SetPropValue(&w, "Width", Variant("17"));
  EXPECT_EQ(w.FWidth, 17);
  SetPropValue(&w, "Caption", Variant(12));
  EXPECT_EQ(w.Caption, "12");
  SetPropValue(&w, "Tag", Variant(3.25));
  EXPECT_DOUBLE_EQ(w.Tag.AsDouble(), 3.25);
}

TEST(PublishedProperties, ErrorsNameTheProblem) {
  TWidget w;
  try {
    GetOrdProp(&w, "Height");
    FAIL();
  } catch (const EPropertyError& e) {
    EXPECT_STREQ(e.what(), "Property Height does not exist");
  }
  try {
    SetEnumProp(&w, "Shape", "shHexagon");
    FAIL();
  } catch (const EPropertyConvertError& e) {
    EXPECT_STREQ(e.what(), "Invalid property element: shHexagon");
  }
  EXPECT_EQ(w.Shape, shCircle);
  EXPECT_THROW(SetStrProp(&w, "Computed", "x"), EPropReadOnly);
  EXPECT_THROW(GetStrProp(&w, "Width"), EPropertyConvertError);  // wrong kind
  EXPECT_THROW(SetPropValue(&w, "Shapes", Variant("shCircle,bogus")), EPropertyConvertError);
}

TEST(PublishedProperties, EnumerationAndSetText) {
  const TTypeInfo* shapes = TypeInfo_TShapes();
  EXPECT_EQ(GetEnumName(TypeInfo_TShape(), 1), "shSquare");
  EXPECT_EQ(GetEnumName(TypeInfo_TShape(), 7), "");
  EXPECT_EQ(GetEnumValue(TypeInfo_TShape(), "SHSQUARE"), 1);
  EXPECT_EQ(GetEnumValue(TypeInfo_TShape(), "square"), -1);
  EXPECT_EQ(GetEnumName(TypeInfoBoolean(), 1), "True");

  struct Case {
    uint64_t value;
    const char* plain;
    const char* bracketed;
  } cases[] = {{0, "", "[]"}, {2, "shSquare", "[shSquare]"}, {7, "shCircle,shSquare,shTriangle", "[shCircle,shSquare,shTriangle]"}};
  for (const auto& c : cases) {
    EXPECT_EQ(SetToString(shapes, c.value), c.plain);
    EXPECT_EQ(SetToString(shapes, c.value, true), c.bracketed);
    EXPECT_EQ(StringToSet(shapes, c.plain), c.value);
    EXPECT_EQ(StringToSet(shapes, c.bracketed), c.value);
  }
  EXPECT_EQ(StringToSet(shapes, " [ shTriangle , shCircle ] "), 5u);
}

TEST(PublishedProperties, StoredAndDefaults) {
  TWidget w;
  auto* secret = GetPropInfo(&w, "Secret");
  auto* width = GetPropInfo(&w, "Width");
  auto* computed = GetPropInfo(&w, "Computed");
  EXPECT_FALSE(IsStoredProp(&w, secret));
  EXPECT_TRUE(IsStoredProp(&w, width));
  EXPECT_TRUE(width->Readable() && width->Writable());
  EXPECT_TRUE(computed->Readable());
  EXPECT_FALSE(computed->Writable());
  EXPECT_TRUE(IsDefaultPropValue(&w, width));
  w.FWidth = 11;
  EXPECT_FALSE(IsDefaultPropValue(&w, width));
  EXPECT_TRUE(IsDefaultPropValue(&w, GetPropInfo(&w, "Caption")));
}

TEST(PublishedProperties, ClassesAreFoundByName) {
  RegisterClass(TWidget::StaticClassInfo());
  const TClassInfo* c = GetClass("twidget");
  ASSERT_EQ(c, &TWidget::StaticClassInfo());
  std::unique_ptr<TObject> made(c->Create());
  EXPECT_EQ(made->ClassName(), "TWidget");
  EXPECT_EQ(GetOrdProp(made.get(), "Width"), 10);
  UnRegisterClass(TWidget::StaticClassInfo());
  EXPECT_EQ(GetClass("TWidget"), nullptr);
  try {
    FindClass("TWidget");
    FAIL();
  } catch (const EClassNotFound& e) {
    EXPECT_STREQ(e.what(), "Class TWidget not found");
  }
}

TEST(PersistentAssign, DefaultFailsWithTheClassLibraryText) {
  TWidget a;
  TStringList l;
  try {
    a.Assign(&l);
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "Cannot assign a TStringList to a TWidget");
  }
  try {
    a.Assign(nullptr);
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "Cannot assign a nil to a TWidget");
  }
}
