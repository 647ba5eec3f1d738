// The card and banded views beside Qt's item views, in one run on the
// offscreen display at 1280 x 800.
//
// Cards: 100,000 generated records of eight fields shown as cards of eight
// rows (caption and value) in the vertical layout, beside a QListView in
// icon mode with uniform item sizes of our card's size and a delegate that
// paints the same eight caption-value lines and a frame. Measured, the best
// of the repeats:
//
// 1. first paint: from binding the data to the end of the first full paint;
// 2. paging down to the last record: Page Down pressed from the first record
//    until the last one is focused, each press painted (the total, the
//    presses and the mean per press); Qt's list moves its current item by
//    the items its viewport shows whole (read from its own layout) and
//    scrolls to it, since its own Page Down in icon mode moves by one line;
//    its posted paints (the scroll bar) are done in each press, as ours are.
//
// Both lay the same cards out alike (six across, five rows shown whole), so
// both page by the same count. The cards shown whole, the presses and the
// record focused at the end are printed for both, so a fast figure cannot
// come from keys that did nothing or from pages of other sizes. The banded half comes from
// grid_views_banded.h and prints its own lines.
//
//   qm_bench_grid-views [--records N] [--repeat R] [--presses N] [--part cards|banded]
//
// --presses stops paging after N presses and --part runs one half only: both
// for profiling a few steps under valgrind.
#include <QAbstractListModel>
#include <QApplication>
#include <QFontDatabase>
#include <QListView>
#include <QScrollBar>
#include <QPainter>
#include <QStyleFactory>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "editors/qcEditors.h"
#include "editors/qcTextEdit.h"
#include "grid/qcGrid.h"
#include "grid/qcGridCardView.h"
#include "grid/qcGridCardViewInfo.h"
#include "grid_bench_support.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/Windows.h"

#if __has_include("grid_views_banded.h")
#include "grid_views_banded.h"
#define QM_GRID_VIEWS_BANDED 1
#endif

namespace {

using namespace gridbench;

const int kWidth = 1280, kHeight = 800, kFields = 8;
const char* const kCaptions[kFields] = {"Code", "Name", "City", "Relay", "Address", "Since", "Port", "Notes"};

// The value of a field of a record: texts of 4 to 20 characters.
std::string TextOf(int r, int c) {
  std::string s = std::string(kCaptions[c]).substr(0, 2) + "-" + std::to_string(r);
  size_t length = 4 + size_t((r * 7 + c * 5) % 17);
  while (s.size() < length) s += char('a' + (r + c + int(s.size())) % 26);
  return s;
}

struct TFigures {
  double FirstPaint = 1e300, Paging = 1e300;
  int Presses = 0, Focused = -1;
  void Keep(const TFigures& o) {
    FirstPaint = std::min(FirstPaint, o.FirstPaint);
    Paging = std::min(Paging, o.Paging);
    Presses = o.Presses;
    Focused = o.Focused;
  }
};

void Report(const char* AName, const char* AUnit, double AOurs, double AQt) {
  std::printf("  %-44s ours %9.3f %s   Qt %9.3f %s   ours/Qt %.2f\n", AName, AOurs, AUnit, AQt, AUnit,
              AQt > 0 ? AOurs / AQt : 0.0);
}

// ---------------------------------------------------------------- ours

class TBenchSource : public TqcCustomDataSource {
public:
  explicit TBenchSource(int ACount) : FCount(ACount) {}
  String ClassName() const override { return "TBenchSource"; }
  int GetRecordCount() override { return FCount; }
  Variant GetValue(TqcDataRecordHandle ARecord, TqcDataItemHandle AItem) override {
    return Variant(TextOf(int(ARecord), int(AItem)));
  }

private:
  int FCount;
};

void Pump() { ProcessPendingMessages(); }

// The measured steps stand apart (and are never inlined) so that a profiler
// can collect them alone: valgrind --toggle-collect='*OurCardsFirstPaint*'.
[[gnu::noinline]] double OurCardsFirstPaint(TqcGridCardView* AView, TBenchSource& ASource) {
  double t0 = NowMs();
  AView->TqcCustomGridView::DataController()->SetCustomDataSource(&ASource);
  Pump();
  return NowMs() - t0;
}

[[gnu::noinline]] double OurCardsPaging(TqcCustomDataController* ADataController, int ARecords, int AMaxPresses,
                                        int& APresses) {
  double t0 = NowMs();
  while (ADataController->GetFocusedRowIndex() != ARecords - 1 && APresses < AMaxPresses) {
    InputKeyStroke(VK_NEXT);
    Pump();
    ++APresses;
  }
  return NowMs() - t0;
}

TFigures RunOurCards(int ARecords, int AMaxPresses, TSize& ACardSize, int& APage) {
  TFigures f;
  TForm form(nullptr);
  form.SetBorderStyle(bsNone);
  form.SetBounds(0, 0, kWidth, kHeight);
  auto* grid = new TqcGrid(&form);
  grid->SetParent(&form);
  grid->SetBounds(0, 0, kWidth, kHeight);
  auto* view = qcCreateGridView<TqcGridCardView>(&form);
  view->SetLayoutDirection(ldVertical);
  for (int c = 0; c < kFields; ++c) {
    TqcGridCardViewRow* row = view->CreateRow();
    row->SetCaption(kCaptions[c]);
    row->SetPropertiesClass(qcEditPropertiesClass<TqcTextEditProperties>());
    row->DataBinding()->SetValueTypeClass(qcValueType<TqcStringValueType>());
  }
  grid->RootLevel()->Add()->SetGridView(view);
  form.Show();
  Pump();
  SetActiveWindow(form.Handle());
  Pump();
  TBenchSource source(ARecords);

  f.FirstPaint = OurCardsFirstPaint(view, source);
  TqcGridCardsViewInfo* cards = view->ViewInfo()->CardsViewInfo();
  if (TqcGridCardViewInfo* card = cards->FindCard(0)) ACardSize = TSize{card->Bounds.Width(), card->Bounds.Height()};
  APage = cards->VisibleCount();

  view->Site()->SetFocus();
  TqcCustomDataController* dc = view->TqcCustomGridView::DataController();
  dc->ChangeFocusedRowIndex(0);
  Pump();
  f.Paging = OurCardsPaging(dc, ARecords, AMaxPresses, f.Presses);
  f.Focused = dc->GetFocusedRowIndex();
  dc->SetCustomDataSource(nullptr);
  return f;
}

// ---------------------------------------------------------------- Qt

class TQtModel : public QAbstractListModel {
public:
  explicit TQtModel(int ARecords) : FRecords(ARecords) {}
  int rowCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : FRecords; }
  QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::DisplayRole) return QVariant();
    return index.row();
  }

