// The one main-thread message queue: posted messages, input waiting to be routed,
// WM_PAINT and WM_TIMER made when nothing else is waiting, hooks, timers, sending
// and dispatching, hidden windows and broadcasts.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <list>

#include "CrossProcess.h"
#include "WinInternal.h"
#include "platform/rtl/Threads.h"

namespace qmgui {
namespace {

struct TInputItem {
  uint64_t seq = 0;
  TRawInput raw;
  bool resolved = false;
  TMsg msg;
};

struct THook {
  HHOOK handle;
  int id;
  std::shared_ptr<HOOKPROC> proc;
  bool removed = false;
};

struct TQueuedTimer {
  HWND wnd;
  uintptr_t id;
  UINT elapse;
  std::shared_ptr<TIMERPROC> proc;
  uint32_t due;
};

struct TQueueState {
  std::mutex lock;                 // guards posted and serial (PostMessage may come from any thread)
  std::deque<TMsg> posted;
  std::atomic<uint64_t> serial{0}; // grows with every new message; WaitMessage waits for a change
  std::list<TInputItem> input;     // main thread only
  uint64_t inputSeq = 0;
  std::vector<THook> hooks;        // newest first
  uintptr_t nextHook = 1;
  std::vector<TQueuedTimer> timers;
  uintptr_t nextTimerId = 0x7F00;
  DWORD lastTime = 0;
  TPoint lastPos;
  int sendDepth = 0;
  uint64_t waitSeen = 0;
  std::chrono::steady_clock::time_point lastAsked;  // the display was last asked for its events
  bool askedSinceFetch = false;                     // and no message was fetched since
  std::function<void(std::exception_ptr)> onException;
  // The character text of the key message fetched last, for TranslateMessage.
  TMsg lastKey;
  String lastKeyText;
  bool lastKeyHasText = false;
};

TQueueState& Q() {
  static TQueueState* q = new TQueueState;  // lives to the end of the process
  return *q;
}

// Asks the display for what it has now (input, exposures, our pixels' updates).
void AskDisplay() {
  PumpDisplay(0);
  auto& q = Q();
  q.lastAsked = std::chrono::steady_clock::now();
  q.askedSinceFetch = true;
}

// Asking costs a round of the display's event loop with a poll of its
// connection, and a pass that paints fetches several times per input: within a
// pass of ProcessPendingMessages the display is asked at most this often
// between messages, and always once before the pass ends. A loop of its own
// (PeekMessage, GetMessage) asks it every time it finds nothing of ours.
constexpr auto kAskDisplayEvery = std::chrono::microseconds(500);

void AskDisplaySoon() {
  if (std::chrono::steady_clock::now() - Q().lastAsked < kAskDisplayEvery) return;
  AskDisplay();
}

bool Matches(HWND filter, UINT fmin, UINT fmax, const TMsg& m) {
  if (fmin != 0 || fmax != 0) {
    if (m.message < fmin || m.message > fmax) return false;
  }
  if (!filter) return true;
  if (filter == reinterpret_cast<HWND>(intptr_t(-1))) return m.hwnd == nullptr;
  return m.hwnd == filter || ::IsChild(filter, m.hwnd);
}

void NotePosted() {
  Q().serial.fetch_add(1);
  if (!IsMainThread()) WakeDisplay();
}

// Calls the hooks of one kind, newest first; each may call CallNextHookEx, but a
// hook that does not still lets the older ones run only through that call.
LRESULT RunHooks(int id, int code, WPARAM w, LPARAM l) {
  auto& hooks = Q().hooks;
  for (size_t i = 0; i < hooks.size(); ++i) {
    if (hooks[i].id != id || hooks[i].removed) continue;
    auto proc = hooks[i].proc;
    return (*proc)(code, w, l);
  }
  return 0;
}

bool HasHook(int id) {
  for (auto& h : Q().hooks)
    if (h.id == id && !h.removed) return true;
  return false;
}

// The window system's clock: the system's tick count, or a manual clock that a
// test moves (PostMessage may read it from any thread).
struct TQueueClock {
  std::atomic<bool> manual{false};
  std::atomic<uint32_t> now{0};
};
TQueueClock& QueueClock() {
  static TQueueClock* c = new TQueueClock;
  return *c;
}

uint32_t Now32() {
  TQueueClock& c = QueueClock();
  return c.manual.load() ? c.now.load() : GetTickCount();
}

// The earliest timer still to fall due, as milliseconds from now (-1: none).
int MsUntilNextPendingTimer();

// Runs calls that workers handed to the main thread (they stand for messages
// sent from other threads).
bool RunSynchronized() { return IsMainThread() && CheckSynchronize(0); }

void ApplyFetched(TMsg& m, UINT removeFlags) {
  if (HasHook(WH_GETMESSAGE)) RunHooks(WH_GETMESSAGE, HC_ACTION, removeFlags & PM_REMOVE, LPARAM(&m));
  if (removeFlags & PM_REMOVE) {
    Q().lastTime = m.time;
    Q().lastPos = m.pt;
    ApplyKeyState(m);
  }
}

bool FetchPosted(TMsg& out, HWND wnd, UINT fmin, UINT fmax, UINT remove) {
  auto& q = Q();
  std::lock_guard<std::mutex> g(q.lock);
  for (auto it = q.posted.begin(); it != q.posted.end();) {
    if (it->hwnd && !FindWnd(it->hwnd)) {  // its window is gone: drop it
      it = q.posted.erase(it);
      continue;
    }
    if (Matches(wnd, fmin, fmax, *it)) {
      out = *it;
      if (remove & PM_REMOVE) q.posted.erase(it);
      return true;
    }
    ++it;
  }
  return false;
}

// Routes waiting input in order until one message matches the filter.
bool FetchInput(TMsg& out, HWND wnd, UINT fmin, UINT fmax, UINT remove) {
  auto& q = Q();
  auto it = q.input.begin();
  while (it != q.input.end()) {
    if (!it->resolved) {
      uint64_t seq = it->seq;
      TRawInput raw = it->raw;
      TMsg m;
      bool ok = RouteInput(raw, m);  // may send messages, which may fetch again
      it = std::find_if(q.input.begin(), q.input.end(), [&](const TInputItem& x) { return x.seq == seq; });
      if (it == q.input.end()) {
        it = q.input.begin();
        continue;
      }
      if (it->resolved) {
        // resolved by a nested fetch meanwhile
      } else if (!ok) {
        it = q.input.erase(it);
        continue;
      } else {
        it->resolved = true;
        it->msg = m;
        if ((m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST) ||
            (m.message >= WM_NCMOUSEMOVE && m.message <= WM_NCMBUTTONDBLCLK)) {
          TMouseHookStruct mhs;
          mhs.pt = raw.pt;
          mhs.hwnd = m.hwnd;
          mhs.wHitTestCode = m.message >= WM_MOUSEFIRST ? UINT(HTCLIENT) : UINT(m.wParam);
          if (CallMouseHook(m.message, mhs, remove & PM_REMOVE)) {
            it = q.input.erase(it);
            continue;
          }
        }
      }
    }
    if (it->msg.hwnd && !FindWnd(it->msg.hwnd)) {
      it = q.input.erase(it);
      continue;
    }
    if (Matches(wnd, fmin, fmax, it->msg)) {
      out = it->msg;
      if (it->raw.kind == TRawInput::Key && (out.message == WM_KEYDOWN || out.message == WM_SYSKEYDOWN)) {
        q.lastKey = out;
        q.lastKeyText = it->raw.text;
        q.lastKeyHasText = !it->raw.text.empty();
      }
      if (remove & PM_REMOVE) q.input.erase(it);
      return true;
    }
    ++it;
  }
  return false;
}

bool FetchTimer(TMsg& out, HWND wnd, UINT fmin, UINT fmax, UINT remove) {
  auto& q = Q();
  uint32_t now = Now32();
  for (auto& t : q.timers) {
    if (int32_t(now - t.due) < 0) continue;
    TMsg m;
    m.hwnd = t.wnd;
    m.message = WM_TIMER;
    m.wParam = t.id;
    m.lParam = t.proc ? LPARAM(1) : 0;  // marks a timer with a procedure
    m.time = now;
    GetCursorPos(m.pt);
    if (!Matches(wnd, fmin, fmax, m)) continue;
    if (remove & PM_REMOVE) t.due = now + std::max<UINT>(t.elapse, 1);
    out = m;
    return true;
  }
  return false;
}

bool FetchPaint(TMsg& out, HWND wnd, UINT fmin, UINT fmax) {
  if ((fmin != 0 || fmax != 0) && (WM_PAINT < fmin || WM_PAINT > fmax)) return false;
  TWnd* within = nullptr;
  if (wnd && !(within = FindWnd(wnd))) return false;
  TWnd* w = FindWindowNeedingPaint(within);
  if (!w) return false;
  out = TMsg();
  out.hwnd = w->handle;
  out.message = WM_PAINT;
  out.time = Now32();
  GetCursorPos(out.pt);
  return true;
}

// askSoon: the display may be skipped when it was asked a moment ago (the
// caller asks it before it stops looking).
bool Fetch(TMsg& out, HWND wnd, UINT fmin, UINT fmax, UINT remove, bool askSoon = false) {
  RunSynchronized();
  bool got = FetchPosted(out, wnd, fmin, fmax, remove) || FetchInput(out, wnd, fmin, fmax, remove);
  if (!got) {
    // Paints and timers are made only when nothing else waits, so the display
    // is asked first: its input, and the exposures and updates that put our
    // pixels on the screen, must not starve behind a timer that is always due
    // or a window that keeps invalidating.
    if (askSoon) AskDisplaySoon();
    else AskDisplay();
    got = FetchPosted(out, wnd, fmin, fmax, remove) || FetchInput(out, wnd, fmin, fmax, remove) ||
          FetchPaint(out, wnd, fmin, fmax) || FetchTimer(out, wnd, fmin, fmax, remove);
  }
  if (got) {
    Q().askedSinceFetch = false;
    ApplyFetched(out, remove);
  }
  return got;
}

int MsUntilNextPendingTimer() {
  auto& q = Q();
  if (q.timers.empty()) return -1;
  uint32_t now = Now32();
  int best = -1;
  for (auto& t : q.timers) {
    int d = int(int32_t(t.due - now));
    if (d > 0 && (best < 0 || d < best)) best = d;
  }
  return best;
}

int MsUntilNextTimer() {
  auto& q = Q();
  if (q.timers.empty()) return -1;
  uint32_t now = Now32();
  int best = INT32_MAX;
  for (auto& t : q.timers) best = std::min(best, std::max(0, int(int32_t(t.due - now))));
  return best;
}

bool AnythingWaiting() {
  auto& q = Q();
  {
    std::lock_guard<std::mutex> g(q.lock);
    if (!q.posted.empty()) return true;
  }
  return !q.input.empty() || FindWindowNeedingPaint() != nullptr || MsUntilNextTimer() == 0;
}

}  // namespace

void NoteQueueChanged() { Q().serial.fetch_add(1); }

void EnqueueInput(const TRawInput& in) {
  auto& q = Q();
  TInputItem item;
  item.seq = ++q.inputSeq;
  item.raw = in;
  q.input.push_back(std::move(item));
  NotePosted();
}

bool CallMouseHook(UINT msg, const TMouseHookStruct& mhs, bool remove) {
  if (!HasHook(WH_MOUSE)) return false;
  TMouseHookStruct copy = mhs;
  return RunHooks(WH_MOUSE, remove ? HC_ACTION : HC_NOREMOVE, msg, LPARAM(&copy)) != 0;
}

void QueueWindowDestroyed(HWND h) {
  auto& q = Q();
  {
    std::lock_guard<std::mutex> g(q.lock);
    q.posted.erase(std::remove_if(q.posted.begin(), q.posted.end(), [&](const TMsg& m) { return m.hwnd == h; }),
                   q.posted.end());
  }
  q.input.remove_if([&](const TInputItem& i) { return i.resolved && i.msg.hwnd == h; });
  q.timers.erase(std::remove_if(q.timers.begin(), q.timers.end(), [&](const TQueuedTimer& t) { return t.wnd == h; }),
                 q.timers.end());
}

void NotifyDispatchException(std::exception_ptr e) {
  auto& q = Q();
  if (q.onException) {
    q.onException(e);
    return;
  }
  TExceptionInfo info = DescribeException(e);
  std::fprintf(stderr, "Exception in a message handler: %s: %s\n", info.ClassName.c_str(), info.Message.c_str());
}

LRESULT SendRaw(TWnd* w, UINT msg, WPARAM wp, LPARAM lp) {
  if (!w) return 0;
  HWND h = w->handle;
  auto& q = Q();
  if (HasHook(WH_CALLWNDPROC)) {
    TCWPStruct cwp{lp, wp, msg, h};
    RunHooks(WH_CALLWNDPROC, HC_ACTION, 0, LPARAM(&cwp));
    w = FindWnd(h);
    if (!w) return 0;
  }
  WNDPROC proc = w->proc;  // a copy: the handler may replace or destroy it
  ++q.sendDepth;
  struct Guard { ~Guard() { --Q().sendDepth; } } guard;
  if (!proc) return DefWindowProc(h, msg, wp, lp);
  return proc(h, msg, wp, lp);
}

}  // namespace qmgui

