// The font's character set and the reading order passed from parent to child.
#include "test_stdctrls_support.h"

#include "platform/gui/Forms.h"

using namespace guitest;
using namespace stdtest;

TEST(FontCharset, DefaultsToTheLocaleSetAndTravelsWithAssign) {
  TFont font;
  EXPECT_EQ(font.Charset(), DEFAULT_CHARSET);
  int changes = 0;
  font.OnChange = [&](TObject*) { ++changes; };
  font.SetCharset(128);
  font.SetCharset(128);
  EXPECT_EQ(changes, 1);
  TFont copy;
  copy.Assign(&font);
  EXPECT_EQ(copy.Charset(), 128);
}

namespace {
class BiDiModeTest : public FormTest {};
}  // namespace

TEST_F(BiDiModeTest, ChildrenFollowTheirParentUntilGivenTheirOwnOrder) {
  auto* panel = Add<TCustomControl>(0, 0, 100, 100);
  auto* inner = Add<TCustomControl>(0, 0, 50, 50, String(), panel);
  int changes = 0;
  inner->WindowProc = [base = inner->WindowProc, &changes](TMessage& m) {
    if (m.Msg == CM_BIDIMODECHANGED) ++changes;
    base(m);
  };
  EXPECT_EQ(inner->BiDiMode(), bdLeftToRight);
  EXPECT_TRUE(inner->ParentBiDiMode());
  EXPECT_FALSE(inner->UseRightToLeftReading());
  form->SetBiDiMode(bdRightToLeft);
  EXPECT_EQ(inner->BiDiMode(), bdRightToLeft);
  EXPECT_TRUE(inner->UseRightToLeftReading());
  EXPECT_TRUE(inner->UseRightToLeftAlignment());
  EXPECT_EQ(changes, 1);
  // an order of its own ends the following
  inner->SetBiDiMode(bdRightToLeftReadingOnly);
  EXPECT_FALSE(inner->ParentBiDiMode());
  EXPECT_TRUE(inner->UseRightToLeftReading());
  EXPECT_FALSE(inner->UseRightToLeftAlignment());
  panel->SetBiDiMode(bdLeftToRight);
  EXPECT_EQ(inner->BiDiMode(), bdRightToLeftReadingOnly);
  EXPECT_EQ(changes, 2);
  // following again takes the parent's order at once
  inner->SetParentBiDiMode(true);
  EXPECT_EQ(inner->BiDiMode(), bdLeftToRight);
  EXPECT_EQ(changes, 3);
  // a control put on a parent takes its order
  auto* late = new TCustomControl(form);
  late->SetParent(form);
  EXPECT_EQ(late->BiDiMode(), bdRightToLeft);
}
