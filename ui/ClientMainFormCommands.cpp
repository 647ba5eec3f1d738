// The main window's layout and commands: the actions and their enabling, the
// tool bar, the menus, the site grid and the status bar, connecting to the
// focused site, the VNC viewers, the About box and the exception handler.
#include <algorithm>
#include <cmath>
#include <fstream>

#include "ClientMainForm.h"
#include "Common/uClientDirectoryManager.h"
#include "editors/qcCheckBox.h"
#include "engine/QM1Log.h"
#include "engine/QM1OpenSSL.h"
#include "engine/uClientSettings.h"
#include "engine/uVncViewer.h"
#include "grid/qcGrid.h"
#include "grid/qcGridPopupMenu.h"
#include "grid/qcGridTableView.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Pictures.h"
#include "platform/os/Folders.h"
#include "platform/os/PrivateFiles.h"
#include "platform/os/Process.h"
#include "platform/os/Registry.h"
#include "ui/ClientCertificateRequestForm.h"
#include "ui/ClientConnectedForm.h"
#include "ui/ClientFormParts.h"
#include "ui/ClientHistoryForm.h"
#include "ui/ClientMoxaForm.h"
#include "ui/ClientProgram.h"
#include "ui/ClientSettingsForm.h"
#include "ui/ClientTestReportsForm.h"
#include "ui/OpenVpnLogForm.h"
#include "ui/QM1TrayIcon.h"
#include "ui/QM1VersionInfo.h"
#include "ui/QM1qcGridRttiData.h"

