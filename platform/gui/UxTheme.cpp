// Visual styles: one table of (class, part) entries, each with its sizes,
// content margin, transparency and drawing. Drawing uses Qt's Fusion style
// primitives where Qt has one and our own shapes where it has none, so the
// themed look is the same on every machine.
#include "UxTheme.h"

#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>

#include <map>

#include "private/DCInternal.h"
#include "Windows.h"

using namespace qmgui;

namespace {

// Gates OpenThemeData and the "is it active" questions. Handles that are already open keep working
// when it turns false.
bool g_active = true;
// Stored and handed back by the two functions for it; no drawing here consults it.
DWORD g_appProperties = 3;

// The style needs a running application, hence EnsureDisplay before creation. One instance is kept
// and shared by all drawing.
QStyle* Fusion() {
  static QStyle* s = nullptr;
  if (!s) {
    EnsureDisplay();
    s = QStyleFactory::create("Fusion");
  }
  return s;
}

// One palette for every drawing: Fusion caches its drawn pieces by the
// palette's key, which a palette made anew each time would never hit.
const QPalette& Pal() {
  // Allocated once and not freed, so the reference stays valid even during program exit. Code that
  // needs a changed palette alters its own copy.
  static const QPalette* p = new QPalette(Fusion()->standardPalette());
  return *p;
}

// What a state number means, by the four usual groups (normal, hot, pressed, disabled).
struct TStateBits {
  // With every flag false this is the normal, enabled look.
  bool hot = false, pressed = false, disabled = false, checked = false, mixed = false, focused = false;
};

// A group box has two states of its own: normal (1) and disabled (2).
constexpr int kUxThemeGroupBoxDisabled = 2;

// States count from 1 in groups of four, so the remainder gives the look and the group is left to
// the caller. State 7 gives (7 - 1) % 4 = 2, pressed; state 5 gives 0, normal.
TStateBits Bits4(int state) {
  TStateBits b;
  int s = (state - 1) % 4;
  b.hot = s == 1;
  b.pressed = s == 2;
  b.disabled = s == 3;
  return b;
}

// Sets exactly one of On, NoChange and Off, with checked winning over mixed, and exactly one of
// Sunken and Raised.
QStyle::State QtState(const TStateBits& b) {
  QStyle::State st = QStyle::State_None;
  if (!b.disabled) st |= QStyle::State_Enabled;
  if (b.hot) st |= QStyle::State_MouseOver;
  st |= b.pressed ? QStyle::State_Sunken : QStyle::State_Raised;
  if (b.checked) st |= QStyle::State_On;
  else if (b.mixed) st |= QStyle::State_NoChange;
  else st |= QStyle::State_Off;
  if (b.focused) st |= QStyle::State_HasFocus;
  return st;
}

// The option's class matters: the style casts an option to the type an element needs and may draw
// nothing for a plain one. Callers therefore name the class and add its own fields afterwards.
template <class O> O Opt(const QRect& r, const TStateBits& b) {
  O o;
  o.rect = r;
  o.state = QtState(b);
  o.palette = Pal();
  // the style takes its colours from the palette's current group: a disabled
  // part draws in the disabled colours
  if (b.disabled) o.palette.setCurrentColorGroup(QPalette::Disabled);
  return o;
}

// For elements that a plain QStyleOption satisfies. Others, such as the check box, build their
// option themselves.
void Primitive(QPainter& p, QStyle::PrimitiveElement e, const QRect& r, const TStateBits& b) {
  auto o = Opt<QStyleOption>(r, b);
  Fusion()->drawPrimitive(e, &o, &p, nullptr);
}

// A disabled menu item under the keyboard: a frame in a pale highlight around it
// on the menu's own ground, so its grey text reads as well as elsewhere.
void DisabledHotFrame(QPainter& p, const QRect& r, const QPalette& pal) {
  p.setPen(pal.color(QPalette::Highlight).lighter(160));
  p.setBrush(Qt::NoBrush);
  // A one-pixel pen draws a rectangle one pixel wider and higher than its size, so the size is cut
  // by one to stay inside r. The other frames in these functions do the same.
  p.drawRect(r.adjusted(0, 0, -1, -1));
}

// The common raised or sunken face under combo buttons, scroll arrows, spin buttons and the track
// bar's thumb as well as push buttons.
void ButtonPanel(QPainter& p, const QRect& r, const TStateBits& b) {
  auto o = Opt<QStyleOptionButton>(r, b);
  Fusion()->drawPrimitive(QStyle::PE_PanelButtonCommand, &o, &p, nullptr);
}

// The arrow takes half the shorter side, but at least 4 pixels: a 17 x 17 button gets 8, a 15 x 10
// one gets 5. It moves a pixel right and down when pressed, to follow the sunken face.
void ArrowIn(QPainter& p, const QRect& r, QStyle::PrimitiveElement arrow, const TStateBits& b) {
  int s = std::max(4, std::min(r.width(), r.height()) / 2);
  QRect a(0, 0, s, s);
  a.moveCenter(r.center());
  if (b.pressed) a.translate(1, 1);
  Primitive(p, arrow, a, b);
}

// ---------------------------------------------------------------- drawing per part

void DrawButtonPart(QPainter& p, const QRect& r, int part, int state) {
  TStateBits b;
  switch (part) {
    case BP_PUSHBUTTON:
      b = Bits4(state);
      // The defaulted state lies past the first four and wraps to normal in Bits4, so the focus
      // flag is what sets it apart.
      b.focused = state == PBS_DEFAULTED;
      ButtonPanel(p, r, b);
      return;
    case BP_RADIOBUTTON:
      b = Bits4(state);
      // Eight states: the first four are unchecked, the next four checked, each group in the order
      // Bits4 reads.
      b.checked = state >= RBS_CHECKEDNORMAL;
      Primitive(p, QStyle::PE_IndicatorRadioButton, r, b);
      return;
    case BP_CHECKBOX:
      b = Bits4(state);
      // Twelve states in three groups: unchecked, checked, mixed. State 10 gives (10 - 1) % 4 = 1,
      // so it draws as mixed and hot.
      b.checked = state >= CBS_CHECKEDNORMAL && state <= CBS_CHECKEDDISABLED;
      b.mixed = state >= CBS_MIXEDNORMAL;
      {
        // Fusion draws a check box only from a button's option
        auto o = Opt<QStyleOptionButton>(r, b);
        Fusion()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &o, &p, nullptr);
      }
      return;
    default: {
      // The group box is the one BUTTON part left for the default branch. Bits4 would read its
      // state 2 as hot, so the state is compared directly.
      b.disabled = state == kUxThemeGroupBoxDisabled;
      auto o = Opt<QStyleOptionFrame>(r, b);
      o.lineWidth = 1;
      Fusion()->drawPrimitive(QStyle::PE_FrameGroupBox, &o, &p, nullptr);
    }
  }
}

