// The default window procedure and the non-client layout (borders, caption,
// scroll bars) that it computes, hit-tests and paints.
#include <cstring>

#include "WinInternal.h"

namespace qmgui {

// The layout peels a rectangle that starts at 0,0: borders, caption and scroll bars each take
// their strip, and what remains is the client area. Only the size of windowRect counts, so all
// results are relative to the window's own corner and callers must add its position. Parts the
// window lacks keep the rectangle a fresh TNonClientLayout has.
TNonClientLayout NonClientLayout(TWnd* w, const TRect& windowRect) {
  TNonClientLayout l;
  TRect r(0, 0, windowRect.Width(), windowRect.Height());
  int b = 0;
  // The first match decides, so a child with a thick frame falls through to the tests below.
  // WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME, and has to be compared as a whole;
  // a plain & would also accept a window with just a border.
  if ((w->style & WS_THICKFRAME) && !w->IsChild()) b = GetSystemMetrics(SM_CXFRAME);
  else if ((w->style & WS_CAPTION) == WS_CAPTION || (w->style & WS_DLGFRAME)) b = GetSystemMetrics(SM_CXDLGFRAME);
  else if (w->style & WS_BORDER) b = GetSystemMetrics(SM_CXBORDER);
  if (w->exStyle & WS_EX_CLIENTEDGE) b += GetSystemMetrics(SM_CXEDGE);
  if (w->exStyle & WS_EX_STATICEDGE) b += 1;
  if ((w->exStyle & WS_EX_WINDOWEDGE) && (w->style & WS_DLGFRAME)) b += 0;
  l.border = b;
  InflateRect(r, -b, -b);
  if ((w->style & WS_CAPTION) == WS_CAPTION && !w->IsChild()) {
    int ch = (w->exStyle & WS_EX_TOOLWINDOW) ? GetSystemMetrics(SM_CYSMCAPTION) : GetSystemMetrics(SM_CYCAPTION);
    // The caption is one pixel lower than the strip taken from r below: with ch 20 it covers 19
    // rows and r.Top moves by 20, leaving a line above the client area.
    l.caption = TRect(r.Left, r.Top, r.Right, r.Top + ch - 1);
    if (w->style & WS_SYSMENU) {
      // buttons from the right: close, then maximise and minimise
      int bh = ch - 5, bw = bh + 2, x = l.caption.Right - 2;
      // With ch 20, bh is 15 and bw 17, so counted from l.caption.Right the close box spans -19 to
      // -2, the maximise box -38 to -21 and the minimise box -55 to -38.
      l.closeBox = TRect(x - bw, r.Top + 2, x, r.Top + 2 + bh);
      x -= bw + 2;
      if (w->style & WS_MAXIMIZEBOX) {
        l.maxBox = TRect(x - bw, r.Top + 2, x, r.Top + 2 + bh);
        x -= bw;
      }
      // Without a maximise box x has not moved, so the minimise box takes its place next to the
      // close box.
      if (w->style & WS_MINIMIZEBOX) l.minBox = TRect(x - bw, r.Top + 2, x, r.Top + 2 + bh);
    }
    r.Top += ch;
  }
  // A bar needs both its style bit and its shown flag. DefWindowProcBarsInFrame makes the same
  // test and has to stay in step, or a bar could come or go without a new layout.
  bool v = (w->style & WS_VSCROLL) && w->vbar.shown;
  bool h = (w->style & WS_HSCROLL) && w->hbar.shown;
  if (v) {
    int cx = GetSystemMetrics(SM_CXVSCROLL);
    l.vscroll = TRect(r.Right - cx, r.Top, r.Right, r.Bottom);
    r.Right -= cx;
  }
  // The vertical bar has already narrowed r, so the horizontal one ends where it begins.
  // Shortening the vertical bar in turn leaves the corner square that becomes the grip.
  if (h) {
    int cy = GetSystemMetrics(SM_CYHSCROLL);
    l.hscroll = TRect(r.Left, r.Bottom - cy, r.Right, r.Bottom);
    if (v) l.vscroll.Bottom -= cy;
    r.Bottom -= cy;
  }
  if (v && h) l.grip = TRect(l.vscroll.Left, l.hscroll.Top, l.vscroll.Right, l.hscroll.Bottom);
  // A window smaller than its frame gets an empty client area instead of a negative width or
  // height.
  if (r.Right < r.Left) r.Right = r.Left;
  if (r.Bottom < r.Top) r.Bottom = r.Top;
  l.client = r;
  return l;
}

namespace {

// The screen point is made relative to the window and tested from the most specific part to the
// least. The buttons come before the caption because they lie inside it. The client test uses the
// stored w->client, while the frame parts are laid out anew from w->rect.
int HitTest(TWnd* w, TPoint screen) {
  TPoint o = ScreenOrigin(w);
  TPoint p{screen.X - o.X, screen.Y - o.Y};
  // The right and bottom edges are exclusive: a window 100 wide accepts X from 0 to 99.
  if (p.X < 0 || p.Y < 0 || p.X >= w->rect.Width() || p.Y >= w->rect.Height()) return HTNOWHERE;
  if (w->region && !PtInRegion(w->region, p.X, p.Y)) return HTNOWHERE;
  if (w->client.Contains(p)) return HTCLIENT;
  TNonClientLayout l = NonClientLayout(w, w->rect);
  if (l.vscroll.Contains(p)) return HTVSCROLL;
  if (l.hscroll.Contains(p)) return HTHSCROLL;
  // The square between the bars sizes a top-level window like its bottom right corner; on a child
  // it is plain border.
  if (l.grip.Contains(p)) return w->IsChild() ? HTBORDER : HTBOTTOMRIGHT;
  if (l.closeBox.Contains(p)) return HTCLOSE;
  if (l.maxBox.Contains(p)) return HTMAXBUTTON;
  if (l.minBox.Contains(p)) return HTMINBUTTON;
  if (l.caption.Contains(p)) return HTCAPTION;
  if ((w->style & WS_THICKFRAME) && !w->IsChild()) {
    int b = l.border, W = w->rect.Width(), H = w->rect.Height();
    bool left = p.X < b, right = p.X >= W - b, top = p.Y < b, bottom = p.Y >= H - b;
    // Corners go before sides, since a point in a corner satisfies both. With b 4 in a window 100
    // wide, X 0 to 3 is left and 96 to 99 is right, so the point 2,2 gives HTTOPLEFT and 2,50
    // gives HTLEFT.
    if (top && left) return HTTOPLEFT;
    if (top && right) return HTTOPRIGHT;
    if (bottom && left) return HTBOTTOMLEFT;
    if (bottom && right) return HTBOTTOMRIGHT;
    if (left) return HTLEFT;
    if (right) return HTRIGHT;
    if (top) return HTTOP;
    if (bottom) return HTBOTTOM;
  }
  // What is left, such as a frame that cannot be sized or the line under the caption, is HTBORDER,
  // which WM_NCLBUTTONDOWN ignores.
  return HTBORDER;
}

// Tracks a press on a scroll bar of the non-client area: arrows and page
// areas step at once and then repeat while held (after 400 ms, every 60 ms),
// the thumb follows the mouse with SB_THUMBTRACK; the release ends with
// SB_THUMBPOSITION (thumb) and SB_ENDSCROLL.
void ScrollBarLoop(HWND wnd, bool horz) {
  UINT msg = horz ? WM_HSCROLL : WM_VSCROLL;
  int bar = horz ? SB_HORZ : SB_VERT;
  TScrollBarInfo sbi;
  // This snapshot serves the whole press: the zones and the scale of a drag stay those of the
  // moment the button went down, even if the handler changes the range meanwhile.
  if (!GetScrollBarInfo(wnd, horz ? OBJID_HSCROLL : OBJID_VSCROLL, sbi)) return;
  if (sbi.rgstate[0] & (STATE_SYSTEM_INVISIBLE | STATE_SYSTEM_UNAVAILABLE)) return;
  auto along = [&](TPoint p) { return horz ? p.X - sbi.rcScrollBar.Left : p.Y - sbi.rcScrollBar.Top; };
  int len = horz ? sbi.rcScrollBar.Width() : sbi.rcScrollBar.Height();
  // GetMessagePos gives screen coordinates, the same system as rcScrollBar, so along() yields the
  // distance from the bar's start on its own axis.
  TPoint start = LParamToPoint(LPARAM(GetMessagePos()));
  int at = along(start);
  int code;
  // For a bar 200 long with arrows of 16 and the thumb from 50 to 80, a press at 10 is a line up,
  // 40 a page up, 60 the thumb, 100 a page down and 190 a line down.
  if (at < sbi.dxyLineButton) code = SB_LINEUP;
  else if (at >= len - sbi.dxyLineButton) code = SB_LINEDOWN;
  else if (at < sbi.xyThumbTop) code = SB_PAGEUP;
  else if (at >= sbi.xyThumbBottom) code = SB_PAGEDOWN;
  else code = SB_THUMBTRACK;
  TScrollInfo si;
  si.fMask = SIF_ALL;
  GetScrollInfo(wnd, bar, si);
  int trackPos = si.nPos;
  // The window is looked up by handle each time because a scroll handler may have destroyed it.
  // While tracking is on, SetScrollInfo leaves nTrackPos alone; switching it off brings nTrackPos
  // back to nPos.
  auto setTracking = [&](bool on) {
    if (TWnd* tw = FindWnd(wnd)) {
      TScrollBarState& b = horz ? tw->hbar : tw->vbar;
      b.tracking = on;
      b.info.nTrackPos = on ? trackPos : b.info.nPos;
    }
  };
  if (code == SB_THUMBTRACK) setTracking(true);
  // Capture is taken before the first message goes out, and losing it ends the loop. A handler
  // that takes the capture for itself therefore stops the scrolling.
  SetCapture(wnd);
  if (code != SB_THUMBTRACK) SendMessage(wnd, msg, MAKEWPARAM(code, 0), 0);
  uintptr_t timer = SetTimer(wnd, 0xFFF0, 400);
  while (IsWindow(wnd) && GetCapture() == wnd) {
    TMsg m;
    // GetMessage returns false for WM_QUIT. The quit is posted again so that the outer message
    // loop sees it too and ends.
    if (!GetMessage(m, nullptr, 0, 0)) {
      PostQuitMessage(int(m.wParam));
      break;
    }
    // Setting the timer again under the same id replaces the first delay of 400 ms with the repeat
    // of 60 ms. The message is consumed here, so a window must not use the id 0xFFF0 for a timer
    // of its own.
    if (m.message == WM_TIMER && m.hwnd == wnd && m.wParam == 0xFFF0) {
      SetTimer(wnd, 0xFFF0, 60);
      if (code != SB_THUMBTRACK) SendMessage(wnd, msg, MAKEWPARAM(code, 0), 0);
    } else if (m.message == WM_MOUSEMOVE && code == SB_THUMBTRACK) {
      // This reverses the thumb placement in GetScrollBarInfo. With a track of 168, a thumb of 16,
      // positions 0 to 99 and a page of 10, range is 90 and the thumb can travel 152, so a drag of
      // 76 pixels moves the position by 76 * 90 / 152 = 45.
      int track = len - 2 * sbi.dxyLineButton, thumb = sbi.xyThumbBottom - sbi.xyThumbTop;
      int range = si.nMax - si.nMin + 1 - std::max(int(si.nPage), 1);
      // The offset counts from the press and is added to the position at the press, so rounding
      // does not pile up over many moves.
      int offset = along(LParamToPoint(LPARAM(GetMessagePos()))) - at;
      // A thumb that fills the track would make the divisor zero, and range above zero keeps the
      // bounds of the clamp in order.
      if (track > thumb && range > 0) {
        int pos = si.nPos + int(int64_t(offset) * range / (track - thumb));
        pos = std::clamp(pos, si.nMin, si.nMin + range);
        if (pos != trackPos) {
          // The new position is stored before the message is sent, because SentThumbPosition reads
          // it from the bar while the handler runs.
          trackPos = pos;
          setTracking(true);
          SendMessage(wnd, msg, MAKEWPARAM(SB_THUMBTRACK, pos), 0);
        }
      }
    } else if (m.message == WM_LBUTTONUP) {
      break;
    } else if (m.message < WM_MOUSEFIRST || m.message > WM_MOUSELAST) {
      // Painting, timers and keys go on during the press, while the remaining mouse messages are
      // dropped so that no window reacts to them.
      TranslateMessage(m);
      DispatchMessage(m);
    }
  }
  if (timer && IsWindow(wnd)) KillTimer(wnd, 0xFFF0);
  // The loop may have ended because another window took the capture, which then must not be
  // released here.
  if (GetCapture() == wnd) ReleaseCapture();
  if (!IsWindow(wnd)) return;
  if (code == SB_THUMBTRACK) {
    // The final position is sent while tracking is still on, so SentThumbPosition can return it in
    // full. Switching tracking off first would reset nTrackPos to nPos and leave the handler with
    // the 16 bits of the message.
    SendMessage(wnd, msg, MAKEWPARAM(SB_THUMBPOSITION, trackPos), 0);
    setTracking(false);
  }
  SendMessage(wnd, msg, MAKEWPARAM(SB_ENDSCROLL, 0), 0);
}

// Moves or sizes a top-level window with the mouse until the button is
// released (Escape puts it back), as the caption and the frame do.
void MoveSizeLoop(HWND wnd, int hit) {
  // Each move is worked out from this rectangle and the point of the press, not from the previous
  // move. hit says which part was grabbed: HTCAPTION moves the window, an edge or corner code
  // sizes it.
  TRect start;
  GetWindowRect(wnd, start);
  TPoint from = LParamToPoint(LPARAM(GetMessagePos()));
  SetCapture(wnd);
  SendMessage(wnd, WM_ENTERSIZEMOVE, 0, 0);
  int minW = GetSystemMetrics(SM_CXMINTRACK), minH = GetSystemMetrics(SM_CYMINTRACK);
  while (IsWindow(wnd) && GetCapture() == wnd) {
    TMsg m;
    if (!GetMessage(m, nullptr, 0, 0)) {
      PostQuitMessage(int(m.wParam));
      break;
    }
    if (m.message == WM_MOUSEMOVE) {
      TPoint p = LParamToPoint(LPARAM(GetMessagePos()));
      int dx = p.X - from.X, dy = p.Y - from.Y;
      TRect r = start;
      if (hit == HTCAPTION) OffsetRect(r, dx, dy);
      // The dragged edge stops at the minimum size while the opposite edge stays. With Left 100,
      // Right 400 and minW 120, a dx of 250 asks for 350 but gets 280, so the window is not pushed
      // along.
      if (hit == HTLEFT || hit == HTTOPLEFT || hit == HTBOTTOMLEFT) r.Left = std::min(r.Left + dx, r.Right - minW);
      if (hit == HTRIGHT || hit == HTTOPRIGHT || hit == HTBOTTOMRIGHT) r.Right = std::max(r.Right + dx, r.Left + minW);
      if (hit == HTTOP || hit == HTTOPLEFT || hit == HTTOPRIGHT) r.Top = std::min(r.Top + dy, r.Bottom - minH);
      if (hit == HTBOTTOM || hit == HTBOTTOMLEFT || hit == HTBOTTOMRIGHT) r.Bottom = std::max(r.Bottom + dy, r.Top + minH);
      SetWindowPos(wnd, nullptr, r.Left, r.Top, r.Width(), r.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
    } else if (m.message == WM_LBUTTONUP) {
      break;
    } else if (m.message == WM_KEYDOWN && m.wParam == VK_ESCAPE) {
      // Escape restores the starting rectangle; the key is used up here and not dispatched.
      SetWindowPos(wnd, nullptr, start.Left, start.Top, start.Width(), start.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
      break;
    } else if (m.message < WM_MOUSEFIRST || m.message > WM_MOUSELAST) {
      TranslateMessage(m);
      DispatchMessage(m);
    }
  }
  if (GetCapture() == wnd) ReleaseCapture();
  // WM_EXITSIZEMOVE pairs with the WM_ENTERSIZEMOVE above however the loop ended, as long as the
  // window still exists.
  if (IsWindow(wnd)) SendMessage(wnd, WM_EXITSIZEMOVE, 0, 0);
}

}  // namespace
}  // namespace qmgui

using namespace qmgui;

// w points at the window's record and is good only as long as the window lives. A case that sends
// a message or destroys the window must return without using w again or look it up anew, as
// WM_WINDOWPOSCHANGED does. An unknown handle gives 0.
LRESULT DefWindowProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
  TWnd* w = FindWnd(wnd);
  if (!w) return 0;
  switch (msg) {
    case WM_NCCREATE:
      return TRUE;
    case WM_NCCALCSIZE: {
      // The rectangle comes in as the window's and goes out as its client area, in the same
      // coordinates. A nonzero wp means lp points to the larger structure, whose first rectangle
      // is the one to change.
      TRect* r = wp ? &reinterpret_cast<TNCCalcSizeParams*>(lp)->rgrc[0] : reinterpret_cast<TRect*>(lp);
      TNonClientLayout l = NonClientLayout(w, *r);
      TRect c = l.client;
      // The layout is relative to the window, so its corner is added while r still holds it. A
      // window at 100,50 with a border of 4 and a caption strip of 20 gets a client area starting
      // at 104,74.
      OffsetRect(c, r->Left, r->Top);
      *r = c;
      return 0;
    }
    case WM_NCHITTEST:
      return HitTest(w, LParamToPoint(lp));
    case WM_NCPAINT:
      PaintNonClient(w);
      return 0;
    case WM_NCACTIVATE:
      w->captionActive = wp != 0;
      if (IsVisibleChain(w) && (w->style & WS_CAPTION) == WS_CAPTION) PaintNonClient(w);
      return TRUE;
    case WM_ACTIVATE:
      // The high word of wp tells that the window is minimised, and then it does not take the
      // focus.
      if (LOWORD(wp) != WA_INACTIVE && !HIWORD(wp)) SetFocus(wnd);
      return 0;
    case WM_MOUSEACTIVATE:
      if (w->IsChild()) {
        // The parent is asked first and any nonzero answer of its own stands; MA_ACTIVATE is what
        // remains when it returns 0.
        LRESULT r = SendMessage(w->parent->handle, WM_MOUSEACTIVATE, wp, lp);
        if (r) return r;
      }
      return MA_ACTIVATE;
    case WM_SETCURSOR:
      if (w->IsChild() && SendMessage(w->parent->handle, WM_SETCURSOR, wp, lp)) return TRUE;
      if (int16_t(LOWORD(uintptr_t(lp))) == HTCLIENT) {
        SetCursor(w->cls && w->cls->wc.hCursor ? w->cls->wc.hCursor : LoadCursor(nullptr, IDC_ARROW));
        return TRUE;
      }
      // The hit code is a signed 16-bit value. Without the cast HTERROR, which is negative, would
      // not match its case.
      switch (int16_t(LOWORD(uintptr_t(lp)))) {
        case HTERROR: break;
        case HTLEFT: case HTRIGHT: SetCursor(LoadCursor(nullptr, IDC_SIZEWE)); break;
        case HTTOP: case HTBOTTOM: SetCursor(LoadCursor(nullptr, IDC_SIZENS)); break;
        case HTTOPLEFT: case HTBOTTOMRIGHT: SetCursor(LoadCursor(nullptr, IDC_SIZENWSE)); break;
        case HTTOPRIGHT: case HTBOTTOMLEFT: SetCursor(LoadCursor(nullptr, IDC_SIZENESW)); break;
        default: SetCursor(LoadCursor(nullptr, IDC_ARROW)); break;
      }
      return FALSE;
    case WM_ERASEBKGND: {
      // hbrBackground holds a colour here, with 0xFFFFFFFF for no background, which is why a brush
      // is made and deleted for each erase. Returning 0 reports that nothing was erased.
      if (!w->cls || w->cls->wc.hbrBackground == 0xFFFFFFFF) return 0;
      TRect r;
      GetClientRect(wnd, r);
      HBRUSH b = CreateSolidBrush(w->cls->wc.hbrBackground);
      FillRect(reinterpret_cast<HDC>(wp), r, b);
      DeleteObject(b);
      return 1;
    }
    case WM_PAINT: {
      TPaintStruct ps;
      // The pair draws nothing but marks the window as painted; without it WM_PAINT would keep
      // coming back.
      BeginPaint(wnd, ps);
      EndPaint(wnd, ps);
      return 0;
    }
    case WM_CLOSE:
      DestroyWindow(wnd);
      return 0;
    case WM_WINDOWPOSCHANGED: {
      auto* pos = reinterpret_cast<TWindowPos*>(lp);
      UINT f = pos->flags;
      // Showing, hiding or a changed frame brings both WM_SIZE and WM_MOVE even when the flags say
      // that neither size nor position changed. FrameChanged relies on this: it sets both of those
      // flags, yet the window learns of its new client area.
      bool showHide = (f & (SWP_SHOWWINDOW | SWP_HIDEWINDOW | SWP_FRAMECHANGED)) != 0;
      if (!(f & SWP_NOSIZE) || showHide) {
        WPARAM type = (w->style & WS_MAXIMIZE) ? SIZE_MAXIMIZED : (w->style & WS_MINIMIZE) ? SIZE_MINIMIZED : SIZE_RESTORED;
        SendMessage(wnd, WM_SIZE, type, MAKELPARAM(w->client.Width(), w->client.Height()));
      }
      // The WM_SIZE handler may have destroyed the window, so w is looked up again before its
      // rectangles are read.
      if (!(w = FindWnd(wnd))) return 0;
      // The position sent is the corner of the client area, not that of the window.
      if (!(f & SWP_NOMOVE) || showHide)
        SendMessage(wnd, WM_MOVE, 0, MAKELPARAM(w->rect.Left + w->client.Left, w->rect.Top + w->client.Top));
      return 0;
    }
    case WM_GETTEXTLENGTH:
      return LRESULT(w->text.size());
    case WM_GETTEXT: {
      if (!wp || !lp) return 0;
      // wp is the buffer size with the terminator: for "Hello" and a wp of 4, three characters and
      // the zero are written and 3 is returned. A wp of 0 is turned away above, as subtracting 1
      // would wrap round.
      size_t n = std::min(size_t(wp) - 1, w->text.size());
      std::memcpy(reinterpret_cast<char*>(lp), w->text.data(), n);
      reinterpret_cast<char*>(lp)[n] = 0;
      return LRESULT(n);
    }
    case WM_SETICON: {
      // the display shows the big icon, else the small one
      HICON__*& slot = w->icons[wp == 0 ? 0 : 1];
      // slot is a reference into the window, so the old icon must be read before the new one
      // replaces it. A wp of 0 selects the small icon, any other value the big one.
      HICON__* previous = slot;
      slot = reinterpret_cast<HICON__*>(lp);
      if (w->backend) w->backend->SetIcon(w->icons[1] ? w->icons[1] : w->icons[0]);
      return reinterpret_cast<LRESULT>(previous);
    }
    case WM_GETICON:
      return reinterpret_cast<LRESULT>(w->icons[wp == 0 ? 0 : 1]);
    case WM_SETTEXT:
      w->text = lp ? String(reinterpret_cast<const char*>(lp)) : String();
      if (w->backend) w->backend->SetTitle(w->text);
      if ((w->style & WS_CAPTION) == WS_CAPTION && IsVisibleChain(w)) PaintNonClient(w);
      return TRUE;
    case WM_CONTEXTMENU:
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
      // An unhandled message climbs from parent to parent with wp and lp unchanged, until one
      // handles it or the top-level window returns 0.
      if (w->IsChild()) return SendMessage(w->parent->handle, msg, wp, lp);
      return 0;
    case WM_RBUTTONUP: {
      TPoint p = LParamToPoint(lp);
      // The button message carries client coordinates, WM_CONTEXTMENU screen coordinates.
      ClientToScreen(wnd, p);
      SendMessage(wnd, WM_CONTEXTMENU, HandleToWParam(wnd), PointToLParam(p));
      return 0;
    }
    case WM_SYSCOMMAND:
      // The low four bits of a system command are reserved for the system and must be masked off
      // before comparing.
      switch (wp & 0xFFF0) {
        case SC_CLOSE: SendMessage(wnd, WM_CLOSE, 0, 0); break;
        case SC_MINIMIZE: ShowWindow(wnd, SW_MINIMIZE); break;
        case SC_MAXIMIZE: ShowWindow(wnd, SW_MAXIMIZE); break;
        case SC_RESTORE: ShowWindow(wnd, SW_RESTORE); break;
        case SC_MOVE: case SC_SIZE: MoveSizeLoop(wnd, int(lp)); break;
        default: break;
      }
      return 0;
    case WM_NCLBUTTONDOWN:
      // Scroll bars are served before the test for a child, since children have them too; captions
      // and frames act on top-level windows alone.
      if (wp == HTVSCROLL || wp == HTHSCROLL) {
        ScrollBarLoop(wnd, wp == HTHSCROLL);
        return 0;
      }
      if (w->IsChild()) return 0;
      switch (int(wp)) {
        case HTCAPTION: return SendMessage(wnd, WM_SYSCOMMAND, SC_MOVE, HTCAPTION);
        case HTLEFT: case HTRIGHT: case HTTOP: case HTBOTTOM: case HTTOPLEFT: case HTTOPRIGHT:
        case HTBOTTOMLEFT: case HTBOTTOMRIGHT:
          return SendMessage(wnd, WM_SYSCOMMAND, SC_SIZE, LPARAM(wp));
        // The buttons post their command where the caption and frame send it, so this call has
        // returned before the window is closed or changes state.
        case HTCLOSE: return PostMessage(wnd, WM_SYSCOMMAND, SC_CLOSE, 0);
        case HTMINBUTTON: return PostMessage(wnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
        case HTMAXBUTTON:
          return PostMessage(wnd, WM_SYSCOMMAND, (w->style & WS_MAXIMIZE) ? SC_RESTORE : SC_MAXIMIZE, 0);
        default: return 0;
      }
    case WM_NCLBUTTONDBLCLK:
      if (!w->IsChild() && wp == HTCAPTION && (w->style & WS_MAXIMIZEBOX))
        PostMessage(wnd, WM_SYSCOMMAND, (w->style & WS_MAXIMIZE) ? SC_RESTORE : SC_MAXIMIZE, 0);
      return 0;

    // The keyboard's ways to a context menu: the menu key (on its release) and
    // Shift+F10. The menu then opens at the control itself (position -1).
    case WM_KEYUP:
      if (wp == VK_APPS) SendMessage(wnd, WM_CONTEXTMENU, HandleToWParam(wnd), LPARAM(-1));
      return 0;
    case WM_SYSKEYDOWN:
      if (wp == VK_F4 && (lp & KF_ALTDOWN_BIT)) {
        // Alt+F4 reaches the control with the focus, but the window to close is the top-level one
        // above it.
        HWND top = GetAncestor(wnd, GA_ROOT);
        PostMessage(top, WM_SYSCOMMAND, SC_CLOSE, 0);
      }
      // F10 arrives as a system key even without Alt. GetKeyState is negative while a key is down,
      // so this asks for Shift held with Ctrl and Alt up.
      if (wp == VK_F10 && GetKeyState(VK_SHIFT) < 0 && GetKeyState(VK_CONTROL) >= 0 && !(lp & KF_ALTDOWN_BIT))
        SendMessage(wnd, WM_CONTEXTMENU, HandleToWParam(wnd), LPARAM(-1));
      return 0;
    case WM_CANCELMODE:
      // ScrollBarLoop and MoveSizeLoop run only while they hold the capture, so releasing it also
      // ends a drag in progress.
      if (GetCapture() == wnd) ReleaseCapture();
      return 0;
    case WM_QUERYENDSESSION:
    case WM_QUERYOPEN:
      return TRUE;
    default:
      return 0;
  }
}

bool GetWindowInfo(HWND wnd, TWindowInfo& info) {
  TWnd* w = FindWnd(wnd);
  if (!w) return false;
  GetWindowRect(wnd, info.rcWindow);
  // w->client is relative to the window's corner; adding the window's origin puts both rectangles
  // in screen coordinates.
  TPoint o = ScreenOrigin(w);
  info.rcClient = w->client;
  OffsetRect(info.rcClient, o.X, o.Y);
  info.dwStyle = w->style;
  info.dwExStyle = w->exStyle;
  info.dwWindowStatus = w->captionActive ? WS_ACTIVECAPTION : 0;
  return true;
}

// ---------------------------------------------------------------- scroll bars

namespace {
// The result points into the window's record and lasts no longer than it. Any bar other than
// SB_HORZ or SB_VERT gives null, which callers have to check.
TScrollBarState* BarOf(TWnd* w, int bar) {
  if (bar == SB_HORZ) return &w->hbar;
  if (bar == SB_VERT) return &w->vbar;
  return nullptr;
}

// Nothing moves or changes size; SWP_FRAMECHANGED alone has the frame worked out again after a bar
// came or went.
void FrameChanged(HWND wnd) {
  SetWindowPos(wnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

// Which bars take room in the frame: the style asks for them and they were not
// hidden (the same test the frame layout makes).
DWORD DefWindowProcBarsInFrame(const TWnd* w) {
  DWORD r = 0;
  if ((w->style & WS_HSCROLL) && w->hbar.shown) r |= WS_HSCROLL;
  if ((w->style & WS_VSCROLL) && w->vbar.shown) r |= WS_VSCROLL;
  return r;
}
}  // namespace

// Takes over the fields named in fMask, brings page and position within bounds, then decides
// whether the bar is shown. The result is the position really stored, which can differ from the
// one asked for.
int SetScrollInfo(HWND wnd, int bar, const TScrollInfo& si, bool redraw) {
  TWnd* w = FindWnd(wnd);
  if (!w) return 0;
  if (bar == SB_CTL) return int(SendMessage(wnd, SBM_SETSCROLLINFO, redraw, LPARAM(&si)));
  TScrollBarState* b = BarOf(w, bar);
  if (!b) return 0;
  TScrollInfo& s = b->info;
  if (si.fMask & SIF_RANGE) {
    s.nMin = si.nMin;
    s.nMax = si.nMax;
  }
  if (si.fMask & SIF_PAGE) s.nPage = si.nPage;
  if (si.fMask & SIF_POS) s.nPos = si.nPos;
  // keep the page within the range and the position within range less page
  int range = s.nMax - s.nMin + 1;
  if (range < 0) range = 0;
  // For 0 to 99 with a page of 10 the highest position is 90, so a request for 95 is stored as 90;
  // without a page it is 99. The lower bound is applied last, so an empty range ends at nMin.
  if (int(s.nPage) > range) s.nPage = UINT(range);
  int maxPos = s.nMax - std::max(int(s.nPage) - 1, 0);
  if (s.nPos > maxPos) s.nPos = maxPos;
  if (s.nPos < s.nMin) s.nPos = s.nMin;
  // During a drag nTrackPos belongs to ScrollBarLoop and must not follow nPos.
  if (!b->tracking) s.nTrackPos = s.nPos;
  // A bar that is not needed disappears unless asked to stay disabled.
  bool needed = s.nMax > s.nMin && (s.nPage == 0 || int(s.nPage) <= s.nMax - s.nMin);
  DWORD flag = bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL;
  DWORD had = DefWindowProcBarsInFrame(w);
  // A call that sets just the position does not show or hide the bar. For 0 to 99 a page of 99
  // still needs it, a page of 100 does not. The shown flag is left alone, so a bar hidden by
  // ShowScrollBar stays hidden even when its style bit is set here.
  if (si.fMask & (SIF_RANGE | SIF_PAGE)) {
    if (needed) w->style |= flag;
    else if (!(si.fMask & SIF_DISABLENOSCROLL)) w->style &= ~flag;
  }
  b->disabled = needed ? 0u : ((si.fMask & SIF_DISABLENOSCROLL) ? UINT(ESB_DISABLE_BOTH) : 0u);
  // A bar that came or went changes the client area and needs a new layout; otherwise repainting
  // the frame is enough.
  if (had != DefWindowProcBarsInFrame(w)) FrameChanged(wnd);
  else if (redraw && IsVisibleChain(w)) PaintNonClient(w);
  return s.nPos;
}

namespace qmgui {
// A scroll message has 16 bits for the position, so 70000 would arrive as 4464. During a drag the
// full value is taken from the bar instead.
int SentThumbPosition(HWND wnd, int bar, WPARAM w) {
  TWnd* win = FindWnd(wnd);
  TScrollBarState* b = win ? BarOf(win, bar) : nullptr;
  if (b && b->tracking) return b->info.nTrackPos;
  return HIWORD(w);
}
}  // namespace qmgui

// Fills in just the fields that fMask asks for; the others keep what the caller put there. A
// scroll bar control (SB_CTL) answers for itself.
bool GetScrollInfo(HWND wnd, int bar, TScrollInfo& si) {
  TWnd* w = FindWnd(wnd);
  if (!w) return false;
  if (bar == SB_CTL) return SendMessage(wnd, SBM_GETSCROLLINFO, 0, LPARAM(&si)) != 0;
  TScrollBarState* b = BarOf(w, bar);
  if (!b) return false;
  UINT mask = si.fMask;
  if (mask & SIF_RANGE) {
    si.nMin = b->info.nMin;
    si.nMax = b->info.nMax;
  }
  if (mask & SIF_PAGE) si.nPage = b->info.nPage;
  if (mask & SIF_POS) si.nPos = b->info.nPos;
  if (mask & SIF_TRACKPOS) si.nTrackPos = b->info.nTrackPos;
  return true;
}

// The rectangle is in screen coordinates, while the thumb's ends are distances from the start of
// the bar. A bar that is absent still returns true, marked STATE_SYSTEM_INVISIBLE, so callers must
// look at rgstate before using the geometry.
bool GetScrollBarInfo(HWND wnd, LONG idObject, TScrollBarInfo& sbi) {
  TWnd* w = FindWnd(wnd);
  if (!w) return false;
  if (idObject != OBJID_HSCROLL && idObject != OBJID_VSCROLL) return false;
  bool horz = idObject == OBJID_HSCROLL;
  TNonClientLayout l = NonClientLayout(w, w->rect);
  TRect r = horz ? l.hscroll : l.vscroll;
  TPoint o = ScreenOrigin(w);
  bool present = (w->style & (horz ? WS_HSCROLL : WS_VSCROLL)) && !r.IsEmpty();
  sbi = TScrollBarInfo();
  if (!present) {
    r = TRect();
    sbi.rgstate[0] = STATE_SYSTEM_INVISIBLE;
  } else {
    TScrollBarState& b = horz ? w->hbar : w->vbar;
    int len = horz ? r.Width() : r.Height();
    int arrow = horz ? GetSystemMetrics(SM_CXHSCROLL) : GetSystemMetrics(SM_CYVSCROLL);
    // On a short bar the arrows share the length: 20 pixels with arrows of 16 gives two of 10 and
    // no track.
    if (2 * arrow > len) arrow = len / 2;
    sbi.dxyLineButton = arrow;
    int track = len - 2 * arrow;
    int range = b.info.nMax - b.info.nMin + 1;
    // The thumb is to the track as the page is to the range: track 168, range 100 and page 10 give
    // 16, while page 2 would give 3 and is raised to 8. The product is taken in 64 bits because
    // large ranges would overflow an int.
    int thumb = b.info.nPage ? std::max(8, int(int64_t(track) * int(b.info.nPage) / std::max(range, 1)))
                             : GetSystemMetrics(horz ? SM_CXHTHUMB : SM_CYVTHUMB);
    if (thumb > track) thumb = track;
    // span is the number of steps the position can take. In the same example it is 90, so position
    // 45 puts the thumb 152 * 45 / 90 = 76 pixels into the track, from 92 to 108 with arrows of
    // 16.
    int span = range - std::max(int(b.info.nPage), 1);
    int off = span > 0 ? int(int64_t(track - thumb) * (b.info.nPos - b.info.nMin) / span) : 0;
    sbi.xyThumbTop = arrow + off;
    sbi.xyThumbBottom = arrow + off + thumb;
    // Only a bar with both arrows disabled counts as unavailable; with one arrow off it can still
    // be used.
    if (b.disabled == ESB_DISABLE_BOTH) sbi.rgstate[0] = STATE_SYSTEM_UNAVAILABLE;
    OffsetRect(r, o.X, o.Y);
  }
  sbi.rcScrollBar = r;
  return true;
}

// Returns the position from before the change, so it has to be read first. The new one passes
// through the limits of SetScrollInfo.
int SetScrollPos(HWND wnd, int bar, int pos, bool redraw) {
  TScrollInfo si;
  si.fMask = SIF_POS;
  GetScrollInfo(wnd, bar, si);
  int old = si.nPos;
  si.fMask = SIF_POS;
  si.nPos = pos;
  SetScrollInfo(wnd, bar, si, redraw);
  return old;
}

// A result of 0 can mean position 0 as well as no such window or bar.
int GetScrollPos(HWND wnd, int bar) {
  TScrollInfo si;
  si.fMask = SIF_POS;
  return GetScrollInfo(wnd, bar, si) ? si.nPos : 0;
}

// The page stays as it was and the position is pulled into the new range. Equal limits leave
// nothing to scroll, so the bar loses its style bit and disappears.
bool SetScrollRange(HWND wnd, int bar, int minPos, int maxPos, bool redraw) {
  TScrollInfo si;
  si.fMask = SIF_RANGE;
  si.nMin = minPos;
  si.nMax = maxPos;
  SetScrollInfo(wnd, bar, si, redraw);
  return FindWnd(wnd) != nullptr;
}

// Changes the shown flag and the style bit together. For SB_BOTH the frame is laid out once, after
// both bars are set, and not at all when nothing changed.
bool ShowScrollBar(HWND wnd, int bar, bool show) {
  TWnd* w = FindWnd(wnd);
  if (!w) return false;
  DWORD old = DefWindowProcBarsInFrame(w);
  if (bar == SB_HORZ || bar == SB_BOTH) {
    w->hbar.shown = show;
    w->style = show ? (w->style | WS_HSCROLL) : (w->style & ~WS_HSCROLL);
  }
  if (bar == SB_VERT || bar == SB_BOTH) {
    w->vbar.shown = show;
    w->style = show ? (w->style | WS_VSCROLL) : (w->style & ~WS_VSCROLL);
  }
  if (old != DefWindowProcBarsInFrame(w)) FrameChanged(wnd);
  return true;
}

// An arrows value of 0 enables the whole bar. A disabled bar keeps its room in the frame, so a
// repaint is enough.
bool EnableScrollBar(HWND wnd, UINT bar, UINT arrows) {
  TWnd* w = FindWnd(wnd);
  if (!w) return false;
  if (bar == SB_HORZ || bar == SB_BOTH) w->hbar.disabled = arrows;
  if (bar == SB_VERT || bar == SB_BOTH) w->vbar.disabled = arrows;
  if (IsVisibleChain(w)) PaintNonClient(w);
  return true;
}