namespace clientmainformcommands {

// The size of one picture, for the drawing code and ImageList1 alike. The coordinates in the Draw
// functions are written for a cell of 64 by 32, so another size needs the pictures redrawn as
// well.
constexpr int kImageWidth = 64, kImageHeight = 32;
// Pixels of this colour become transparent when the strip is added to the image list, so no
// picture may be painted with it.
constexpr TColor kImageMask = clFuchsia;

// The four tool-bar pictures, side by side: Connect, Disconnect, Refresh and
// View Server. Drawn here so that the program carries no image files.
void DrawPlug(TCanvas& c, int x, int y, bool right) {
  // a plug body with two pins pointing to the other half
  c.Brush().SetColor(TColor(0x505050));
  c.Pen().SetColor(TColor(0x303030));
  c.RoundRect(x, y, x + 14, y + 14, 4, 4);
  // The pins stand on the side that faces the other plug. In DrawConnect with ox = 0 the left body
  // spans 15 to 29 and the right one 34 to 48; both sets of pins fall on 29 to 34, so the plugs
  // look joined.
  int pin = right ? x - 5 : x + 14;
  c.Brush().SetColor(TColor(0x40B0C0));
  c.Rectangle(pin, y + 3, pin + 5, y + 5);
  c.Rectangle(pin, y + 9, pin + 5, y + 11);
  // the cable
  c.Pen().SetWidth(3);
  // The cable leaves the side away from the pins and runs 8 pixels outwards. The outermost end is
  // at ox + 62, in DrawDisconnect, still inside the 64 pixels of the cell.
  int cable = right ? x + 14 : x;
  c.MoveTo(cable, y + 7);
  c.LineTo(right ? cable + 8 : cable - 8, y + 7);
  // All pictures share one canvas, so each function puts the pen width back to 1; otherwise the
  // next outline would be drawn 3 pixels thick.
  c.Pen().SetWidth(1);
}

// ox is the left edge of the picture's cell in the strip; the other Draw functions take it the
// same way.
void DrawConnect(TCanvas& c, int ox) {
  DrawPlug(c, ox + 15, 9, false);
  DrawPlug(c, ox + 34, 9, true);
  c.Brush().SetColor(TColor(0x43A02E));  // green (BGR order)
  c.Pen().SetColor(TColor(0x43A02E));
  c.Ellipse(ox + 27, 22, ox + 37, 31);
}

void DrawDisconnect(TCanvas& c, int ox) {
  // Bodies at 10 and 40 put the pins at 24 to 29 and 35 to 40. The red cross, from 28 to 37,
  // covers the gap between them.
  DrawPlug(c, ox + 10, 9, false);
  DrawPlug(c, ox + 40, 9, true);
  c.Pen().SetColor(TColor(0x2828C8));  // red
  c.Pen().SetWidth(3);
  c.MoveTo(ox + 28, 8);
  c.LineTo(ox + 37, 17);
  c.MoveTo(ox + 37, 8);
  c.LineTo(ox + 28, 17);
  c.Pen().SetWidth(1);
}

void DrawRefresh(TCanvas& c, int ox) {
  // two arrows chasing each other round a circle
  const double cx = ox + 32, cy = 16, r = 10;
  const double pi = std::acos(-1.0);
  c.Pen().SetColor(TColor(0xC87846));  // blue
  c.Pen().SetWidth(3);
  for (int half = 0; half < 2; ++half) {
    std::vector<TPoint> arc;
    // Each arc is a little shorter than half a turn, which leaves room for the arrow heads: the
    // first runs from 0.3 to about 2.79 radians, the second from about 3.44 to 5.93. As y grows
    // downwards, rising angles go clockwise on the screen.
    double from = half * pi + 0.3, to = half * pi + pi - 0.35;
    // Thirteen points make twelve straight pieces, enough to look round at a radius of 10 pixels.
    for (int k = 0; k <= 12; ++k) {
      double a = from + (to - from) * k / 12;
      arc.push_back(TPoint(int(std::lround(cx + r * std::cos(a))), int(std::lround(cy + r * std::sin(a)))));
    }
    c.Polyline(arc);
    double a = to;
    TPoint tip(int(std::lround(cx + r * std::cos(a))), int(std::lround(cy + r * std::sin(a))));
    c.Pen().SetWidth(1);
    c.Brush().SetColor(TColor(0xC87846));
    // the head points along the circle
    double tx = -std::sin(a), ty = std::cos(a);
    // (nx, ny) points outwards along the radius and (tx, ty) along the tangent. Both have length
    // 1, so the factor 5 below is in pixels: one corner 5 ahead of the arc's end and one 5 to
    // either side of it.
    double nx = std::cos(a), ny = std::sin(a);
    c.Polygon({TPoint(int(std::lround(tip.X + 5 * tx)), int(std::lround(tip.Y + 5 * ty))),
               TPoint(int(std::lround(tip.X + 5 * nx)), int(std::lround(tip.Y + 5 * ny))),
               TPoint(int(std::lround(tip.X - 5 * nx)), int(std::lround(tip.Y - 5 * ny)))});
    // The head was drawn with a thin pen; the second arc needs the thick one again.
    c.Pen().SetWidth(3);
  }
  c.Pen().SetWidth(1);
}

void DrawViewServer(TCanvas& c, int ox) {
  // a screen on a stand
  c.Pen().SetColor(TColor(0x303030));
  c.Brush().SetColor(TColor(0x404040));
  c.Rectangle(ox + 18, 3, ox + 46, 23);
  // The lighter panel lies 3 pixels inside the dark frame on every side, so it has to be painted
  // after it.
  c.Brush().SetColor(TColor(0xE0A060));
  c.Rectangle(ox + 21, 6, ox + 43, 20);
  c.Brush().SetColor(TColor(0x404040));
  c.Rectangle(ox + 29, 23, ox + 35, 27);
  c.Rectangle(ox + 23, 27, ox + 41, 30);
}

// The order in the strip gives the image indexes that CreateActions hands to its actions: 0
// Connect, 1 Disconnect, 2 Refresh, 3 View Server. A new picture belongs at the end, or those
// numbers must change too.
void FillToolBarImages(TImageList* Images) {
  TBitmap strip;
  strip.SetSize(4 * kImageWidth, kImageHeight);
  TCanvas& c = strip.Canvas();
  // The whole strip starts in the mask colour, so whatever the drawings leave untouched becomes
  // transparent.
  c.Brush().SetColor(kImageMask);
  c.FillRect(TRect(0, 0, 4 * kImageWidth, kImageHeight));
  DrawConnect(c, 0);
  DrawDisconnect(c, kImageWidth);
  DrawRefresh(c, 2 * kImageWidth);
  DrawViewServer(c, 3 * kImageWidth);
  Images->AddMasked(&strip, kImageMask);
}

// Null, an empty variant and a value that cannot be read as a Boolean all count as false, so a
// site whose online state is unknown is treated as offline instead of raising an error.
bool VariantIsTrue(const Variant& V) {
  if (V.IsNull() || VarType(V) == varEmpty) return false;
  try {
    return V.AsBoolean();
  } catch (const std::exception&) {
    return false;
  }
}

// ".vnc" in the desktop's MIME database: the type that a "*.vnc" glob names,
// and whether some application is the default for it or declares it.
std::vector<String> SplitAt(const String& Text, char Separator) {
  // Empty pieces are kept, so positions stay meaningful: "a::b" gives "a", "" and "b". An empty
  // text gives one empty piece, so the result has at least one element.
  std::vector<String> parts;
  size_t start = 0;
  for (;;) {
    size_t at = Text.find(Separator, start);
    parts.push_back(Text.substr(start, at == String::npos ? String::npos : at - start));
    if (at == String::npos) return parts;
    start = at + 1;
  }
}

// The user's folder of a kind ($Home, else ~/Fallback), then the system's
// ($List, else Defaults), as the desktop's base-directory rules have them.
std::vector<String> BaseDirs(const char* Home, const char* Fallback, const char* List, const char* Defaults) {
  // The order of the result is the order of precedence: the user's folder comes before the
  // system's.
  std::vector<String> dirs;
  // A variable that is set but empty counts as not set. With neither the variable nor HOME there
  // is no user folder, and only the system's folders are returned.
  if (const char* home = std::getenv(Home); home && *home) dirs.push_back(home);
  else if (const char* h = std::getenv("HOME"); h && *h) dirs.push_back(String(h) + "/" + Fallback);
  const char* list = std::getenv(List);
  // An empty piece, as in "/usr/share::/opt/share", is dropped; the callers append "/mime/globs2"
  // and the like, which would otherwise be looked up from the root folder.
  for (const String& d : SplitAt(list && *list ? String(list) : String(Defaults), ':'))
    if (!d.empty()) dirs.push_back(d);
  return dirs;
}

std::vector<String> DataDirs() {
  return BaseDirs("XDG_DATA_HOME", ".local/share", "XDG_DATA_DIRS", "/usr/local/share:/usr/share");
}

std::vector<String> ConfigDirs() { return BaseDirs("XDG_CONFIG_HOME", ".config", "XDG_CONFIG_DIRS", "/etc/xdg"); }

// globs2 lines are "weight:type:pattern[:flags]"; the older globs "type:pattern".
String VncMimeType() {
  // The first match ends the search, so a user's entry goes before the system's, and within one
  // folder globs2 goes before globs.
  for (const String& dir : DataDirs()) {
    for (const char* file : {"/mime/globs2", "/mime/globs"}) {
      // A file that cannot be opened gives no lines, so folders without a MIME database need no
      // test of their own.
      std::ifstream in(dir + file);
      String line;
      while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<String> parts = SplitAt(line, ':');
        bool two = String(file) == "/mime/globs";
        // The weight in front moves the fields by one: "50:application/x-vnc:*.vnc" has its type
        // in piece 1 and its pattern in piece 2, "application/x-vnc:*.vnc" in pieces 0 and 1.
        // Shorter lines are skipped here, before those pieces are read; flags after the pattern
        // are ignored.
        if (parts.size() < (two ? 2u : 3u)) continue;
        const String& type = two ? parts[0] : parts[1];
        const String& pattern = two ? parts[1] : parts[2];
        // The pattern is compared without regard to case, so "*.VNC" matches as well.
        if (SameText(pattern, "*.vnc") && !type.empty()) return type;
      }
    }
  }
  return String();
}

