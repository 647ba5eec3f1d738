// Component trees in a stream: owned children, references stored by name and
// resolved once the tree is read, Loaded on every component read, and bad
// input that leaves no half-read tree behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/rtl/Components.h"
#include "platform/rtl/Streaming.h"

namespace {

// What a link may name (a class cannot name itself in its own published
// properties while they are being built).
class TNodeBase : public TComponent {
  QM_DECLARE_CLASSINFO()
public:
  using TComponent::TComponent;
};
const TClassInfo& TNodeBase::StaticClassInfo() {
  static const TClassInfo info = TPublisher<TNodeBase>().Build("TTreeNodeBase", &TComponent::StaticClassInfo());
  return info;
}

// A node holds child nodes (owned by the root, as every component of a tree
// is) and may refer to another node.
class TNode : public TNodeBase {
  QM_DECLARE_CLASSINFO()
public:
  explicit TNode(TComponent* AOwner = nullptr) : TNodeBase(AOwner) {}
  ~TNode() override {
    while (!FItems.empty()) FItems.back()->SetParentComponent(nullptr);
    if (FParentNode) FParentNode->Detach(this);
  }
  String Caption;
  TNode* Link() const { return FLink; }
  // A node refuses to refer to itself.
  void SetLink(TNode* Value) {
    if (Value == this) return;
    // Notifications are left in place: they are mutual, and the other node may
    // still need to hear of this one.
    FLink = Value;
    if (FLink) FLink->FreeNotification(this);
  }
  int Count() const { return int(FItems.size()); }
  TNode* Items(int i) const { return FItems.at(size_t(i)); }
  TNode* ParentNode() const { return FParentNode; }
  void GetChildren(const std::function<void(TComponent*)>& AProc, TComponent* ARoot) const override {
    for (TNode* n : FItems)
      if (n->Owner() == ARoot) AProc(n);
  }
  TComponent* GetParentComponent() const override { return FParentNode; }
  bool HasParent() const override { return true; }
  void SetParentComponent(TComponent* Value) override {
    if (FParentNode) FParentNode->Detach(this);
    FParentNode = dynamic_cast<TNode*>(Value);
    if (FParentNode) FParentNode->FItems.push_back(this);
  }
  void Loaded() override {
    TComponent::Loaded();
    ++LoadedCount;
    ReadingAtLoaded = (ComponentState() & csReading) != 0;
    LinkAtLoaded = FLink;
  }
  int LoadedCount = 0;
  bool ReadingAtLoaded = true;
  TNode* LinkAtLoaded = nullptr;

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FLink) FLink = nullptr;
  }

private:
  void Detach(TNode* n) { FItems.erase(std::remove(FItems.begin(), FItems.end(), n), FItems.end()); }
  std::vector<TNode*> FItems;
  TNode* FParentNode = nullptr;
  TNode* FLink = nullptr;
};

const TClassInfo& TNode::StaticClassInfo() {
  static const TClassInfo info = [] {
    TPublisher<TNode> p;
    p.Str("Caption", &TNode::Caption);
    p.Obj("Link", &TNode::Link, &TNode::SetLink, &TNodeBase::StaticClassInfo());
    return p.Build("TTreeNode", &TNodeBase::StaticClassInfo());
  }();
  return info;
}

// A component of another class, to be named where a node is expected.
class TOther : public TComponent {
  QM_DECLARE_CLASSINFO()
public:
  using TComponent::TComponent;
};
const TClassInfo& TOther::StaticClassInfo() {
  static const TClassInfo info = TPublisher<TOther>().Build("TTreeOther", &TComponent::StaticClassInfo());
  return info;
}

class TRoot : public TComponent {
  QM_DECLARE_CLASSINFO()
public:
  explicit TRoot(TComponent* AOwner = nullptr) : TComponent(AOwner) {}
  TNode* Main() const { return FMain; }
  void SetMain(TNode* Value) { FMain = Value; }
  void Loaded() override {
    TComponent::Loaded();
    ++LoadedCount;
  }
  int LoadedCount = 0;

private:
  TNode* FMain = nullptr;
};
const TClassInfo& TRoot::StaticClassInfo() {
  static const TClassInfo info = [] {
    TPublisher<TRoot> p;
    p.Obj("Main", &TRoot::Main, &TRoot::SetMain, &TNode::StaticClassInfo());
    return p.Build("TTreeRoot", &TComponent::StaticClassInfo());
  }();
  return info;
}

