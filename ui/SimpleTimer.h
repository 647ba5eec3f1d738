// A timer object without a window of its own: all timers share one hidden
// handler window, made with the first timer and freed with the last.
#pragma once

#include "platform/gui/Forms.h"

class TSimpleTimer : public TObject {
public:
  TSimpleTimer();
  TSimpleTimer(UINT Interval, TNotifyEvent OnTimer);
  ~TSimpleTimer() override;
  String ClassName() const override { return "TSimpleTimer"; }
  TSimpleTimer(const TSimpleTimer&) = delete;
  TSimpleTimer& operator=(const TSimpleTimer&) = delete;

  // No effect with interval 0; an active timer starts counting again.
  void Start();
  void Stop();
  bool Active() const { return FActive; }
  UINT Interval() const { return FInterval; }
  // Restarts an active timer with the new interval, or stops it at 0.
  void SetInterval(UINT Value);
  // Stops after its first tick.
  bool OneShot = false;
  TNotifyEvent OnTimer() const { return FOnTimer; }
  // Clearing the event stops an active timer.
  void SetOnTimer(TNotifyEvent Value);

  // The shared handler window while any timer object exists (tests look at it).
  static HWND HandlerWindow();

private:
  friend class TSimpleTimerHandler;
  void Tick();
  bool FActive = false;
  UINT FInterval = 1000;
  TNotifyEvent FOnTimer;
};