// A line "type=app.desktop;..." naming the type, in a section of a file.
bool ListsApplicationFor(const String& File, const char* Section, const String& Type) {
  std::ifstream in(File);
  String line;
  bool inSection = false;
  while (std::getline(in, line)) {
    String t = Trim(line);
    if (!t.empty() && t[0] == '[') {
      // Every section heading sets the flag anew, so leaving the wanted section clears it. Section
      // is given with its brackets, as in "[MIME Cache]".
      inSection = t == Section;
      continue;
    }
    if (!inSection) continue;
    size_t eq = t.find('=');
    // Only the first "=" separates the type from its applications; the type must match exactly,
    // case included.
    if (eq == String::npos || Trim(t.substr(0, eq)) != Type) continue;
    String apps = Trim(t.substr(eq + 1));
    // An empty list or a lone ";" names no application. The search then goes on, since a later
    // line may still name one.
    if (!apps.empty() && apps != ";") return true;
  }
  return false;
}

// One line that names an application is enough. The defaults in the configuration folders are read
// first, then each data folder's own defaults and its cache of the types that installed
// applications declare.
bool MimeTypeHasApplication(const String& Type) {
  for (const String& dir : ConfigDirs())
    if (ListsApplicationFor(dir + "/mimeapps.list", "[Default Applications]", Type)) return true;
  for (const String& dir : DataDirs()) {
    if (ListsApplicationFor(dir + "/applications/mimeapps.list", "[Default Applications]", Type)) return true;
    if (ListsApplicationFor(dir + "/applications/mimeinfo.cache", "[MIME Cache]", Type)) return true;
  }
  return false;
}

}  // namespace clientmainformcommands

using namespace clientmainformcommands;

// The registry is asked first and settles the matter when it has the key. An error there is logged
// and counts as "no key", so the MIME database is still consulted.
bool VncFileTypeAssociated() {
  try {
    TRegistry reg(KEY_READ);
    reg.SetRootKey(HKEY_CLASSES_ROOT);
    if (reg.KeyExists(".vnc")) return true;
  } catch (const std::exception& e) {
    LogExceptionObject(&e, "TFrm_ClientMain.Create");
  }
  String type = VncMimeType();
  return !type.empty() && MimeTypeHasApplication(type);
}

bool TFrm_ClientMain::VncAssociated() const {
  // The answer is kept because the update handler of actn_VncViewerServer asks again and again,
  // and each lookup reads the registry and possibly several files.
  if (!FVncAssociated) FVncAssociated = VncFileTypeAssociated();
  return *FVncAssociated;
}

// ------------------------------------------------------------- layout

