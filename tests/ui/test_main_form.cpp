// The main window: its layout, its actions and their enabling, and what it
// shows of the engine's state (caption, status bar, state icon, tray tip and
// balloons, the tray's site menu, the boxes it posts itself). The engine here
// has no relay servers, so the tests put the sites and states in it directly.
#include "editors/qcCheckBox.h"
#include "grid/qcGrid.h"
#include "grid/qcGridTableView.h"
#include "main_form_test_support.h"
#include "platform/gui/Icons.h"
#include "ui/ClientHistoryForm.h"
#include "ui/QM1qcGridRttiData.h"

using namespace mainformtest;
using namespace uidialogtest;

namespace {

// The menu tree as lines: the caption indented by depth, "(off)" for a
// disabled item.
void DumpMenu(TMenuItem& parent, int depth, std::vector<String>& out) {
  // Each item is written before its children, in menu order, with two spaces for each level: a
  // disabled "Connect" one level down becomes "  Connect (off)".
  for (int i = 0; i < parent.Count(); ++i) {
    TMenuItem* it = parent.Items(i);
    // Gives the item's action its turn first, so that the caption and enabled state read below are
    // current and not left from an earlier state.
    it->InitiateAction();
    out.push_back(String(size_t(depth) * 2, ' ') + it->Caption + (it->Enabled ? "" : " (off)"));
    DumpMenu(*it, depth + 1, out);
  }
}
// The root itself gets no line; its children start at depth 0.
std::vector<String> MenuLines(TMenuItem& root) {
  std::vector<String> out;
  DumpMenu(root, 0, out);
  return out;
}

// A site put straight into the engine's list.
TSiteServerEx* AddSite(TQM1Client* client, const String& code, const String& name, bool online) {
  // This changes the engine's list only. The form is not told, so tests call SiteServersChanged()
  // once their sites are in.
  TSiteServerEx* s = client->Sites->Add();
  s->SiteCode = code;
  s->SiteName = name;
  s->Online = online;
  // A fixed date keeps the "Since" column the same from run to run. The test with ten thousand
  // sites adds a time of day to it.
  s->OnlineSince = EncodeDate(2024, 5, 1);
  return s;
}

// Helpers shared by the tests of the main window. They work on the form and engine that the base
// fixture holds, so MakeForm() or MakeWithEngine() has to come first in a test.
class MainWindow : public MainFormTest {
protected:
  // What opening the tray menu does before it shows.
  void OpenTrayMenu() { Form->PopupMenu1->OnPopup(Form->PopupMenu1); }
  // A window with an engine over an empty relay list.
  void MakeWithEngine() {
    MakeForm();
    // Emptied before connecting, so the engine starts without a single relay. That is why the
    // status texts in these tests read "RelayServers 0/0".
    ClientSettings()->SetRelayServers("");
    ConnectAnswering();
    // A fatal assertion leaves only this helper; the calling test carries on after it.
    ASSERT_NE(Form->Client(), nullptr);
  }
  // Reads the texts as the grid displays them, in the grid's row order. That is the sorted order
  // and may differ from the order of the engine's list.
  std::vector<String> GridColumn(TqcGridColumn* column) {
    std::vector<String> out;
    auto* dc = Form->MainGridView->DataController();
    for (int r = 0; r < dc->GetRowCount(); ++r) out.push_back(dc->GetRowDisplayText(dc->GetRowInfo(r), column->Index()));
    return out;
  }
  // The tray's site menu as the tray menu shows it when it opens.
  std::vector<String> ConnectMenuCaptions() {
    // Runs the tray menu's opening handler first, since that is when the site menu is brought in
    // line with the list.
    OpenTrayMenu();
    std::vector<String> out;
    for (int i = 0; i < Form->mnu_ConnectPopup->Count(); ++i) out.push_back(Form->mnu_ConnectPopup->Items(i)->Caption);
    return out;
  }
};

}  // namespace