// Edit states do not follow the groups of four, so they are compared by name; those not named here
// draw as a plain enabled field.
void DrawEditPart(QPainter& p, const QRect& r, int, int state) {
  TStateBits b;
  b.disabled = state == ETS_DISABLED;
  b.hot = state == ETS_HOT;
  b.focused = state == ETS_FOCUSED;
  auto o = Opt<QStyleOptionFrame>(r, b);
  o.lineWidth = 1;
  // A read-only field stays enabled but takes the window colour as its ground, the same fill
  // GetThemeColor reports for it.
  if (state == ETS_READONLY) o.palette.setColor(QPalette::Base, Pal().color(QPalette::Window));
  Fusion()->drawPrimitive(QStyle::PE_PanelLineEdit, &o, &p, nullptr);
}

// The class has a single part in the table, so the part number is not looked at.
void DrawComboPart(QPainter& p, const QRect& r, int, int state) {
  TStateBits b = Bits4(state);
  ButtonPanel(p, r, b);
  ArrowIn(p, r, QStyle::PE_IndicatorArrowDown, b);
}

void DrawHeaderPart(QPainter& p, const QRect& r, int, int state) {
  TStateBits b = Bits4(state);
  auto o = Opt<QStyleOptionHeader>(r, b);
  // The caller does not say where the section stands in its row, so each is drawn as one with
  // neighbours on both sides.
  o.position = QStyleOptionHeader::Middle;
  Fusion()->drawControl(QStyle::CE_HeaderSection, &o, &p, nullptr);
}

void DrawScrollBarPart(QPainter& p, const QRect& r, int part, int state) {
  QPalette pal = Pal();
  TStateBits b = Bits4(state);
  switch (part) {
    case SBP_ARROWBTN: {
      // The direction is coded in the state, not the part: sixteen states, four each for up, down,
      // left and right. State 11 gives (11 - 1) / 4 = 2, left, and Bits4 makes it pressed.
      static const QStyle::PrimitiveElement arrows[4] = {QStyle::PE_IndicatorArrowUp, QStyle::PE_IndicatorArrowDown,
                                                         QStyle::PE_IndicatorArrowLeft, QStyle::PE_IndicatorArrowRight};
      ButtonPanel(p, r, b);
      ArrowIn(p, r, arrows[std::clamp((state - 1) / 4, 0, 3)], b);
      return;
    }
    case SBP_THUMBBTNHORZ: case SBP_THUMBBTNVERT: {
      // no Qt primitive draws a thumb alone: a framed bar in the button colour
      QColor face = pal.color(QPalette::Button);
      // Bits4 sets at most one of these flags, so the two adjustments do not add up.
      if (b.hot) face = face.lighter(106);
      if (b.pressed) face = face.darker(110);
      // Filled one pixel in from each side, leaving the outermost pixels to the frame drawn next.
      p.fillRect(r.adjusted(1, 1, -1, -1), face);
      p.setPen(pal.color(QPalette::Window).darker(150));
      p.setBrush(Qt::NoBrush);
      p.drawRect(r.adjusted(0, 0, -1, -1));
      return;
    }
    case SBP_LOWERTRACKHORZ: case SBP_UPPERTRACKHORZ: case SBP_LOWERTRACKVERT: case SBP_UPPERTRACKVERT:
      // A pressed track darkens; hot and disabled tracks look like the normal one.
      p.fillRect(r, b.pressed ? pal.color(QPalette::Window).darker(120) : pal.color(QPalette::Window).darker(105));
      return;
    case SBP_GRIPPERHORZ: case SBP_GRIPPERVERT: {
      // three short ridges across the thumb's middle
      QColor c = pal.color(QPalette::Window).darker(160);
      bool horz = part == SBP_GRIPPERHORZ;
      QPoint m = r.center();
      // The offsets -2, 0 and 2 leave a one-pixel gap between ridges. On a horizontal thumb they
      // stand upright, 1 x 7 each; on a vertical one they lie flat, 7 x 1.
      for (int i = -2; i <= 2; i += 2) {
        if (horz) p.fillRect(QRect(m.x() + i, m.y() - 3, 1, 7), c);
        else p.fillRect(QRect(m.x() - 3, m.y() + i, 7, 1), c);
      }
      return;
    }
    default:
      p.fillRect(r, pal.color(QPalette::Window));
  }
}

// Here the part picks the arrow and the state only its look, unlike the scroll bar's buttons.
// Parts count from 1, so SPNP_UPHORZ (3) takes index 2, the right arrow; the order of the last two
// differs from the scroll bar's list.
void DrawSpinPart(QPainter& p, const QRect& r, int part, int state) {
  static const QStyle::PrimitiveElement arrows[4] = {QStyle::PE_IndicatorArrowUp, QStyle::PE_IndicatorArrowDown,
                                                     QStyle::PE_IndicatorArrowRight, QStyle::PE_IndicatorArrowLeft};
  TStateBits b = Bits4(state);
  ButtonPanel(p, r, b);
  ArrowIn(p, r, arrows[std::clamp(part - 1, 0, 3)], b);
}