void TFrm_ClientMain::CreateActions() {
  // Must run before CreateMenus, CreateToolBar and CreateGrid: the menus and the tool bar take the
  // actions and ImageList1 made here, and the grid takes PopupMenu2 from CreateMenus.
  ActionList1 = new TActionList(this);
  ActionList1->SetName("ActionList1");
  // Makes one action, stores it in the member passed by reference and ties it to a method without
  // parameters. An image index of -1 means no picture.
  auto add = [this](TAction*& a, const char* name, const String& caption, void (TFrm_ClientMain::*run)(),
                    int image = -1) {
    // The method pointer is captured by value because the handler outlives this call of the
    // lambda.
    a = ActionList1->Add(caption, [this, run](TObject*) { (this->*run)(); });
    a->SetName(name);
    a->SetImageIndex(image);
  };
  add(actn_ShowLogForm, "actn_ShowLogForm", "OpenVPN Log", &TFrm_ClientMain::ShowLogForm);
  add(actn_ConnectToRelay, "actn_ConnectToRelay", "Connect to Relay Server", &TFrm_ClientMain::ConnectToRelay);
  add(actn_DisconnectFromRelay, "actn_DisconnectFromRelay", "Disconnect from Relay Server",
      &TFrm_ClientMain::DisconnectFromRelay);
  add(actn_RefreshSiteServerList, "actn_RefreshSiteServerList", "Refresh", &TFrm_ClientMain::RefreshSiteServerList, 2);
  add(actn_ConnectToSiteServer, "actn_ConnectToSiteServer", "Connect", &TFrm_ClientMain::ConnectToFocusedSite, 0);
  add(actn_DisconnectFromSiteServer, "actn_DisconnectFromSiteServer", "Disconnect",
      &TFrm_ClientMain::DisconnectFromSiteServer, 1);
  add(actn_Exit, "actn_Exit", "E&xit", &TFrm_ClientMain::ExitProgram);
  add(actn_Settings, "actn_Settings", "&Settings", &TFrm_ClientMain::ShowSettings);
  add(actn_QuerySiteHistory, "actn_QuerySiteHistory", "History", &TFrm_ClientMain::QuerySiteHistory);
  add(actn_QueryClientHistory, "actn_QueryClientHistory", "View History", &TFrm_ClientMain::QueryClientHistory);
  add(actn_QueryTestReport, "actn_QueryTestReport", "View Test Reports", &TFrm_ClientMain::QueryTestReports);
  add(actn_About, "actn_About", "&About", &TFrm_ClientMain::About);
  add(actn_MoxaMappings, "actn_MoxaMappings", "&Moxa mappings", &TFrm_ClientMain::ShowMoxaMappings);
  add(actn_ViewConnectionDetails, "actn_ViewConnectionDetails", "Connection &Details",
      &TFrm_ClientMain::ShowConnectionDetails);
  add(actn_VncViewerServer, "actn_VncViewerServer", "View Server", &TFrm_ClientMain::ViewServer, 3);
  add(actn_MultiVncViewer, "actn_MultiVncViewer", "Multi VNC Viewer", &TFrm_ClientMain::MultiVncViewer);
  add(actn_RequestCertificate, "actn_RequestCertificate", "Request Certificate",
      &TFrm_ClientMain::RequestCertificate);

  // the states that follow the window's state, brought up to date at idle
  actn_ConnectToSiteServer->OnUpdate = [this](TObject*) { actn_ConnectToSiteServer->SetEnabled(IsSelectedSiteOnline()); };
  // Both queries go through the engine, which exists only while the window is connected to the
  // relays.
  actn_QueryClientHistory->OnUpdate = [this](TObject*) { actn_QueryClientHistory->SetEnabled(FClient != nullptr); };
  actn_QueryTestReport->OnUpdate = [this](TObject*) { actn_QueryTestReport->SetEnabled(FClient != nullptr); };
  // Without a mappings window, or with one that has no ports, there is nothing to show and the
  // command is greyed.
  actn_MoxaMappings->OnUpdate = [this](TObject*) {
    TFrm_ClientMoxa* moxa = ClientMoxaWindow();
    actn_MoxaMappings->SetEnabled(moxa && moxa->PortCount() > 0);
  };
  actn_ViewConnectionDetails->OnUpdate = [this](TObject*) {
    actn_ViewConnectionDetails->SetEnabled(FClient && FClient->OpenVpnHandler);
  };
  // VncAssociated stands last on purpose: its first call does the slow lookup, and the tests
  // before it put that off until a connection is up. ViewServer tests the state again when it
  // runs.
  actn_VncViewerServer->OnUpdate = [this](TObject*) {
    actn_VncViewerServer->SetEnabled(FClient && FClient->State == 2 && VncAssociated());
  };

  ImageList1 = new TImageList(this);
  ImageList1->SetName("ImageList1");
  // The size is set before the pictures are added, because the strip of 256 by 32 is cut into four
  // by it.
  ImageList1->SetWidth(kImageWidth);
  ImageList1->SetHeight(kImageHeight);
  FillToolBarImages(ImageList1);
  ActionList1->Images = ImageList1;

  tmr_CheckPassphraseAge = new TTimer(this);
  tmr_CheckPassphraseAge->SetName("tmr_CheckPassphraseAge");
  // The timer starts switched off, so no pass phrase is checked until it is enabled; from then on
  // it fires every 10 seconds.
  tmr_CheckPassphraseAge->SetEnabled(false);
  tmr_CheckPassphraseAge->SetInterval(10000);
  tmr_CheckPassphraseAge->OnTimer = [this](TObject* s) { tmr_CheckPassphraseAgeTimer(s); };

  ApplicationEvents1 = new TApplicationEvents(this);
  ApplicationEvents1->SetName("ApplicationEvents1");
  ApplicationEvents1->OnException = [this](TObject* s, std::exception_ptr e) { ApplicationEvents1Exception(s, e); };
}

// The item takes its caption, state and click from the action. It has no owner, so the caller has
// to put it into a menu.
TMenuItem* TFrm_ClientMain::ActionItem(TAction* Action) {
  auto* item = new TMenuItem(nullptr);
  item->SetAction(Action);
  return item;
}

TMenuItem* TFrm_ClientMain::ActionItem(TAction* Action, const String& Caption) {
  // an item with a caption of its own follows the action's state but keeps
  // its text
  auto* item = new TMenuItem(nullptr);
  item->Caption = Caption;
  // The click runs the action directly. Assigning the action to the item instead would bring the
  // action's caption with it, and "&History" would turn into "View History".
  item->OnClick = [Action](TObject*) { Action->Execute(); };
  auto link = std::make_unique<TBasicActionLink>(item);
  // The handler holds a plain pointer to the item, so the item must live as long as its link does.
  link->OnChange = [item](TBasicAction* a) {
    item->Enabled = a->Enabled();
    item->Visible = a->Visible();
  };
  // Tied to the action only now that OnChange is set, so that no change of state is missed.
  link->SetAction(Action);
  // The form keeps the link. If it died at the end of this function, the item would stay as it is
  // now and no longer follow the action.
  FMenuLinks.push_back(std::move(link));
  return item;
}

// Builds a new submenu on each call, since the main menu and the tray menu each need their own.
// The short captions suffice because the submenu's title already names the relay server.
TMenuItem* TFrm_ClientMain::RelayServerMenu() {
  TMenuItem* relay = TMenuItem::Create("Relay Server");
  relay->Add(ActionItem(actn_ConnectToRelay, "Connect"));
  relay->Add(ActionItem(actn_DisconnectFromRelay, "Disconnect"));
  return relay;
}

