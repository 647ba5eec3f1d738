// The memo: a multi-line text editor. The text editor's container hosts an
// inner memo window instead of the single-line edit and adds word wrap, Enter
// and Tab handling and a short, one-line display text; its properties paint
// multi-line cells without a window.
//
// Lengths count code points; a line break is CR LF, two characters.
#pragma once

#include "editors/qcTextEdit.h"

class TqcCustomMemo;

const TTypeInfo* TypeInfo_TScrollStyle();

// The short display text (a grid cell's): the text up to its first line break,
// then at most this many characters.
constexpr int qcMemoShortDisplayTextLength = 250;

// ================================================================ properties

class TqcCustomMemoProperties : public TqcCustomTextEditProperties {
  QM_DECLARE_CLASSINFO()
public:
  explicit TqcCustomMemoProperties(TPersistent* AOwner = nullptr);

  static TqcCustomEditClass ContainerClass();

  // ---- overrides
  void Assign(const TPersistent* Source) override;
  TqcCustomEditClass GetContainerClass() const override { return ContainerClass(); }
  TqcCustomEditViewDataClass GetViewDataClass() const override;
  TqcContainerViewInfoClass GetViewInfoClass() const override;
  bool IsTabKeyWanted() const override { return FWantTabs; }
  bool IsMultiLine() const override { return true; }
  // The short display text.
  void GetDisplayText(const Variant& AEditValue, String& DisplayText) const override;
  // With AFullText, every line; without, the short display text.
  void GetDisplayText(const Variant& AEditValue, String& DisplayText, bool AFullText) const;

  // ---- settings (each tells a change only when it differs)
  TScrollStyle ScrollBars() const { return FScrollBars; }
  void SetScrollBars(TScrollStyle Value);
  bool WantReturns() const { return FWantReturns; }
  void SetWantReturns(bool Value);
  bool WantTabs() const { return FWantTabs; }
  void SetWantTabs(bool Value);
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool Value);
  // Word wrap in effect: wrapping on and no horizontal scroll bar.
  bool IsWrapping() const { return FWordWrap && FScrollBars != ssHorizontal && FScrollBars != ssBoth; }

private:
  TScrollStyle FScrollBars = ssNone;
  bool FWantReturns = true;
  bool FWantTabs = false;
  bool FWordWrap = true;
};

// The published memo properties. Alignment is the horizontal part of the
// editor alignment.
class TqcMemoProperties : public TqcCustomMemoProperties {
  QM_DECLARE_CLASSINFO()
public:
  using TqcCustomMemoProperties::TqcCustomMemoProperties;
  TAlignment HorzAlignment() const { return Alignment()->Horz(); }
  void SetHorzAlignment(TAlignment Value) { Alignment()->SetHorz(Value); }
};

// ================================================================ view

// Paints a memo without a window (grid cells): its lines from the top, broken
// at words while it wraps.
class TqcCustomMemoViewInfo : public TqcCustomTextEditViewInfo {
public:
  String ClassName() const override { return "TqcCustomMemoViewInfo"; }
};

class TqcCustomMemoViewData : public TqcCustomTextEditViewData {
public:
  using TqcCustomTextEditViewData::TqcCustomTextEditViewData;
  String ClassName() const override { return "TqcCustomMemoViewData"; }
  void Calculate(TqcCanvas* ACanvas, const TRect& ABounds, const TPoint& P, TMouseButton AButton,
                 TShiftState AShift, TqcCustomEditViewInfo* AViewInfo, bool AIsMouseEvent) override;
  int GetDrawTextFlags() const override;
};

// ================================================================ inner memo

class TqcCustomInnerMemo;

// Gives the container its inner-edit interface over the memo window.
class TqcCustomInnerMemoHelper : public TqcInnerTextEditHelper<TqcCustomInnerMemo> {
public:
  using TqcInnerTextEditHelper::TqcInnerTextEditHelper;
  // A memo has no password echo.
  void SetEchoMode(TqcEditEchoMode Value) override { (void)Value; }

protected:
  // Line breaks as the memo window keeps them.
  String WindowText(const String& Value) override;
};

// The memo window inside the editor: borderless, no tab stop, handing keys,
// focus and clipboard actions to its editor.
class TqcCustomInnerMemo : public TMemo {
public:
  explicit TqcCustomInnerMemo(TqcCustomMemo* AContainer);
  ~TqcCustomInnerMemo() override;
  String ClassName() const override { return "TqcCustomInnerMemo"; }

