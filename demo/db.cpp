// qm_demo_db: a DB table view over an orders table in a SQLite file, editable,
// with each order's category shown by name and chosen from a lookup combo box
// over a table of categories.
//
//   qm_demo_db [--database FILE] [--rows N] [--grid-mode] [--screenshot PNG]
//
// FILE (default: qm-demo-orders.db in the temporary folder) is made when it
// does not exist: N orders (default 10,000) and 100 categories. An existing
// file is opened as it is and never rebuilt. --grid-mode keeps a window of the
// orders in the view instead of all of them. --screenshot paints the window
// offscreen, writes the picture and ends.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "editors/qcDBLookupComboBox.h"
#include "editors/qcEditors.h"
#include "grid/qcGrid.h"
#include "grid/qcGridDBTableView.h"
#include "platform/db/SQLiteDB.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/Windows.h"
#include "platform/rtl/SysUtils.h"

namespace qmDemoDBDetail {

constexpr int kDefaultRows = 10000;
constexpr int kMaxRows = 10000000;
constexpr int kCategories = 100;

struct TOptions {
  std::string Database;
  int Rows = kDefaultRows;
  bool GridMode = false;
  std::string Screenshot;
};

int Usage(const char* AProblem) {
  std::fprintf(stderr, "demo-db: %s\nusage: demo-db [--database FILE] [--rows N] [--grid-mode] [--screenshot PNG]\n",
               AProblem);
  return 2;
}

// Whole decimal numbers from 1 to kMaxRows; anything else is refused.
bool ParseRows(const char* AText, int& ARows) {
  if (!*AText || std::strlen(AText) > 9) return false;
  for (const char* C = AText; *C; ++C)
    if (*C < '0' || *C > '9') return false;
  long AValue = std::strtol(AText, nullptr, 10);
  if (AValue < 1 || AValue > kMaxRows) return false;
  ARows = int(AValue);
  return true;
}

// Answers 0 when the options are sound, the exit code otherwise.
int ParseOptions(int argc, char** argv, TOptions& AOptions) {
  for (int I = 1; I < argc; ++I) {
    std::string AName = argv[I];
    auto AValue = [&]() -> const char* { return I + 1 < argc ? argv[++I] : nullptr; };
    if (AName == "--grid-mode") {
      AOptions.GridMode = true;
    } else if (AName == "--database" || AName == "--rows" || AName == "--screenshot") {
      const char* AText = AValue();
      if (!AText || !*AText) return Usage((AName + " needs a value").c_str());
      if (AName == "--database")
        AOptions.Database = AText;
      else if (AName == "--screenshot")
        AOptions.Screenshot = AText;
      else if (!ParseRows(AText, AOptions.Rows))
        return Usage(("--rows takes a whole number from 1 to " + std::to_string(kMaxRows)).c_str());
    } else if (AName == "-h" || AName == "--help") {
      Usage("shows orders from a SQLite file in a DB table view");
      return -1;
    } else {
      return Usage(("unknown option " + AName).c_str());
    }
  }
  if (AOptions.Database.empty())
    AOptions.Database = (std::filesystem::temp_directory_path() / "qm-demo-orders.db").string();
  return 0;
}

const char* const kFirstNames[] = {"Ada", "Bruno", "Carla", "Dmitri", "Elena", "Farid", "Greta", "Hugo",
                                   "Ines", "Jonas", "Kira", "Lars", "Mona", "Nils", "Olga", "Pavel"};
const char* const kLastNames[] = {"Abbott", "Berg", "Costa", "Dahl", "Eklund", "Fischer", "Garcia", "Holm",
                                  "Ivanova", "Jansen", "Keller", "Lindqvist", "Moreau", "Novak"};
const char* const kCategoryWords[] = {"Cables", "Adapters", "Routers", "Switches", "Antennas",
                                      "Modems", "Gateways", "Sensors", "Displays", "Licences"};

// The orders and categories, written into a file of its own that takes
// FILE's name only once complete: a failure leaves no half-made database.
void MakeDatabase(const std::string& AFile, int ARows) {
  std::string APart = AFile + ".part";
  std::error_code AError;
  std::filesystem::remove(APart, AError);
  try {
    TSQLiteConnection AConn;
    AConn.SetDatabaseName(APart);
    AConn.ExecSQL(
        "CREATE TABLE categories (id INTEGER PRIMARY KEY, name VARCHAR(40) NOT NULL);"
        "CREATE TABLE orders (id INTEGER PRIMARY KEY, customer VARCHAR(40) NOT NULL, category INTEGER,"
        " amount MONEY, ordered DATETIME, paid BOOLEAN);");
    AConn.StartTransaction();
    for (int I = 1; I <= kCategories; ++I)
      AConn.ExecSQL("INSERT INTO categories (id, name) VALUES (?, ?)",
                    {Variant(I), Variant(Format("%s %02d", kCategoryWords[(I - 1) % 10], (I - 1) / 10 + 1))});
    // Repeatable values: the same N gives the same table.
    unsigned ASeed = 20261213u;
    auto ANext = [&ASeed] { return ASeed = ASeed * 1103515245u + 12345u, (ASeed >> 8) & 0xFFFFFF; };
    TDateTime AStart = EncodeDate(2026, 1, 1);
    for (int I = 1; I <= ARows; ++I) {
      String ACustomer = String(kFirstNames[ANext() % 16]) + " " + kLastNames[ANext() % 14];
      int ACategory = int(ANext() % kCategories) + 1;
      double AAmount = double(ANext() % 500000) / 100.0;
      TDateTime AOrdered = AStart + double(ANext() % (340 * 24 * 60)) / (24 * 60);
      AConn.ExecSQL("INSERT INTO orders (customer, category, amount, ordered, paid) VALUES (?, ?, ?, ?, ?)",
                    {Variant(ACustomer), Variant(ACategory), Variant(AAmount),
                     Variant(FormatDateTime("yyyy-mm-dd hh:nn:ss", AOrdered)), Variant(ANext() % 3 != 0)});
    }
    AConn.Commit();
    AConn.Close();
  } catch (...) {
    std::filesystem::remove(APart, AError);
    throw;
  }
  std::filesystem::rename(APart, AFile);
}

// The window: a grid filling it, one DB table view over the orders.
class TOrdersForm {
public:
  TOrdersForm(const TOptions& AOptions) {
    FConn.SetDatabaseName(AOptions.Database);
    FCategories.SetConnection(&FConn);
    FCategories.SetTableName("categories");
    FOrders.SetConnection(&FConn);
    FOrders.SetTableName("orders");
    FSource.SetDataSet(&FOrders);
    FCategorySource.SetDataSet(&FCategories);
    // Opened before the window is made: a file without these tables stops here.
    FCategories.Open();
    FOrders.Open();
    // The key is the database's; the amount is money.
    FOrders.FieldByName("id")->SetReadOnly(true);
    if (auto* AAmount = dynamic_cast<TFloatField*>(FOrders.FieldByName("amount"))) AAmount->SetCurrency(true);

    Form = new TForm(nullptr);
    Form->SetCaption("Orders - " + String(std::filesystem::path(AOptions.Database).filename().string()));
    Form->SetBounds(80, 60, 900, 560);
    auto* AGrid = new TqcGrid(Form);
    AGrid->SetParent(Form);
    AGrid->SetAlign(alClient);
    TqcGridLevel* ALevel = AGrid->RootLevel()->Add();
    FView = qcCreateGridView<TqcGridDBTableView>(Form);
    FView->OptionsView()->SetIndicator(true);
    FView->OptionsView()->SetGroupByBox(false);
    struct TColumnDef {
      const char* FieldName;
      const char* Caption;
      int Width;
    };
    for (const TColumnDef& C : {TColumnDef{"id", "No.", 70}, TColumnDef{"customer", "Customer", 190},
                                TColumnDef{"category", "Category", 150}, TColumnDef{"amount", "Amount", 110},
                                TColumnDef{"ordered", "Ordered", 170}, TColumnDef{"paid", "Paid", 60}}) {
      TqcGridDBColumn* AColumn = FView->CreateColumn();
      AColumn->SetFieldName(C.FieldName);
      AColumn->SetCaption(C.Caption);
      AColumn->SetWidth(C.Width);
    }
    // The category key shows and takes the category's name, chosen from a
    // drop-down list of the categories.
    TqcGridDBColumn* ACategory = FView->GetColumnByFieldName("category");
    ACategory->SetPropertiesClass(qcEditPropertiesClass<TqcLookupComboBoxProperties>());
    auto* ALookup = static_cast<TqcLookupComboBoxProperties*>(ACategory->Properties());
    ALookup->SetListSource(&FCategorySource);
    ALookup->SetKeyFieldNames("id");
    ALookup->SetListFieldNames("name");
    // A name, not the number behind it: it reads from the left.
    ALookup->Alignment()->SetHorz(taLeftJustify);
    TqcGridDBDataController* ADC = FView->DataController();
    ADC->SetKeyFieldNames("id");
    ADC->DataModeController()->SetGridMode(AOptions.GridMode);
    ALevel->SetGridView(FView);
    ADC->SetDataSource(&FSource);

  }
  ~TOrdersForm() {
    delete Form;  // the view first: it reads the datasets until it goes
    FSource.SetDataSet(nullptr);
    FCategorySource.SetDataSet(nullptr);
  }
  TOrdersForm(const TOrdersForm&) = delete;
  TOrdersForm& operator=(const TOrdersForm&) = delete;

