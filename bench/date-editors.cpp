// The date editor beside a QDateEdit with its calendar popup, in one run on
// the offscreen display, en-US on both sides, the same font:
//
// 1. 1,000 drop-down cycles: a click on the button until the calendar is
//    painted, then Escape;
// 2. 10,000 Page Down presses in the open calendar, each painted (beside the
//    popup's QCalendarWidget);
// 3. 1,000 dates typed key by key (pressed and released) and committed with
//    Enter, every one read back; Qt's section editing skips the separator of
//    a section it has left by itself, so it gets fewer keys (both counted);
// 4. 100,000 texts (short and ISO dates, date words, invalid texts) through
//    the properties' validation, beside QDateEdit's validate and
//    dateTimeFromText.
//
// Each measure is the best of R runs and prints what shows the work was done
// (dates read back, texts accepted), so a fast figure cannot come from
// skipped work.
//
//   qm_bench_date-editors [--repeat R] [--only PART]
//   (R defaults to 3; PART: dropdown, pages, typing or validation)
#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyleFactory>
#include <QValidator>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "controls/qcLibrary.h"
#include "editors/qcCalendar.h"
#include "editors/qcFormats.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/Windows.h"

namespace {

double NowMs() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void Report(const char* what, int count, double ours, double qt) {
  std::printf("%-44s %7d  ours %9.1f ms (%8.2f us each)  Qt %9.1f ms (%8.2f us each)  ratio %.2f\n", what, count,
              ours, 1000.0 * ours / count, qt, 1000.0 * qt / count, ours / qt);
}

void QuietQtNotes(QtMsgType, const QMessageLogContext&, const QString&) {}

// The best time of ARepeat runs of ARun (each returns its own time).
double Best(int ARepeat, const std::function<double()>& ARun) {
  double ABest = 1e300;
  for (int i = 0; i < ARepeat; ++i) ABest = std::min(ABest, ARun());
  return ABest;
}

const int kEditW = 180, kEditH = 21;
const char* const kFontFamily = "DejaVu Sans";
const int kFontSize = 8;

// ---------------------------------------------------------------- ours

struct TOurs {
  TForm Form{nullptr};
  TqcDateEdit* Edit = nullptr;

