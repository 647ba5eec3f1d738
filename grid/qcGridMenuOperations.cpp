/*
 * Connects menu items to the operations behind them and keeps the program-wide registry of
 * operation classes with their images. An operation reaches the column, view and grid popup menu
 * through the menu set on it, and gets null for all of them when there is none. A click asks the
 * grid popup menu's handler first and then performs the operation if both still exist.
 * Registration only notes bitmap names; the images are loaded when an index is first asked for.
 */
#include "grid/qcGridMenuOperations.h"

#include <algorithm>

#include "grid/qcGridStdPopupMenu.h"
#include "grid/qcGridTableView.h"
#include "grid/qcGridUIHelper.h"

namespace qcGridMenuOperationsDetail {

// The holder is allocated once and never destroyed, so it stays usable during static destruction;
// its content is freed by qcFreeGridPopupMenuOperations.
std::unique_ptr<TqcGridPopupMenuOperations>& Registry() {
  static auto* r = new std::unique_ptr<TqcGridPopupMenuOperations>;
  return *r;
}

std::unique_ptr<TImageList>& Images() {
  static auto* i = new std::unique_ptr<TImageList>;
  return *i;
}

TCustomImageList* ImageList() {
  auto& i = Images();
  if (!i) i = std::make_unique<TImageList>(16, 16);
  return i.get();
}

// A stored override wins over the computed value: with gmoFalse the result is false even if AValue
// is true, and only gmoNotSet lets AValue through.
bool Shown(TqcGridPopupMenuOperationOverride AOverride, bool AValue) {
  return AOverride == gmoNotSet ? AValue : AOverride == gmoTrue;
}

}  // namespace qcGridMenuOperationsDetail


// ---------------------------------------------------------------- TqcGridPopupMenuOperation

String TqcGridPopupMenuOperation::GetCaption() { return ResCaption ? LoadResString(ResCaption) : String(); }

bool TqcGridPopupMenuOperation::IsCheckedShown() { return qcGridMenuOperationsDetail::Shown(Checked, GetChecked()); }
bool TqcGridPopupMenuOperation::IsEnabledShown() { return qcGridMenuOperationsDetail::Shown(Enabled, GetEnabled()); }
bool TqcGridPopupMenuOperation::IsVisibleShown() { return qcGridMenuOperationsDetail::Shown(Visible, GetVisible()); }

TqcGridPopupMenu* TqcGridPopupMenuOperation::GridPopupMenu() const { return FMenu ? FMenu->GridPopupMenu() : nullptr; }
TqcCustomGridHitTest* TqcGridPopupMenuOperation::HitTest() const { return FMenu ? FMenu->HitTest() : nullptr; }
TqcGridColumn* TqcGridPopupMenuOperation::Column() const { return FMenu ? FMenu->Column() : nullptr; }

// Null also when the view is of another kind than a table view, so callers have to test the
// result.
TqcGridTableView* TqcGridPopupMenuOperation::TableView() const {
  return FMenu ? dynamic_cast<TqcGridTableView*>(FMenu->GridView()) : nullptr;
}

TqcGridOperationHelper* TqcGridPopupMenuOperation::OperationHelper() const {
  TqcGridPopupMenu* owner = GridPopupMenu();
  return owner ? owner->OperationHelper() : nullptr;
}

// Without a grid popup menu there is no handler to ask and the operation is performed at once.
void TqcGridPopupMenuOperation::Click(TMenuItem* AItem) {
  if (!FMenu) return;
  // OnMenuItemClick may free the menu and with it this operation
  std::weak_ptr<bool> life = FMenu->LifeFlag();
  if (TqcGridPopupMenu* owner = GridPopupMenu())
    if (!owner->DoMenuItemClick(HitTest(), AItem)) return;
  // Either an expired pointer or a false flag means the menu is gone; no member may be touched in
  // that case.
  std::shared_ptr<bool> alive = life.lock();
  if (!alive || !*alive) return;
  Perform();
}

// ---------------------------------------------------------------- registry

void TqcGridPopupMenuOperations::RegisterOperation(TqcGridPopupMenuOperationClass AClass, const char* ABitmapName) {
  // Removing an earlier entry first keeps each class in the list once. The bitmap name is stored
  // as a pointer, so its text must stay valid until the images are loaded.
  UnregisterOperation(AClass);
  FEntries.push_back({AClass, -1, ABitmapName});
  if (ABitmapName) FImagesPending = true;
}

// Does nothing for an unknown class. An image already loaded stays in the shared list, so the
// indexes held by other entries remain right.
void TqcGridPopupMenuOperations::UnregisterOperation(TqcGridPopupMenuOperationClass AClass) {
  FEntries.erase(std::remove_if(FEntries.begin(), FEntries.end(),
                                [&](const TEntry& e) { return e.OperationClass == AClass; }),
                 FEntries.end());
}

void TqcGridPopupMenuOperations::LoadImages() const {
  if (!FImagesPending) return;
  // Cleared before the work starts, so a bitmap that fails is not tried again on each later
  // request.
  FImagesPending = false;
  TCustomImageList* images = qcGridMenuOperationsDetail::ImageList();
  for (TEntry& e : FEntries) {
    if (!e.BitmapName) continue;
    TBitmap bitmap;
    bitmap.LoadFromResourceName(nullptr, e.BitmapName);
    e.BitmapName = nullptr;
    // An empty bitmap leaves the index at -1. The colour given is the mask, so pixels of that
    // colour are drawn transparent.
    if (!bitmap.Empty()) e.ImageIndex = images->AddMasked(&bitmap, RGB(128, 128, 0));
  }
}

// The result is -1 both for a class that is not registered and for one without an image.
int TqcGridPopupMenuOperations::ImageIndexOf(TqcGridPopupMenuOperationClass AClass) const {
  LoadImages();
  for (const TEntry& e : FEntries)
    if (e.OperationClass == AClass) return e.ImageIndex;
  return -1;
}

TqcGridPopupMenuOperations* qcGridPopupMenuOperations() {
  auto& r = qcGridMenuOperationsDetail::Registry();
  if (!r) r = std::make_unique<TqcGridPopupMenuOperations>();
  return r.get();
}

// Not loaded here: an image is drawn by an index from the registry, which loads
// the images before it gives one out, and every grid popup menu takes the list
// when it is made (at start).
TCustomImageList* qcGridPopupMenuImages() { return qcGridMenuOperationsDetail::ImageList(); }

// Pointers to the registry or the image list handed out earlier are invalid after this; a later
// request would build new, empty ones.
void qcFreeGridPopupMenuOperations() {
  qcGridMenuOperationsDetail::Registry().reset();
  qcGridMenuOperationsDetail::Images().reset();
}
