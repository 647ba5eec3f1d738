// Reading a stream into components that exist already: each of them is told
// Updating before its properties are read and Updated once the whole tree is
// read (also when the read fails); components the reader makes are not.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/rtl/Components.h"
#include "platform/rtl/Streaming.h"

namespace {

std::vector<String>* gUpdateLog = nullptr;

class TUpdNode : public TComponent {
  QM_DECLARE_CLASSINFO()
public:
  explicit TUpdNode(TComponent* AOwner = nullptr) : TComponent(AOwner) {}
  String Caption() const { return FCaption; }
  void SetCaption(const String& Value) {
    FCaption = Value;
    if (gUpdateLog)
      gUpdateLog->push_back(Name() + " caption, " + ((ComponentState() & csUpdating) ? "updating" : "not updating"));
  }
  void Updating() override {
    TComponent::Updating();
    if (gUpdateLog) gUpdateLog->push_back(Name() + " Updating");
  }
  void Updated() override {
    TComponent::Updated();
    if (gUpdateLog) gUpdateLog->push_back(Name() + " Updated");
  }
  void Loaded() override {
    TComponent::Loaded();
    if (gUpdateLog)
      gUpdateLog->push_back(Name() + " Loaded, " + ((ComponentState() & csUpdating) ? "updating" : "not updating"));
  }
  TComponent* GetParentComponent() const override { return Owner(); }
  bool HasParent() const override { return true; }

private:
  String FCaption;
};

const TClassInfo& TUpdNode::StaticClassInfo() {
  static const TClassInfo info = [] {
    TPublisher<TUpdNode> p;
    p.Str("Caption", &TUpdNode::Caption, &TUpdNode::SetCaption);
    return p.Build("TUpdNode", &TComponent::StaticClassInfo());
  }();
  return info;
}

class TUpdRoot : public TUpdNode {
  QM_DECLARE_CLASSINFO()
public:
  using TUpdNode::TUpdNode;
  void GetChildren(const std::function<void(TComponent*)>& AProc, TComponent*) const override {
    for (int i = 0; i < ComponentCount(); ++i) AProc(Components(i));
  }
  TComponent* GetParentComponent() const override { return nullptr; }
  bool HasParent() const override { return false; }
};

const TClassInfo& TUpdRoot::StaticClassInfo() {
  static const TClassInfo info = TPublisher<TUpdRoot>().Build("TUpdRoot", &TUpdNode::StaticClassInfo());
  return info;
}

class ComponentUpdating : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterClass(TUpdNode::StaticClassInfo());
    gUpdateLog = &log;
  }
  void TearDown() override { gUpdateLog = nullptr; }
  // A stored root "Root" with children A and B.
  static String Stored() {
    TUpdRoot root;
    root.SetName("Root");
    for (const char* name : {"A", "B"}) {
      auto* n = new TUpdNode(&root);
      n->SetName(name);
      n->SetCaption(String("caption of ") + name);
    }
    root.SetCaption("root");
    TMemoryStream s;
    TWriter(s).WriteRootObject(&root, "Root");
    return s.DataString();
  }
  static void Read(const String& bytes, TComponent& root) {
    TMemoryStream s;
    s.WriteBuffer(bytes.data(), int64_t(bytes.size()));
    s.SetPosition(0);
    TReader(s).ReadRootObject(&root);
  }
  std::vector<String> log;
};

TEST_F(ComponentUpdating, TheStateFlagFollowsTheCalls) {
  TUpdNode n;
  n.Updating();
  EXPECT_TRUE(n.ComponentState() & csUpdating);
  n.Updated();
  EXPECT_FALSE(n.ComponentState() & csUpdating);
}

TEST_F(ComponentUpdating, ExistingComponentsAreToldAroundTheReadAndMadeOnesAreNot) {
  String bytes = Stored();
  TUpdRoot root;
  root.SetName("Root");
  auto* a = new TUpdNode(&root);
  a->SetName("A");  // B is made by the reader
  log.clear();
  Read(bytes, root);
  ASSERT_NE(root.FindComponent("B"), nullptr);
  EXPECT_EQ(log, (std::vector<String>{"Root Updating", "Root caption, updating", "A Updating",
                                      "A caption, updating", "B caption, not updating", "Root Updated",
                                      "A Updated", "Root Loaded, not updating", "A Loaded, not updating",
                                      "B Loaded, not updating"}));
  EXPECT_FALSE(root.ComponentState() & csUpdating);
  EXPECT_FALSE(a->ComponentState() & csUpdating);
}

TEST_F(ComponentUpdating, AFailedReadStillEndsTheUpdates) {
  String bytes = Stored();
  // cut inside B's properties: A was read into, then the stream ends
  size_t cut = bytes.find("caption of B");
  ASSERT_NE(cut, String::npos);
  TUpdRoot root;
  root.SetName("Root");
  auto* a = new TUpdNode(&root);
  a->SetName("A");
  log.clear();
  EXPECT_THROW(Read(bytes.substr(0, cut + 3), root), EReadError);
  EXPECT_EQ(root.ComponentCount(), 1) << "B, made by the failed read, is gone";
  EXPECT_FALSE(root.ComponentState() & csUpdating);
  EXPECT_FALSE(a->ComponentState() & csUpdating);
  EXPECT_NE(std::find(log.begin(), log.end(), "A Updated"), log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), "Root Updated"), log.end());
}

}  // namespace