TEST_F(MainWindow, IsLaidOutAsDesigned) {
  MakeForm();
  EXPECT_EQ(Application()->Title, "Quillmere Remote Client");
  EXPECT_EQ(Form->Caption(), "Quillmere Remote Client");
  EXPECT_EQ(Form->ClientWidth(), 517);
  EXPECT_EQ(Form->ClientHeight(), 251);
  EXPECT_EQ(Form->Constraints().MinWidth(), 430);
  EXPECT_EQ(Form->Constraints().MinHeight(), 223);

  // the tool bar: four captioned buttons for the site commands
  ASSERT_EQ(Form->ToolBar1->ButtonCount(), 4);
  EXPECT_TRUE(Form->ToolBar1->ShowCaptions());
  // Lower bounds and not exact sizes: the buttons may grow with their captions but not shrink
  // below the design.
  EXPECT_GE(Form->ToolBar1->ButtonSize().cx, 71);
  EXPECT_GE(Form->ToolBar1->ButtonSize().cy, 52);
  // In the order of the buttons from left to right; each button must be bound to exactly this
  // action.
  TAction* buttons[] = {Form->actn_ConnectToSiteServer, Form->actn_DisconnectFromSiteServer,
                        Form->actn_RefreshSiteServerList, Form->actn_VncViewerServer};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Form->ToolBar1->Buttons(i)->Action(), buttons[i]) << i;
  EXPECT_EQ(Form->ImageList1->Count(), 4);
  EXPECT_EQ(Form->ImageList1->Width(), 64);
  EXPECT_EQ(Form->ImageList1->Height(), 32);

  // An Image of -1 means that the action has no picture.
  struct TActionCase {
    TAction* Action;
    const char* Caption;
    int Image;
  };
  // Pictures 0 to 3 are each used by one action, which matches the four images in the list. An "&"
  // in a caption marks the access key.
  const TActionCase actions[] = {
      {Form->actn_ShowLogForm, "OpenVPN Log", -1},
      {Form->actn_ConnectToRelay, "Connect to Relay Server", -1},
      {Form->actn_DisconnectFromRelay, "Disconnect from Relay Server", -1},
      {Form->actn_RefreshSiteServerList, "Refresh", 2},
      {Form->actn_ConnectToSiteServer, "Connect", 0},
      {Form->actn_DisconnectFromSiteServer, "Disconnect", 1},
      {Form->actn_Exit, "E&xit", -1},
      {Form->actn_Settings, "&Settings", -1},
      {Form->actn_QuerySiteHistory, "History", -1},
      {Form->actn_QueryClientHistory, "View History", -1},
      {Form->actn_QueryTestReport, "View Test Reports", -1},
      {Form->actn_About, "&About", -1},
      {Form->actn_MoxaMappings, "&Moxa mappings", -1},
      {Form->actn_ViewConnectionDetails, "Connection &Details", -1},
      {Form->actn_VncViewerServer, "View Server", 3},
      {Form->actn_MultiVncViewer, "Multi VNC Viewer", -1},
      {Form->actn_RequestCertificate, "Request Certificate", -1},
  };
  for (const TActionCase& a : actions) {
    EXPECT_EQ(a.Action->Caption(), a.Caption);
    EXPECT_EQ(a.Action->ImageIndex(), a.Image) << a.Caption;
  }

  // A Width or MinWidth of -1 means that the value is not compared. Filtering and grouping are
  // compared for visible columns only, so for Relay the Grouping entry has no effect.
  struct TColumnCase {
    TqcGridColumn* Column;
    const char* Caption;
    int Width, MinWidth;
    bool Visible, Grouping;
  };
  const TColumnCase columns[] = {
      {Form->MainGridViewColumnCode, "Code", 65, 65, true, false},
      {Form->MainGridViewColumnName, "Name", 293, -1, true, false},
      // its width is the caption's (TheOnlineCaptionIsShownWhole)
      {Form->MainGridViewColumnOnline, "Online", -1, -1, true, true},
      {Form->MainGridViewColumnSince, "Since", 116, -1, true, false},
      {Form->MainGridViewColumnRelay, "Relay", -1, -1, false, true},
  };
  ASSERT_EQ(Form->MainGridView->ColumnCount(), 5);
  for (int i = 0; i < 5; ++i) {
    const TColumnCase& c = columns[i];
    // Compares the column objects themselves, so the order of the columns is fixed along with
    // their settings.
    EXPECT_EQ(Form->MainGridView->Columns(i), c.Column);
    EXPECT_EQ(c.Column->Caption(), c.Caption);
    if (c.Width >= 0) {
      EXPECT_EQ(c.Column->Width(), c.Width) << c.Caption;
    }
    if (c.MinWidth >= 0) {
      EXPECT_EQ(c.Column->MinWidth(), c.MinWidth) << c.Caption;
    }
    EXPECT_EQ(c.Column->Visible(), c.Visible) << c.Caption;
    EXPECT_FALSE(c.Column->Options()->Editing()) << c.Caption;
    // A visible column must not offer a filter; the hidden one is left out of this rule.
    if (c.Visible) {
      EXPECT_FALSE(c.Column->Options()->Filtering()) << c.Caption;
    }
    if (c.Visible) {
      EXPECT_EQ(c.Column->Options()->Grouping(), c.Grouping) << c.Caption;
    }
  }
  EXPECT_EQ(Form->MainGridViewColumnCode->SortOrder(), soAscending);
  auto* check = dynamic_cast<TqcCheckBoxProperties*>(Form->MainGridViewColumnOnline->Properties());
  ASSERT_NE(check, nullptr);
  EXPECT_EQ(check->DisplayUnchecked(), "False");
  TqcGridTableView* v = Form->MainGridView;
  EXPECT_TRUE(v->OptionsBehavior()->IncSearch());
  // Typed letters search the names, not the codes. The test of the grid's keyboard further down
  // depends on this.
  EXPECT_EQ(v->OptionsBehavior()->IncSearchItem(), Form->MainGridViewColumnName);
  EXPECT_FALSE(v->OptionsData()->Editing());
  EXPECT_FALSE(v->OptionsData()->Deleting());
  EXPECT_FALSE(v->OptionsData()->Inserting());
  EXPECT_FALSE(v->OptionsSelection()->CellSelect());
  EXPECT_FALSE(v->OptionsSelection()->UnselectFocusedRecordOnExit());
  EXPECT_TRUE(v->OptionsView()->ColumnAutoWidth());
  EXPECT_EQ(v->OptionsView()->GridLines(), glNone);
  EXPECT_FALSE(v->OptionsView()->GroupByBox());
  EXPECT_EQ(Form->MainGrid->LookAndFeel()->Kind(), lfUltraFlat);
  EXPECT_TRUE(Form->MainGrid->LookAndFeel()->NativeStyle());

  // In simple mode the bar shows SimpleText in place of its panels. The panels keep their own
  // texts meanwhile, which is why both are checked.
  EXPECT_TRUE(Form->StatusBar1->SimplePanel());
  EXPECT_EQ(Form->StatusBar1->SimpleText(), "Disconnected");
  ASSERT_EQ(Form->StatusBar1->Panels().Count(), 2);
  EXPECT_EQ(Form->StatusBar1->Panels()[0]->Width(), 120);
  EXPECT_EQ(Form->StatusBar1->Panels()[0]->Text(), "RelayServers 0/0");
  EXPECT_EQ(Form->StatusBar1->Panels()[1]->Width(), 50);
  // The timer is off as long as there is no engine; RelayActionsFollowTheEngine sees it go on and
  // off with the connection.
  EXPECT_FALSE(Form->tmr_CheckPassphraseAge->Enabled());
  EXPECT_EQ(Form->tmr_CheckPassphraseAge->Interval(), 10000u);
  EXPECT_EQ(Form->StateIconName(), "QMR_WARNINGICON");
  EXPECT_TRUE(Form->TrayIcon()->IconVisible());
  EXPECT_EQ(Form->TrayIcon()->PopupMenu, Form->PopupMenu1);
  EXPECT_EQ(TrayIconSeen().Tip, "Quillmere Remote Client");
}

