// The text editor beside its Qt Widgets counterparts, in one run on the
// offscreen display:
//
// 1. edit cycle: 10,000 cells of 50 columns, each column with its own text
//    properties: the in-place editor fetched, placed, given the value,
//    activated by a key, three more characters typed, deactivated and read;
//    beside QStyledItemDelegate on a QTableView (editor created, data set,
//    the same keys, model data set, editor destroyed);
// 2. the same with the editor removed before every fetch, beside a QLineEdit
//    created and destroyed for each cell;
// 3. 10,000 cells painted without windows into a bitmap (mixed alignments, a
//    third with a button, some long texts) and measured with GetEditSize,
//    beside QStyledItemDelegate::paint and sizeHint on a QImage; plain
//    QPainter::drawText as the floor;
// 4. 1,000 characters typed (key down, character, key up) into a text editor
//    with 10,000 lookup items, beside a focused QLineEdit with an inline
//    QCompleter (key press and release); both complete every word;
// 5. masked typing: "5551234567" into the standard mask "(999) 000-0000;1;_"
//    and "AB123456" into the expression "[A-Z]{2}\d{6}", each key given to
//    the display as key down and up (Shift held for capitals), translated to
//    its character in our queue and the queue run until painted, beside a
//    QLineEdit with the input mask "(999) 000-0000;_" and one with a
//    QRegularExpressionValidator, their key press and release events posted
//    and processed until painted.
// 6. a combo box of 10,000 items: the list opened by Alt+Down through the
//    queue until painted and closed by Escape, first and repeated, and 100
//    Page Down presses in the open list, beside a QComboBox (showPopup until
//    painted, hidePopup, Page Down sent to its view).
//
// Each part prints what shows the work was done (values read back, texts
// completed), so a fast figure cannot come from skipped work.
//
//   qm_bench_editors [repeat-scale [part]]   (part: cycle, create, paint, type, mask or combo)
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QStandardItemModel>
#include <QStringListModel>
#include <QStyleFactory>
#include <QStyledItemDelegate>
#include <QTableView>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "controls/qcLibrary.h"
#include "editors/qcComboBox.h"
#include "editors/qcMaskEdit.h"
#include "editors/qcTextEdit.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/Windows.h"