using namespace qmgui;

LRESULT SendMessage(HWND wnd, UINT msg, WPARAM w, LPARAM l) {
  if (wnd == HWND_BROADCAST) {
    BroadcastMessage(msg, w, l);
    return 0;
  }
  if (IsForeignWindow(wnd)) return SendToForeignWindow(wnd, msg, w, l);  // another process's window
  if (!IsMainThread()) {
    LRESULT r = 0;
    TThread::Synchronize([&] { r = SendMessage(wnd, msg, w, l); });
    return r;
  }
  TWnd* p = FindWnd(wnd);
  if (!p) return 0;
  return SendRaw(p, msg, w, l);
}

bool SendNotifyMessage(HWND wnd, UINT msg, WPARAM w, LPARAM l) {
  if (!IsMainThread()) return PostMessage(wnd, msg, w, l);
  if (!FindWnd(wnd) && wnd != HWND_BROADCAST) return false;
  SendMessage(wnd, msg, w, l);
  return true;
}

bool PostMessage(HWND wnd, UINT msg, WPARAM w, LPARAM l) {
  if (wnd == HWND_BROADCAST) {
    if (!IsMainThread()) return false;
    for (TWnd* t : TopLevels()) PostMessage(t->handle, msg, w, l);
    return true;
  }
  if (wnd && IsMainThread() && !FindWnd(wnd)) return false;
  TMsg m;
  m.hwnd = wnd;
  m.message = msg;
  m.wParam = w;
  m.lParam = l;
  m.time = Now32();
  if (IsMainThread()) GetCursorPos(m.pt);  // the pointer belongs to the main thread
  {
    std::lock_guard<std::mutex> g(Q().lock);
    Q().posted.push_back(m);
  }
  NotePosted();
  return true;
}