TEST_F(MainWindow, MenusHoldTheCommandsWhereTheUserLooks) {
  MakeForm();
  // Brings the window to a known state before the menus are read: connecting to a relay is
  // offered, disconnecting is not.
  Form->DisconnectFromRelay();
  const std::vector<String> bar = {
      "&Connection", "  Relay Server", "    Connect", "    Disconnect (off)", "  Connect (off)", "  Refresh (off)",
      "  Disconnect (off)", "  E&xit", "&View", "  &History", "  &Test Reports", "  &Settings", "  OpenVPN Log",
      "  Connection &Details", "  &About", "&Tools", "  &Moxa mappings", "  View Server", "  Multi VNC Viewer",
      "  Request Certificate"};
  // The enabled state of the five items named below is not part of this test, so a mark after
  // their caption is cut off. "  &History (off)" has its caption at position 2 with 8 characters,
  // so the first 10 are kept and the indentation stays.
  std::vector<String> seen = MenuLines(Form->MainMenu1->Items());
  // the states that follow the window at idle are left out of the comparison
  for (String& s : seen)
    for (const char* idle : {"&History", "&Test Reports", "Connection &Details", "&Moxa mappings", "View Server"})
      if (Trim(s).rfind(idle, 0) == 0) s = s.substr(0, s.find(idle) + std::strlen(idle));
  EXPECT_EQ(seen, bar);
  // The tray's menu. Its site items have no "(off)" pattern of their own: they follow the same
  // actions as the main menu.
  EXPECT_EQ(MenuLines(Form->PopupMenu1->Items()),
            (std::vector<String>{"Connect", "Disconnect (off)", "Refresh (off)", "Relay Server", "  Connect",
                                 "  Disconnect (off)", "E&xit"}));
  // The row menu. "History" is its last item, which the test of the menu keys relies on when it
  // presses End.
  EXPECT_EQ(MenuLines(Form->PopupMenu2->Items()),
            (std::vector<String>{"Connect (off)", "Disconnect (off)", "History"}));
}

TEST_F(MainWindow, RelayActionsFollowTheEngine) {
  // The order of the fields is the order of the values in the expectations below, so a new field
  // has to be added in the same place everywhere.
  struct TState {
    bool ConnectToRelay, DisconnectFromRelay, Refresh, Connect, Disconnect, RequestCertificate, ClientHistory;
  };
  // The actions work out their enabled state when they are updated; without this call the values
  // read would be those of an earlier state.
  auto seen = [this] {
    Form->ActionList1->UpdateActions();
    return TState{Form->actn_ConnectToRelay->Enabled(),      Form->actn_DisconnectFromRelay->Enabled(),
                  Form->actn_RefreshSiteServerList->Enabled(), Form->actn_ConnectToSiteServer->Enabled(),
                  Form->actn_DisconnectFromSiteServer->Enabled(), Form->actn_RequestCertificate->Enabled(),
                  Form->actn_QueryClientHistory->Enabled()};
  };
  // The struct has no comparison of its own, so every field is compared here by hand.
  auto same = [](const TState& a, const TState& b) {
    return a.ConnectToRelay == b.ConnectToRelay && a.DisconnectFromRelay == b.DisconnectFromRelay &&
           a.Refresh == b.Refresh && a.Connect == b.Connect && a.Disconnect == b.Disconnect &&
           a.RequestCertificate == b.RequestCertificate && a.ClientHistory == b.ClientHistory;
  };
  MakeWithEngine();
  // With an engine but no relay, only leaving the relay, requesting a certificate and the client's
  // history are offered. The three site commands stay off.
  EXPECT_TRUE(same(seen(), {false, true, false, false, false, true, true}));
  EXPECT_TRUE(Form->tmr_CheckPassphraseAge->Enabled());
  Form->DisconnectFromRelay();
  // Without an engine the client's history goes too; requesting a certificate does not depend on
  // the engine.
  EXPECT_TRUE(same(seen(), {true, false, false, false, false, true, false}));
  EXPECT_FALSE(Form->tmr_CheckPassphraseAge->Enabled());
  EXPECT_EQ(Form->StatusBar1->SimpleText(), "Disconnected");
  EXPECT_EQ(Form->StateIconName(), "QMR_WARNINGICON");
}

TEST_F(MainWindow, ConnectIsOfferedForAFocusedOnlineRowWithACode) {
  MakeWithEngine();
  AddSite(Form->Client(), "AAA", "Online site", true);
  AddSite(Form->Client(), "BBB", "Offline site", false);
  // This site is online, so only its blank code can keep Connect off.
  AddSite(Form->Client(), "   ", "Blank code", true);
  Form->SiteServersChanged();
  auto* dc = Form->MainGridView->DataController();
  ASSERT_EQ(dc->GetRowCount(), 3);
  struct TCase {
    String Code;
    bool Enabled;
  };
  // The last case finds the blank row, because the row's text is trimmed before it is compared:
  // three spaces become the empty string.
  for (const TCase& c : {TCase{"AAA", true}, TCase{"BBB", false}, TCase{"", false}}) {
    for (int r = 0; r < dc->GetRowCount(); ++r)
      if (Trim(dc->GetRowDisplayText(dc->GetRowInfo(r), Form->MainGridViewColumnCode->Index())) == c.Code)
        dc->ChangeFocusedRowIndex(r);
    // The selected code comes back trimmed, so a code of blanks reads the same as no selection.
    EXPECT_EQ(Form->SelectedSiteCode(), c.Code);
    Form->ActionList1->UpdateActions();
    EXPECT_EQ(Form->actn_ConnectToSiteServer->Enabled(), c.Enabled) << c.Code;
    // For the blank code this is false although the site itself is online: a row without a usable
    // code does not count as a selected online site.
    EXPECT_EQ(Form->IsSelectedSiteOnline(), c.Enabled) << c.Code;
  }
}