void DrawTabPart(QPainter& p, const QRect& r, int part, int state) {
  TStateBits b = Bits4(state);
  // The pane goes straight to the caller's painter; only the tab shape needs the detour through an
  // image.
  if (part == TABP_PANE) {
    auto o = Opt<QStyleOptionTabWidgetFrame>(r, b);
    o.lineWidth = 1;
    Fusion()->drawPrimitive(QStyle::PE_FrameTabWidget, &o, &p, nullptr);
    return;
  }
  // The style sets its own clip while it draws a tab, which would paint over
  // whatever the caller's clip keeps out (the captions of tabs outside a
  // child's area when that child asks for the pane under it): the tab is
  // drawn on its own and copied through the caller's clip.
  QImage tab(r.size(), QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds undefined pixels, and what the shape leaves uncovered must let the
  // background through.
  tab.fill(Qt::transparent);
  {
    // The inner block ends this painter before the image is copied, so that all drawing has
    // reached the image by then.
    QPainter tp(&tab);
    tp.setRenderHints(p.renderHints());
    // The image has its own coordinates, so the tab is drawn at (0, 0) and moved to r's corner by
    // the final copy.
    auto o = Opt<QStyleOptionTab>(QRect(QPoint(0, 0), r.size()), b);
    // State 3 is the selected tab. Bits4 reads it as pressed, so the selected look has to be asked
    // for separately.
    if (state == 3) o.state |= QStyle::State_Selected;
    o.position = QStyleOptionTab::Middle;
    Fusion()->drawControl(QStyle::CE_TabBarTabShape, &o, &tp, nullptr);
  }
  p.drawImage(r.topLeft(), tab);
}

// Normal and disabled buttons draw nothing and leave the bar's own ground showing.
void DrawToolBarPart(QPainter& p, const QRect& r, int, int state) {
  // states: 1 normal (flat), 2 hot, 3 pressed, 4 disabled, 5 checked, 6 hot checked
  if (state == 1 || state == 4) return;
  TStateBits b;
  b.hot = state == 2 || state == 6;
  // Checked buttons look pressed. Bits4 is not used because it would wrap states 5 and 6 to plain
  // normal and hot.
  b.pressed = state == 3 || state == 5 || state == 6;
  auto o = Opt<QStyleOption>(r, b);
  Fusion()->drawPrimitive(QStyle::PE_PanelButtonTool, &o, &p, nullptr);
}

// The box keeps its size and is centred in r, however large r is.
void DrawTreeViewPart(QPainter& p, const QRect& r, int, int state) {
  // a 9 x 9 box with a minus (opened) or a plus (closed)
  QRect box(0, 0, 9, 9);
  box.moveCenter(r.center());
  QPalette pal = Pal();
  p.fillRect(box, pal.color(QPalette::Base));
  p.setPen(pal.color(QPalette::Window).darker(160));
  p.setBrush(Qt::NoBrush);
  p.drawRect(box.adjusted(0, 0, -1, -1));
  QColor ink = pal.color(QPalette::Text);
  // Inside the 9-pixel box the frame takes columns 0 and 8 and the bar columns 2 to 6 of row 4.
  // The plus adds column 4, rows 2 to 6, so the two strokes cross in the middle.
  p.fillRect(QRect(box.left() + 2, box.top() + 4, 5, 1), ink);
  if (state == GLPS_CLOSED) p.fillRect(QRect(box.left() + 4, box.top() + 2, 1, 5), ink);
}

void DrawTrackBarPart(QPainter& p, const QRect& r, int part, int state) {
  if (part == TKP_TRACK) {
    QPalette pal = Pal();
    p.fillRect(r, pal.color(QPalette::Window).darker(115));
    p.setPen(pal.color(QPalette::Window).darker(160));
    p.setBrush(Qt::NoBrush);
    p.drawRect(r.adjusted(0, 0, -1, -1));
    return;
  }
  // The thumb, the other track bar part in the table. It has five states, and the fifth wraps to
  // normal in Bits4.
  ButtonPanel(p, r, Bits4(state));
}

void DrawWindowPart(QPainter& p, const QRect& r, int part, int state) {
  TStateBits b = Bits4(state);
  if (part == WP_CLOSEBUTTON || part == WP_SMALLCLOSEBUTTON) {
    // At rest the button has no face, so the X stands directly on whatever the caller painted
    // beneath it.
    if (b.hot || b.pressed) {
      auto o = Opt<QStyleOption>(r, b);
      Fusion()->drawPrimitive(QStyle::PE_PanelButtonTool, &o, &p, nullptr);
    }
    // the close glyph: an X of two-pixel strokes
    int n = std::max(4, std::min(r.width(), r.height()) / 2);
    QRect g(0, 0, n, n);
    g.moveCenter(r.center());
    if (b.pressed) g.translate(1, 1);
    QColor ink = b.disabled ? Pal().color(QPalette::Disabled, QPalette::Text) : Pal().color(QPalette::Text);
    for (int i = 0; i < n; ++i) {
      // One row per step, each shifted by a pixel to make the slope. In the last row the falling
      // stroke narrows to one pixel, so it ends at the glyph box's right edge.
      p.fillRect(QRect(g.left() + i, g.top() + i, std::min(2, n - i), 1), ink);
      p.fillRect(QRect(g.right() - i - 1, g.top() + i, std::min(2, n - i), 1), ink);
    }
    return;
  }
  // The caption, the remaining WINDOW part, is one flat colour in every state.
  p.fillRect(r, Pal().color(QPalette::Highlight));
}

// Item states 1 and 4 draw nothing, so the list's own background has to be painted before its
// items.
void DrawListViewPart(QPainter& p, const QRect& r, int part, int state) {
  if (part == LVP_BORDER) {
    // the list's frame: one pixel in the border colour, the inside left alone
    p.setPen(Pal().color(QPalette::Window).darker(150));
    p.setBrush(Qt::NoBrush);
    p.drawRect(r.adjusted(0, 0, -1, -1));
    return;
  }
  // list items: selected (3) and hot (2) get a highlight
  if (state == 2) p.fillRect(r, Pal().color(QPalette::Highlight).lighter(180));
  else if (state == 3 || state == 5 || state == 6) p.fillRect(r, Pal().color(QPalette::Highlight).lighter(140));
}

// The state is ignored: progress parts have a single one. A bar draws just its empty groove, and
// the caller lays the chunk over it as a separate part, sized to the progress.
void DrawProgressPart(QPainter& p, const QRect& r, int part, int) {
  QStyleOptionProgressBar o;
  o.rect = r;
  o.state = QStyle::State_Enabled | QStyle::State_Horizontal;
  o.palette = Pal();
  o.minimum = 0;
  o.maximum = 100;
  o.progress = 100;
  if (part == PP_BAR || part == PP_BARVERT) {
    Fusion()->drawControl(QStyle::CE_ProgressBarGroove, &o, &p, nullptr);
    return;
  }
  // a chunk fills its whole rectangle in the highlight colour, a little
  // lighter at the top as Fusion's bars are
  QColor c = Pal().color(QPalette::Highlight);
  p.fillRect(r, c);
  // The lighter band covers the top third, 4 rows of a 12-pixel chunk, and at least one row when
  // the chunk is very low.
  p.fillRect(QRect(r.left(), r.top(), r.width(), std::max(1, r.height() / 3)), c.lighter(115));
}

void DrawStatusPart(QPainter& p, const QRect& r, int part, int) {
  QColor line = Pal().color(QPalette::Window).darker(130);
  switch (part) {
    // The line keeps two pixels clear at top and bottom. For a pane lower than four pixels the
    // height is held at 0, so nothing is drawn.
    case SP_PANE:
      // panes are parted by a thin line at their right
      p.fillRect(QRect(r.right(), r.top() + 2, 1, std::max(0, r.height() - 4)), line);
      return;
    case SP_GRIPPER: {
      // three rows of dots rising to the bottom right corner
      QColor light = Pal().color(QPalette::Light), dark = Pal().color(QPalette::Window).darker(150);
      for (int row = 0; row < 3; ++row)
        for (int col = 0; col <= row; ++col) {
          // Each "row" is a diagonal: col climbs from the bottom while row - col moves left, in
          // steps of 4. Row 2 gives (right - 11, bottom - 3), (right - 7, bottom - 7) and (right -
          // 3, bottom - 11), so a 12-pixel gripper has its first dot at its left edge.
          int x = r.right() - 2 - 4 * (row - col) - 1, y = r.bottom() - 2 - 4 * col - 1;
          // The light dot goes first, one pixel right and down, so the dark one covers all but its
          // lower right edge and the pair looks raised.
          p.fillRect(QRect(x + 1, y + 1, 2, 2), light);
          p.fillRect(QRect(x, y, 2, 2), dark);
        }
      return;
    }
    // The gripper pane is defined in the table but draws nothing of its own.
    default:
      return;
  }
}

// Items paint only their hot or pushed states, so the bar or popup background must be drawn before
// them. Enabled items get a filled highlight, disabled ones a frame.
void DrawMenuPart(QPainter& p, const QRect& r, int part, int state) {
  const QPalette& pal = Pal();
  switch (part) {
    case MENU_BARBACKGROUND:
      p.fillRect(r, pal.color(QPalette::Window));
      return;
    case MENU_POPUPBACKGROUND:
      p.fillRect(r, pal.color(QPalette::Base));
      p.setPen(pal.color(QPalette::Window).darker(150));
      p.setBrush(Qt::NoBrush);
      p.drawRect(r.adjusted(0, 0, -1, -1));
      return;
    case MENU_BARITEM:
      if (state == MBI_HOT || state == MBI_PUSHED) p.fillRect(r, pal.color(QPalette::Highlight));
      else if (state == MBI_DISABLEDHOT || state == MBI_DISABLEDPUSHED) DisabledHotFrame(p, r, pal);
      return;
    case MENU_POPUPITEM:
      if (state == MPI_HOT) p.fillRect(r, pal.color(QPalette::Highlight));
      else if (state == MPI_DISABLEDHOT) DisabledHotFrame(p, r, pal);
      return;
    default:
      return;
  }
}

// ---------------------------------------------------------------- the table

struct TPartInfo {
  // Upper case, because it is compared exactly with the upper-cased name that OpenThemeData
  // stored.
  const char* cls;
  int part;       // 0: every part of the class
  // Find also lets state 0 through, for callers that have no particular state.
  int lastState;  // the states 1..lastState are defined
  // GetThemePartSize fails for an empty size instead of reporting zero.
  QSize minSize, trueSize;  // empty: the part has no size of its own
  // The same number answers the content rectangle, the extent, the margins and the border size.
  int margin;     // content margin on every side
  // Reported to callers, who then paint the parent's background first; the drawing itself does not
  // look at it.
  bool partlyTransparent;
  // Called from DrawThemeBackground with a state of at least 1.
  void (*draw)(QPainter&, const QRect&, int part, int state);
};

// A part exists for the callers as soon as it has a row here, and a class as soon as it has one
// part. A new row needs a drawing function that handles its part number, since most functions
// serve several parts and send unknown ones to a default branch. Raising lastState likewise lets
// new states reach the drawing.
const TPartInfo kParts[] = {
    {"BUTTON", BP_PUSHBUTTON, 5, QSize(), QSize(), 3, true, DrawButtonPart},
    {"BUTTON", BP_RADIOBUTTON, 8, QSize(13, 13), QSize(13, 13), 0, true, DrawButtonPart},
    {"BUTTON", BP_CHECKBOX, 12, QSize(13, 13), QSize(13, 13), 0, true, DrawButtonPart},
    {"BUTTON", BP_GROUPBOX, 2, QSize(), QSize(), 2, true, DrawButtonPart},
    {"EDIT", EP_EDITTEXT, 6, QSize(), QSize(), 1, false, DrawEditPart},
    {"COMBOBOX", CP_DROPDOWNBUTTON, 4, QSize(), QSize(17, 17), 1, false, DrawComboPart},
    {"HEADER", HP_HEADERITEM, 3, QSize(), QSize(), 3, false, DrawHeaderPart},
    {"SCROLLBAR", SBP_ARROWBTN, 16, QSize(16, 16), QSize(16, 16), 0, false, DrawScrollBarPart},
    {"SCROLLBAR", SBP_THUMBBTNHORZ, 4, QSize(8, 8), QSize(), 1, false, DrawScrollBarPart},
    {"SCROLLBAR", SBP_THUMBBTNVERT, 4, QSize(8, 8), QSize(), 1, false, DrawScrollBarPart},
    {"SCROLLBAR", SBP_LOWERTRACKHORZ, 4, QSize(), QSize(), 0, false, DrawScrollBarPart},
    {"SCROLLBAR", SBP_UPPERTRACKHORZ, 4, QSize(), QSize(), 0, false, DrawScrollBarPart},
    {"SCROLLBAR", SBP_LOWERTRACKVERT, 4, QSize(), QSize(), 0, false, DrawScrollBarPart},
    {"SCROLLBAR", SBP_UPPERTRACKVERT, 4, QSize(), QSize(), 0, false, DrawScrollBarPart},
    {"SCROLLBAR", SBP_GRIPPERHORZ, 4, QSize(8, 8), QSize(8, 8), 0, true, DrawScrollBarPart},
    {"SCROLLBAR", SBP_GRIPPERVERT, 4, QSize(8, 8), QSize(8, 8), 0, true, DrawScrollBarPart},
    {"SPIN", SPNP_UP, 4, QSize(), QSize(15, 10), 1, false, DrawSpinPart},
    {"SPIN", SPNP_DOWN, 4, QSize(), QSize(15, 10), 1, false, DrawSpinPart},
    {"SPIN", SPNP_UPHORZ, 4, QSize(), QSize(10, 15), 1, false, DrawSpinPart},
    {"SPIN", SPNP_DOWNHORZ, 4, QSize(), QSize(10, 15), 1, false, DrawSpinPart},
    {"TAB", TABP_TABITEM, 5, QSize(), QSize(), 2, true, DrawTabPart},
    {"TAB", TABP_PANE, 1, QSize(), QSize(), 2, false, DrawTabPart},
    {"TOOLBAR", TP_BUTTON, 6, QSize(), QSize(), 3, true, DrawToolBarPart},
    {"TREEVIEW", TVP_GLYPH, 2, QSize(9, 9), QSize(9, 9), 0, true, DrawTreeViewPart},
    {"TRACKBAR", TKP_TRACK, 1, QSize(), QSize(), 2, false, DrawTrackBarPart},
    {"TRACKBAR", TKP_THUMB, 5, QSize(11, 21), QSize(11, 21), 0, true, DrawTrackBarPart},
    {"WINDOW", WP_CLOSEBUTTON, 4, QSize(), QSize(21, 21), 0, true, DrawWindowPart},
    {"WINDOW", WP_SMALLCLOSEBUTTON, 4, QSize(), QSize(13, 13), 0, true, DrawWindowPart},
    {"WINDOW", WP_CAPTION, 4, QSize(), QSize(), 0, false, DrawWindowPart},
    {"LISTVIEW", LVP_LISTITEM, 6, QSize(), QSize(), 0, false, DrawListViewPart},
    {"LISTVIEW", LVP_BORDER, 1, QSize(), QSize(), 1, true, DrawListViewPart},
    {"PROGRESS", PP_BAR, 1, QSize(), QSize(), 2, false, DrawProgressPart},
    {"PROGRESS", PP_BARVERT, 1, QSize(), QSize(), 2, false, DrawProgressPart},
    {"PROGRESS", PP_CHUNK, 1, QSize(), QSize(), 0, false, DrawProgressPart},
    {"PROGRESS", PP_CHUNKVERT, 1, QSize(), QSize(), 0, false, DrawProgressPart},
    {"STATUS", SP_PANE, 1, QSize(), QSize(), 1, true, DrawStatusPart},
    {"STATUS", SP_GRIPPERPANE, 1, QSize(), QSize(), 1, true, DrawStatusPart},
    {"STATUS", SP_GRIPPER, 1, QSize(12, 12), QSize(12, 12), 0, true, DrawStatusPart},
    {"MENU", MENU_BARBACKGROUND, 2, QSize(), QSize(), 0, false, DrawMenuPart},
    {"MENU", MENU_BARITEM, 6, QSize(), QSize(), 0, true, DrawMenuPart},
    {"MENU", MENU_POPUPBACKGROUND, 1, QSize(), QSize(), 1, false, DrawMenuPart},
    {"MENU", MENU_POPUPITEM, 4, QSize(), QSize(), 0, true, DrawMenuPart},
};

// The handles open now and their classes (upper case). A handle is a number
// that is never given out twice, so a closed or made-up handle is refused.
std::map<HTHEME, String>& LiveThemes() {
  // Allocated once and not freed, so handles can still be closed while the program shuts down.
  static auto* s = new std::map<HTHEME, String>;
  return *s;
}
bool LiveTheme(HTHEME theme) { return theme && LiveThemes().count(theme); }
// at() throws for a handle that is not open, so callers test LiveTheme first. The reference lasts
// until the handle is closed.
const String& ThemeClass(HTHEME theme) { return LiveThemes().at(theme); }

// The gate most functions pass first: null for a handle that is not open, a part missing from the
// table or a state out of range. A radio button has eight states, so state 9 is refused while 0 to
// 8 give its row.
const TPartInfo* Find(HTHEME theme, int part, int state) {
  if (!LiveTheme(theme)) return nullptr;
  const String& cls = ThemeClass(theme);
  for (const TPartInfo& p : kParts)
    if (cls == p.cls && p.part == part) return (state >= 0 && state <= p.lastState) ? &p : nullptr;
  return nullptr;
}

// Expects an upper-case name, as OpenThemeData passes it.
bool KnownClass(const String& cls) {
  for (const TPartInfo& p : kParts)
    if (cls == p.cls) return true;
  return false;
}

}  // namespace