void TFrm_ClientMain::CreateMenus() {
  MainMenu1 = new TMainMenu(this);
  MainMenu1->SetName("MainMenu1");
  TMenuItem* connection = TMenuItem::Create("&Connection");
  connection->Add(RelayServerMenu());
  connection->Add(ActionItem(actn_ConnectToSiteServer));
  connection->Add(ActionItem(actn_RefreshSiteServerList));
  connection->Add(ActionItem(actn_DisconnectFromSiteServer));
  connection->Add(ActionItem(actn_Exit));
  TMenuItem* view = TMenuItem::Create("&View");
  view->Add(ActionItem(actn_QueryClientHistory, "&History"));
  view->Add(ActionItem(actn_QueryTestReport, "&Test Reports"));
  view->Add(ActionItem(actn_Settings));
  view->Add(ActionItem(actn_ShowLogForm));
  view->Add(ActionItem(actn_ViewConnectionDetails));
  view->Add(ActionItem(actn_About));
  TMenuItem* tools = TMenuItem::Create("&Tools");
  tools->Add(ActionItem(actn_MoxaMappings));
  tools->Add(ActionItem(actn_VncViewerServer));
  tools->Add(ActionItem(actn_MultiVncViewer));
  tools->Add(ActionItem(actn_RequestCertificate));
  MainMenu1->Items().Add(connection);
  MainMenu1->Items().Add(view);
  MainMenu1->Items().Add(tools);
  SetMenu(MainMenu1);

  PopupMenu1 = new TPopupMenu(this);
  PopupMenu1->SetName("PopupMenu1");
  // the tray menu's captions are shown as they are: no access keys made up
  PopupMenu1->AutoHotkeys = maManual;
  // The list of sites is brought up to date when the menu opens, not at each change of the list.
  PopupMenu1->OnPopup = [this](TObject*) { UpdateConnectPopup(); };
  // This item carries no action; it is the parent of the sites that UpdateConnectPopup puts below
  // it.
  mnu_ConnectPopup = TMenuItem::Create("Connect");
  mnu_ConnectPopup->SetName("mnu_ConnectPopup");
  PopupMenu1->Items().Add(mnu_ConnectPopup);
  PopupMenu1->Items().Add(ActionItem(actn_DisconnectFromSiteServer));
  PopupMenu1->Items().Add(ActionItem(actn_RefreshSiteServerList));
  PopupMenu1->Items().Add(RelayServerMenu());
  PopupMenu1->Items().Add(ActionItem(actn_Exit));

  // The menu of a site's row. The mouse opens it through qcGridPopupMenu1, the keyboard through
  // MainGridContextKey; both act on the focused row.
  PopupMenu2 = new TPopupMenu(this);
  PopupMenu2->SetName("PopupMenu2");
  PopupMenu2->Items().Add(ActionItem(actn_ConnectToSiteServer));
  PopupMenu2->Items().Add(ActionItem(actn_DisconnectFromSiteServer));
  PopupMenu2->Items().Add(ActionItem(actn_QuerySiteHistory));
}

void TFrm_ClientMain::CreateToolBar() {
  ToolBar1 = new TToolBar(this);
  ToolBar1->SetName("ToolBar1");
  ToolBar1->SetAlign(alTop);
  ToolBar1->SetAutoSize(true);
  ToolBar1->SetButtonWidth(71);
  ToolBar1->SetButtonHeight(52);
  ToolBar1->SetShowCaptions(true);
  ToolBar1->SetImages(ImageList1);
  ToolBar1->SetParent(this);
  // Caption, picture, click and enabled state come from the action: ToolButton1 shows "Connect"
  // with image 0 and is greyed while the focused site is offline.
  auto button = [this](const char* name, TAction* action) {
    auto* b = new TToolButton(this);
    b->SetName(name);
    b->SetParent(ToolBar1);
    b->SetAction(action);
    return b;
  };
  ToolButton1 = button("ToolButton1", actn_ConnectToSiteServer);
  ToolButton2 = button("ToolButton2", actn_DisconnectFromSiteServer);
  ToolButton3 = button("ToolButton3", actn_RefreshSiteServerList);
  ToolButton4 = button("ToolButton4", actn_VncViewerServer);
}

void TFrm_ClientMain::CreateStatusBar() {
  StatusBar1 = new TStatusBar(this);
  StatusBar1->SetName("StatusBar1");
  StatusBar1->SetAlign(alBottom);
  StatusBar1->SetParent(this);
  TStatusPanel* relays = StatusBar1->Panels().Add();
  relays->SetWidth(120);
  relays->SetText("RelayServers 0/0");
  TStatusPanel* connection = StatusBar1->Panels().Add();
  connection->SetWidth(50);
  connection->SetText("Connected to");
  // In simple mode the bar shows the one text "Disconnected" in place of the two panels; their
  // texts are kept and appear once the mode is switched off.
  StatusBar1->SetSimplePanel(true);
  StatusBar1->SetSimpleText("Disconnected");
}