  TqcCustomMemo* Container() const { return FContainer; }
  TqcCustomInnerMemoHelper* Helper() const { return FHelper.get(); }
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
  bool KeyHandled() const { return FKeyHandled; }
  int BoundsLockCount = 0;
  int ChangeLockCount = 0;

  // An LF CR pair becomes two line breaks (CR LF CR LF); CR LF stays; any
  // other lone CR or LF becomes CR LF, as the window keeps it.
  static String NormalizeLineBreaks(const String& AText);
  // The editor's painted bars shown in place of the memo's own (none before
  // the memo first had a bar of its own).
  TqcScrollBar* HScrollBar() const { return FHScrollBar; }
  TqcScrollBar* VScrollBar() const { return FVScrollBar; }
  // Lays the painted bars over the memo's own ones and gives them its state.
  void UpdateScrollBars();
  void WndProc(TMessage& Message) override;

protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void Dispatch(TMessage& Message) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void Change() override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(char32_t& Key) override;
  void KeyUp(Word& Key, TShiftState Shift) override;
  void DoEnter() override;
  void CMFontChanged(TMessage& Message) override;

private:
  void SetInplaceMargins();
  void BarScrolled(TqcScrollBar* ABar, TScrollCode ACode, int APos);
  std::unique_ptr<TqcCustomInnerMemoHelper> FHelper;
  // Children of the editor, which may free them first (free notification).
  TqcScrollBar* FHScrollBar = nullptr;
  TqcScrollBar* FVScrollBar = nullptr;
  bool FUpdatingBars = false;
  TqcCustomMemo* FContainer;
  bool FKeyHandled = false;
  bool FConstructing = true;
  // The last Enter's line break goes into the text (else to the container).
  bool FEnterInserts = false;
};

extern template class TqcInnerTextEditHelper<TqcCustomInnerMemo>;

// ================================================================ the editor

class TqcCustomMemo : public TqcCustomTextEdit {
public:
  TqcCustomMemo(TComponent* AOwner, bool AIsInplace);
  ~TqcCustomMemo() override;
  String ClassName() const override { return "TqcCustomMemo"; }
  static const TClassInfo& StaticClassInfo();
  const TClassInfo* ClassInfo() const override { return &StaticClassInfo(); }

  TqcCustomMemoProperties* ActiveProperties() const {
    return static_cast<TqcCustomMemoProperties*>(GetActiveProperties());
  }
  TqcCustomInnerMemo* InnerMemo() const;
  // The inner memo's lines.
  TStrings& Lines() const;
  // Whether an Enter with this shift state breaks the line: standalone with
  // WantReturns or Ctrl; in place, Enter with WantReturns and Ctrl+Enter
  // without (the other one goes to the host).
  bool IsEnterWanted(TShiftState Shift) const;

  // ---- overrides
  TqcInnerEditClass GetInnerControlClass() const override;
  void AdjustInnerEditPosition() override;
  void PropertiesChanged(TObject* Sender) override;
  void DoEditKeyDown(Word& Key, TShiftState Shift) override;
  bool CanKeyPressModifyEdit(char32_t Key) override;
  // The inserted text is cut to what fits in MaxLength characters.
  void PasteText(const String& Text) override;

protected:
  void Loaded() override;

private:
  bool FInAdjustInnerEditPosition = false;
};

class TqcMemo : public TqcCustomMemo {
public:
  TqcMemo(TComponent* AOwner = nullptr, bool AIsInplace = false) : TqcCustomMemo(AOwner, AIsInplace) {}
  String ClassName() const override { return "TqcMemo"; }
  static const TClassInfo& StaticClassInfo();
  const TClassInfo* ClassInfo() const override { return &StaticClassInfo(); }
  TqcMemoProperties* Properties() const { return static_cast<TqcMemoProperties*>(GetActiveProperties()); }
  TqcMemoProperties* OwnProperties() const { return static_cast<TqcMemoProperties*>(TqcCustomEdit::Properties()); }
  // Unless a repository item is set: assigns to the own properties.
  void SetProperties(TqcMemoProperties* Value);
};

// Registers the memo properties under "Memo|Represents an edit control that
// allows editing memo data".
void qcInitializeMemo();
void qcFinalizeMemo();
