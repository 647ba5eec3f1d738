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
    state->Seen.Clear();
    Application()->OnIdle = [state](TObject*, bool& done) {
      if (state->Steps.empty()) return;
      for (int i = Screen()->FormCount() - 1; i >= 0; --i) {
        TCustomForm* f = Screen()->Forms(i);
        if (!f->Modal() || !f->Showing()) continue;
        if (state->Seen.Has(f)) continue;
        state->Seen.Add(f);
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
  // A freed form leaves the seen list at once: a form made later at the same
  // address is a new form and must get its step.
  class TSeenForms : public TComponent {
  public:
    TSeenForms() : TComponent(nullptr) {}
    bool Has(TCustomForm* f) const { return std::find(FForms.begin(), FForms.end(), f) != FForms.end(); }
    void Add(TCustomForm* f) {
      FForms.push_back(f);
      f->FreeNotification(this);
    }
    void Clear() {
      for (TCustomForm* f : FForms) f->RemoveFreeNotification(this);
      FForms.clear();
    }

  protected:
    void Notification(TComponent* AComponent, TOperation Operation) override {
      TComponent::Notification(AComponent, Operation);
      if (Operation == opRemove)
        FForms.erase(std::remove(FForms.begin(), FForms.end(), AComponent), FForms.end());
    }

  private:
    std::vector<TCustomForm*> FForms;
  };
  struct TState {
    std::vector<std::function<void(TCustomForm*)>> Steps;
    TSeenForms Seen;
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