// ---------------------------------------------------------------- functions

HTHEME OpenThemeData(HWND, const String& classList) {
  // While styles are off, callers get null and are expected to draw the classic look themselves.
  if (!g_active) return nullptr;
  size_t start = 0;
  // Names are tried from left to right and the first known one wins: "Foo; Button" tries FOO, then
  // BUTTON. With <= an empty list is still looked at once, as an empty name that matches no class.
  while (start <= classList.size()) {
    size_t end = classList.find(';', start);
    if (end == String::npos) end = classList.size();
    String cls = UpperCase(Trim(classList.substr(start, end - start)));
    if (KnownClass(cls)) {
      // Counting starts at 1, so a handle is not null. Opening the same class twice gives two
      // handles, and each needs its own CloseThemeData.
      static uintptr_t lastHandle = 0;
      HTHEME theme = reinterpret_cast<HTHEME>(++lastHandle);
      LiveThemes()[theme] = cls;
      return theme;
    }
    start = end + 1;
  }
  return nullptr;
}

// Closing the same handle a second time returns E_INVALIDARG, as it has left the map.
HRESULT CloseThemeData(HTHEME theme) {
  if (!LiveTheme(theme)) return E_INVALIDARG;
  LiveThemes().erase(theme);
  return S_OK;
}