private:
  int FRecords;
};

// Eight caption-value lines in a frame, the record's values made on demand
// as ours are.
class TQtCardDelegate : public QStyledItemDelegate {
public:
  TQtCardDelegate(const QSize& ASize, int ALineHeight, int ACaptionWidth)
      : FSize(ASize), FLineHeight(ALineHeight), FCaptionWidth(ACaptionWidth) {}
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return FSize; }
  void paint(QPainter* APainter, const QStyleOptionViewItem& AOption, const QModelIndex& AIndex) const override {
    int record = AIndex.data().toInt();
    QRect r = AOption.rect;
    bool selected = AOption.state & QStyle::State_Selected;
    APainter->fillRect(r, AOption.palette.button());
    QRect inner = r.adjusted(2, 2, -2, -2);
    APainter->fillRect(inner, selected ? AOption.palette.highlight() : AOption.palette.base());
    for (int c = 0; c < kFields; ++c) {
      QRect line(inner.left(), inner.top() + c * FLineHeight, inner.width(), FLineHeight);
      APainter->setPen(AOption.palette.text().color());
      APainter->drawText(line.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, QString(kCaptions[c]) + ":");
      APainter->setPen(selected ? AOption.palette.highlightedText().color() : AOption.palette.text().color());
      APainter->drawText(line.adjusted(FCaptionWidth + 2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter,
                         QString::fromStdString(TextOf(record, c)));
    }
  }

private:
  QSize FSize;
  int FLineHeight;
  int FCaptionWidth;
};

[[gnu::noinline]] double QtCardsFirstPaint(QListView& AList, TQtModel& AModel) {
  double t0 = NowMs();
  AList.setModel(&AModel);
  AList.viewport()->repaint();
  QApplication::processEvents();
  // the list shows its scroll bar a turn of the event loop later; ours
  // paints its own in the first paint, so Qt's first paint ends with it
  for (int i = 0; i < 10 && !AList.verticalScrollBar()->isVisible(); ++i) QApplication::processEvents();
  QApplication::processEvents();
  return NowMs() - t0;
}