  TOurs() {
    Form.SetBounds(0, 0, 400, 300);
    Form.SetBorderStyle(bsNone);
    Form.Font().SetName(kFontFamily);
    Form.Font().SetSize(kFontSize);
    Edit = new TqcDateEdit(&Form);
    Edit->SetParent(&Form);
    Edit->SetBounds(10, 10, kEditW, kEditH);
    Edit->Properties()->SetShowTime(false);
    // the popup's own modal loop would keep this loop from measuring it
    Edit->PopupWindow()->ModalMode = false;
    Edit->SetDate(EncodeDate(2024, 3, 15));
    Form.Show();
    SetActiveWindow(Form.Handle());
    Edit->SetFocus();
    ProcessPendingMessages();
  }
  HWND PopupHandle() { return Edit->PopupWindowIfMade() ? Edit->PopupWindowIfMade()->Handle() : nullptr; }
  bool Painted() {
    TRect AUnpainted;
    return Edit->DroppedDown() && !GetUpdateRect(PopupHandle(), &AUnpainted, false) &&
           !GetUpdateRect(Edit->Calendar()->Handle(), &AUnpainted, false);
  }
  void ClickButton() {
    const TRect R = Edit->EditViewInfo()->Buttons(0)->Bounds;
    const LPARAM P = MAKELPARAM((R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2);
    PostMessage(Edit->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, P);
    PostMessage(Edit->Handle(), WM_LBUTTONUP, 0, P);
  }

  double DropDowns(int ACount, int& AOpened) {
    AOpened = 0;
    double AStart = NowMs();
    for (int i = 0; i < ACount; ++i) {
      ClickButton();
      ProcessPendingMessages();
      if (HWND APopup = PopupHandle()) UpdateWindow(APopup);
      if (Painted()) ++AOpened;
      InputKeyStroke(VK_ESCAPE);
      ProcessPendingMessages();
    }
    return NowMs() - AStart;
  }

  double PageDowns(int ACount, String& AHeader) {
    Edit->SetDate(EncodeDate(2024, 3, 15));
    ClickButton();
    ProcessPendingMessages();
    double AStart = NowMs();
    for (int i = 0; i < ACount; ++i) {
      InputKeyStroke(VK_NEXT);
      ProcessPendingMessages();
      UpdateWindow(PopupHandle());
    }
    double ATime = NowMs() - AStart;
    AHeader = Edit->Calendar()->HeaderText();
    InputKeyStroke(VK_ESCAPE);
    ProcessPendingMessages();
    return ATime;
  }

  double Typing(const std::vector<String>& ATexts, const std::vector<TDateTime>& ADates, int& AMatched, long& AKeys) {
    AMatched = 0;
    AKeys = 0;
    double AStart = NowMs();
    for (size_t i = 0; i < ATexts.size(); ++i) {
      Edit->SelectAll();
      // Each character as a key pressed and released on the display, as Qt's
      // side gets press and release events.
      for (char C : ATexts[i]) {
        const Word AKey = C == '/' ? Word(VK_DIVIDE) : Word(C);
        InputKey(AKey, true, String(1, C));
        InputKey(AKey, false);
      }
      InputKeyStroke(VK_RETURN);
      AKeys += long(ATexts[i].size()) + 1;
      ProcessPendingMessages();
      if (Edit->Date() == ADates[i]) ++AMatched;
    }
    return NowMs() - AStart;
  }
};

double OursValidation(const std::vector<String>& ATexts, int& AValid) {
  TqcDateEditProperties AProperties;
  AValid = 0;
  double AStart = NowMs();
  for (const String& AText : ATexts) {
    Variant AValue(AText);
    String AErrorText;
    bool AError = false;
    AProperties.ValidateDisplayValue(AValue, AErrorText, AError, nullptr);
    if (!AError) ++AValid;
  }
  return NowMs() - AStart;
}

// ---------------------------------------------------------------- Qt

// Reaches QDateEdit's parsing for the validation figure.
class TQtDateEdit : public QDateEdit {
public:
  using QDateEdit::QDateEdit;
  bool Accepts(QString AText) {
    int APos = 0;
    return validate(AText, APos) == QValidator::Acceptable && dateTimeFromText(AText).isValid();
  }
};

struct TQt {
  QWidget Window;
  TQtDateEdit* Edit = nullptr;

  TQt() {
    Window.resize(400, 300);
    Window.setFont(QFont(kFontFamily, kFontSize));
    Edit = new TQtDateEdit(QDate(2024, 3, 15), &Window);
    Edit->setDisplayFormat("M/d/yyyy");
    Edit->setCalendarPopup(true);
    Edit->setGeometry(10, 10, kEditW, kEditH);
    Window.show();
    Edit->setFocus();
    QApplication::processEvents();
  }
  QCalendarWidget* Calendar() { return Edit->calendarWidget(); }
  void ClickButton() {
    const QPoint P(Edit->width() - 8, Edit->height() / 2);
    QMouseEvent APress(QEvent::MouseButtonPress, P, Edit->mapToGlobal(P), Qt::LeftButton, Qt::LeftButton,
                       Qt::NoModifier);
    QCoreApplication::sendEvent(Edit, &APress);
    QMouseEvent ARelease(QEvent::MouseButtonRelease, P, Edit->mapToGlobal(P), Qt::LeftButton, Qt::NoButton,
                         Qt::NoModifier);
    QCoreApplication::sendEvent(Edit, &ARelease);
  }
  void SendKey(QWidget* ATarget, int AKey, const QString& AText = QString()) {
    QKeyEvent APress(QEvent::KeyPress, AKey, Qt::NoModifier, AText);
    QCoreApplication::sendEvent(ATarget, &APress);
    QKeyEvent ARelease(QEvent::KeyRelease, AKey, Qt::NoModifier, AText);
    QCoreApplication::sendEvent(ATarget, &ARelease);
  }
  QWidget* CalendarView() {
    auto* AView = Calendar()->findChild<QAbstractItemView*>();
    return AView ? static_cast<QWidget*>(AView) : Calendar();
  }

