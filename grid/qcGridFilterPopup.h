// TqcGridFilterPopup: the drop-down list of a column's filter button. It
// offers "(All)", "(Custom...)", the blank entries, the application's own
// entries and one entry per distinct value of the column; choosing one changes
// the view's filter at once.
//
// The table controller makes one per view on first use and keeps it; this
// file also holds the controller's operations for the drop-down and for the
// filter bar's buttons (close, activate, customize).
#pragma once

#include <memory>

#include "controls/qcContainer.h"

class TqcListBox;
class TqcDataFilterValueList;
class TStringList;
class TqcGridTableView;
class TqcGridColumn;
class TqcGridColumnHeaderViewInfo;
class TqcGridTableController;

class TqcGridFilterPopup : public TqcCustomPopupWindow {
public:
  explicit TqcGridFilterPopup(TqcGridTableView* AGridView);
  // Freed by its controller, which goes with the view: no close notice
  // reaches the view and the focus stays where it is.
  ~TqcGridFilterPopup() override;
  String ClassName() const override { return "TqcGridFilterPopup"; }

  TqcGridTableView* GridView() const { return FGridView; }
  TqcListBox* ListBox() const { return FListBox; }
  // The entries' display texts, line i for entry i of the value list.
  TStringList* Texts() const { return FTexts.get(); }
  // Made once by the data controller's filter, loaded at each drop-down.
  TqcDataFilterValueList* ValueList() const { return FValueList.get(); }
  // The column it is dropped down for (none when closed or the column went).
  TqcGridColumn* Column() const { return FColumn; }
  // The header cell it dropped down from, looked up in the current layout:
  // a layout made anew frees the old cells, so only the column and the
  // container are kept.
  TqcGridColumnHeaderViewInfo* HeaderViewInfo() const;
  bool DroppedDown() const { return IsPopupVisible(); }

  // Drops down under the header cell (a header or group-by box cell of the
  // view); an open drop-down closes first. A value-list handler that raises
  // leaves it closed and the cursor as it was, and the exception goes on.
  void DropDown(TqcGridColumnHeaderViewInfo* AHeader);
  // Applies entry AIndex: the drop-down closes first; -1 changes nothing.
  void ApplyEntry(int AIndex);
  // Closes without a change.
  void CloseUp() { ClosePopup(false); }

protected:
  void InitPopup() override;
  void CalculateSize() override;
  void DoClosed() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  void SetColumn(TqcGridColumn* AColumn);
  int EntryHeight() const;
  void PrepareList();
  void LoadEntries();
  void SelectCurrentCondition();
  void DrawEntry(int AIndex, TRect ARect, TOwnerDrawState AState);
  void ListKeyDown(Word& Key, TShiftState Shift);
  void ListMouseMove(int X, int Y);
  void ListMouseUp(TMouseButton Button, int X, int Y);
  // The owner rectangle in site coordinates: the header cell narrowed to its container.
  TRect OwnerArea(TqcGridColumnHeaderViewInfo* AHeader) const;
  TRect WorkArea() const;

  TqcGridTableView* FGridView;
  TqcListBox* FListBox = nullptr;  // a child of the popup
  std::unique_ptr<TStringList> FTexts;
  std::unique_ptr<TqcDataFilterValueList> FValueList;
  TqcGridColumn* FColumn = nullptr;
  int FContainerKind = 0;
  bool FQuiet = false;
};

// The controller's drop-down, made on first use and kept by the controller.
TqcGridFilterPopup* qcGridFilterPopup(TqcGridTableController* AController);

// Gives the table controller its drop-down on a filter button's press and
// the filter bar's button clicks (close, activate, customize).
void qcInitializeGridFilterPopup();