// The menu key and Shift+F10 open the row menu from the keyboard, under the
// focused site's row; "History" then asks for that site's history. Other
// modifiers, or no focused row, open nothing.
TEST_F(MainWindow, TheContextMenuKeysOpenTheRowMenuUnderTheFocusedRow) {
  MakeWithEngine();
  Form->Show();
  TWinControl* site = Form->MainGridView->Site();
  // Keys go to whatever holds the keyboard, so nothing is typed until the window is active and the
  // grid focused.
  ASSERT_TRUE(WaitFor([&] { return Form->Active() && site->Focused(); }));
  // Presses the key and answers the menu that opened (closing it), or none.
  auto menuOpenedBy = [&](Word key, std::vector<Word> modifiers, bool expected) {
    HWND menu = nullptr;
    TRect menuRect;
    TTimer look(nullptr);
    look.SetInterval(10);
    look.OnTimer = [&](TObject*) {
      if (TPopupMenu::OpenMenuWindows().empty()) return;
      // The handle and position are noted before the menu is closed; afterwards the handle is only
      // compared with null.
      menu = TPopupMenu::OpenMenuWindows().front();
      GetWindowRect(menu, menuRect);
      TPopupMenu::CloseMenus();
    };
    InputKeyStroke(key, modifiers);
    // An expected menu gets up to 15 seconds, and the wait ends as soon as it is there. That no
    // menu opens can only be shown by waiting the time out, so that wait is short.
    WaitFor([&] { return menu != nullptr; }, expected ? 15000 : 300);
    return std::make_pair(menu, menuRect);
  };
  EXPECT_EQ(menuOpenedBy(VK_APPS, {}, false).first, nullptr) << "a menu opened without a site";

  AddSite(Form->Client(), "AAA", "Harbour", true);
  AddSite(Form->Client(), "BBB", "Quay", true);
  Form->SiteServersChanged();
  // Moves off the first row, so that a menu placed under the top row regardless of the focus would
  // fail the position check.
  InputKeyStroke(VK_DOWN);
  ASSERT_TRUE(WaitFor([&] { return Form->SelectedSiteCode() == "BBB"; }));
  TRect row;  // the focused row on the screen
  {
    TqcCustomGridRecordViewInfo* info = Form->MainGridView->FocusedRecord()->ViewInfo();
    ASSERT_NE(info, nullptr);
    // The record's bounds are relative to the grid, while a menu window's rectangle is in screen
    // coordinates, so both corners are converted first.
    TPoint topLeft = site->ClientToScreen(info->Bounds.TopLeft());
    TPoint bottomRight = site->ClientToScreen(info->Bounds.BottomRight());
    row = TRect(topLeft.X, topLeft.Y, bottomRight.X, bottomRight.Y);
  }
  struct TCase {
    Word Key;
    std::vector<Word> Modifiers;
    bool Opens;
  };
  // Both keys appear once in the form that opens the menu and once with Ctrl, which must open
  // nothing.
  for (const TCase& c : {TCase{VK_APPS, {}, true}, TCase{VK_F10, {VK_SHIFT}, true}, TCase{VK_F10, {VK_CONTROL}, false},
                         TCase{VK_APPS, {VK_CONTROL}, false}}) {
    SCOPED_TRACE(::testing::Message() << "key " << c.Key << " with " << c.Modifiers.size() << " modifier(s)");
    auto [menu, menuRect] = menuOpenedBy(c.Key, c.Modifiers, c.Opens);
    // Closes a menu that is still open, so it cannot be taken for the answer to the next key.
    if (!TPopupMenu::OpenMenuWindows().empty()) TPopupMenu::CloseMenus();
    if (!c.Opens) {
      EXPECT_EQ(menu, nullptr) << "a menu opened";
      continue;
    }
    ASSERT_NE(menu, nullptr) << "no row menu";
    // The menu hangs directly below the row: its top edge is the row's bottom edge and their left
    // edges meet.
    EXPECT_EQ(menuRect.Top, row.Bottom) << "the menu is not under the focused row";
    EXPECT_EQ(menuRect.Left, row.Left);
    EXPECT_TRUE(site->Focused()) << "the grid lost the keyboard to the menu";
  }

  // the row menu's "History" (its last item) from the keyboard alone
  TTimer choose(nullptr);
  choose.SetInterval(10);
  choose.OnTimer = [&](TObject*) {
    if (TPopupMenu::OpenMenuWindows().empty()) return;
    // Switched off before the keys are sent, so a further tick cannot type them a second time.
    choose.SetEnabled(false);
    // End goes to the menu's last item and Return runs it.
    InputKeyStroke(VK_END);
    InputKeyStroke(VK_RETURN);
  };
  int historyAsked = 0;
  // Takes the place of the action's own handler, so choosing "History" counts here and opens no
  // window.
  Form->actn_QuerySiteHistory->OnExecute = [&](TObject*) {
    EXPECT_EQ(Form->SelectedSiteCode(), "BBB");
    ++historyAsked;
  };
  InputKeyStroke(VK_APPS);
  EXPECT_TRUE(WaitFor([&] { return historyAsked == 1; }));
}

// A menu item written without an access key still has one: Alt+V then O runs
// "OpenVPN Log", whose caption holds no "&".
TEST_F(MainWindow, AMenuItemWithoutAWrittenAccessKeyIsChosenByALetter) {
  MakeWithEngine();
  Form->Show();
  ASSERT_TRUE(WaitFor([&] { return Form->Active(); }));
  int shown = 0;
  // Replaces the real handler: the test needs to know only that the item was chosen, not to see
  // the log window.
  Form->actn_ShowLogForm->OnExecute = [&](TObject*) { ++shown; };
  bool typed = false, closed = false;
  TTimer type(nullptr);
  type.SetInterval(10);
  // The first tick that finds a menu open types the letter. If a later tick still finds one, the
  // letter chose nothing, and closing the menu keeps the test from hanging.
  type.OnTimer = [&](TObject*) {
    if (TPopupMenu::OpenMenuWindows().empty()) return;
    if (!typed) {
      typed = true;
      InputKeyStroke('O');
      return;
    }
    // the letter left the menu open: it chose nothing
    closed = true;
    TPopupMenu::CloseMenus();
  };
  // VK_MENU is the Alt key, so this is Alt+V, which opens the "&View" menu.
  InputKeyStroke('V', {VK_MENU});
  // Ends on either outcome, the item run or the menu closed by the timer; the check after it tells
  // them apart.
  WaitFor([&] { return shown == 1 || closed; });
  EXPECT_EQ(shown, 1) << "the letter chose nothing";
}

// The sites grid holds the keyboard once the window shows: Down moves to the
// next site and a typed name finds its row, with no click on the grid first.
TEST_F(MainWindow, TheSitesGridTakesTheKeyboardWhenTheWindowShows) {
  MakeWithEngine();
  AddSite(Form->Client(), "AAA", "Harbour", true);
  AddSite(Form->Client(), "BBB", "Quay", true);
  AddSite(Form->Client(), "CCC", "Water works", true);
  Form->SiteServersChanged();
  Form->Show();
  TWinControl* site = Form->MainGridView->Site();
  ASSERT_TRUE(WaitFor([&] { return Form->Active() && site->Focused(); })) << "the grid has no keyboard";
  EXPECT_EQ(Form->ActiveControl(), site);
  EXPECT_EQ(Form->SelectedSiteCode(), "AAA");
  InputKeyStroke(VK_DOWN);
  EXPECT_TRUE(WaitFor([&] { return Form->SelectedSiteCode() == "BBB"; })) << Form->SelectedSiteCode();
  // "W" begins the name "Water works" but not its code "CCC", so the row can be reached only
  // through the name column.
  InputKeyStroke('W');
  EXPECT_TRUE(WaitFor([&] { return Form->SelectedSiteCode() == "CCC"; })) << "the name's incremental search";
}

