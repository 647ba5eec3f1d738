// The combo box: a drop-down (an edit with a list) or a drop-down list (a
// choice only), answering the CB_ messages. The list drops down as a
// top-most window that never takes the focus; while it is down the combo box
// holds the mouse capture, so a click anywhere else closes it.
#pragma once

#include "StdCtrls.h"

enum TComboBoxStyle { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };
enum : Word { CBN_SELCHANGE = 1, CBN_DBLCLK = 2, CBN_SETFOCUS = 3, CBN_KILLFOCUS = 4, CBN_EDITCHANGE = 5,
              CBN_EDITUPDATE = 6, CBN_DROPDOWN = 7, CBN_CLOSEUP = 8, CBN_SELENDOK = 9, CBN_SELENDCANCEL = 10 };

class TCustomComboBox;

class TComboBoxStrings : public TStrings {
public:
  explicit TComboBoxStrings(TCustomComboBox* box) : FBox(box) {}
  String ClassName() const override { return "TComboBoxStrings"; }
  int Count() const override { return int(FItems.size()); }
  String Get(int Index) const override;
  TObject* GetObject(int Index) const override;
  void PutObject(int Index, TObject* Obj) override;
  int Add(const String& S) override;
  void Insert(int Index, const String& S) override;
  void Delete(int Index) override;
  void Clear() override;

private:
  friend class TCustomComboBox;
  void Check(int Index) const;
  TCustomComboBox* FBox;
  struct TItem {
    String text;
    TObject* obj = nullptr;
  };
  std::vector<TItem> FItems;
};

class TCustomComboBox : public TCustomControl {
public:
  explicit TCustomComboBox(TComponent* AOwner);
  ~TCustomComboBox() override;
  String ClassName() const override { return "TCustomComboBox"; }

  TStrings& Items() { return *FItems; }
  TComboBoxStyle Style() const { return FStyle; }
  void SetStyle(TComboBoxStyle v);
  int ItemIndex() const { return FItemIndex; }
  void SetItemIndex(int v);
  bool Sorted() const { return FSorted; }
  void SetSorted(bool v);
  int DropDownCount = 8;
  int ItemHeight() const;
  void SetItemHeight(int v) { FItemHeight = v; }
  int MaxLength() const { return FMaxLength; }
  void SetMaxLength(int v);
  bool DroppedDown() const { return FListWnd != nullptr; }
  void SetDroppedDown(bool v);
  // The edit window of a drop-down combo box (0 for a drop-down list).
  HWND EditHandle() const { return FEditWnd; }
  int SelStart();
  int SelLength();
  void SelectAll();

  TNotifyEvent OnChange, OnSelect, OnDropDown, OnCloseUp;

protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void DestroyWnd() override;
  String GetText() const override;
  void Dispatch(TMessage& M) override;
  void Paint() override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  virtual void Change();
  virtual void Select();

private:
  friend class TComboBoxStrings;
  TRect ButtonRect();
  void ShowItemText();
  void SelectFromList(int index, bool close);
  void CloseUp(bool accept);
  void ListMouse(UINT msg, TPoint screen);
  LRESULT ComboMessage(TMessage& M, bool& handled);
  std::unique_ptr<TComboBoxStrings> FItems;
  TComboBoxStyle FStyle = csDropDown;
  int FItemIndex = -1;
  bool FSorted = false;
  int FItemHeight = 0;
  int FMaxLength = 0;
  int FDroppedWidth = 0;
  HWND FEditWnd = nullptr;
  HWND FListWnd = nullptr;
  bool FButtonDown = false;
};

class TComboBox : public TCustomComboBox {
public:
  using TCustomComboBox::TCustomComboBox;
  String ClassName() const override { return "TComboBox"; }
};