  double DropDowns(int ACount, int& AOpened) {
    AOpened = 0;
    double AStart = NowMs();
    for (int i = 0; i < ACount; ++i) {
      ClickButton();
      QApplication::processEvents();
      if (Calendar()->isVisible()) {
        Calendar()->repaint();
        ++AOpened;
      }
      SendKey(CalendarView(), Qt::Key_Escape);
      QApplication::processEvents();
    }
    return NowMs() - AStart;
  }

  double PageDowns(int ACount, String& AHeader) {
    Edit->setDate(QDate(2024, 3, 15));
    ClickButton();
    QApplication::processEvents();
    QWidget* AView = CalendarView();
    double AStart = NowMs();
    for (int i = 0; i < ACount; ++i) {
      SendKey(AView, Qt::Key_PageDown);
      QApplication::processEvents();
      Calendar()->repaint();
    }
    double ATime = NowMs() - AStart;
    AHeader = QLocale(QLocale::English).monthName(Calendar()->monthShown()).toStdString() + " " +
              std::to_string(Calendar()->yearShown());
    SendKey(AView, Qt::Key_Escape);
    QApplication::processEvents();
    return ATime;
  }

  // QDateEdit edits section by section: the typing starts in the month, as
  // after a click on it, and a section it has already left because no further
  // digit fits (the month after "2") takes no separator, or the separator
  // would skip the next section too. It is sent at most the keys ours is.
  double Typing(const std::vector<String>& ATexts, const std::vector<TDateTime>& ADates, int& AMatched, long& AKeys) {
    AMatched = 0;
    AKeys = 0;
    const QDate ABase(1899, 12, 30);
    double AStart = NowMs();
    for (size_t i = 0; i < ATexts.size(); ++i) {
      Edit->setSelectedSection(QDateTimeEdit::MonthSection);
      QDateTimeEdit::Section ASection = Edit->currentSection();
      for (char C : ATexts[i]) {
        if (C == '/') {
          const bool ALeft = Edit->currentSection() != ASection;
          ASection = Edit->currentSection();
          if (ALeft) continue;
        }
        SendKey(Edit, C == '/' ? int(Qt::Key_Slash) : int(Qt::Key_0) + (C - '0'), QString(QChar(C)));
        ++AKeys;
        if (C == '/') ASection = Edit->currentSection();
      }
      SendKey(Edit, Qt::Key_Return);
      ++AKeys;
      QApplication::processEvents();
      if (ABase.daysTo(Edit->date()) == qint64(ADates[i])) ++AMatched;
    }
    return NowMs() - AStart;
  }