// After the site list changes a site is focused: the first row when none was,
// the site focused before wherever the new list puts it, so that Connect
// always acts on the row the user sees marked.
TEST_F(MainWindow, TheFocusStaysOnASiteWhenTheListChanges) {
  MakeWithEngine();
  Form->SiteServersChanged();
  EXPECT_EQ(Form->SelectedSiteCode(), "") << "no rows, no focus";
  // Added in the reverse of their sorted order, so the first row of the grid and the first site of
  // the engine are different sites.
  AddSite(Form->Client(), "PLANT-02", "Water works", true);
  AddSite(Form->Client(), "PLANT-01", "Pump station north", true);
  Form->SiteServersChanged();
  EXPECT_EQ(Form->SelectedSiteCode(), "PLANT-01") << "the first row as the grid sorts them";
  Form->ActionList1->UpdateActions();
  EXPECT_TRUE(Form->actn_ConnectToSiteServer->Enabled());

  // the user picks PLANT-02 (the engine's first site); the next list puts
  // another site first
  auto* dc = Form->MainGridView->DataController();
  // Record indexes follow the engine's list and row indexes the sorted grid: record 0 is PLANT-02,
  // while row 0 shows PLANT-01.
  dc->ChangeFocusedRecordIndex(0);
  ASSERT_EQ(Form->SelectedSiteCode(), "PLANT-02");
  // The list is emptied and built again, which moves PLANT-02 from index 0 to index 2. Keeping the
  // index would focus ALPHA, so the focus has to follow the code.
  Form->Client()->Sites->Clear();
  AddSite(Form->Client(), "ALPHA", "New site", true);
  AddSite(Form->Client(), "PLANT-01", "Pump station north", true);
  AddSite(Form->Client(), "PLANT-02", "Water works", true);
  Form->SiteServersChanged();
  EXPECT_EQ(Form->SelectedSiteCode(), "PLANT-02");

  // the focused site gone: another site is focused, never none
  Form->Client()->Sites->Clear();
  AddSite(Form->Client(), "PLANT-01", "Pump station north", true);
  Form->SiteServersChanged();
  EXPECT_EQ(Form->SelectedSiteCode(), "PLANT-01");
}

TEST_F(MainWindow, HistoryOfABlankCodeOpensTheWindowWithoutAQuery) {
  MakeWithEngine();
  TFrm_ClientHistory history(nullptr);
  // The form reaches the history window through this global pointer, so it is pointed at the
  // test's own window for the length of the test.
  Frm_ClientHistory = &history;
  AddSite(Form->Client(), "  ", "Blank code", true);
  Form->SiteServersChanged();
  Form->MainGridView->DataController()->ChangeFocusedRowIndex(0);
  bool shown = false;
  ModalSteps steps;
  // Runs once the window is open and closes it again, so that Execute() below can return.
  steps.Run({[&](TCustomForm* f) {
    shown = f == &history;
    f->SetModalResult(mrCancel);
  }});
  Form->actn_QuerySiteHistory->Execute();
  EXPECT_TRUE(shown);
  // Cleared before the local window is destroyed, so no later code finds a pointer to it.
  Frm_ClientHistory = nullptr;
}

TEST_F(MainWindow, StatusFollowsTheEngineState) {
  MakeWithEngine();
  TQM1Client* c = Form->Client();
  // Set once and left in place for all cases, so in state 0 the caption must drop the site because
  // of the state and not because the name is gone.
  c->SiteDisplayName = "PLANT-01 - Pump station north";
  struct TCase {
    int State;
    const char* Caption;
    bool Simple;
    const char* Panel1;
    const char* Icon;
  };
  // State 1 is connecting and 2 connected; 0 comes last, so it has to undo what the others showed.
  // A null Panel1 means the panel's text is not compared, since the simple bar hides it.
  const TCase cases[] = {
      {1, "Quillmere Remote Client:  PLANT-01 - Pump station north", false, "Connecting to PLANT-01 - Pump station north",
       "QMR_WARNINGICON"},
      {2, "Quillmere Remote Client:  PLANT-01 - Pump station north", false, "Connected to PLANT-01 - Pump station north",
       "MAINICON"},
      // no relay at all: the warning icon, and the connection text is gone
      {0, "Quillmere Remote Client", true, nullptr, "QMR_WARNINGICON"},
  };
  for (const TCase& k : cases) {
    // The state is written straight into the engine, which tells nobody; StateChanged() is the
    // notice that makes the form read it.
    c->State = uint8_t(k.State);
    Form->StateChanged();
    EXPECT_EQ(Form->Caption(), k.Caption) << k.State;
    EXPECT_EQ(Form->StatusBar1->SimplePanel(), k.Simple) << k.State;
    // The relay count is kept in the simple text as well as in the first panel, whichever of the
    // two the bar is showing.
    EXPECT_EQ(Form->StatusBar1->SimpleText(), "RelayServers 0/0");
    EXPECT_EQ(Form->StatusBar1->Panels()[0]->Text(), "RelayServers 0/0");
    if (k.Panel1) {
      EXPECT_EQ(Form->StatusBar1->Panels()[1]->Text(), k.Panel1);
    }
    EXPECT_EQ(Form->StateIconName(), k.Icon) << k.State;
    // The tray tip shows the relay count in every state, not the site.
    EXPECT_EQ(TrayIconSeen().Tip, "RelayServers 0/0");
  }
}

