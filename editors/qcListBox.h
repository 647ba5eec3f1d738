// TqcListBox: a plain list in a library container (borders, look and feel,
// painted scroll bars), bound to a value through a data binding.
#pragma once

#include "controls/qcContainer.h"
#include "controls/qcDataUtils.h"
#include "platform/gui/StdCtrls.h"

class TqcListBox;

// The editors' data binding. Its answers are neutral: a data-aware descendant
// overrides them.
class TqcDataBinding : public TqcCustomDataBinding {
public:
  using TqcCustomDataBinding::TqcCustomDataBinding;
  String ClassName() const override { return "TqcDataBinding"; }
  virtual bool CanModify() { return true; }
  virtual void Reset() {}
  virtual bool ExecuteAction(TBasicAction* Action) {
    (void)Action;
    return false;
  }
  virtual bool UpdateAction(TBasicAction* Action) {
    (void)Action;
    return false;
  }
  virtual void NotifyActiveChanged() {
    if (OnActiveChange) OnActiveChange();
  }
  std::function<void()> OnActiveChange;
};

using TqcListBoxDrawItemEvent = std::function<void(TqcListBox* AControl, int AIndex, TRect ARect, TOwnerDrawState AState)>;
using TqcListBoxMeasureItemEvent = std::function<void(TqcListBox* AControl, int AIndex, int& AHeight)>;

class TqcInnerListBox : public TqcCustomInnerListBox {
public:
  using TqcCustomInnerListBox::TqcCustomInnerListBox;
  String ClassName() const override { return "TqcInnerListBox"; }
  void WndProc(TMessage& Message) override;

protected:
  void DrawItem(int Index, TRect Rect, TOwnerDrawState State) override;
  void MeasureItem(int Index, int& Height) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;

private:
  TqcListBox* ListBox() const;
};

class TqcListBox : public TqcContainer {
  QM_DECLARE_CLASSINFO()
public:
  explicit TqcListBox(TComponent* AOwner = nullptr);
  ~TqcListBox() override;
  String ClassName() const override { return "TqcListBox"; }

  TqcInnerListBox* InnerListBox() const { return FInnerListBox; }
  // Made on first use by GetDataBindingClass, so a descendant's class counts.
  TqcDataBinding* DataBinding() const;

  void Clear();
  int ItemAtPos(TPoint APos, bool AExisting);
  int ItemHeight() const;
  void SetItemHeight(int Value);
  int ItemIndex();
  void SetItemIndex(int Value);
  TStrings& Items();
  void SetItems(TStrings* Value);
  TListBoxStyle ListStyle() const;
  void SetListStyle(TListBoxStyle Value);
  int Columns() const;
  void SetColumns(int Value);
  bool ExtendedSelect() const;
  void SetExtendedSelect(bool Value);
  bool MultiSelect() const;
  void SetMultiSelect(bool Value);
  int ScrollWidth() const;
  void SetScrollWidth(int Value);
  bool Sorted() const;
  void SetSorted(bool Value);
  int TabWidth() const;
  void SetTabWidth(int Value);
  bool IntegralHeight() const { return FIntegralHeight; }
  void SetIntegralHeight(bool Value);

  // The row under the mouse while the style hot-tracks (-1: none); drawn with
  // odHotLight. Cleared when the mouse leaves, or by the owner (a drop-down
  // closing).
  int HotItem() const { return FHotItem; }
  void SetHotItem(int AIndex);
  void ClearHotItem() { SetHotItem(-1); }

  bool ExecuteAction(TBasicAction* Action) override;
  bool UpdateAction(TBasicAction* Action) override;

  TqcListBoxDrawItemEvent OnDrawItem;
  TqcListBoxMeasureItemEvent OnMeasureItem;

  // The height IntegralHeight gives a requested one: whole rows plus the
  // borders (and the horizontal bar when it shows), at least one row.
  int IntegralHeightFor(int ARequestedHeight);

protected:
  virtual TqcCustomDataBindingClass GetDataBindingClass() const { return qcDataBindingClass<TqcDataBinding>(); }
  virtual void DataChange();
  virtual void UpdateData();
  virtual void ActiveChange() {}
  void WndProc(TMessage& Message) override;
  bool CanResize(int& NewWidth, int& NewHeight) override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(char32_t& Key) override;
  void MouseLeave(TControl* AControl) override;

private:
  friend class TqcInnerListBox;
  int RowHeight(int ARow);
  void InvalidateItem(int AIndex);
  TqcInnerListBox* FInnerListBox = nullptr;
  mutable std::unique_ptr<TqcCustomDataBinding> FDataBinding;
  bool FIntegralHeight = false;
  int FHotItem = -1;
};
