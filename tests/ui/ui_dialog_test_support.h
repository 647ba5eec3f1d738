// Driving the client's modal dialogs offscreen: steps that run once each new
// modal form shows (from the idle loop, which modal loops run too), and grabs
// of forms to PNG for looking at.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "platform/gui/Dialogs.h"
#include "platform/gui/Forms.h"

namespace uidialogtest {

class ModalSteps {
public:
  ~ModalSteps() { Application()->OnIdle = nullptr; }
  // Each step runs once, the first time a modal form not seen before is up; a
  // step may open another modal form, whose step then runs inside it.
  void Run(std::vector<std::function<void(TCustomForm*)>> steps) {
    auto state = FState;
    state->Steps = std::move(steps);
    state->Seen.clear();
    Application()->OnIdle = [state](TObject*, bool& done) {
      if (state->Steps.empty()) return;
      for (int i = Screen()->FormCount() - 1; i >= 0; --i) {
        TCustomForm* f = Screen()->Forms(i);
        if (!f->Modal() || !f->Showing()) continue;
        if (std::find(state->Seen.begin(), state->Seen.end(), f) != state->Seen.end()) continue;
        state->Seen.push_back(f);
        auto step = state->Steps.front();
        state->Steps.erase(state->Steps.begin());
        done = false;
        step(f);
        return;
      }
    };
  }
  bool AllRan() const { return FState->Steps.empty(); }

private:
  struct TState {
    std::vector<std::function<void(TCustomForm*)>> Steps;
    std::vector<TCustomForm*> Seen;
  };
  std::shared_ptr<TState> FState = std::make_shared<TState>();
};

// Saves the form's client area as a PNG when QM_UI_PNG_DIR names a folder.
inline void Grab(TCustomForm* f, const String& name) {
  if (const char* dir = std::getenv("QM_UI_PNG_DIR")) {
    f->Repaint();
    Application()->ProcessMessages();
    f->SaveToPng(String(dir) + "/" + name + ".png");
  }
}

// Lets the form handle what is queued (keys typed into it, clicks).
inline void Handle() { Application()->ProcessMessages(); }

}  // namespace uidialogtest