TEST_F(MainWindow, BalloonsTellTheConnectionAndARouteConflict) {
  MakeWithEngine();
  Form->Client()->SiteDisplayName = "S1 - One";
  Form->Client()->State = 2;
  Form->SiteServerConnected();
  qmtray::TTestTrayIcon icon = TrayIconSeen();
  EXPECT_EQ(icon.InfoTitle, "Connected");
  // The name goes on a line of its own, after a Windows line break.
  EXPECT_EQ(icon.Info, "Connected to\r\nS1 - One");
  EXPECT_EQ(icon.InfoFlags, DWORD(NIIF_INFO));
  EXPECT_EQ(icon.Timeout, 10000u);
  Form->RouteConflict();
  // Read again, because the first result is a copy of what the tray showed at that moment.
  icon = TrayIconSeen();
  EXPECT_EQ(icon.InfoTitle, "Route conflict");
  EXPECT_EQ(icon.Info, "Route conflict found!");
  EXPECT_EQ(icon.InfoFlags, DWORD(NIIF_WARNING));
  // The warning is given twice the time of the connection notice, 20000 against 10000.
  EXPECT_EQ(icon.Timeout, 20000u);
  // State 2 was only written by hand, so it is put back to 0 before the fixture takes the window
  // down.
  Form->Client()->State = 0;
}

TEST_F(MainWindow, AFatalErrorIsShownFromThePostedMessage) {
  MakeWithEngine();
  Form->Client()->ErrorText = "TLS Error: TLS handshake failed";
  Form->FatalError();
  // FatalError() only posts a message and returns. The box comes when the message is handled,
  // which the wait below gives time for.
  EXPECT_TRUE(Boxes.empty()) << "no box inside the engine's call";
  WaitFor([&] { return !Boxes.empty(); }, 5000);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Text, "Fatal error:\r\nTLS Error: TLS handshake failed");
  EXPECT_EQ(Boxes[0].Type, mtError);
  // A fatal error leaves the engine in place, unlike a blocked connection, which drops it.
  EXPECT_NE(Form->Client(), nullptr) << "the relay connections stay";
}

TEST_F(MainWindow, ABlockedConnectionDropsTheEngineAndSaysWhy) {
  struct TCase {
    TBlockedReasonCode Code;
    std::vector<String> Lines;
    const char* Text;
  };
  // Without lines the text follows the reason code. With lines they replace it, even for a code
  // that has a text of its own, and each one ends in a line break, the last included.
  const TCase cases[] = {
      {brAccountBlocked, {}, "Your account has been blocked"},
      {brCertRevoked, {}, "Your certificate has been revoked"},
      {brGeneral, {}, "Your connection has been blocked"},
      {brAccountBlocked, {"Unpaid invoice", "Call us"}, "Unpaid invoice\r\nCall us\r\n"},
  };
  for (const TCase& c : cases) {
    // Each case needs a new engine, because the blocked connection of the one before dropped it.
    MakeWithEngine();
    // Boxes collects every box shown, so it is emptied to make the count of one hold for this case
    // alone.
    Boxes.clear();
    Form->Client()->BlockedReason->ReasonCode = c.Code;
    for (const String& l : c.Lines) Form->Client()->BlockedReason->Description()->Add(l);
    Form->ConnectionBlocked();
    WaitFor([&] { return !Boxes.empty(); }, 5000);
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Text, c.Text);
    EXPECT_EQ(Boxes[0].Type, mtError);
    EXPECT_EQ(Form->Client(), nullptr);
    EXPECT_EQ(Form->StatusBar1->SimpleText(), "Disconnected");
    // Ends this case's window, so the next pass begins with a new one.
    CloseForm();
  }
}

TEST_F(MainWindow, TheTraySiteMenuListsOnlineSitesByTheirNamesAsTheyAre) {
  MakeWithEngine();
  AddSite(Form->Client(), "B&Q", "Fish & Chips", true);
  AddSite(Form->Client(), "OFF", "Offline", false);
  AddSite(Form->Client(), "LAB", "&Lab", true);
  Form->SiteServersChanged();
  // The offline site is left out, so the menu holds two items for three sites.
  EXPECT_EQ(ConnectMenuCaptions(), (std::vector<String>{"B&Q - Fish & Chips", "LAB - &Lab"}));
  for (int i = 0; i < Form->mnu_ConnectPopup->Count(); ++i) {
    TMenuItem* it = Form->mnu_ConnectPopup->Items(i);
    // A literal caption shows "&" as a character. Otherwise "&Lab" would lose its sign and gain an
    // access key.
    EXPECT_TRUE(it->LiteralCaption) << it->Caption;
    // The Tag is the site's index in the engine's list, not its place in the menu: "LAB - &Lab" is
    // the second item, but its Tag is 2 because the offline site sits between.
    EXPECT_EQ(Form->Client()->Sites->Items(int(it->Tag))->DisplayName(), it->Caption);
  }
  // the list goes with the engine
  Form->DisconnectFromRelay();
  EXPECT_EQ(Form->mnu_ConnectPopup->Count(), 0);
  EXPECT_EQ(Form->MainGridView->DataController()->GetRowCount(), 0);
}

TEST_F(MainWindow, ATrayItemWhoseSiteMovedConnectsToNothing) {
  MakeWithEngine();
  AddSite(Form->Client(), "S1", "One", true);
  AddSite(Form->Client(), "S2", "Two", true);
  Form->SiteServersChanged();
  // an item as the menu was built, then the list changes under it
  OpenTrayMenu();
  // Caption and Tag are copied into a separate item, because the menu's own items may be rebuilt
  // when the list changes.
  TMenuItem stale(nullptr);
  stale.Caption = Form->mnu_ConnectPopup->Items(1)->Caption;
  stale.Tag = Form->mnu_ConnectPopup->Items(1)->Tag;
  // The copy says "S2 - Two" with Tag 1. Once S1 is deleted, S2 is at index 0 and index 1 is past
  // the end, so the click must do nothing.
  Form->Client()->Sites->Delete(0);
  Form->SiteServersChanged();
  Form->ConnectPopupItemClick(&stale);
  TMenuItem beyond(nullptr);
  beyond.Caption = "S2 - Two";
  // An index far beyond the list must be ignored in the same way, although a site with this name
  // exists.
  beyond.Tag = 5;
  Form->ConnectPopupItemClick(&beyond);
  EXPECT_TRUE(Boxes.empty());
  EXPECT_EQ(Form->Client()->State, 0);
  // an item that still matches tries to connect: this engine has no relay
  TMenuItem current(nullptr);
  current.Caption = "S2 - Two";
  current.Tag = 0;
  // Tag and caption agree again, so the click goes on to connect. With no relay that throws, which
  // shows that the two clicks before were stopped earlier.
  EXPECT_THROW(Form->ConnectPopupItemClick(&current), Exception);
}

