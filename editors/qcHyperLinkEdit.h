// The hyperlink editor: a text editor whose text is shown underlined in a link
// colour and is opened by the desktop's opener when the user starts it (the
// start key, a double click, or with SingleClick a click), and whose
// properties paint grid cells as links.
#pragma once

#include <memory>

#include "editors/qcTextEdit.h"
#include "platform/gui/Menus.h"

class TqcCustomHyperLinkEditProperties : public TqcCustomTextEditProperties {
  QM_DECLARE_CLASSINFO()
public:
  explicit TqcCustomHyperLinkEditProperties(TPersistent* AOwner = nullptr);

  static TqcCustomEditClass ContainerClass();

  // ---- overrides
  void Assign(const TPersistent* Source) override;
  TqcCustomEditClass GetContainerClass() const override { return ContainerClass(); }
  TqcCustomEditViewDataClass GetViewDataClass() const override;
  TqcContainerViewInfoClass GetViewInfoClass() const override;
  // With SingleClick one click starts the link: the grid activates by mouse.
  TqcEditSupportedOperations GetSupportedOperations() const override;

  // ---- settings
  TColor LinkColor() const { return FLinkColor; }
  void SetLinkColor(TColor Value);
  bool SingleClick() const { return FSingleClick; }
  void SetSingleClick(bool Value);
  TShortCut StartKey = 16397;  // Ctrl+Enter
  // When set, starting the link calls it (the properties' owner as sender)
  // instead of the opener.
  TNotifyEvent OnStartClick;

private:
  TColor FLinkColor = clBlue;
  bool FSingleClick = false;
};

class TqcHyperLinkEditProperties : public TqcCustomHyperLinkEditProperties {
  QM_DECLARE_CLASSINFO()
public:
  using TqcCustomHyperLinkEditProperties::TqcCustomHyperLinkEditProperties;
};

// The text view of a link: the style's font underlined, in the link colour
// (a selected cell that is not being edited keeps the selection's colour).
class TqcHyperLinkEditViewInfo : public TqcCustomTextEditViewInfo {
public:
  String ClassName() const override { return "TqcHyperLinkEditViewInfo"; }
  void Assign(const TqcContainerViewInfo& Source) override;
  // Hot tracking: the text view's, or always with SingleClick.
  bool IsHotTrack() const { return HotTrack || SingleClick; }
  // Makes the underlined font from the style's and points Font at it.
  void SetLinkFont(const TFont* AStyleFont);

  TColor LinkColor = clBlue;
  bool SingleClick = false;
  bool HotTrack = false;

private:
  std::unique_ptr<TFont> FLinkFont;
};

class TqcHyperLinkEditViewData : public TqcCustomTextEditViewData {
public:
  using TqcCustomTextEditViewData::TqcCustomTextEditViewData;
  String ClassName() const override { return "TqcHyperLinkEditViewData"; }
  void Calculate(TqcCanvas* ACanvas, const TRect& ABounds, const TPoint& P, TMouseButton AButton,
                 TShiftState AShift, TqcCustomEditViewInfo* AViewInfo, bool AIsMouseEvent) override;
};

class TqcCustomHyperLinkEdit : public TqcCustomTextEdit {
public:
  TqcCustomHyperLinkEdit(TComponent* AOwner, bool AIsInplace);
  ~TqcCustomHyperLinkEdit() override;
  String ClassName() const override { return "TqcCustomHyperLinkEdit"; }
  static const TClassInfo& StaticClassInfo();
  const TClassInfo* ClassInfo() const override { return &StaticClassInfo(); }

  TqcCustomHyperLinkEditProperties* ActiveProperties() const {
    return static_cast<TqcCustomHyperLinkEditProperties*>(GetActiveProperties());
  }
  // OnStartClick when set; otherwise the display text, unless blank, goes to
  // the desktop's opener as its one argument.
  virtual void DoStart();

  // ---- overrides
  void DoEditKeyDown(Word& Key, TShiftState Shift) override;
  void InnerEditWndProc(TMessage& Message) override;
  void UpdateInnerEditAppearance() override;
  void Activate(TqcCustomEditData*& AEditData) override;

protected:
  void Dispatch(TMessage& Message) override;

private:
  void SetHandCursor(bool AHand);
  TCursor FSavedCursor = crDefault;
  bool FHandCursor = false;
};

class TqcHyperLinkEdit : public TqcCustomHyperLinkEdit {
public:
  TqcHyperLinkEdit(TComponent* AOwner = nullptr, bool AIsInplace = false) : TqcCustomHyperLinkEdit(AOwner, AIsInplace) {}
  String ClassName() const override { return "TqcHyperLinkEdit"; }
  static const TClassInfo& StaticClassInfo();
  const TClassInfo* ClassInfo() const override { return &StaticClassInfo(); }
  TqcHyperLinkEditProperties* Properties() const {
    return static_cast<TqcHyperLinkEditProperties*>(GetActiveProperties());
  }
  TqcHyperLinkEditProperties* OwnProperties() const {
    return static_cast<TqcHyperLinkEditProperties*>(TqcCustomEdit::Properties());
  }
  void SetProperties(TqcHyperLinkEditProperties* Value);
};

// Registers the hyperlink properties under "HyperLink|Represents a text
// editor with hyperlink functionality".
void qcInitializeHyperLinkEdit();
void qcFinalizeHyperLinkEdit();