void TFrm_ClientMain::CreateGrid() {
  using namespace ClientFormParts;
  // The source is made from the class information of TSiteServerEx and must exist before the
  // columns, which name that class's properties, such as "SiteCode".
  FDataSource = std::make_unique<TQM1RttiCustomDataSource>(TSiteServerEx::StaticClassInfo());
  MainGridView = NewGridTableView(this, this, "MainGrid", "MainGridView", nullptr, &MainGrid);
  MainGridLevel = MainGrid->RootLevel()->Items(0);
  MainGridLevel->SetName("MainGridLevel");
  MainGrid->LookAndFeel()->SetKind(lfUltraFlat);
  TqcGridTableView* v = MainGridView;
  v->OptionsBehavior()->SetIncSearch(true);
  v->OptionsData()->SetEditing(false);
  // With single cells not selectable, the focus marks a whole row, which is what the commands act
  // on.
  v->OptionsSelection()->SetCellSelect(false);
  v->OptionsView()->SetGridLines(glNone);
  v->OptionsView()->SetGroupByBox(false);

  TQM1RttiCustomDataSource* ds = FDataSource.get();
  // the columns are laid out once, when all are there
  v->BeginUpdate();
  MainGridViewColumnCode = NewColumn(v, ds, "MainGridViewColumnCode", "Code", "SiteCode");
  MainGridViewColumnName = NewColumn(v, ds, "MainGridViewColumnName", "Name", "SiteName");
  MainGridViewColumnOnline = NewColumn(v, ds, "MainGridViewColumnOnline", "Online", "Online");
  MainGridViewColumnSince = NewColumn(v, ds, "MainGridViewColumnSince", "Since", "OnlineSince");
  MainGridViewColumnRelay = NewColumn(v, ds, "MainGridViewColumnRelay", "Relay", "RelayAddress");
  // A MinWidth of 0 leaves the column's own minimum alone. The Relay column has no entry because
  // it is hidden below.
  struct TColumnLayout {
    TqcGridColumn* Column;
    int Width, MinWidth;
    bool Grouping;
  };
  for (const TColumnLayout& c : {TColumnLayout{MainGridViewColumnCode, 65, 65, false},
                                 TColumnLayout{MainGridViewColumnName, 293, 0, false},
                                 TColumnLayout{MainGridViewColumnOnline, 41, 41, true},
                                 TColumnLayout{MainGridViewColumnSince, 116, 0, false}}) {
    if (c.MinWidth) c.Column->SetMinWidth(c.MinWidth);
    c.Column->SetWidth(c.Width);
    c.Column->Options()->SetFiltering(false);
    c.Column->Options()->SetGrouping(c.Grouping);
  }
  for (TqcGridColumn* c : {MainGridViewColumnCode, MainGridViewColumnName, MainGridViewColumnOnline,
                           MainGridViewColumnSince, MainGridViewColumnRelay})
    c->Options()->SetEditing(false);
  // Besides ordering the sites, this puts a sorting mark into the Code header, which is measured
  // further down.
  MainGridViewColumnCode->SetSortOrder(soAscending);
  MainGridViewColumnOnline->SetPropertiesClassName("TqcCheckBoxProperties");
  // The cast relies on the class name set just before; the two lines must change together.
  static_cast<TqcCheckBoxProperties*>(MainGridViewColumnOnline->Properties())->SetDisplayUnchecked("False");
  MainGridViewColumnRelay->SetVisible(false);
  // Typing in the grid searches the site names, although the rows are sorted by code.
  v->OptionsBehavior()->SetIncSearchItem(MainGridViewColumnName);
  v->EndUpdate();
  // 41 pixels hold "Online" in the font the window was designed with; ours is
  // wider, and a caption cut to "Onlin" reads as a fault. The column is never
  // narrower than its caption needs, also when the sites are sorted by it and
  // the sorting mark stands beside the caption (the Code column shows how wide
  // that mark is); the auto width takes the pixels from the other columns, so
  // nothing scrolls.
  int captionWidth = MainGridViewColumnOnline->GetBestFitWidth();
  // Measured after EndUpdate, when the headers have been laid out. If the header or its mark is
  // not found, the width of the caption alone is used.
  if (TqcGridColumnHeaderViewInfo* code = MainGridView->ViewInfo()->HeaderViewInfo()->ItemByColumn(MainGridViewColumnCode))
    if (TqcGridColumnHeaderAreaViewInfo* mark = code->FindArea("TqcGridColumnHeaderSortingMarkViewInfo"))
      captionWidth += mark->AreaSize().cx;
  // Should the caption need 48 pixels and the mark 12, the column grows from 41 to 60. When 41 is
  // enough, nothing changes.
  if (captionWidth > MainGridViewColumnOnline->Width()) {
    // The minimum is raised too, so that the automatic widths cannot squeeze the column back below
    // its caption.
    MainGridViewColumnOnline->SetMinWidth(captionWidth);
    MainGridViewColumnOnline->SetWidth(captionWidth);
  }

  // the row menu on the rows; the header and footer keep their built-in menus
  qcGridPopupMenu1 = new TqcGridPopupMenu(this);
  qcGridPopupMenu1->SetName("qcGridPopupMenu1");
  qcGridPopupMenu1->SetGrid(MainGrid);
  TqcPopupMenuInfo* rows = qcGridPopupMenu1->PopupMenus()->Add();
  rows->SetGridView(MainGridView);
  // Only hits on a cell or a record open this menu.
  rows->SetHitTypes(qcHitTypes({gvhtCell, gvhtRecord}));
  rows->SetPopupMenu(PopupMenu2);
  // the keyboard reaches the row menu too: the grid's menu component answers
  // the mouse only
  KeyPreview = true;
  // With KeyPreview on, the form sees a key before the focused control does; setting Key to 0
  // keeps it from going further.
  OnKeyDown = [this](TObject*, Word& Key, TShiftState Shift) { MainGridContextKey(Key, Shift); };
  // the menu key's release would ask the grid for its menu once more
  OnKeyUp = [this](TObject*, Word& Key, TShiftState) {
    // Swallowed only while the grid has the focus, so the menu key still works in other controls.
    if (Key == VK_APPS && MainGridView->Site() && MainGridView->Site()->Focused()) Key = 0;
  };
}

void TFrm_ClientMain::BindGrid() {
  MainGridView->DataController()->SetCustomDataSource(FDataSource.get());
  // The double click is reported by the grid's inner site, not by the view, so it has to be hooked
  // there.
  if (TqcGridSite* site = MainGridView->Site()) site->OnDblClick = [this](TObject* s) { MainGridViewDblClick(s); };
  // the engine changes its site list in place before it tells the window: the
  // focused site is known by the code it had when it took the focus
  MainGridView->OnFocusedRecordChanged = [this](TqcCustomGridTableView*, TqcCustomGridRecord*, TqcCustomGridRecord*,
                                                bool) { FFocusedSiteCode = FocusedRowCode(); };
}

// The order matters: the grid lets go of the source, the source lets go of the sites, and only
// then is it freed. Freed first, it would leave the grid with a dangling pointer.
void TFrm_ClientMain::UnbindGrid() {
  MainGridView->DataController()->SetCustomDataSource(nullptr);
  FDataSource->SetCollection(nullptr);
  FDataSource.reset();
}