// The site menu follows the list whenever the tray menu opens, and at once
// while it is open: the tray's right click opens it, the list changes under it.
TEST_F(MainWindow, TheTraySiteMenuFollowsTheListWhenItOpensAndWhileItIsOpen) {
  MakeWithEngine();
  AddSite(Form->Client(), "S1", "One", true);
  Form->SiteServersChanged();
  EXPECT_EQ(ConnectMenuCaptions(), std::vector<String>{"S1 - One"});
  AddSite(Form->Client(), "S2", "Two", true);
  Form->SiteServersChanged();
  EXPECT_EQ(ConnectMenuCaptions(), (std::vector<String>{"S1 - One", "S2 - Two"}));

  std::vector<std::vector<String>> seen;  // the site menu while the tray menu is open
  // Reads the menu without running its opening handler, unlike ConnectMenuCaptions(). Calling that
  // here would refresh the menu and hide a failure to follow the list.
  auto captions = [&] {
    std::vector<String> out;
    for (int i = 0; i < Form->mnu_ConnectPopup->Count(); ++i) out.push_back(Form->mnu_ConnectPopup->Items(i)->Caption);
    return out;
  };
  TTimer step(nullptr);
  step.SetInterval(10);
  int ticks = 0;
  // The first tick with the menu open changes the list and notes the site menu; the second closes
  // the menu.
  step.OnTimer = [&](TObject*) {
    if (TPopupMenu::OpenMenuWindows().empty()) return;
    if (++ticks == 1) {
      // S1 goes, S3 comes online and S4 offline, so the menu must hold S2 and S3.
      Form->Client()->Sites->Delete(0);
      AddSite(Form->Client(), "S3", "Three", true);
      AddSite(Form->Client(), "S4", "Four", false);
      Form->SiteServersChanged();
      seen.push_back(captions());
    } else {
      step.SetEnabled(false);
      TPopupMenu::CloseMenus();
    }
  };
  qmtray::ClickTestTray(TQM1TrayIcon::MessageWindow(), Form->TrayIcon()->Id(), qmtray::tcRight);
  // Both conditions are needed: the ticks show that the change was made, and the empty list of
  // windows that the menu has closed.
  ASSERT_TRUE(WaitFor([&] { return ticks >= 2 && TPopupMenu::OpenMenuWindows().empty(); }));
  EXPECT_EQ(seen, (std::vector<std::vector<String>>{{"S2 - Two", "S3 - Three"}}));
}

TEST_F(MainWindow, SitesWithAnyTextAreShownLiterallyAndTheCaptionStaysBounded) {
  MakeWithEngine();
  const String longName(10000, 'N');
  // Not valid UTF-8: C3 begins a two-byte character but a space follows, and FF and FE do not
  // occur in UTF-8 at all.
  const String invalid = "Caf\xC3 \xFF\xFE end";
  const String control = "tab\there\r\nbell\a";
  AddSite(Form->Client(), "AMP&", "R&D", true);
  AddSite(Form->Client(), "CTRL", control, true);
  AddSite(Form->Client(), "LONG", longName, true);
  AddSite(Form->Client(), "UTF8", invalid, true);
  Form->SiteServersChanged();
  // The codes were added in alphabetical order, which is also how the grid sorts them, so grid and
  // menu can be compared in order.
  EXPECT_EQ(GridColumn(Form->MainGridViewColumnCode), (std::vector<String>{"AMP&", "CTRL", "LONG", "UTF8"}));
  EXPECT_EQ(GridColumn(Form->MainGridViewColumnName), (std::vector<String>{"R&D", control, longName, invalid}));
  EXPECT_EQ(ConnectMenuCaptions(), (std::vector<String>{"AMP& - R&D", "CTRL - " + control, "LONG - " + longName,
                                                        "UTF8 - " + invalid}));
  TQM1Client* c = Form->Client();
  for (const String& name : {longName, invalid, control}) {
    c->SiteDisplayName = "X - " + name;
    c->State = 2;
    Form->StateChanged();
    // The title is limited to 255 characters, and a UTF-8 character takes at most four bytes, so
    // 1020 bytes is the upper bound for any text.
    EXPECT_LE(Form->Caption().size(), 4u * 255u);
    EXPECT_EQ(Form->Caption().rfind("Quillmere Remote Client:  X - ", 0), 0u);
    EXPECT_EQ(Form->Caption().find_first_of("\r\n\t\a"), String::npos) << "the title is one line";
    // The status bar gets the whole text, unlike the title: neither shortened nor made into one
    // line.
    EXPECT_EQ(Form->StatusBar1->Panels()[1]->Text(), "Connected to X - " + name);
    Form->SiteServerConnected();
    // The balloon has its own limit in characters, again counted with four bytes for each.
    EXPECT_LE(TrayIconSeen().Info.size(), 4u * kTrayInfoChars);
  }
  c->State = 0;
  Form->Show();
  Handle();
  Grab(Form.get(), "main_window_odd_names");
  Form->Hide();
}

// Codes are bad input as much as names: each is shown and offered as it is.
// The order of codes holding control characters or invalid UTF-8 is the sort's
// affair, so the columns and captions are compared as sets.
TEST_F(MainWindow, SiteCodesWithAnyTextAreShownAndOfferedLiterally) {
  MakeWithEngine();
  const String longCode(10000, 'C');
  const String invalidCode = "P\xC3 \xFF\xFE";
  const String controlCode = "T\tX\r\nB\a";
  const std::vector<std::pair<String, String>> sites = {
      {"AMP&", "Amp"}, {longCode, "Long"}, {invalidCode, "Invalid"}, {controlCode, "Control"}};
  for (const auto& [code, name] : sites) AddSite(Form->Client(), code, name, true);
  Form->SiteServersChanged();
  // Takes its argument by value, so the caller's list keeps its order. Sorting both sides by bytes
  // makes the comparison independent of how the grid orders such codes.
  auto sorted = [](std::vector<String> v) {
    std::sort(v.begin(), v.end());
    return v;
  };
  std::vector<String> codes, names, captions;
  for (const auto& [code, name] : sites) {
    codes.push_back(code);
    names.push_back(name);
    // The form in which a site is offered in the tray: its code, " - " and its name.
    captions.push_back(code + " - " + name);
  }
  EXPECT_EQ(sorted(GridColumn(Form->MainGridViewColumnCode)), sorted(codes));
  EXPECT_EQ(sorted(GridColumn(Form->MainGridViewColumnName)), sorted(names));
  EXPECT_EQ(sorted(ConnectMenuCaptions()), sorted(captions));
  Form->Show();
  Handle();
  Grab(Form.get(), "main_window_odd_codes");
  Form->Hide();
}