// Page Down of an icon-mode list moves by a line of items, not a page: the
// current item moves by pages of APage items, what the viewport shows whole,
// as ours does.
[[gnu::noinline]] double QtCardsPaging(QListView& AList, TQtModel& AModel, int ARecords, int APage, int AMaxPresses,
                                       int& APresses) {
  double t0 = NowMs();
  while (AList.currentIndex().row() != ARecords - 1 && APresses < AMaxPresses) {
    // as ours: to the last item shown whole, then a page further each time
    int current = AList.currentIndex().row();
    QModelIndex next = AModel.index(std::min(ARecords - 1, ((current + 1) / APage + 1) * APage - 1), 0);
    AList.setCurrentIndex(next);
    AList.scrollTo(next);
    AList.viewport()->repaint();
    // the moved scroll bar paints too, as ours does in its press
    QApplication::processEvents();
    ++APresses;
  }
  return NowMs() - t0;
}

TFigures RunQt(int ARecords, int AMaxPresses, const QFont& AFont, const TSize& ACardSize, int& APage) {
  TFigures f;
  QListView list;
  list.setFont(AFont);
  list.setViewMode(QListView::IconMode);
  list.setFlow(QListView::LeftToRight);
  list.setWrapping(true);
  list.setResizeMode(QListView::Adjust);
  list.setMovement(QListView::Static);
  list.setUniformItemSizes(true);
  list.setSpacing(7);
  int lineHeight = QFontMetrics(AFont).height() + 4;
  TQtCardDelegate delegate(QSize(ACardSize.cx, std::max(ACardSize.cy, kFields * lineHeight + 4)), lineHeight, 60);
  list.setItemDelegate(&delegate);
  list.resize(kWidth, kHeight);
  list.show();
  QApplication::processEvents();
  TQtModel model(ARecords);

  f.FirstPaint = QtCardsFirstPaint(list, model);

  list.setFocus();
  list.setCurrentIndex(model.index(0, 0));
  QApplication::processEvents();
  // the items the viewport shows whole from the top, read from the list's
  // own layout
  APage = 0;
  while (APage < ARecords && list.viewport()->rect().contains(list.visualRect(model.index(APage, 0)))) ++APage;
  f.Paging = QtCardsPaging(list, model, ARecords, std::max(1, APage), AMaxPresses, f.Presses);
  f.Focused = list.currentIndex().row();
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  const TBenchArgs args = ReadBenchArgs(argc, argv, "--records", 100000);
  const int records = args.Count, repeat = args.Repeat;
  int maxPresses = records;
  bool cards = true, banded = true;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--presses")) maxPresses = std::max(1, std::atoi(argv[i + 1]));
    if (!std::strcmp(argv[i], "--part")) {
      cards = !std::strcmp(argv[i + 1], "cards");
      banded = !std::strcmp(argv[i + 1], "banded");
    }
  }
  StartGridBench();
  qcInitializeEditors();
  qcInitializeGridCardView();

  const QFont font = GridFont();
  std::printf("grid views benchmark: %d records, best of %d, offscreen %dx%d, font %s %d px\n", records, repeat, kWidth,
              kHeight, font.family().toStdString().c_str(), font.pixelSize());

  if (cards) {
    std::printf("card view (%d rows per card, vertical layout) beside QListView in icon mode:\n", kFields);
    TFigures ours, qt;
    TSize card{200, 8 * 20};
    int ourPage = 0, qtPage = 0;
    for (int r = 0; r < repeat; ++r) {
      ours.Keep(RunOurCards(records, maxPresses, card, ourPage));
      qt.Keep(RunQt(records, maxPresses, font, card, qtPage));
    }
    Report("first paint", "ms", ours.FirstPaint, qt.FirstPaint);
    Report("paging down to the last record", "ms", ours.Paging, qt.Paging);
    Report("paging down, mean per press, painted", "ms", ours.Paging / std::max(1, ours.Presses),
           qt.Paging / std::max(1, qt.Presses));
    std::printf("  cards %dx%d; shown whole: ours %d, Qt %d; presses: ours %d, Qt %d; focused at the end: ours %d, Qt %d\n",
                int(card.cx), int(card.cy), ourPage, qtPage, ours.Presses, qt.Presses, ours.Focused, qt.Focused);
    // the card figures show before the banded half starts
    std::fflush(stdout);
  }

#ifdef QM_GRID_VIEWS_BANDED
  if (banded) gridviewsbanded::RunBandedBench(records, repeat, font);
#else
  (void)banded;
  std::printf("banded view: not built in\n");
#endif
  qcFinalizeGridCardView();
  qcFinalizeEditors();
  return 0;
}