// ------------------------------------------------------------- selection

String TFrm_ClientMain::SelectedSiteCode() { return Trim(FocusedRowCode()); }

String TFrm_ClientMain::FocusedRowCode() {
  TqcCustomDataController* dc = MainGridView->DataController();
  int record = dc->GetFocusedRecordIndex();
  // A negative index means that no row is focused, as in an empty list.
  if (record < 0) return String();
  return VarToStr(dc->GetValue(record, MainGridViewColumnCode->Index()));
}

// A row whose code is blank counts as offline even when its Online cell is true, because there is
// no code to connect with.
bool TFrm_ClientMain::IsSelectedSiteOnline() {
  TqcCustomDataController* dc = MainGridView->DataController();
  int record = dc->GetFocusedRecordIndex();
  if (record < 0 || SelectedSiteCode().empty()) return false;
  return VariantIsTrue(dc->GetValue(record, MainGridViewColumnOnline->Index()));
}

void TFrm_ClientMain::MainGridViewDblClick(TObject*) {
  // only a double click on a site's row connects, not one on the header or
  // the empty space below the rows
  TqcGridSite* site = MainGridView->Site();
  if (!site) return;
  // Tests the point where the button went down, not where the mouse is now.
  TqcCustomGridHitTest* hit = MainGridView->ViewInfo()->GetHitTestAt(site->MouseDownPos());
  auto* row = dynamic_cast<TqcGridRecordHitTest*>(hit);
  // Hits on anything but a record fail the cast and give null. IsData leaves out group rows, which
  // appear when the sites are grouped by Online.
  if (!row || row->RecordIndex < 0 || !row->GridRecord() || !row->GridRecord()->IsData()) return;
  ConnectToFocusedSite();
}

void TFrm_ClientMain::MainGridContextKey(Word& Key, TShiftState Shift) {
  // Only these three keys are compared; other bits in Shift do not matter. Shift+F10 passes,
  // Ctrl+Shift+F10 does not.
  const TShiftState mods = Shift & (ssShift | ssAlt | ssCtrl);
  if (!((Key == VK_APPS && mods == 0) || (Key == VK_F10 && mods == ssShift))) return;
  TqcGridSite* site = MainGridView->Site();
  if (!site || !site->Focused()) return;
  // The key is used up from here on, also when no row is focused, so that nothing else reacts to
  // it.
  Key = 0;
  TqcCustomGridRecord* record = MainGridView->FocusedRecord();
  if (!record || !record->IsData()) return;  // the row menu belongs to rows
  // below the row's left end when the row is in view, else at the grid's top
  TPoint at(0, 0);
  // A focused row that is scrolled out of view has no view info; the menu then opens at the grid's
  // top left corner.
  if (TqcCustomGridRecordViewInfo* row = record->ViewInfo()) at = TPoint(row->Bounds.Left, row->Bounds.Bottom);
  // Popup wants screen coordinates, while the row's bounds are relative to the grid.
  at = site->ClientToScreen(at);
  PopupMenu2->Popup(at.X, at.Y);
}

void TFrm_ClientMain::ConnectToFocusedSite() {
  // The state is tested here again because a double click arrives without passing the action,
  // whose enabled state would have stopped it.
  if (IsSelectedSiteOnline()) ConnectToSiteServer(SelectedSiteCode());
}

// ------------------------------------------------------------- site connection

void TFrm_ClientMain::ConnectToSiteServer(const String& SiteCode) {
  if (!FClient) return;
  // The old connection goes first, and the log is cleared before the new one starts, so the log
  // holds only lines of the new connection.
  FClient->DisconnectFromSite();
  if (Frm_OpenVpnLog) Frm_OpenVpnLog->ClearLog();  // a log not made yet holds no lines
  FClient->ConnectToSite(SiteCode);
  // Reached only when the engine accepted the site; a refusal raises in the line before, and no
  // dialog opens.
  actn_DisconnectFromSiteServer->SetEnabled(true);
  TFrm_ClientConnected* connected = ClientConnectedWindow();
  if (!connected) return;
  // Set before the dialog opens, because ShowConnecting returns only when the dialog closes and
  // the connection may come up in the meantime.
  FShowDetailsPending = ClientSettings()->ShowConnectionDetails();
  int result = connected->ShowConnecting(FClient->SiteDisplayName, FClient->ProgressPosition, FClient->ProgressMax);
  // Only an abort drops the connection; any other way of closing the dialog leaves it alone.
  if (result == mrAbort) DisconnectFromSiteServer();
}

void TFrm_ClientMain::DisconnectFromSiteServer() {
  // Cleared first, so that the details of a connection that is being dropped are not shown later.
  // The method also works without an engine and then just resets the display.
  FShowDetailsPending = false;
  if (FClient) FClient->DisconnectFromSite();
  UpdateStatus();
  actn_DisconnectFromSiteServer->SetEnabled(false);
}

void TFrm_ClientMain::RefreshSiteServerList() {
  if (FClient) FClient->RefreshSiteLists();
}

void TFrm_ClientMain::RefreshTestReports() {
  if (FClient) FClient->QueryTestReports();
}

// ------------------------------------------------------------- windows

void TFrm_ClientMain::ShowLogForm() {
  // The log opens without blocking the main window, unlike the other windows here, so it can stay
  // open during work.
  if (TFrm_OpenVpnLog* log = OpenVpnLogWindow()) log->Show();
}

void TFrm_ClientMain::ShowSettings() {
  if (TFrm_ClientSettings* settings = ClientSettingsWindow()) settings->ShowModal();
}