HRESULT DrawThemeBackground(HTHEME theme, HDC dc, int part, int state, const TRect* r, const TRect* clip) {
  if (!dc || !r) return E_INVALIDARG;
  const TPartInfo* info = Find(theme, part, state);
  if (!info) return E_FAIL;
  // Checked after Find, so an unknown part fails even with an empty rectangle.
  if (r->IsEmpty()) return S_OK;
  TPainter tp(dc, R2_COPYPEN);
  if (clip) tp.ClipTo(ToQ(*clip));
  tp.p.setRenderHint(QPainter::Antialiasing, g_antialias);
  // State 0 draws as state 1, normal. Passed on as it is, it would give Bits4 a negative remainder
  // and miss the toolbar's test for a flat button.
  info->draw(tp.p, ToQ(*r), part, state == 0 ? 1 : state);
  return S_OK;
}

// Only the handle is checked here, not whether the part and state are in the table.
HRESULT GetThemeColor(HTHEME theme, int part, int state, int propId, COLORREF* color) {
  if (!LiveTheme(theme) || !color) return E_INVALIDARG;
  QPalette pal = Pal();
  const String& cls = ThemeClass(theme);
  // Outside EDIT and MENU the last state of each group of four is disabled: state 8 gives (8 - 1)
  // % 4 = 3. A read-only edit counts as disabled here, and state 0 does not.
  bool disabled = (cls == "EDIT" && (state == ETS_DISABLED || state == ETS_READONLY)) ||
                  (cls != "EDIT" && cls != "MENU" && state > 0 && (state - 1) % 4 == 3);
  // Replaces the result above, which would take a group box's state 4 rather than its state 2.
  if (cls == "BUTTON" && part == BP_GROUPBOX) disabled = state == kUxThemeGroupBoxDisabled;
  // menu items: the disabled states and the highlighted (hot, pushed) ones
  bool menuHighlight = false;
  if (cls == "MENU") {
    // Disabled menu states are the last ones of each part, so one comparison covers disabled,
    // disabled hot and disabled pushed.
    disabled = (part == MENU_BARITEM && state >= MBI_DISABLED) || (part == MENU_POPUPITEM && state >= MPI_DISABLED);
    menuHighlight = (part == MENU_BARITEM && (state == MBI_HOT || state == MBI_PUSHED)) ||
                    (part == MENU_POPUPITEM && state == MPI_HOT);
  }
  QColor c;
  switch (propId) {
    case TMT_BORDERCOLOR: c = pal.color(QPalette::Window).darker(150); break;
    case TMT_FILLCOLOR:
      c = cls == "EDIT" ? (disabled ? pal.color(QPalette::Window) : pal.color(QPalette::Base))
                               : pal.color(QPalette::Button);
      break;
    case TMT_TEXTCOLOR:
      // Disabled is asked first. The highlighted text colour belongs on the filled highlight of
      // DrawMenuPart, while disabled hot items get just a frame there and keep grey text.
      c = disabled        ? pal.color(QPalette::Disabled, QPalette::Text)
          : menuHighlight ? pal.color(QPalette::HighlightedText)
                          : pal.color(cls == "BUTTON" ? QPalette::ButtonText : QPalette::Text);
      break;
    case TMT_BUTTONFACE_COLOR:
      // The button face is a property of the push button alone; a different part gets
      // "unsupported".
      if (cls != "BUTTON" || part != BP_PUSHBUTTON) return E_PROP_ID_UNSUPPORTED;
      c = pal.color(QPalette::Button);
      break;
    default:
      return E_PROP_ID_UNSUPPORTED;
  }
  *color = RGB(c.red(), c.green(), c.blue());
  return S_OK;
}