  void FocusFirstCell() {
    FView->Site()->SetFocus();
    FView->SetFocused(true);
  }

  TForm* Form = nullptr;

private:
  TSQLiteConnection FConn;
  TSQLiteTable FCategories;
  TSQLiteTable FOrders;
  TDataSource FSource;
  TDataSource FCategorySource;
  TqcGridDBTableView* FView = nullptr;
};

int Run(const TOptions& AOptions) {
  bool AMade = false;
  if (!std::filesystem::exists(AOptions.Database)) {
    MakeDatabase(AOptions.Database, AOptions.Rows);
    AMade = true;
  }
  qcGridInitialize();
  qcInitializeEditors();
  int AExitCode = 0;
  {
    TOrdersForm AWindow(AOptions);
    if (AMade) std::printf("demo-db: made %s with %d orders\n", AOptions.Database.c_str(), AOptions.Rows);
    AWindow.Form->Show();
    AWindow.FocusFirstCell();
    if (!AOptions.Screenshot.empty()) {
      ProcessPendingMessages();
      AWindow.Form->Repaint();
      ProcessPendingMessages();
      if (AWindow.Form->SaveToPng(AOptions.Screenshot)) {
        std::printf("demo-db: wrote %s\n", AOptions.Screenshot.c_str());
      } else {
        std::fprintf(stderr, "demo-db: could not write %s\n", AOptions.Screenshot.c_str());
        AExitCode = 1;
      }
    } else {
      Application()->SetMainForm(AWindow.Form);
      Application()->Run();
      Application()->SetMainForm(nullptr);
    }
  }
  qcFinalizeEditors();
  qcGridFinalize();
  return AExitCode;
}

}  // namespace qmDemoDBDetail

int main(int argc, char** argv) {
  using namespace qmDemoDBDetail;
  TOptions AOptions;
  if (int ACode = ParseOptions(argc, argv, AOptions)) return ACode < 0 ? 0 : ACode;
  if (!AOptions.Screenshot.empty()) {
    // The picture is painted without a display.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  } else if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
    std::fprintf(stderr, "demo-db: no display to show the window on; --screenshot PNG paints it offscreen\n");
    return 1;
  }
  UseWidgetsDisplay();
  Application();
  try {
    return Run(AOptions);
  } catch (const std::exception& AError) {
    std::fprintf(stderr, "demo-db: %s\n", AError.what());
    return 1;
  }
}