void TFrm_ClientMain::ShowMoxaMappings() {
  if (TFrm_ClientMoxa* moxa = ClientMoxaWindow()) moxa->ShowModal();
}

void TFrm_ClientMain::QuerySiteHistory() {
  if (!FClient) return;
  String code = SelectedSiteCode();
  // The query goes out before the window opens, because ShowModal returns only when it closes. The
  // reply comes in through HistoryReceived on the main thread while the window is up.
  if (!code.empty()) FClient->QuerySiteHistory(code);
  if (TFrm_ClientHistory* history = ClientHistoryWindow()) history->ShowModal();
}

void TFrm_ClientMain::QueryClientHistory() {
  if (!FClient) return;
  FClient->QueryClientHistory();
  if (TFrm_ClientHistory* history = ClientHistoryWindow()) history->ShowModal();
}

void TFrm_ClientMain::QueryTestReports() {
  if (!FClient) return;
  FClient->QueryTestReports();
  if (TFrm_ClientTestReports* reports = ClientTestReportsWindow()) reports->ShowModal();
}

void TFrm_ClientMain::ExitProgram() { Application()->Terminate(); }

void TFrm_ClientMain::ShowMainFormIfHidden(TObject*) {
  // A window that is already visible is left as it is.
  if (!Visible()) FTrayIcon->ShowMainForm();
}

// Unlike the tray click this does not ask whether the window is visible, since a visible one may
// lie behind others and should come forward.
void TFrm_ClientMain::ShowFromOtherInstance(TObject*) { FTrayIcon->ShowMainForm(); }

void TFrm_ClientMain::ApplicationEvents1Exception(TObject*, std::exception_ptr E) {
  try {
    // An exception_ptr gives access to its exception only by throwing it again. The null test is
    // needed because rethrowing a null pointer is undefined.
    if (E) std::rethrow_exception(E);
  } catch (const std::exception& e) {
    LogExceptionObject(&e, "Appliction exception");
  } catch (...) {
  }
  // Exceptions not derived from std::exception skip the log but are still shown here.
  Application()->ShowException(E);
}

// ------------------------------------------------------------- VNC viewers

void TFrm_ClientMain::ViewServer() {
  if (!FClient || FClient->State != 2 || !FClient->OpenVpnHandler) return;
  // the gateway comes from the site's pushed options: a line break or a blank
  // in it would put lines of the site's choosing into the viewer's options
  const String host = FClient->OpenVpnHandler->RouteGateway;
  if (host.empty() || host[0] == '-' || std::any_of(host.begin(), host.end(), [](char c) {
        return static_cast<unsigned char>(c) <= ' ' || c == '"' || c == '/' || c == '\\';
      }))
    throw Exception("Invalid VNC host \"" + host + "\"");
  // The connection file is in INI form with CR LF line ends; 5900 is the standard port of VNC.
  const String text = "[connection]\r\nhost=" + host + "\r\n" + "port=5900" +
                      "\r\n" + "[options]" + "\r\n" + "8bit=1" + "\r\n" + "shared=1" + "\r\n" +
                      "disableclipboard=1" + "\r\n";
  const String file = GetTempDir() + "/QMRVNC.VNC";
  // The file must be written in full before it is opened, as the viewer reads host and port from
  // it.
  WritePrivateFile(file, text);
  // Raised from an action, this reaches ApplicationEvents1Exception, which logs and shows it.
  if (!ShellOpen(file)) throw Exception("Cannot open \"" + file + "\": no program opens it");
}

void TFrm_ClientMain::MultiVncViewer() {
  // Only a suggestion for the prompt, which puts the user's entry into the same variable. Cancel
  // starts nothing.
  String range = "192.168.1.1-192.168.1.10";
  if (InputQuery("Multi VNC Viewer", "Please enter a address range", range)) StartVncViewers(range);
}

// ------------------------------------------------------------- About

String TFrm_ClientMain::AboutText() {
  TQM1VersionInfo version;
  TX509CertificateInfo certificate;
  String uid, name, expire;
  try {
    // The name is appended directly, so DataDir has to end with a path separator. The load comes
    // first: when it fails, all three texts are still empty.
    certificate.LoadFromFile(DirectoryManager()->DataDir + "client.crt");
    uid = certificate.GetSubjectField("UID");
    name = certificate.GetSubjectField("CN");
    // A date of 0 means that none was read; formatted, it would appear as a day in December 1899.
    if (certificate.NotAfter != 0) expire = DateToStr(certificate.NotAfter);
  } catch (const std::exception& e) {
    // no certificate to show: its lines stay empty
    LogExceptionObject(&e, "TFrm_ClientMain.About");
  }
  return "Quillmere Remote - Client " + version.FileVersion + "\r\n" + "\r\n" + "Certificate:" + "\r\n" + " UID: " +
         uid + "\r\n" + " Name: " + name + "\r\n" + " Expire: " + expire;
}

void TFrm_ClientMain::About() { MessageDlg(AboutText(), mtInformation, {mbOK}, 0); }

// ------------------------------------------------------------- certificate wizard

void TFrm_ClientMain::RequestCertificate() { OpenCertificateWizard(true); }

// The wizard reports a new pass phrase through a callback that holds this window's pointer, and
// the phrase goes on to NewPassphraseReceived.
void TFrm_ClientMain::OpenCertificateWizard(bool Show) {
  TFrm_ClientCertificateRequest::Execute(Show, [this](const String& Passphrase) { NewPassphraseReceived(Passphrase); });
}

bool TFrm_ClientMain::CertificateRequestPending() { return TFrm_ClientCertificateRequest::RequestPending(); }

// Must be called before the window is gone, because the wizard's callback points to it.
void TFrm_ClientMain::CloseCertificateWizard() { TFrm_ClientCertificateRequest::CloseWizard(); }