class ComponentTreeStreaming : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterClass(TNode::StaticClassInfo());
    RegisterClass(TOther::StaticClassInfo());
  }
  static TNode* Node(TComponent* owner, const String& name, TNode* parent = nullptr) {
    auto* n = new TNode(owner);
    n->SetName(name);
    n->Caption = "caption of " + name;
    if (parent) n->SetParentComponent(parent);
    return n;
  }
  static String Write(TComponent& root, const String& name = "Root") {
    TMemoryStream s;
    TWriter(s).WriteRootObject(&root, name);
    return s.DataString();
  }
  static void Read(const String& bytes, TComponent& root, const std::function<bool(const String&)>& onError = {}) {
    TMemoryStream s;
    if (!bytes.empty()) s.WriteBuffer(bytes.data(), int64_t(bytes.size()));
    s.SetPosition(0);
    TReader r(s);
    r.OnError = onError;
    r.ReadRootObject(&root);
  }
  // The tree as text: each node with its parent and link, in child order.
  static String Describe(TComponent& root) {
    String out;
    std::function<void(TComponent*, int)> walk = [&](TComponent* c, int depth) {
      c->GetChildren(
          [&](TComponent* child) {
            auto* n = static_cast<TNode*>(child);
            out += String(size_t(depth) * 2, ' ') + n->Name() + "(" + n->Caption + ")";
            if (n->Link()) out += "->" + n->Link()->Name();
            out += "\n";
            walk(n, depth + 1);
          },
          &root);
    };
    walk(&root, 0);
    return out;
  }
};

}  // namespace

TEST_F(ComponentTreeStreaming, ATreeComesBackEqualWithItsLinks) {
  TRoot root;
  root.SetName("Root");
  TNode* a = Node(&root, "A");
  TNode* b = Node(&root, "B", a);
  TNode* c = Node(&root, "C", a);
  TNode* d = Node(&root, "D");
  Node(&root, "E", c);
  b->SetLink(d);  // forwards: D is read after B
  c->SetLink(a);  // backwards, to its own parent
  d->SetLink(b);
  root.SetMain(c);
  String bytes = Write(root);

  TRoot back;
  Read(bytes, back);
  EXPECT_EQ(Describe(back), Describe(root));
  EXPECT_EQ(Describe(back),
            "A(caption of A)\n  B(caption of B)->D\n  C(caption of C)->A\n    E(caption of E)\nD(caption of D)->B\n");
  ASSERT_NE(back.Main(), nullptr);
  EXPECT_EQ(back.Main()->Name(), "C");
  EXPECT_EQ(back.Main()->Owner(), &back);
  EXPECT_EQ(back.ComponentCount(), 5);
  EXPECT_EQ(Write(back), bytes) << "written again, the same bytes";

  EXPECT_EQ(back.LoadedCount, 1);
  for (int i = 0; i < back.ComponentCount(); ++i) {
    auto* n = static_cast<TNode*>(back.Components(i));
    EXPECT_EQ(n->LoadedCount, 1) << n->Name();
    EXPECT_FALSE(n->ReadingAtLoaded) << "reading is over when " << n->Name() << " is loaded";
    EXPECT_EQ(n->LinkAtLoaded, n->Link()) << "references are resolved before " << n->Name() << " is loaded";
    EXPECT_EQ(n->ComponentState() & (csLoading | csReading), 0u);
  }
}

TEST_F(ComponentTreeStreaming, TheLayoutOfAChild) {
  TRoot root;
  Node(&root, "N")->Caption.clear();
  String expected = String("QMO1") + "\x09TTreeRoot" + "\x01R" + '\0' +  // root, no properties
                    "\x09TTreeNode" + "\x01N" + '\0' + '\0' +            // child, no properties, no children
                    '\0';                                                  // end of the root's children
  EXPECT_EQ(Write(root, "R"), expected);
}