HRESULT GetThemeBackgroundContentRect(HTHEME theme, HDC, int part, int state, const TRect* bounding, TRect* content) {
  if (!bounding || !content) return E_INVALIDARG;
  const TPartInfo* info = Find(theme, part, state);
  if (!info) return E_FAIL;
  *content = *bounding;
  // Shrinks every side: a push button (margin 3) of 0, 0, 75, 25 leaves 3, 3, 72, 22 for its
  // content. The rectangle is copied first, so both pointers may name the same one.
  InflateRect(*content, -info->margin, -info->margin);
  return S_OK;
}

HRESULT GetThemeBackgroundExtent(HTHEME theme, HDC, int part, int state, const TRect* content, TRect* extent) {
  if (!content || !extent) return E_INVALIDARG;
  const TPartInfo* info = Find(theme, part, state);
  if (!info) return E_FAIL;
  *extent = *content;
  // The inverse of the content rectangle: content of 3, 3, 72, 22 in a push button needs 0, 0, 75,
  // 25.
  InflateRect(*extent, info->margin, info->margin);
  return S_OK;
}

HRESULT GetThemeMargins(HTHEME theme, HDC, int part, int state, int propId, const TRect*, TMargins* margins) {
  if (!margins) return E_INVALIDARG;
  const TPartInfo* info = Find(theme, part, state);
  if (!info) return E_FAIL;
  // Comes after Find, so an unknown part answers E_FAIL and a known part with another property
  // "unsupported".
  if (propId != TMT_CONTENTMARGINS && propId != TMT_SIZINGMARGINS) return E_PROP_ID_UNSUPPORTED;
  margins->cxLeftWidth = margins->cxRightWidth = margins->cyTopHeight = margins->cyBottomHeight = info->margin;
  return S_OK;
}

// The border size is the one integer property answered, and it equals the content margin.
HRESULT GetThemeInt(HTHEME theme, int part, int state, int propId, int* value) {
  if (!value) return E_INVALIDARG;
  const TPartInfo* info = Find(theme, part, state);
  if (!info) return E_FAIL;
  if (propId != TMT_BORDERSIZE) return E_PROP_ID_UNSUPPORTED;
  *value = info->margin;
  return S_OK;
}

HRESULT GetThemePartSize(HTHEME theme, HDC, int part, int state, const TRect* r, THEMESIZE size, TSize* psz) {
  if (!psz) return E_INVALIDARG;
  const TPartInfo* info = Find(theme, part, state);
  if (!info) return E_FAIL;
  QSize s = size == TS_MIN ? info->minSize : info->trueSize;
  // TS_DRAW takes the size of the caller's rectangle, or the true size when that is missing or
  // empty. A combo button, for one, fails for TS_MIN but gives 17 x 17 for TS_TRUE.
  if (size == TS_DRAW) s = r && !r->IsEmpty() ? QSize(r->Width(), r->Height()) : info->trueSize;
  if (s.isEmpty()) return E_FAIL;  // the part has no size of that kind
  *psz = TSize{s.width(), s.height()};
  return S_OK;
}

HRESULT DrawThemeText(HTHEME theme, HDC dc, int part, int state, const String& text, int count, DWORD textFlags,
                      DWORD textFlags2, const TRect* r) {
  if (!dc || !r) return E_INVALIDARG;
  TDTTOpts o;
  // The grey is handed over as an explicit colour, which DrawThemeTextEx prefers to the theme's
  // own.
  if (textFlags2 & DTT_GRAYED) {
    o.dwFlags = DTT_TEXTCOLOR;
    o.crText = GetSysColor(COLOR_GRAYTEXT);
  }
  // DrawThemeTextEx takes a rectangle that the text drawing may change, so it works on a copy and
  // the caller's stays as it was.
  TRect rr = *r;
  return DrawThemeTextEx(theme, dc, part, state, text, count, textFlags, &rr, &o);
}