bool PostThreadMessage(DWORD, UINT msg, WPARAM w, LPARAM l) { return PostMessage(nullptr, msg, w, l); }

void PostQuitMessage(int exitCode) { PostMessage(nullptr, WM_QUIT, WPARAM(exitCode), 0); }

bool PeekMessage(TMsg& msg, HWND wnd, UINT fmin, UINT fmax, UINT remove) {
  EnsureDisplay();
  Q().waitSeen = Q().serial.load();
  return Fetch(msg, wnd, fmin, fmax, remove);  // it asks the display
}

bool WaitMessage() {
  EnsureDisplay();
  auto& q = Q();
  uint64_t seen = q.waitSeen;
  for (;;) {
    // a call handed over by a worker counts as a message: the loop looks again
    if (RunSynchronized()) break;
    if (q.serial.load() != seen || MsUntilNextTimer() == 0 || FindWindowNeedingPaint()) break;
    if (QueueClock().manual.load()) {
      // a manual clock never moves by waiting: nothing else can come, so the
      // wait ends at the next timer's time
      AskDisplay();
      if (q.serial.load() != seen) break;
      int next = MsUntilNextPendingTimer();
      if (next > 0) {
        QueueClock().now.fetch_add(uint32_t(next));
        break;
      }
      PumpDisplay(-1);
      AskDisplay();
      continue;
    }
    PumpDisplay(MsUntilNextTimer());
    AskDisplay();
  }
  q.waitSeen = q.serial.load();
  return true;
}