TEST_F(MainWindow, TenThousandSitesFillTheGridAndTheTrayMenu) {
  MakeWithEngine();
  // Codes count down while sites are added, S09999 first and S00000 last, so the grid has to
  // reverse them. Every second site is online, which makes the 5000 menu items. A late time of day
  // is added to each date so that the "Since" texts are long.
  for (int i = 0; i < 10000; ++i)
    AddSite(Form->Client(), Format("S%05d", 9999 - i), "Site " + IntToStr(i), i % 2 == 0)->OnlineSince +=
        EncodeTime(18, 58, 59, 0);
  Form->SiteServersChanged();
  auto* dc = Form->MainGridView->DataController();
  ASSERT_EQ(dc->GetRowCount(), 10000);
  EXPECT_EQ(dc->GetRowDisplayText(dc->GetRowInfo(0), Form->MainGridViewColumnCode->Index()), "S00000");
  EXPECT_EQ(dc->GetRowDisplayText(dc->GetRowInfo(9999), Form->MainGridViewColumnCode->Index()), "S09999");
  OpenTrayMenu();
  EXPECT_EQ(Form->mnu_ConnectPopup->Count(), 5000);
  Form->Show();
  Handle();
  // with the scroll bar the columns share less room; the dates stay whole
  // (the narrower Name column gives way) and nothing scrolls sideways
  TqcGridColumn* since = Form->MainGridViewColumnSince;
  TqcGridColumnHeaderViewInfo* cell = Form->MainGridView->ViewInfo()->HeaderViewInfo()->ItemByColumn(since);
  ASSERT_NE(cell, nullptr);
  EXPECT_GE(cell->Width, since->GetBestFitWidth()) << "the dates are cut";
  // The column's right edge lies inside the grid, so no sideways scrolling is needed to read the
  // dates.
  EXPECT_LE(cell->Bounds.Right, Form->MainGridView->Site()->ClientWidth());
  Grab(Form.get(), "main_window_10000_sites");
  Form->Hide();
}

TEST_F(MainWindow, TheAboutBoxShowsTheCertificate) {
  // No engine is made: the text about the certificate is available without a connection.
  MakeForm();
  String text = Form->AboutText();
  EXPECT_EQ(text.rfind("Quillmere Remote - Client ", 0), 0u) << text;
  EXPECT_NE(text.find("\r\n\r\nCertificate:\r\n UID: U-4711\r\n Name: Jo Tester (12)\r\n Expire: " +
                      DateToStr(ClientPair().NotAfter)),
            String::npos)
      << text;
  Form->actn_About->Execute();
  ASSERT_EQ(Boxes.size(), 1u);
  // The box shows exactly what AboutText() returns, so checking the parts of that text covers the
  // box too.
  EXPECT_EQ(Boxes[0].Text, text);
  EXPECT_EQ(Boxes[0].Type, mtInformation);
}

TEST_F(MainWindow, TheAboutBoxOfADamagedCertificateHasEmptyLines) {
  MakeForm();
  // Content that cannot be read as a certificate, and an empty file.
  for (const char* content : {"not a certificate at all", ""}) {
    // The stream is a temporary that closes at the end of this statement, so the content is in the
    // file before AboutText() runs.
    std::ofstream(DataDir + "client.crt", std::ios::trunc) << content;
    String text = Form->AboutText();
    EXPECT_NE(text.find("\r\n UID: \r\n Name: \r\n Expire: "), String::npos) << text;
    // " Expire: " has 9 characters, so the text ends right after the label and no date follows.
    EXPECT_EQ(text.substr(text.size() - 9), " Expire: ") << "no date of a zero end";
  }
  ::unlink((DataDir + "client.crt").c_str());
  // With the file gone altogether the line is still there, and asking for the text does not throw.
  EXPECT_NE(Form->AboutText().find(" Expire: "), String::npos);
}

// "Online" in our font needs more than the 41 designed pixels: its header
// shows the whole caption, also beside the sorting mark, and the columns
// still fill the grid without a horizontal scroll bar.
TEST_F(MainWindow, TheOnlineCaptionIsShownWhole) {
  MakeForm();
  Form->Show();
  Form->Update();
  TqcGridColumn* online = Form->MainGridViewColumnOnline;
  EXPECT_GE(online->Width(), 41);
  // The columns share the grid's width automatically, so a minimum equal to the width keeps this
  // one from being squeezed below its caption.
  EXPECT_EQ(online->MinWidth(), online->Width());
  TqcGridTableViewInfo* info = Form->MainGridView->ViewInfo();
  ASSERT_NE(info, nullptr);
  ASSERT_NE(info->HeaderViewInfo(), nullptr);
  TqcGridColumnHeaderViewInfo* cell = info->HeaderViewInfo()->ItemByColumn(online);
  ASSERT_NE(cell, nullptr);
  EXPECT_GE(cell->Width, cell->GetBestFitWidth()) << "the caption is cut";
  // Finds the right edge of the last header cell among the four visible columns; the hidden Relay
  // column is not in the list.
  int right = 0;
  for (TqcGridColumn* c : {Form->MainGridViewColumnCode, Form->MainGridViewColumnName, online,
                           Form->MainGridViewColumnSince})
    if (TqcGridColumnHeaderViewInfo* h = info->HeaderViewInfo()->ItemByColumn(c)) right = std::max(right, h->Bounds.Right);
  EXPECT_LE(right, Form->MainGrid->ClientWidth()) << "the columns fit the grid";

  // sorted by it, the sorting mark takes its place beside the whole caption
  online->SetSortOrder(soAscending);
  Form->Update();
  // Fetched again after the update, since sorting can rebuild the header and the earlier pointer
  // may no longer belong to it.
  cell = Form->MainGridView->ViewInfo()->HeaderViewInfo()->ItemByColumn(online);
  ASSERT_NE(cell, nullptr);
  // Makes sure the mark is really there. Without it the width check below would only repeat the
  // one for the unsorted column.
  ASSERT_NE(cell->FindArea("TqcGridColumnHeaderSortingMarkViewInfo"), nullptr);
  EXPECT_GE(cell->Width, cell->GetBestFitWidth()) << "the caption is cut beside the sorting mark";
}
