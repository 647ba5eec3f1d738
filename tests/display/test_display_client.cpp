// The client end to end on a real X server: the road of the offscreen test
// (tests/ui/test_client_e2e_road.h), with every key and click sent through the
// server and the windows it shows read back from it.
#include "display_fixture.h"

// the road, its steps and its fixture are the offscreen test's own
#include "../ui/test_client_e2e_road.cpp"

using namespace display;

namespace {

// Keys and clicks through the X server.
class TXServerInput : public clientroad::TRoadInput {
public:
  void Click(TPoint Screen, bool Right) override { TXServer::Get().Click(Screen.X, Screen.Y, Right ? 3 : 1); }
  void DoubleClick(TPoint Screen) override {
    TXServer::Get().Click(Screen.X, Screen.Y);
    TXServer::Get().Click(Screen.X, Screen.Y);
  }
  void Key(Word Vk, std::vector<Word> Modifiers) override {
    std::vector<unsigned long> held;
    for (Word m : Modifiers)
      held.push_back(m == VK_MENU ? ks::Alt_L : m == VK_SHIFT ? ks::Shift_L : ks::Control_L);
    const unsigned long sym = KeySym(Vk);
    switch (held.size()) {
      case 0: TXServer::Get().Tap(sym); break;
      case 1: TXServer::Get().Tap(sym, {held[0]}); break;
      default: TXServer::Get().Tap(sym, {held[0], held[1]}); break;
    }
  }
  void Type(const std::string& Text) override { TXServer::Get().Type(Text); }
  // What the server shows of the form, kept in QM_DISPLAY_SHOTS for looking at.
  void Looked(TCustomForm* Form, const std::string& Name) override {
    Form->Repaint();
    Settle();  // the road's own steps wait meanwhile: they never run inside each other
    // a dialog centred on a small main window may reach beyond the screen's corner
    TRect r = Form->BoundsRect();
    r.Left = std::max(r.Left, 0);
    r.Top = std::max(r.Top, 0);
    const TPixels screen = Grab(r);
    if (const char* dir = std::getenv("QM_DISPLAY_SHOTS")) SavePng(screen, std::string(dir) + "/client-" + Name + ".png");
    if (!screen.Empty()) ++ReadBack;
  }
  int ReadBack = 0;  // windows read back from the server
  // the server gives its keyboard to the window the form is
  bool Reaches(TCustomForm* Form) override {
    TXServer::TArea a{};
    if (!TXServer::Get().FocusArea(a)) return false;
    TRect r = Form->BoundsRect();
    return a.x == r.Left && a.y == r.Top && a.w == r.Width() && a.h == r.Height();
  }

private:
  static unsigned long KeySym(Word Vk) {
    constexpr unsigned long End = 0xff57;
    if (Vk == VK_RETURN) return ks::Return;
    if (Vk == VK_ESCAPE) return ks::Escape;
    if (Vk == VK_END) return End;
    if (Vk >= 'A' && Vk <= 'Z') return Vk - 'A' + 'a';
    return Vk;
  }
};

class DisplayClientRoad : public clientroad::ClientRoadTest {
protected:
  void SetUp() override {
    if (!TXServer::Get().Running()) GTEST_SKIP() << "no X server for the display tests: " << TXServer::Get().Why();
    SetAntialiasing(false);
    ClientRoadTest::SetUp();
    auto input = std::make_unique<TXServerInput>();
    XInput = input.get();
    FInput = std::move(input);
  }
  void TearDown() override {
    if (!TXServer::Get().Running()) return;
    TPopupMenu::CloseMenus();
    TXServer::Get().ReleaseAll();
    ClientRoadTest::TearDown();
  }
  TXServerInput* XInput = nullptr;
};

}  // namespace

TEST_F(DisplayClientRoad, ConnectsToASiteShowsItsHistoryDisconnectsAndExits) {
  clientroad::TRoad road(SiteRoad());
  SiteRoadEnded(RunClient(road), road);
  EXPECT_EQ(XInput->ReadBack, 7) << "every window the road looked at came back from the server";
}

// The relay status on the server: one of two relays refusing, and none.
class DisplayClientRelayStatus : public DisplayClientRoad,
                                 public ::testing::WithParamInterface<clientroad::TRelayCase> {};

TEST_P(DisplayClientRelayStatus, CountsTheRelayServersThatAnswer) {
  clientroad::TRoad road(RelayRoad(GetParam()));
  RelayRoadEnded(RunClient(road), road);
  EXPECT_EQ(XInput->ReadBack, 1) << "the window came back from the server";
}

INSTANTIATE_TEST_SUITE_P(DisplayClient, DisplayClientRelayStatus, ::testing::ValuesIn(clientroad::RelayCases()));