bool GetMessage(TMsg& msg, HWND wnd, UINT fmin, UINT fmax) {
  EnsureDisplay();
  for (;;) {
    Q().waitSeen = Q().serial.load();
    if (Fetch(msg, wnd, fmin, fmax, PM_REMOVE)) return msg.message != WM_QUIT;
    AskDisplay();
    if (Fetch(msg, wnd, fmin, fmax, PM_REMOVE)) return msg.message != WM_QUIT;
    WaitMessage();
  }
}

LRESULT DispatchMessage(const TMsg& msg) {
  if (msg.message == WM_NULL && !msg.hwnd) return 0;
  try {
    if (msg.message == WM_TIMER && msg.lParam) {
      for (auto& t : Q().timers) {
        if (t.wnd == msg.hwnd && t.id == msg.wParam && t.proc) {
          auto proc = t.proc;
          (*proc)(msg.hwnd, WM_TIMER, msg.wParam, Now32());
          return 0;
        }
      }
      return 0;
    }
    TWnd* w = FindWnd(msg.hwnd);
    if (!w) return 0;
    WNDPROC proc = w->proc;
    HWND h = msg.hwnd;
    ++Q().sendDepth;
    struct Guard { ~Guard() { --Q().sendDepth; } } guard;
    LRESULT r = proc ? proc(h, msg.message, msg.wParam, msg.lParam) : DefWindowProc(h, msg.message, msg.wParam, msg.lParam);
    return r;
  } catch (...) {
    NotifyDispatchException(std::current_exception());
    return 0;
  }
}

