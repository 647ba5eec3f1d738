// The card view's input: keys that move the focus between cards and between
// the rows of a card, the one scroll bar of the layout direction (records,
// by whole card columns or card rows), and the card width sized by dragging
// a separator.
#pragma once

#include <memory>

#include "grid/qcGridCardView.h"
#include "grid/qcGridTableController.h"

class TqcGridCardViewController;
class TqcGridCardsViewInfo;
class TqcGridCardViewInfo;

// What differs between the two layout directions.
class TqcGridCardViewControllerImpl : public TObject {
public:
  explicit TqcGridCardViewControllerImpl(TqcGridCardViewController* AController) : FController(AController) {}
  String ClassName() const override { return "TqcGridCardViewControllerImpl"; }
  TqcGridCardViewController* Controller() const { return FController; }
  virtual TScrollBarKind ScrollBarKind() = 0;
  // Cards scrolled by one line: never less than one.
  int LineStep();
  // Home, End and the arrows.
  virtual void KeyDown(Word& Key, TShiftState Shift);

protected:
  // The arrows that move to the neighbouring card column (horizontal
  // layout) or card row (vertical layout).
  virtual bool IsNeighbourKey(Word Key) = 0;
  virtual void FocusNeighbour(bool AForward) = 0;
  // The move when no further card column (row) can come: the first record
  // going back, the last going on.
  void FocusEnd(bool AForward);

private:
  TqcGridCardViewController* FController;
};

class TqcGridCardViewControllerHorizontalImpl : public TqcGridCardViewControllerImpl {
public:
  using TqcGridCardViewControllerImpl::TqcGridCardViewControllerImpl;
  String ClassName() const override { return "TqcGridCardViewControllerHorizontalImpl"; }
  TScrollBarKind ScrollBarKind() override { return sbHorizontal; }

protected:
  bool IsNeighbourKey(Word Key) override { return Key == VK_LEFT || Key == VK_RIGHT; }
  void FocusNeighbour(bool AForward) override;
};

class TqcGridCardViewControllerVerticalImpl : public TqcGridCardViewControllerImpl {
public:
  using TqcGridCardViewControllerImpl::TqcGridCardViewControllerImpl;
  String ClassName() const override { return "TqcGridCardViewControllerVerticalImpl"; }
  TScrollBarKind ScrollBarKind() override { return sbVertical; }

protected:
  bool IsNeighbourKey(Word Key) override { return Key == VK_UP || Key == VK_DOWN; }
  void FocusNeighbour(bool AForward) override;
};

class TqcGridCardViewController : public TqcCustomGridTableController {
public:
  explicit TqcGridCardViewController(TqcCustomGridView* AGridView);
  ~TqcGridCardViewController() override;
  String ClassName() const override { return "TqcGridCardViewController"; }
  TqcGridCardView* GridView() const;
  TqcGridCardViewControllerImpl* Impl() const { return FImpl.get(); }
  // The layout direction changed: the implementation of the other one.
  void LayoutDirectionChanged();

  // The cards of the current layout, laid out for the current top record.
  TqcGridCardsViewInfo* CardsViewInfo();
  // The focused record's card in the current layout, or none.
  TqcGridCardViewInfo* FocusedCard();
  // Scrolls by one line step; answers whether the top record moved.
  bool ScrollLine(bool AForward);

  void DoKeyDown(Word& Key, TShiftState Shift) override;
  bool IsKeyForController(Word Key) override;
  void InitScrollBarsParameters() override;
  void Scroll(TScrollBarKind AScrollBarKind, TScrollCode AScrollCode, int& AScrollPos) override;
  int GetVisibleRecordCount(int AFirstIndex, bool ADownwards = true) override;
  // Scrolls by whole line steps, so cards keep their columns (rows).
  void MakeRecordVisible(TqcCustomGridRecord* ARecord) override;
  bool StartDragAndDrop(const TPoint& P) override;
  TqcDragAndDropObjectClass GetDragAndDropObjectClass() override { return FDragAndDropObjectClass; }
  void DoCancelMode() override;
  void FocusLost() override;

  // In grid mode the data controller holds a window of records sized by
  // what the view shows: when the cards change in size, the window is sized
  // anew, once, from the message loop (a layout must not reload the records
  // it lays out). Outside grid mode nothing is scheduled.
  void PostGridModeBufferCountUpdate();
  bool IsGridModeBufferCountUpdatePending() const { return FGridModeBufferCountUpdatePending; }

private:
  void GridModeBufferCountUpdateWndProc(TMessage& M);
  // The focusable row of the focused card from AIndex on (visible order);
  // none at the end.
  TqcCustomGridTableItem* FindFocusableRow(int AVisibleIndex, bool AForward);
  void CancelSizing();
  std::unique_ptr<TqcGridCardViewControllerImpl> FImpl;
  TqcDragAndDropObjectClass FDragAndDropObjectClass;
  HWND FGridModeBufferCountUpdateWindow = nullptr;
  bool FGridModeBufferCountUpdatePending = false;
};

// Dragging a separator: every card column left of it shares the movement.
class TqcGridCardSizingObject : public TqcCustomGridDragAndDropObject {
public:
  explicit TqcGridCardSizingObject(TqcControl* AControl) : TqcCustomGridDragAndDropObject(AControl) {}
  String ClassName() const override { return "TqcGridCardSizingObject"; }
  bool GetImmediateStart() override { return true; }
  void InitFromHitTest(TqcCustomGridHitTest* AHitTest);
  TqcGridCardView* GridView() const;
  int SeparatorIndex() const { return FSeparatorIndex; }
  int OriginalCardWidth() const { return FOriginalCardWidth; }

protected:
  void BeginDragAndDrop() override;
  void DragAndDrop(const TPoint& P, bool& Accepted) override;
  void EndDragAndDrop(bool Accepted) override;
  TCursor GetDragAndDropCursor(bool Accepted) override { (void)Accepted; return crSizeWE; }

private:
  int FSeparatorIndex = 0;
  int FStartX = 0;
  int FOriginalCardWidth = 0;
};