TEST_F(ComponentTreeStreaming, AComponentTheRootOwnsIsReadInto) {
  TRoot root;
  Node(&root, "Kept")->Caption = "stored";
  String bytes = Write(root);
  TRoot back;
  TNode* kept = Node(&back, "Kept");
  Read(bytes, back);
  EXPECT_EQ(back.ComponentCount(), 1);
  EXPECT_EQ(kept->Caption, "stored");
  EXPECT_EQ(kept->LoadedCount, 1);
}

TEST_F(ComponentTreeStreaming, BadInputLeavesNoComponentBehind) {
  TRoot source;
  TNode* a = Node(&source, "A");
  TNode* b = Node(&source, "B", a);
  TNode* d = Node(&source, "D");
  b->SetLink(d);
  TOther* other = new TOther(&source);
  other->SetName("Other");
  const String good = Write(source);
  auto replace = [&](String from, String to) {
    String s = good;
    size_t at = s.find(from);
    EXPECT_NE(at, String::npos) << from;
    return s.replace(at, from.size(), to);
  };
  struct Case {
    const char* What;
    String Bytes;
  } cases[] = {
      {"a reference to a missing component", replace("\x07\x01" "D", "\x07\x01" "Z")},
      {"a reference to a component of another class", replace(String("\x07\x01" "D", 3), "\x07\x05Other")},
      {"an unknown class", replace("\x09TTreeNode\x01" "D", "\x09TTreeNope\x01" "D")},
      {"two children of one name", replace("\x09TTreeNode\x01" "D", "\x09TTreeNode\x01" "A")},
      {"a stream cut short", good.substr(0, good.size() - 4)},
  };
  for (const Case& c : cases) {
    TRoot back;
    EXPECT_THROW(Read(c.Bytes, back), EReadError) << c.What;
    EXPECT_EQ(back.ComponentCount(), 0) << c.What;
    EXPECT_EQ(back.ComponentState() & (csLoading | csReading), 0u) << c.What;
    EXPECT_EQ(back.LoadedCount, 0) << c.What;
  }
}

TEST_F(ComponentTreeStreaming, AMissingReferenceMayBeLeftEmpty) {
  TRoot source;
  TNode* a = Node(&source, "A");
  TNode* gone = Node(&source, "Gone");
  a->SetLink(gone);
  source.SetMain(gone);
  String bytes = Write(source);
  // Take the target out of the stream: its entry is its class, its name, its
  // one property and the two end marks.
  String entry = String("\x09TTreeNode\x04Gone") + "\x07" "Caption" + "\x06\x0f" "caption of Gone" + '\0' + '\0';
  size_t at = bytes.find(entry);
  ASSERT_NE(at, String::npos);
  bytes.erase(at, entry.size());

  TRoot back;
  std::vector<String> errors;
  Read(bytes, back, [&](const String& m) {
    errors.push_back(m);
    return true;
  });
  EXPECT_EQ(errors, (std::vector<String>{"Unresolved reference to Gone", "Unresolved reference to Gone"}));
  ASSERT_EQ(back.ComponentCount(), 1);
  EXPECT_EQ(static_cast<TNode*>(back.Components(0))->Link(), nullptr);
  EXPECT_EQ(back.Main(), nullptr);
  EXPECT_EQ(back.LoadedCount, 1);
}

TEST_F(ComponentTreeStreaming, AReferenceTheSetterRefusesFailsTheRead) {
  TRoot source;
  TNode* a = Node(&source, "A");
  TNode* b = Node(&source, "B");
  a->SetLink(b);
  String bytes = Write(source);
  // A names itself, which a node refuses.
  size_t at = bytes.find(String("\x07\x01" "B", 3));
  ASSERT_NE(at, String::npos);
  bytes.replace(at, 3, String("\x07\x01" "A", 3));
  TRoot back;
  EXPECT_THROW(Read(bytes, back), EReadError);
  EXPECT_EQ(back.ComponentCount(), 0);
}