void SetDispatchExceptionHandler(std::function<void(std::exception_ptr)> handler) {
  Q().onException = std::move(handler);
}

LRESULT CallWindowProc(const WNDPROC& proc, HWND wnd, UINT msg, WPARAM w, LPARAM l) {
  if (!proc) return DefWindowProc(wnd, msg, w, l);
  return proc(wnd, msg, w, l);
}

DWORD GetMessageTime() { return Q().lastTime; }
DWORD GetMessagePos() { return DWORD(MAKELONG(Word(Q().lastPos.X), Word(Q().lastPos.Y))); }
bool InSendMessage() { return false; }

void BroadcastMessage(UINT msg, WPARAM w, LPARAM l) {
  std::vector<HWND> targets;
  for (TWnd* t : TopLevels()) targets.push_back(t->handle);
  for (HWND h : targets)
    if (FindWnd(h)) SendMessage(h, msg, w, l);
}

// ---------------------------------------------------------------- translate

namespace {
// The character a key types on a plain US layout with the current shift state.
char32_t CharForKey(Word vk, bool shift, bool ctrl, bool alt, bool caps) {
  if (ctrl && alt) return 0;
  if (ctrl) {
    if (vk >= 'A' && vk <= 'Z') return char32_t(vk - 'A' + 1);
    switch (vk) {
      case VK_RETURN: return 10;
      case VK_BACK: return 127;
      case VK_ESCAPE: return 27;
      case VK_SPACE: return 32;
      case 0xDB: return 27;
      case 0xDC: return 28;
      case 0xDD: return 29;
      default: return 0;
    }
  }
  if (vk >= 'A' && vk <= 'Z') return (shift != caps) ? char32_t(vk) : char32_t(vk + 32);
  if (vk >= '0' && vk <= '9') {
    static const char shifted[] = ")!@#$%^&*(";
    return shift ? char32_t(shifted[vk - '0']) : char32_t(vk);
  }
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return char32_t('0' + vk - VK_NUMPAD0);
  switch (vk) {
    case VK_BACK: return 8;
    case VK_TAB: return 9;
    case VK_RETURN: return 13;
    case VK_ESCAPE: return 27;
    case VK_SPACE: return 32;
    case VK_MULTIPLY: return '*';
    case VK_ADD: return '+';
    case VK_SUBTRACT: return '-';
    case VK_DECIMAL: return '.';
    case VK_DIVIDE: return '/';
    case 0xBA: return shift ? ':' : ';';
    case 0xBB: return shift ? '+' : '=';
    case 0xBC: return shift ? '<' : ',';
    case 0xBD: return shift ? '_' : '-';
    case 0xBE: return shift ? '>' : '.';
    case 0xBF: return shift ? '?' : '/';
    case 0xC0: return shift ? '~' : '`';
    case 0xDB: return shift ? '{' : '[';
    case 0xDC: return shift ? '|' : '\\';
    case 0xDD: return shift ? '}' : ']';
    case 0xDE: return shift ? '"' : '\'';
    default: return 0;
  }
}
}  // namespace

