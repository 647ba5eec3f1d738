// The operations behind the grid's built-in menus: each operation class is
// one menu item (caption, image, checked, enabled, visible, what a click
// does) of the standard menu class it names. One registry for the program
// keeps the operation classes in menu order with the index of each one's
// image in the shared menu image list.
#pragma once

#include <memory>
#include <vector>

#include "grid/qcGridPopupMenu.h"
#include "platform/rtl/ResStrings.h"

class TStdGridPopupMenu;
class TqcGridPopupMenuOperation;
class TqcGridColumn;
class TqcGridTableView;

// An operation class: its name and how to make one.
struct TqcGridPopupMenuOperationClassRef {
  const char* Name;
  TqcGridPopupMenuOperation* (*Create)();
};
using TqcGridPopupMenuOperationClass = const TqcGridPopupMenuOperationClassRef*;
template <class T>
TqcGridPopupMenuOperationClass qcGridPopupMenuOperationClass() {
  static const TqcGridPopupMenuOperationClassRef ref{T::kOperationName,
                                                     []() -> TqcGridPopupMenuOperation* { return new T(); }};
  return &ref;
}

#define QC_GRID_MENU_OPERATION(Class)                                                      \
public:                                                                                    \
  static constexpr const char* kOperationName = #Class;                                   \
  String ClassName() const override { return #Class; }                                    \
  TqcGridPopupMenuOperationClass OperationClass() const override {                        \
    return qcGridPopupMenuOperationClass<Class>();                                         \
  }

// A stored override of checked, enabled or visible.
enum TqcGridPopupMenuOperationOverride : uint8_t { gmoNotSet, gmoTrue, gmoFalse };

class TqcGridPopupMenuOperation : public TObject {
public:
  TqcGridPopupMenuOperation() = default;
  virtual TqcGridPopupMenuOperationClass OperationClass() const = 0;

  // Virtual operations in slot order.
  virtual String GetCaption();
  virtual bool GetChecked() { return false; }
  bool IsCheckedShown();
  virtual bool GetEnabled() { return true; }
  bool IsEnabledShown();
  virtual bool GetVisible() { return true; }
  bool IsVisibleShown();
  // The standard menu class it belongs to (none for the base).
  virtual const TClassInfo* GetMenuClass() { return nullptr; }
  // The operation whose item holds this one's (none: top level).
  virtual TqcGridPopupMenuOperationClass GetParentOperationClass() { return nullptr; }
  virtual void Perform() {}

  // A click on its item: OnMenuItemClick of the grid popup menu first, the
  // operation only when that allows it.
  void Click(TMenuItem* AItem);

  // What the item works on, kept by the menu for the popup.
  TStdGridPopupMenu* Menu() const { return FMenu; }
  void SetMenu(TStdGridPopupMenu* Value) { FMenu = Value; }
  TqcGridPopupMenu* GridPopupMenu() const;
  TqcCustomGridHitTest* HitTest() const;
  TqcGridColumn* Column() const;
  TqcGridTableView* TableView() const;
  TqcGridOperationHelper* OperationHelper() const;

  bool BeginGroup = false;
  bool SubMenu = false;
  const TResStringRec* ResCaption = nullptr;
  // The variant of an operation shared by several items (0, 1 or 2).
  int Param = 0;
  TqcGridPopupMenuOperationOverride Checked = gmoNotSet;
  TqcGridPopupMenuOperationOverride Enabled = gmoNotSet;
  TqcGridPopupMenuOperationOverride Visible = gmoNotSet;

private:
  TStdGridPopupMenu* FMenu = nullptr;
};

// ---------------------------------------------------------------- the registry

class TqcGridPopupMenuOperations : public TObject {
public:
  struct TEntry {
    TqcGridPopupMenuOperationClass OperationClass;
    int ImageIndex;
    const char* BitmapName;  // the image still to be loaded, or null
  };
  String ClassName() const override { return "TqcGridPopupMenuOperations"; }
  // With a bitmap name, the bitmap is added to the shared image list and its
  // index kept; otherwise the index is -1. A class registered again moves to
  // the end. The bitmaps are loaded when an entry or an image index is first
  // asked for (the operations are registered at start, their menus seldom
  // shown).
  void RegisterOperation(TqcGridPopupMenuOperationClass AClass, const char* ABitmapName = nullptr);
  void UnregisterOperation(TqcGridPopupMenuOperationClass AClass);
  int Count() const { return int(FEntries.size()); }
  const TEntry& Items(int AIndex) const {
    LoadImages();
    return FEntries.at(size_t(AIndex));
  }
  int ImageIndexOf(TqcGridPopupMenuOperationClass AClass) const;
  // Adds the bitmaps of the entries registered since the last call to the
  // shared image list, in registration order.
  void LoadImages() const;

private:
  mutable std::vector<TEntry> FEntries;
  mutable bool FImagesPending = false;
};

// The program's registry, made on first use.
TqcGridPopupMenuOperations* qcGridPopupMenuOperations();
// The images of the built-in menus' items, 16 x 16.
TCustomImageList* qcGridPopupMenuImages();
// Frees the registry and the images (the finalisation).
void qcFreeGridPopupMenuOperations();