  double Validation(const std::vector<String>& ATexts, int& AValid) {
    std::vector<QString> ACopies;
    ACopies.reserve(ATexts.size());
    for (const String& AText : ATexts) ACopies.push_back(QString::fromStdString(AText));
    AValid = 0;
    double AStart = NowMs();
    for (const QString& AText : ACopies)
      if (Edit->Accepts(AText)) ++AValid;
    return NowMs() - AStart;
  }
};

// The texts of the validation figure: short and ISO dates, date words, invalid texts.
std::vector<String> ValidationTexts(int ACount) {
  const char* const kWords[] = {"today", "tomorrow+2", "yesterday", "eom"};
  const char* const kInvalid[] = {"2/31/2024", "13/1/2024", "hello", "99:99:99", "1e400"};
  std::vector<String> ATexts;
  ATexts.reserve(size_t(ACount));
  for (int i = 0; i < ACount; ++i) {
    const TDateTime ADate = EncodeDate(2000, 1, 1) + i % 9000;
    switch (i % 4) {
      case 0: ATexts.push_back(FormatDateTime("m/d/yyyy", ADate)); break;
      case 1: ATexts.push_back(FormatDateTime("yyyy-mm-dd", ADate)); break;
      case 2: ATexts.push_back(kWords[i / 4 % 4]); break;
      default: ATexts.push_back(kInvalid[i / 4 % 5]); break;
    }
  }
  return ATexts;
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  int ARepeat = 3;
  std::string AOnly;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--repeat") == 0) ARepeat = std::max(1, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--only") == 0) AOnly = argv[i + 1];
  }
  auto ARuns = [&](const char* APart) { return AOnly.empty() || AOnly == APart; };
  qInstallMessageHandler(QuietQtNotes);
  SetAntialiasing(false);
  UseWidgetsDisplay();
  Application();
  FormatSettings() = TFormatSettings();  // en-US
  qcFormatController()->GetFormats();
  qcInitializeEdit();
  qcInitializeCalendar();
  QApplication::setStyle(QStyleFactory::create("Fusion"));
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  std::printf("date editors benchmark: offscreen display, en-US, %s %dpt, Qt's Fusion style, best of %d\n",
              kFontFamily, kFontSize, ARepeat);

  TOurs AOurs;
  TQt AQt;
  if (ARuns("dropdown")) {
    const int ACount = 1000;
    int AOursOpened = 0, AQtOpened = 0;
    double AOursMs = Best(ARepeat, [&] { return AOurs.DropDowns(ACount, AOursOpened); });
    double AQtMs = Best(ARepeat, [&] { return AQt.DropDowns(ACount, AQtOpened); });
    Report("drop-down cycles (click, painted, Escape)", ACount, AOursMs, AQtMs);
    std::printf("  opened and painted: ours %d, Qt %d of %d\n", AOursOpened, AQtOpened, ACount);
  }
  if (ARuns("pages")) {
    const int ACount = 10000;
    String AOursHeader, AQtHeader;
    double AOursMs = Best(ARepeat, [&] { return AOurs.PageDowns(ACount, AOursHeader); });
    double AQtMs = Best(ARepeat, [&] { return AQt.PageDowns(ACount, AQtHeader); });
    Report("Page Down in the open calendar, painted", ACount, AOursMs, AQtMs);
    std::printf("  month shown at the end: ours \"%s\", Qt \"%s\"\n", AOursHeader.c_str(), AQtHeader.c_str());
  }
  if (ARuns("typing")) {
    const int ACount = 1000;
    std::vector<String> ATexts;
    std::vector<TDateTime> ADates;
    for (int i = 0; i < ACount; ++i) {
      ADates.push_back(EncodeDate(2020, 1, 1) + i);
      ATexts.push_back(FormatDateTime("m/d/yyyy", ADates.back()));
    }
    int AOursMatched = 0, AQtMatched = 0;
    long AOursKeys = 0, AQtKeys = 0;
    double AOursMs = Best(ARepeat, [&] { return AOurs.Typing(ATexts, ADates, AOursMatched, AOursKeys); });
    double AQtMs = Best(ARepeat, [&] { return AQt.Typing(ATexts, ADates, AQtMatched, AQtKeys); });
    Report("dates typed key by key, Enter", ACount, AOursMs, AQtMs);
    std::printf("  dates read back as typed: ours %d, Qt %d of %d; keys sent: ours %ld, Qt %ld\n", AOursMatched,
                AQtMatched, ACount, AOursKeys, AQtKeys);
  }
  if (ARuns("validation")) {
    const int ACount = 100000;
    const std::vector<String> ATexts = ValidationTexts(ACount);
    int AOursValid = 0, AQtValid = 0;
    double AOursMs = Best(ARepeat, [&] { return OursValidation(ATexts, AOursValid); });
    double AQtMs = Best(ARepeat, [&] { return AQt.Validation(ATexts, AQtValid); });
    Report("texts through validation", ACount, AOursMs, AQtMs);
    std::printf("  texts taken as dates: ours %d, Qt %d of %d (Qt reads no date words nor ISO dates)\n", AOursValid,
                AQtValid, ACount);
  }
  qcFinalizeCalendar();
  qcFinalizeEdit();
  qcFinalizeControlLibrary();
  return 0;
}