bool TranslateMessage(const TMsg& msg) {
  if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN) return false;
  auto& q = Q();
  bool sys = msg.message == WM_SYSKEYDOWN;
  std::u32string chars;
  bool ctrl = GetKeyState(VK_CONTROL) < 0, alt = GetKeyState(VK_MENU) < 0;
  if (q.lastKeyHasText && q.lastKey.hwnd == msg.hwnd && q.lastKey.wParam == msg.wParam &&
      q.lastKey.time == msg.time && q.lastKey.lParam == msg.lParam && !ctrl) {
    chars = Utf8ToUtf32(q.lastKeyText);
  } else {
    char32_t c = CharForKey(Word(msg.wParam), GetKeyState(VK_SHIFT) < 0, ctrl, alt, (GetKeyState(VK_CAPITAL) & 1) != 0);
    if (c) chars.push_back(c);
  }
  if (chars.empty()) return false;
  for (char32_t c : chars) {
    TMsg m = msg;
    m.message = sys ? WM_SYSCHAR : WM_CHAR;
    m.wParam = WPARAM(c);
    std::lock_guard<std::mutex> g(q.lock);
    q.posted.push_back(m);
  }
  NotePosted();
  return true;
}

// ---------------------------------------------------------------- hooks

HHOOK SetWindowsHookEx(int idHook, HOOKPROC proc, HINSTANCE, DWORD) {
  auto& q = Q();
  THook h{reinterpret_cast<HHOOK>(q.nextHook++), idHook, std::make_shared<HOOKPROC>(std::move(proc))};
  q.hooks.insert(q.hooks.begin(), h);
  return h.handle;
}

bool UnhookWindowsHookEx(HHOOK hook) {
  auto& hooks = Q().hooks;
  for (auto it = hooks.begin(); it != hooks.end(); ++it)
    if (it->handle == hook) {
      hooks.erase(it);
      return true;
    }
  return false;
}

LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM w, LPARAM l) {
  auto& hooks = Q().hooks;
  auto it = std::find_if(hooks.begin(), hooks.end(), [&](const THook& h) { return h.handle == hook; });
  if (it == hooks.end()) return 0;
  int id = it->id;
  for (++it; it != hooks.end(); ++it)
    if (it->id == id) {
      auto proc = it->proc;
      return (*proc)(code, w, l);
    }
  return 0;
}

