// One program-wide cache of solid brushes, so that the editors create a brush
// per colour once and get the system's own brushes for system colours, and the
// notice of system colour changes that empties it.
//
// The cache and the hidden listener window are made on first use and freed by
// qcFinalizeEditUtils (tests may finalise and start again).
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/gui/Canvas.h"
#include "platform/gui/Windows.h"

class TqcCanvas;

// Registers itself with the program-wide listener while it lives; its event
// runs on every system colour change.
class TqcSystemPaletteChangedNotifier : public TObject {
public:
  TqcSystemPaletteChangedNotifier();
  ~TqcSystemPaletteChangedNotifier() override;
  TqcSystemPaletteChangedNotifier(const TqcSystemPaletteChangedNotifier&) = delete;
  TqcSystemPaletteChangedNotifier& operator=(const TqcSystemPaletteChangedNotifier&) = delete;
  String ClassName() const override { return "TqcSystemPaletteChangedNotifier"; }

  std::function<void()> OnSystemPaletteChanged;
};

// A hidden window that hears WM_SYSCOLORCHANGE and tells every registered
// notifier, in registration order.
class TqcSystemPaletteChangedListener : public TObject {
public:
  TqcSystemPaletteChangedListener();
  ~TqcSystemPaletteChangedListener() override;
  TqcSystemPaletteChangedListener(const TqcSystemPaletteChangedListener&) = delete;
  TqcSystemPaletteChangedListener& operator=(const TqcSystemPaletteChangedListener&) = delete;
  String ClassName() const override { return "TqcSystemPaletteChangedListener"; }

  void AddNotifier(TqcSystemPaletteChangedNotifier* ANotifier);
  void RemoveNotifier(TqcSystemPaletteChangedNotifier* ANotifier);
  int NotifierCount() const { return int(FNotifiers.size()); }
  HWND Handle() const { return FWindow; }

private:
  void WndProc(TMessage& Message);
  HWND FWindow = nullptr;
  std::vector<TqcSystemPaletteChangedNotifier*> FNotifiers;
};

// Solid brushes by colour, sorted by the colour as an unsigned number. A new
// colour in a full cache evicts the entry asked for least often (the first in
// colour order among ties). Reference counts only grow (and saturate); they
// order the entries for eviction.
class TqcSolidBrushCache : public TObject {
public:
  explicit TqcSolidBrushCache(int ACapacity = 128);
  ~TqcSolidBrushCache() override;
  TqcSolidBrushCache(const TqcSolidBrushCache&) = delete;
  TqcSolidBrushCache& operator=(const TqcSolidBrushCache&) = delete;
  String ClassName() const override { return "TqcSolidBrushCache"; }

  // Deletes every brush.
  virtual void Clear();
  // The system's brush for the system colours 0 to 28; a cached brush for any
  // other colour (clNone and clDefault get the brush of their RGB value).
  HBRUSH GetBrush(TColor AColor);
  int Count() const { return int(FColors.size()); }
  int Capacity() const { return FCapacity; }
  // Index of a cached colour, -1 when absent; its reference count.
  int IndexOf(TColor AColor) const;
  int RefCount(int Index) const { return FRefCounts.at(size_t(Index)); }
  void SetRefCount(int Index, int ARefCount) { FRefCounts.at(size_t(Index)) = ARefCount; }

private:
  bool FindColor(TColor AColor, int& Index) const;
  void Delete(int Index);
  std::vector<TColor> FColors;
  std::vector<HBRUSH> FBrushes;
  std::vector<int> FRefCounts;
  int FCapacity;
  std::unique_ptr<TqcSystemPaletteChangedNotifier> FNotifier;
};

// A brush for the colour, valid until the next system colour change, cache
// clearing or eviction; use it at once and never delete it. The canvas is not used.
HBRUSH qcGetSolidBrush(TqcCanvas* ACanvas, TColor AColor);
HBRUSH qcGetSolidBrushByColor(TColor AColor);
void qcClearSolidBrushCache();
// The program-wide cache and listener (made on first use).
TqcSolidBrushCache& qcSolidBrushCache();
TqcSystemPaletteChangedListener& qcSystemPaletteChangedListener();
// Frees the cache, the system brush table and the listener, in that order.
void qcFinalizeEditUtils();
