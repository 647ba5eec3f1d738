#include "qcEditUtils.h"

#include <algorithm>
#include <climits>

#include "platform/gui/Graphics.h"

namespace qcEditUtilsImpl {

// Program-wide state, made on first use; qcFinalizeEditUtils frees it in reverse.
struct TState {
  std::unique_ptr<TqcSystemPaletteChangedListener> Listener;
  bool SystemBrushesTaken = false;
  HBRUSH SystemBrushes[29] = {};
  std::unique_ptr<TqcSolidBrushCache> Cache;
};

// Never destroyed by a static destructor: freeing touches the window system,
// which only the finalisation call may do.
TState& State() {
  static TState* state = new TState;
  return *state;
}

// The system colour index 0 to 28 of a colour, or -1.
int SystemColorIndex(TColor AColor) {
  const uint32_t c = uint32_t(AColor);
  if ((c & 0xFF000000u) != 0x80000000u) return -1;
  const uint32_t index = c & 0x00FFFFFFu;
  return index <= 28 ? int(index) : -1;
}

void TakeSystemBrushes() {
  TState& s = State();
  if (s.SystemBrushesTaken) return;
  for (int i = 0; i < 29; ++i) s.SystemBrushes[i] = GetSysColorBrush(i);
  s.SystemBrushesTaken = true;
}

}  // namespace qcEditUtilsImpl

// ---------------------------------------------------------------- listener and notifier

TqcSystemPaletteChangedListener::TqcSystemPaletteChangedListener() {
  FWindow = AllocateHWnd([this](TMessage& Message) { WndProc(Message); });
}

TqcSystemPaletteChangedListener::~TqcSystemPaletteChangedListener() {
  if (FWindow != nullptr) DeallocateHWnd(FWindow);
}

void TqcSystemPaletteChangedListener::AddNotifier(TqcSystemPaletteChangedNotifier* ANotifier) {
  if (ANotifier != nullptr && std::find(FNotifiers.begin(), FNotifiers.end(), ANotifier) == FNotifiers.end())
    FNotifiers.push_back(ANotifier);
}

void TqcSystemPaletteChangedListener::RemoveNotifier(TqcSystemPaletteChangedNotifier* ANotifier) {
  std::erase(FNotifiers, ANotifier);
}

void TqcSystemPaletteChangedListener::WndProc(TMessage& Message) {
  if (Message.Msg == WM_SYSCOLORCHANGE) {
    // Each notifier listed when the walk begins and still listed is told once;
    // one that goes (or comes) during a notice is skipped.
    const std::vector<TqcSystemPaletteChangedNotifier*> listed = FNotifiers;
    for (TqcSystemPaletteChangedNotifier* notifier : listed) {
      if (std::find(FNotifiers.begin(), FNotifiers.end(), notifier) == FNotifiers.end()) continue;
      if (notifier->OnSystemPaletteChanged) notifier->OnSystemPaletteChanged();
    }
  }
  Message.Result = DefWindowProc(FWindow, Message.Msg, Message.WParam, Message.LParam);
}

TqcSystemPaletteChangedNotifier::TqcSystemPaletteChangedNotifier() {
  qcSystemPaletteChangedListener().AddNotifier(this);
}

TqcSystemPaletteChangedNotifier::~TqcSystemPaletteChangedNotifier() {
  // The listener may be gone already when finalisation freed it first.
  if (auto& listener = qcEditUtilsImpl::State().Listener) listener->RemoveNotifier(this);
}

TqcSystemPaletteChangedListener& qcSystemPaletteChangedListener() {
  auto& listener = qcEditUtilsImpl::State().Listener;
  if (!listener) listener = std::make_unique<TqcSystemPaletteChangedListener>();
  return *listener;
}

// ---------------------------------------------------------------- solid brush cache

TqcSolidBrushCache::TqcSolidBrushCache(int ACapacity)
    : FCapacity(std::max(ACapacity, 1)), FNotifier(std::make_unique<TqcSystemPaletteChangedNotifier>()) {
  FNotifier->OnSystemPaletteChanged = [this] { Clear(); };
}

TqcSolidBrushCache::~TqcSolidBrushCache() {
  FNotifier.reset();
  TqcSolidBrushCache::Clear();
}

void TqcSolidBrushCache::Clear() {
  for (HBRUSH brush : FBrushes) DeleteObject(brush);
  FColors.clear();
  FBrushes.clear();
  FRefCounts.clear();
}

bool TqcSolidBrushCache::FindColor(TColor AColor, int& Index) const {
  // Ordered as unsigned numbers, so system colours sort after every RGB value.
  auto it = std::lower_bound(FColors.begin(), FColors.end(), AColor,
                             [](TColor a, TColor b) { return uint32_t(a) < uint32_t(b); });
  Index = int(it - FColors.begin());
  return it != FColors.end() && *it == AColor;
}

int TqcSolidBrushCache::IndexOf(TColor AColor) const {
  int index;
  return FindColor(AColor, index) ? index : -1;
}

void TqcSolidBrushCache::Delete(int Index) {
  DeleteObject(FBrushes[size_t(Index)]);
  FColors.erase(FColors.begin() + Index);
  FBrushes.erase(FBrushes.begin() + Index);
  FRefCounts.erase(FRefCounts.begin() + Index);
}

HBRUSH TqcSolidBrushCache::GetBrush(TColor AColor) {
  qcEditUtilsImpl::TState& state = qcEditUtilsImpl::State();
  const int systemIndex = qcEditUtilsImpl::SystemColorIndex(AColor);
  if (state.SystemBrushesTaken && systemIndex >= 0) return state.SystemBrushes[systemIndex];

  int index;
  if (FindColor(AColor, index)) {
    int& count = FRefCounts[size_t(index)];
    if (count < INT_MAX) ++count;  // saturates: counts only order entries for eviction
    return FBrushes[size_t(index)];
  }
  if (Count() >= FCapacity) {
    // The least asked-for entry goes; the first in colour order among ties.
    auto least = std::min_element(FRefCounts.begin(), FRefCounts.end());
    Delete(int(least - FRefCounts.begin()));
    FindColor(AColor, index);
  }
  HBRUSH brush = CreateSolidBrush(ColorToRGB(AColor));
  FColors.insert(FColors.begin() + index, AColor);
  FBrushes.insert(FBrushes.begin() + index, brush);
  FRefCounts.insert(FRefCounts.begin() + index, 0);
  return brush;
}

// ---------------------------------------------------------------- program-wide cache

TqcSolidBrushCache& qcSolidBrushCache() {
  qcEditUtilsImpl::TState& state = qcEditUtilsImpl::State();
  if (!state.Cache) {
    qcSystemPaletteChangedListener();
    qcEditUtilsImpl::TakeSystemBrushes();
    state.Cache = std::make_unique<TqcSolidBrushCache>(128);
  }
  return *state.Cache;
}

HBRUSH qcGetSolidBrush(TqcCanvas* ACanvas, TColor AColor) {
  (void)ACanvas;
  return qcSolidBrushCache().GetBrush(AColor);
}

HBRUSH qcGetSolidBrushByColor(TColor AColor) { return qcSolidBrushCache().GetBrush(AColor); }

void qcClearSolidBrushCache() {
  if (auto& cache = qcEditUtilsImpl::State().Cache) cache->Clear();
}

void qcFinalizeEditUtils() {
  qcEditUtilsImpl::TState& state = qcEditUtilsImpl::State();
  state.Cache.reset();
  state.SystemBrushesTaken = false;
  std::fill(std::begin(state.SystemBrushes), std::end(state.SystemBrushes), nullptr);
  state.Listener.reset();
}