// ---------------------------------------------------------------- timers

uintptr_t SetTimer(HWND wnd, uintptr_t id, UINT elapseMs, TIMERPROC proc) {
  auto& q = Q();
  if (wnd && !FindWnd(wnd)) return 0;
  if (!wnd) id = q.nextTimerId++;
  uint32_t due = Now32() + std::max<UINT>(elapseMs, 1);
  std::shared_ptr<TIMERPROC> p = proc ? std::make_shared<TIMERPROC>(std::move(proc)) : nullptr;
  for (auto& t : q.timers)
    if (t.wnd == wnd && t.id == id) {
      t.elapse = elapseMs;
      t.proc = p;
      t.due = due;
      return wnd ? 1 : id;
    }
  q.timers.push_back(TQueuedTimer{wnd, id, elapseMs, p, due});
  NotePosted();
  return wnd ? (id ? id : 1) : id;
}

bool KillTimer(HWND wnd, uintptr_t id) {
  auto& t = Q().timers;
  auto it = std::find_if(t.begin(), t.end(), [&](const TQueuedTimer& x) { return x.wnd == wnd && x.id == id; });
  if (it == t.end()) return false;
  t.erase(it);
  return true;
}

// ---------------------------------------------------------------- hidden windows

HWND AllocateHWnd(TWndMethod method) {
  static bool registered = false;
  if (!registered) {
    TWndClass wc;
    wc.lpszClassName = "TPUtilWindow";
    RegisterClass(wc);
    registered = true;
  }
  auto m = std::make_shared<TWndMethod>(std::move(method));
  HWND h = CreateWindowEx(WS_EX_TOOLWINDOW, "TPUtilWindow", "", WS_POPUP, 0, 0, 0, 0, nullptr);
  if (!h) return nullptr;
  if (TWnd* w = FindWnd(h)) w->hidden = true;
  SetWindowProc(h, [m](HWND wnd, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
    TMessage message(msg, wp, lp);
    if (*m) (*m)(message);
    else return DefWindowProc(wnd, msg, wp, lp);
    return message.Result;
  });
  return h;
}

void DeallocateHWnd(HWND wnd) { DestroyWindow(wnd); }

DWORD GetWindowSystemTicks() { return Now32(); }

void SetManualClock(bool manual) {
  TQueueClock& c = QueueClock();
  if (manual == c.manual.load()) return;
  c.now.store(GetTickCount());
  c.manual.store(manual);
  // timers keep their remaining time on the new clock
  for (auto& t : Q().timers) t.due = c.now.load() + std::max<UINT>(t.elapse, 1);
}

bool IsManualClock() { return QueueClock().manual.load(); }

void AdvanceManualClock(UINT ms) {
  TQueueClock& c = QueueClock();
  if (!c.manual.load()) return;
  uint32_t target = c.now.load() + ms;
  for (;;) {
    ProcessPendingMessages();
    int next = MsUntilNextPendingTimer();
    uint32_t left = target - c.now.load();
    if (next <= 0 || uint32_t(next) > left) break;
    c.now.fetch_add(uint32_t(next));
  }
  c.now.store(target);
  ProcessPendingMessages();
}

void ProcessPendingMessages() {
  EnsureDisplay();
  for (int guard = 0; guard < 100000; ++guard) {
    // the display is asked by Fetch whenever nothing of ours waits: asking it
    // before every message as well only doubled the cost of a pass
    TMsg m;
    if (!Fetch(m, nullptr, 0, 0, PM_REMOVE, true)) {
      if (AnythingWaiting()) continue;
      // nothing of ours is left: the pass ends once the display has been asked
      // after the last message, so nothing it had is left behind
      if (Q().askedSinceFetch) return;
      AskDisplay();
      continue;
    }
    if (m.message == WM_QUIT) {
      PostQuitMessage(int(m.wParam));
      return;
    }
    TranslateMessage(m);
    DispatchMessage(m);
  }
}
