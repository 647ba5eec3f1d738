#include "SimpleTimer.h"

#include <memory>
#include <set>

// The one hidden window that delivers the ticks of every timer object; the
// timer's id is the object's own address, checked against the living timers.
class TSimpleTimerHandler {
public:
  TSimpleTimerHandler() {
    FWnd = AllocateHWnd([this](TMessage& M) {
      if (M.Msg == WM_TIMER) Deliver(uintptr_t(M.WParam));
    });
  }
  ~TSimpleTimerHandler() { DeallocateHWnd(FWnd); }
  HWND Wnd() const { return FWnd; }
  std::set<TSimpleTimer*> Timers;

private:
  void Deliver(uintptr_t id) {
    auto* t = reinterpret_cast<TSimpleTimer*>(id);
    if (Timers.count(t)) t->Tick();
    else KillTimer(FWnd, id);  // its object is gone
  }
  HWND FWnd = nullptr;
};

namespace simpletimer {
std::unique_ptr<TSimpleTimerHandler> gHandler;

TSimpleTimerHandler& Handler() {
  if (!gHandler) gHandler = std::make_unique<TSimpleTimerHandler>();
  return *gHandler;
}
}  // namespace simpletimer

TSimpleTimer::TSimpleTimer() { simpletimer::Handler().Timers.insert(this); }

TSimpleTimer::TSimpleTimer(UINT Interval, TNotifyEvent OnTimer) : TSimpleTimer() {
  FInterval = Interval;
  FOnTimer = std::move(OnTimer);
}

TSimpleTimer::~TSimpleTimer() {
  Stop();
  auto& h = simpletimer::Handler();
  h.Timers.erase(this);
  if (h.Timers.empty()) simpletimer::gHandler.reset();
}

HWND TSimpleTimer::HandlerWindow() { return simpletimer::gHandler ? simpletimer::gHandler->Wnd() : nullptr; }

void TSimpleTimer::Start() {
  if (FInterval == 0) return;
  // SetTimer with the same id replaces the running one: it counts anew
  FActive = SetTimer(simpletimer::Handler().Wnd(), reinterpret_cast<uintptr_t>(this), FInterval) != 0;
}

void TSimpleTimer::Stop() {
  if (!FActive) return;
  FActive = false;
  if (simpletimer::gHandler) KillTimer(simpletimer::gHandler->Wnd(), reinterpret_cast<uintptr_t>(this));
}

void TSimpleTimer::SetInterval(UINT Value) {
  FInterval = Value;
  if (!FActive) return;
  if (Value == 0) Stop();
  else Start();
}

void TSimpleTimer::SetOnTimer(TNotifyEvent Value) {
  FOnTimer = std::move(Value);
  if (!FOnTimer) Stop();
}

void TSimpleTimer::Tick() {
  if (OneShot) Stop();
  // a copy: the handler may free this timer
  if (TNotifyEvent handler = FOnTimer) handler(this);
}