HRESULT DrawThemeTextEx(HTHEME theme, HDC dc, int part, int state, const String& text, int count, DWORD textFlags,
                        TRect* r, const TDTTOpts* options) {
  if (!dc || !r) return E_INVALIDARG;
  if (!Find(theme, part, state)) return E_FAIL;
  // The colour comes from the options if they carry one, then from the theme, then from the
  // system's button text. No font is selected, so the text uses the one already in dc.
  COLORREF c = 0;
  if (options && (options->dwFlags & DTT_TEXTCOLOR)) c = options->crText;
  else if (FAILED(GetThemeColor(theme, part, state, TMT_TEXTCOLOR, &c))) c = GetSysColor(COLOR_BTNTEXT);
  COLORREF oldColor = SetTextColor(dc, c);
  int oldMode = SetBkMode(dc, TRANSPARENT);
  DrawText(dc, text, count, *r, textFlags);
  // The device context belongs to the caller, so its background mode and text colour are put back.
  SetBkMode(dc, oldMode);
  SetTextColor(dc, oldColor);
  return S_OK;
}

HRESULT GetThemeTextExtent(HTHEME theme, HDC dc, int part, int state, const String& text, int count, DWORD flags,
                           const TRect* bounding, TRect* extent) {
  if (!dc || !extent) return E_INVALIDARG;
  if (!Find(theme, part, state)) return E_FAIL;
  *extent = bounding ? *bounding : TRect(0, 0, 0, 0);
  // DT_CALCRECT measures without drawing. The extent starts as the bounding rectangle, whose width
  // decides where lines wrap; without one it starts empty at 0, 0.
  DrawText(dc, text, count, *extent, flags | DT_CALCRECT);
  return S_OK;
}

HRESULT DrawThemeEdge(HTHEME theme, HDC dc, int part, int state, const TRect* dest, UINT edge, UINT flags,
                      TRect* contentRect) {
  if (!dc || !dest) return E_INVALIDARG;
  if (!Find(theme, part, state)) return E_FAIL;
  TRect r = *dest;
  // BF_ADJUST is added whatever the caller asked for, so that r comes back as the area inside the
  // edge, ready for contentRect.
  DrawEdge(dc, r, edge, flags | BF_ADJUST);
  if (contentRect) *contentRect = r;
  return S_OK;
}

HRESULT DrawThemeParentBackground(HWND wnd, HDC dc, const TRect* r) {
  HWND parent = GetParent(wnd);
  if (!dc || !parent) return E_FAIL;
  TPoint o{0, 0};
  // Turns the child's corner into the parent's coordinates: for a child at (10, 20), o becomes
  // (10, 20). Moving the origin by that much makes the parent's point (10, 20) land on the child's
  // (0, 0).
  MapWindowPoints(wnd, parent, &o, 1);
  int saved = SaveDC(dc);
  // r is in the child's coordinates, so the clip must be set before the origin moves. RestoreDC
  // later undoes both.
  if (r) IntersectClipRect(dc, r->Left, r->Top, r->Right, r->Bottom);
  // the parent paints in its own coordinates onto the child's pixels
  OffsetWindowOrgEx(dc, o.X, o.Y, nullptr);
  // Background first, then the parent's own painting over it, in the order of a normal repaint.
  SendMessage(parent, WM_ERASEBKGND, HandleToWParam(dc), 0);
  SendMessage(parent, WM_PRINTCLIENT, HandleToWParam(dc), 0x4 /* PRF_CLIENT */);
  RestoreDC(dc, saved);
  return S_OK;
}

// An undefined part or a closed handle answers false, the same as an opaque part.
bool IsThemeBackgroundPartiallyTransparent(HTHEME theme, int part, int state) {
  const TPartInfo* info = Find(theme, part, state);
  return info && info->partlyTransparent;
}

bool IsThemePartDefined(HTHEME theme, int part, int state) { return Find(theme, part, state) != nullptr; }
bool IsThemeActive() { return g_active; }
bool IsAppThemed() { return g_active; }

// The theme handle is ignored, so null works too; GetThemeSysColorBrush and GetThemeSysSize also
// ask the system directly.
COLORREF GetThemeSysColor(HTHEME, int colorId) { return GetSysColor(colorId); }

// Each output may be null when the caller does not want it.
HRESULT GetCurrentThemeName(String* name, String* color, String* size) {
  if (!g_active) return E_FAIL;
  if (name) *name = "Fusion";
  if (color) *color = "Normal";
  if (size) *size = "Normal";
  return S_OK;
}

// Themes are not kept per window: this reports success without any effect, and GetWindowTheme has
// no handle to give.
HRESULT SetWindowTheme(HWND, const String*, const String*) { return S_OK; }
HTHEME GetWindowTheme(HWND) { return nullptr; }
HRESULT EnableThemeDialogTexture(HWND, DWORD) { return S_OK; }
bool IsThemeDialogTextureEnabled(HWND) { return false; }
DWORD GetThemeAppProperties() { return g_appProperties; }
// Kept for GetThemeAppProperties to return; no window is told or redrawn.
void SetThemeAppProperties(DWORD flags) { g_appProperties = flags; }

HRESULT DrawThemeIcon(HTHEME theme, HDC dc, int part, int state, const TRect* r, void*, int) {
  // Draws nothing: a well-formed call gets "unsupported", and a bad pointer, handle, part or state
  // E_INVALIDARG.
  return dc && r && Find(theme, part, state) ? E_PROP_ID_UNSUPPORTED : E_INVALIDARG;
}

// The region is the whole rectangle, even for parts that are partly transparent. Each successful
// call creates a new one.
HRESULT GetThemeBackgroundRegion(HTHEME theme, HDC, int part, int state, const TRect* r, HRGN* region) {
  if (!r || !region) return E_INVALIDARG;
  if (!Find(theme, part, state)) return E_FAIL;
  *region = CreateRectRgnIndirect(*r);
  return S_OK;
}

namespace {
// A property the table has no value for: the part must exist, the answer is "unsupported".
HRESULT Unsupported(HTHEME theme, int part, int state, const void* out) {
  // The output pointer is checked first, and the value behind it is left untouched in every case.
  if (!out) return E_INVALIDARG;
  return Find(theme, part, state) ? E_PROP_ID_UNSUPPORTED : E_FAIL;
}
}  // namespace