namespace {

double NowMs() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void Report(const char* what, int count, double ours, double qt) {
  std::printf("%-44s %6d  ours %9.1f ms (%8.2f us each)  Qt %9.1f ms (%8.2f us each)  ratio %.2f\n", what, count,
              ours, 1000.0 * ours / count, qt, 1000.0 * qt / count, ours / qt);
}

void QuietQtNotes(QtMsgType, const QMessageLogContext&, const QString&) {}

const int kColumns = 50, kCellW = 120, kCellH = 20;

String CellText(int i) { return "cell " + std::to_string(i); }

// ---------------------------------------------------------------- 1 and 2: edit cycles

double OursEditCycle(int ACount, bool ARemoveFirst, int& AChanged) {
  TForm AForm(nullptr);
  AForm.SetBounds(0, 0, 800, 600);
  AForm.SetBorderStyle(bsNone);
  auto* AHost = new TCustomControl(&AForm);
  AHost->SetParent(&AForm);
  AHost->SetBounds(0, 0, 800, 600);
  AForm.Show();
  ProcessPendingMessages();
  std::vector<std::unique_ptr<TqcTextEditProperties>> AColumns;
  for (int c = 0; c < kColumns; ++c) {
    AColumns.push_back(std::make_unique<TqcTextEditProperties>());
    AColumns.back()->Alignment()->SetHorz(TAlignment(c % 3));
  }
  TqcInplaceEditList AList;
  AChanged = 0;
  double AStart = NowMs();
  for (int i = 0; i < ACount; ++i) {
    TqcTextEditProperties* AColumn = AColumns[size_t(i % kColumns)].get();
    if (ARemoveFirst) AList.RemoveEdit(AColumn);
    auto* AEdit = static_cast<TqcTextEdit*>(AList.GetEdit(AColumn));
    AEdit->SetParent(AHost);
    AEdit->SetBounds((i % 6) * kCellW, (i / 6 % 20) * kCellH, kCellW, kCellH);
    AEdit->SetEditValue(Variant(CellText(i)));
    TqcCustomEditData* AData = nullptr;
    AEdit->ActivateByKey(U'x', AData);
    HWND AInner = AEdit->InnerControl()->Handle();
    for (char32_t C : {U'y', U'z', U'!'}) SendMessage(AInner, WM_CHAR, WPARAM(C), 0);
    AEdit->Deactivate();
    if (VarToStr(AEdit->EditValue()) == "xyz!") ++AChanged;
    AEdit->SetVisible(false);
  }
  double AResult = NowMs() - AStart;
  AForm.Hide();
  return AResult;
}

// The key code a character is typed with (0 for one without a key here).
int QtKeyOf(char C) {
  if (C >= 'a' && C <= 'z') return Qt::Key_A + (C - 'a');
  if (C >= 'A' && C <= 'Z') return Qt::Key_A + (C - 'A');
  if (C >= '0' && C <= '9') return Qt::Key_0 + (C - '0');
  if (C == '!') return Qt::Key_Exclam;
  return 0;
}

void QtTypeKeys(QWidget* AWidget, const char* AKeys) {
  for (const char* P = AKeys; *P; ++P) {
    QKeyEvent APress(QEvent::KeyPress, QtKeyOf(*P), Qt::NoModifier, QString(QChar(*P)));
    QCoreApplication::sendEvent(AWidget, &APress);
    QKeyEvent ARelease(QEvent::KeyRelease, QtKeyOf(*P), Qt::NoModifier, QString(QChar(*P)));
    QCoreApplication::sendEvent(AWidget, &ARelease);
  }
}

double QtDelegateCycle(int ACount, int& AChanged) {
  QStandardItemModel AModel(ACount / kColumns + 1, kColumns);
  QTableView AView;
  AView.setModel(&AModel);
  AView.resize(800, 600);
  AView.show();
  QStyledItemDelegate ADelegate;
  AChanged = 0;
  double AStart = NowMs();
  for (int i = 0; i < ACount; ++i) {
    QModelIndex AIndex = AModel.index(i / kColumns, i % kColumns);
    AModel.setData(AIndex, QString::fromStdString(CellText(i)));
    QStyleOptionViewItem AOption;
    AOption.rect = QRect((i % 6) * kCellW, (i / 6 % 20) * kCellH, kCellW, kCellH);
    QWidget* AEditor = ADelegate.createEditor(AView.viewport(), AOption, AIndex);
    ADelegate.setEditorData(AEditor, AIndex);
    ADelegate.updateEditorGeometry(AEditor, AOption, AIndex);
    AEditor->show();
    static_cast<QLineEdit*>(AEditor)->selectAll();
    QtTypeKeys(AEditor, "xyz!");
    ADelegate.setModelData(AEditor, &AModel, AIndex);
    if (AModel.data(AIndex).toString() == "xyz!") ++AChanged;
    delete AEditor;
  }
  return NowMs() - AStart;
}

double QtLineEditCycle(int ACount, int& AChanged) {
  QWidget AParent;
  AParent.resize(800, 600);
  AParent.show();
  AChanged = 0;
  double AStart = NowMs();
  for (int i = 0; i < ACount; ++i) {
    auto* AEdit = new QLineEdit(&AParent);
    AEdit->setGeometry((i % 6) * kCellW, (i / 6 % 20) * kCellH, kCellW, kCellH);
    AEdit->setText(QString::fromStdString(CellText(i)));
    AEdit->show();
    AEdit->selectAll();
    QtTypeKeys(AEdit, "xyz!");
    if (AEdit->text() == "xyz!") ++AChanged;
    delete AEdit;
  }
  return NowMs() - AStart;
}

// ---------------------------------------------------------------- 3: cells without windows

double OursPaintCells(int ACount, long& AWidthSum) {
  TBitmap ABitmap(kCellW * 6, kCellH * 20);
  TqcCanvas ACanvas(&ABitmap.Canvas());
  TqcEditStyle AStyle(nullptr, false);
  TqcTextEditProperties AProperties[3], AWithButton;
  for (int a = 0; a < 3; ++a) AProperties[a].Alignment()->SetHorz(TAlignment(a));
  AWithButton.Buttons()->Add()->SetKind(bkEllipsis);
  TqcCustomTextEditViewInfo AViewInfo;
  TqcEditSizeProperties ASize;
  AWidthSum = 0;
  double AStart = NowMs();
  for (int i = 0; i < ACount; ++i) {
    TqcTextEditProperties& A = i % 3 == 2 ? AWithButton : AProperties[i % 3];
    std::unique_ptr<TqcCustomEditViewData> AData(A.CreateViewData(&AStyle, true));
    TRect R = Bounds((i % 6) * kCellW, (i / 6 % 20) * kCellH, kCellW, kCellH);
    AData->Calculate(&ACanvas, R, TPoint{-1, -1}, mbLeft, 0, &AViewInfo, false);
    String AText = i % 7 == 0 ? "a longer value that does not fit its cell " + CellText(i) : CellText(i);
    static_cast<TqcCustomTextEditViewData*>(AData.get())->EditValueToDrawValue(&ACanvas, Variant(AText), &AViewInfo);
    AViewInfo.Paint(ACanvas);
    AWidthSum += A.GetEditSize(&ACanvas, &AStyle, true, Variant(AText), ASize).cx;
  }
  return NowMs() - AStart;
}

double QtPaintCells(int ACount, long& AWidthSum) {
  QImage AImage(kCellW * 6, kCellH * 20, QImage::Format_RGB32);
  QPainter APainter(&AImage);
  QStyledItemDelegate ADelegate;
  QStandardItemModel AModel(1, 1);
  AWidthSum = 0;
  double AStart = NowMs();
  for (int i = 0; i < ACount; ++i) {
    QString AText = QString::fromStdString(i % 7 == 0 ? "a longer value that does not fit its cell " + CellText(i)
                                                       : CellText(i));
    AModel.setData(AModel.index(0, 0), AText);
    AModel.setData(AModel.index(0, 0), int(i % 3 == 0 ? Qt::AlignLeft : i % 3 == 1 ? Qt::AlignRight : Qt::AlignHCenter) |
                                             int(Qt::AlignVCenter), Qt::TextAlignmentRole);
    QStyleOptionViewItem AOption;
    AOption.rect = QRect((i % 6) * kCellW, (i / 6 % 20) * kCellH, kCellW, kCellH);
    AOption.state = QStyle::State_Enabled;
    ADelegate.paint(&APainter, AOption, AModel.index(0, 0));
    AWidthSum += ADelegate.sizeHint(AOption, AModel.index(0, 0)).width();
  }
  return NowMs() - AStart;
}

double QtDrawTextFloor(int ACount) {
  QImage AImage(kCellW * 6, kCellH * 20, QImage::Format_RGB32);
  QPainter APainter(&AImage);
  double AStart = NowMs();
  for (int i = 0; i < ACount; ++i) {
    QRect R((i % 6) * kCellW, (i / 6 % 20) * kCellH, kCellW, kCellH);
    APainter.drawText(R, Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(CellText(i)));
  }
  return NowMs() - AStart;
}

// ---------------------------------------------------------------- 4: typing with lookup items

const int kLookupItems = 10000;

String LookupItem(int i) { return "word" + std::to_string(i * 7919 % 100000); }

double OursTyping(int ACount, int& ACompleted, String& ALast) {
  TForm AForm(nullptr);
  AForm.SetBounds(0, 0, 300, 100);
  AForm.SetBorderStyle(bsNone);
  auto* AEdit = new TqcTextEdit(&AForm);
  AEdit->SetParent(&AForm);
  AEdit->SetBounds(10, 10, 200, 21);
  TStrings* AItems = AEdit->OwnProperties()->LookupItems();
  AItems->BeginUpdate();
  for (int i = 0; i < kLookupItems; ++i) AItems->Add(LookupItem(i));
  AItems->EndUpdate();
  AForm.Show();
  SetActiveWindow(AForm.Handle());
  AEdit->SetFocus();
  ProcessPendingMessages();
  HWND AInner = AEdit->InnerControl()->Handle();
  ACompleted = 0;
  double AStart = NowMs();
  for (int i = 0; i < ACount; ++i) {
    // Words of five characters: "word" and a digit; then the text starts again.
    char32_t C = i % 6 == 5 ? U'\b' : char32_t("word1"[i % 6]);
    if (i % 6 == 5) {
      AEdit->SetText(String());
      continue;
    }
    // Key down, its character and key up, as Qt's side gets press and release.
    const WPARAM AKey = WPARAM(C >= U'a' && C <= U'z' ? C - U'a' + U'A' : C);
    SendMessage(AInner, WM_KEYDOWN, AKey, 0);
    SendMessage(AInner, WM_CHAR, WPARAM(C), 0);
    SendMessage(AInner, WM_KEYUP, AKey, LPARAM(0xC0000000));
    if (i % 6 == 4 && AEdit->SelLength() > 0) {
      ++ACompleted;
      ALast = AEdit->Text();
    }
  }
  return NowMs() - AStart;
}

double QtTyping(int ACount, int& ACompleted, String& ALast) {
  QStringList AList;
  for (int i = 0; i < kLookupItems; ++i) AList << QString::fromStdString(LookupItem(i));
  QLineEdit AEdit;
  QCompleter ACompleter(AList);
  ACompleter.setCompletionMode(QCompleter::InlineCompletion);
  ACompleter.setCaseSensitivity(Qt::CaseInsensitive);
  AEdit.setCompleter(&ACompleter);
  AEdit.resize(200, 21);
  AEdit.show();
  // The line edit proposes completions only once it has had the focus, as
  // ours has.
  AEdit.activateWindow();
  AEdit.setFocus();
  QCoreApplication::processEvents();
  ACompleted = 0;
  double AStart = NowMs();
  for (int i = 0; i < ACount; ++i) {
    if (i % 6 == 5) {
      AEdit.clear();
      continue;
    }
    char C = "word1"[i % 6];
    QtTypeKeys(&AEdit, std::string(1, C).c_str());
    if (i % 6 == 4 && AEdit.hasSelectedText()) {
      ++ACompleted;
      ALast = AEdit.text().toStdString();
    }
  }
  return NowMs() - AStart;
}

// ---------------------------------------------------------------- 5: masked typing

struct TMaskCase {
  const char* Name;
  TqcEditMaskKind Kind;
  const char* Mask;
  const char* Keys;
  const char* Result;
};

const TMaskCase kMaskCases[] = {
    {"standard mask (999) 000-0000", emkStandard, "(999) 000-0000;1;_", "5551234567", "(555) 123-4567"},
    {"expression [A-Z]{2}\\d{6}", emkRegExpr, "[A-Z]{2}\\d{6}", "AB123456", "AB123456"},
};

// Rounds of typing the case's keys into an emptied editor; counts the rounds
// whose text came out as expected.
double OursMaskTyping(const TMaskCase& ACase, int ARounds, int& AMatched, String& ALast) {
  TForm AForm(nullptr);
  AForm.SetBounds(0, 0, 300, 100);
  AForm.SetBorderStyle(bsNone);
  auto* AEdit = new TqcMaskEdit(&AForm);
  AEdit->SetParent(&AForm);
  AEdit->SetBounds(10, 10, 200, 21);
  AEdit->OwnProperties()->SetMaskKind(ACase.Kind);
  AEdit->OwnProperties()->SetEditMask(ACase.Mask);
  AEdit->OwnProperties()->SetIgnoreMaskBlank(true);
  AForm.Show();
  SetActiveWindow(AForm.Handle());
  AEdit->SetFocus();
  ProcessPendingMessages();
  AMatched = 0;
  double ATotal = 0;
  for (int r = 0; r < ARounds; ++r) {
    AEdit->SetEditValue(Variant());
    AEdit->SetSelStart(0);
    ProcessPendingMessages();
    double AStart = NowMs();
    for (const char* P = ACase.Keys; *P; ++P) {
      // Through the display like a typed key: key down (with Shift for a
      // capital), the queue's translation to a character, key up.
      bool ACapital = *P >= 'A' && *P <= 'Z';
      InputKeyStroke(Word(*P), ACapital ? std::vector<Word>{VK_SHIFT} : std::vector<Word>{});
      ProcessPendingMessages();
    }
    ATotal += NowMs() - AStart;
    ALast = AEdit->InnerText();
    if (ALast == ACase.Result) ++AMatched;
  }
  return ATotal;
}

double QtMaskTyping(const TMaskCase& ACase, int ARounds, int& AMatched, String& ALast) {
  QLineEdit AEdit;
  QRegularExpressionValidator AValidator(QRegularExpression("[A-Z]{2}\\d{6}"));
  if (ACase.Kind == emkStandard) AEdit.setInputMask("(999) 000-0000;_");
  else AEdit.setValidator(&AValidator);
  AEdit.resize(200, 21);
  AEdit.show();
  AEdit.activateWindow();
  AEdit.setFocus();
  QCoreApplication::processEvents();
  AMatched = 0;
  double ATotal = 0;
  for (int r = 0; r < ARounds; ++r) {
    AEdit.clear();
    AEdit.setCursorPosition(0);
    QCoreApplication::processEvents();
    double AStart = NowMs();
    for (const char* P = ACase.Keys; *P; ++P) {
      int AKey = *P >= '0' && *P <= '9' ? Qt::Key_0 + (*P - '0') : Qt::Key_A + (*P - 'A');
      const QString AText = QString(QChar(*P));
      QCoreApplication::postEvent(&AEdit, new QKeyEvent(QEvent::KeyPress, AKey, Qt::NoModifier, AText));
      QCoreApplication::postEvent(&AEdit, new QKeyEvent(QEvent::KeyRelease, AKey, Qt::NoModifier, AText));
      QCoreApplication::processEvents();
    }
    ATotal += NowMs() - AStart;
    ALast = AEdit.text().toStdString();
    if (ALast == ACase.Result) ++AMatched;
  }
  return ATotal;
}

// ---------------------------------------------------------------- combo box

// A combo box of AItems items: the list opened by Alt+Down through the queue
// until it is painted, then closed by Escape, first and then ARepeats times
// (median); and Page Down pressed APages times in the open list.
struct TComboFigures {
  double First = 0, RepeatedMedian = 0, PageDowns = 0;
  String Chosen;
};

double Median(std::vector<double> AValues) {
  if (AValues.empty()) return 0;
  std::sort(AValues.begin(), AValues.end());
  return AValues[AValues.size() / 2];
}

String ComboItem(int i) { return "operator choice " + std::to_string(i); }

TComboFigures OursCombo(int AItems, int ARepeats, int APages) {
  TComboFigures AResult;
  TForm AForm(nullptr);
  AForm.SetBounds(0, 0, 400, 300);
  AForm.SetBorderStyle(bsNone);
  auto* ACombo = new TqcComboBox(&AForm);
  ACombo->SetParent(&AForm);
  ACombo->SetBounds(10, 10, 200, 21);
  TStrings* AList = ACombo->Properties()->Items();
  AList->BeginUpdate();
  for (int i = 0; i < AItems; ++i) AList->Add(ComboItem(i));
  AList->EndUpdate();
  AForm.Show();
  SetActiveWindow(AForm.Handle());
  ACombo->SetFocus();
  ProcessPendingMessages();
  auto AOpenClose = [&] {
    double AStart = NowMs();
    InputKeyStroke(VK_DOWN, {VK_MENU});
    ProcessPendingMessages();
    if (TqcCustomEditPopupWindow* APopup = ACombo->PopupWindowIfMade()) UpdateWindow(APopup->Handle());
    double ATime = NowMs() - AStart;
    TRect AUnpainted;
    if (!ACombo->DroppedDown() || GetUpdateRect(ACombo->ListBox()->Handle(), &AUnpainted, false))
      std::printf("  (ours: the list did not open or was not painted)\n");
    InputKeyStroke(VK_ESCAPE);
    ProcessPendingMessages();
    return ATime;
  };
  AResult.First = AOpenClose();
  std::vector<double> ATimes;
  for (int i = 0; i < ARepeats; ++i) ATimes.push_back(AOpenClose());
  AResult.RepeatedMedian = Median(ATimes);
  InputKeyStroke(VK_DOWN, {VK_MENU});
  ProcessPendingMessages();
  double AStart = NowMs();
  for (int i = 0; i < APages; ++i) {
    InputKeyStroke(VK_NEXT);
    ProcessPendingMessages();
  }
  AResult.PageDowns = NowMs() - AStart;
  InputKeyStroke(VK_RETURN);
  ProcessPendingMessages();
  AResult.Chosen = ACombo->Text();
  return AResult;
}

TComboFigures QtCombo(int AItems, int ARepeats, int APages) {
  TComboFigures AResult;
  QWidget AWindow;
  AWindow.resize(400, 300);
  QComboBox ACombo(&AWindow);
  ACombo.setGeometry(10, 10, 200, 21);
  QStringList AList;
  for (int i = 0; i < AItems; ++i) AList << QString::fromStdString(ComboItem(i));
  ACombo.addItems(AList);
  AWindow.show();
  QApplication::processEvents();
  auto AOpenClose = [&] {
    double AStart = NowMs();
    ACombo.showPopup();
    QApplication::processEvents();
    ACombo.view()->viewport()->repaint();
    double ATime = NowMs() - AStart;
    ACombo.hidePopup();
    QApplication::processEvents();
    return ATime;
  };
  AResult.First = AOpenClose();
  std::vector<double> ATimes;
  for (int i = 0; i < ARepeats; ++i) ATimes.push_back(AOpenClose());
  AResult.RepeatedMedian = Median(ATimes);
  ACombo.showPopup();
  QApplication::processEvents();
  QWidget* AView = ACombo.view();
  double AStart = NowMs();
  for (int i = 0; i < APages; ++i) {
    QKeyEvent APress(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
    QCoreApplication::sendEvent(AView, &APress);
    QKeyEvent ARelease(QEvent::KeyRelease, Qt::Key_PageDown, Qt::NoModifier);
    QCoreApplication::sendEvent(AView, &ARelease);
    QApplication::processEvents();
    ACombo.view()->viewport()->repaint();
  }
  AResult.PageDowns = NowMs() - AStart;
  QKeyEvent AEnter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QCoreApplication::sendEvent(AView, &AEnter);
  QApplication::processEvents();
  AResult.Chosen = ACombo.currentText().toStdString();
  return AResult;
}

void RunCombo(double AScale) {
  const int AItems = 10000, ARepeats = std::max(int(20 * AScale), 1), APages = 100;
  TComboFigures AOurs = OursCombo(AItems, ARepeats, APages);
  TComboFigures AQt = QtCombo(AItems, ARepeats, APages);
  Report("combo of 10,000 items opened, first", 1, AOurs.First, AQt.First);
  Report("combo of 10,000 items opened, repeated (median)", 1, AOurs.RepeatedMedian, AQt.RepeatedMedian);
  Report("Page Down in the open list", APages, AOurs.PageDowns, AQt.PageDowns);
  std::printf("  chosen after the pages: ours \"%s\", Qt \"%s\"\n", AOurs.Chosen.c_str(), AQt.Chosen.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  double AScale = argc > 1 ? std::atof(argv[1]) : 1.0;
  if (AScale <= 0) AScale = 1.0;
  const std::string AOnly = argc > 2 ? argv[2] : "";
  auto ARuns = [&](const char* APart) { return AOnly.empty() || AOnly == APart; };
  const int ACells = int(10000 * AScale), ATyped = int(1000 * AScale);
  qInstallMessageHandler(QuietQtNotes);
  SetAntialiasing(false);
  UseWidgetsDisplay();
  Application();
  qcInitializeEdit();
  QApplication::setStyle(QStyleFactory::create("Fusion"));
  std::printf("editors benchmark: offscreen display, antialiasing off, Qt's Fusion style\n");

  if (ARuns("cycle")) {
    int AOurs = 0, AQt = 0;
    double AOursMs = OursEditCycle(ACells, false, AOurs);
    double AQtMs = QtDelegateCycle(ACells, AQt);
    Report("edit cycle, kept editor per column", ACells, AOursMs, AQtMs);
    std::printf("  values read back as typed: ours %d, Qt %d\n", AOurs, AQt);
  }
  if (ARuns("create")) {
    int AOurs = 0, AQt = 0;
    double AOursMs = OursEditCycle(ACells, true, AOurs);
    double AQtMs = QtLineEditCycle(ACells, AQt);
    Report("edit cycle, editor made for every cell", ACells, AOursMs, AQtMs);
    std::printf("  values read back as typed: ours %d, Qt %d\n", AOurs, AQt);
  }
  if (ARuns("paint")) {
    long AOurs = 0, AQt = 0;
    double AOursMs = OursPaintCells(ACells, AOurs);
    double AQtMs = QtPaintCells(ACells, AQt);
    double AFloor = QtDrawTextFloor(ACells);
    Report("cells painted and measured without windows", ACells, AOursMs, AQtMs);
    std::printf("  summed widths: ours %ld, Qt %ld; QPainter::drawText alone %.1f ms\n", AOurs, AQt, AFloor);
  }
  if (ARuns("type")) {
    int AOurs = 0, AQt = 0;
    String AOursLast, AQtLast;
    double AOursMs = OursTyping(ATyped, AOurs, AOursLast);
    double AQtMs = QtTyping(ATyped, AQt, AQtLast);
    Report("characters typed over 10,000 lookup items", ATyped, AOursMs, AQtMs);
    std::printf("  words completed: ours %d, Qt %d (last \"%s\", \"%s\")\n", AOurs, AQt, AOursLast.c_str(),
                AQtLast.c_str());
  }
  if (ARuns("mask")) {
    qcInitializeMaskEdit();
    const int ARounds = int(300 * AScale);
    for (const TMaskCase& ACase : kMaskCases) {
      int AOurs = 0, AQt = 0;
      String AOursLast, AQtLast;
      double AOursMs = OursMaskTyping(ACase, ARounds, AOurs, AOursLast);
      double AQtMs = QtMaskTyping(ACase, ARounds, AQt, AQtLast);
      int AKeys = ARounds * int(std::strlen(ACase.Keys));
      Report((String("keys typed, ") + ACase.Name).c_str(), AKeys, AOursMs, AQtMs);
      std::printf("  rounds that read back \"%s\": ours %d, Qt %d of %d (last texts \"%s\", \"%s\")\n", ACase.Result,
                  AOurs, AQt, ARounds, AOursLast.c_str(), AQtLast.c_str());
    }
    qcFinalizeMaskEdit();
  }
  if (ARuns("combo")) RunCombo(AScale);
  qcFinalizeEdit();
  qcFinalizeControlLibrary();
  return 0;
}