// This getter and its neighbours drop the property id, so the answer depends on the output
// pointer, handle, part and state.
HRESULT GetThemeBool(HTHEME t, int part, int state, int, BOOL* v) { return Unsupported(t, part, state, v); }
// Takes no theme handle, so the output pointer is all there is to check.
HRESULT GetThemeDocumentationProperty(const String&, const String&, String* v) { return v ? E_PROP_ID_UNSUPPORTED : E_INVALIDARG; }
HRESULT GetThemeEnumValue(HTHEME t, int part, int state, int, int* v) { return Unsupported(t, part, state, v); }
HRESULT GetThemeFilename(HTHEME t, int part, int state, int, String* v) { return Unsupported(t, part, state, v); }
HRESULT GetThemeIntList(HTHEME t, int part, int state, int, std::vector<int>* v) { return Unsupported(t, part, state, v); }
HRESULT GetThemePosition(HTHEME t, int part, int state, int, TPoint* v) { return Unsupported(t, part, state, v); }
HRESULT GetThemePropertyOrigin(HTHEME t, int part, int state, int, int* v) { return Unsupported(t, part, state, v); }
HRESULT GetThemeRect(HTHEME t, int part, int state, int, TRect* v) { return Unsupported(t, part, state, v); }
HRESULT GetThemeString(HTHEME t, int part, int state, int, String* v) { return Unsupported(t, part, state, v); }

// Gives a default-made font for any defined part, whatever property is asked for.
HRESULT GetThemeFont(HTHEME theme, HDC, int part, int state, int, TLogFont* font) {
  if (!font) return E_INVALIDARG;
  if (!Find(theme, part, state)) return E_FAIL;
  *font = TLogFont();
  return S_OK;
}

// Shares GetThemeInt's limits, so the border size is the one metric known.
HRESULT GetThemeMetric(HTHEME theme, HDC, int part, int state, int propId, int* value) {
  return GetThemeInt(theme, part, state, propId, value);
}

bool GetThemeSysBool(HTHEME, int) { return false; }
HBRUSH GetThemeSysColorBrush(HTHEME, int colorId) { return GetSysColorBrush(colorId); }

HRESULT GetThemeSysFont(HTHEME, int, TLogFont* font) {
  if (!font) return E_INVALIDARG;
  *font = TLogFont();
  return S_OK;
}

HRESULT GetThemeSysInt(HTHEME, int, int* value) { return value ? E_PROP_ID_UNSUPPORTED : E_INVALIDARG; }
// sizeId is passed on unchanged as a system metric's number.
int GetThemeSysSize(HTHEME, int sizeId) { return GetSystemMetrics(sizeId); }
HRESULT GetThemeSysString(HTHEME, int, String* value) { return value ? E_PROP_ID_UNSUPPORTED : E_INVALIDARG; }

HRESULT GetThemeTextMetrics(HTHEME theme, HDC dc, int part, int state, TTextMetric* tm) {
  if (!dc || !tm) return E_INVALIDARG;
  if (!Find(theme, part, state)) return E_FAIL;
  // These are the metrics of the font selected in dc; the part only has to exist.
  return GetTextMetrics(dc, *tm) ? S_OK : E_FAIL;
}

HRESULT HitTestThemeBackground(HTHEME theme, HDC, int part, int state, DWORD, const TRect* r, HRGN region, TPoint test,
                               Word* hitCode) {
  if (!r || !hitCode) return E_INVALIDARG;
  if (!Find(theme, part, state)) return E_FAIL;
  // A region, when given, decides alone and the rectangle is not consulted. The answer is merely
  // inside or outside: borders are not told apart, and the options are ignored.
  bool in = region ? PtInRegion(region, test.X, test.Y) : r->Contains(test);
  *hitCode = in ? Word(HTCLIENT) : Word(HTNOWHERE);
  return S_OK;
}

// The flag changes before the broadcast, so a window that reopens its theme on WM_THEMECHANGED
// already gets the new answer. Setting the present value again does nothing, which spares a redraw
// of every window.
void SetThemeActive(bool active) {
  if (active == g_active) return;
  g_active = active;
  BroadcastMessage(WM_THEMECHANGED, 0, 0);
  RedrawAllWindows();
}

// The name must match the one RegisterThemeModule registers below.
void SetThemeLibraryAbsent(bool absent) { SetModuleAbsent("UxTheme.dll", absent); }

// ---------------------------------------------------------------- the module

namespace qmgui {
void RegisterThemeModule() {
// Name and address come from the same token, so they cannot drift apart. The address loses its
// type, so whoever looks a function up must cast it back to the exact signature declared here.
#define QM_FN(name) {#name, reinterpret_cast<void*>(&name)}
  // A new theme function can be found by name only once it is listed here. SetThemeActive and
  // SetThemeLibraryAbsent are not in the list, so they are reached by direct calls.
  TModuleFunctions f = {
      QM_FN(CloseThemeData), QM_FN(DrawThemeBackground), QM_FN(DrawThemeEdge), QM_FN(DrawThemeParentBackground),
      QM_FN(DrawThemeText), QM_FN(DrawThemeTextEx), QM_FN(EnableThemeDialogTexture), QM_FN(GetCurrentThemeName),
      QM_FN(GetThemeAppProperties), QM_FN(GetThemeBackgroundContentRect), QM_FN(GetThemeBackgroundExtent),
      QM_FN(GetThemeColor), QM_FN(GetThemeInt), QM_FN(GetThemeMargins), QM_FN(GetThemePartSize),
      QM_FN(GetThemeSysColor), QM_FN(GetThemeTextExtent), QM_FN(GetWindowTheme), QM_FN(IsAppThemed),
      QM_FN(IsThemeActive), QM_FN(IsThemePartDefined), QM_FN(IsThemeBackgroundPartiallyTransparent),
      QM_FN(IsThemeDialogTextureEnabled), QM_FN(OpenThemeData), QM_FN(SetThemeAppProperties),
      QM_FN(SetWindowTheme), QM_FN(DrawThemeIcon), QM_FN(GetThemeBackgroundRegion), QM_FN(GetThemeBool),
      QM_FN(GetThemeDocumentationProperty), QM_FN(GetThemeEnumValue), QM_FN(GetThemeFilename), QM_FN(GetThemeFont),
      QM_FN(GetThemeIntList), QM_FN(GetThemeMetric), QM_FN(GetThemePosition), QM_FN(GetThemePropertyOrigin),
      QM_FN(GetThemeRect), QM_FN(GetThemeString), QM_FN(GetThemeSysBool), QM_FN(GetThemeSysColorBrush),
      QM_FN(GetThemeSysFont), QM_FN(GetThemeSysInt), QM_FN(GetThemeSysSize), QM_FN(GetThemeSysString),
      QM_FN(GetThemeTextMetrics), QM_FN(HitTestThemeBackground),
  };
#undef QM_FN
  RegisterModule("UxTheme.dll", f);
}
}  // namespace qmgui
