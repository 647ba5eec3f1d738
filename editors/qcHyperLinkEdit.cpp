// The hyperlink editor: its properties, the link view, and the editor that
// starts the link from its key, double click or single click.
#include "editors/qcHyperLinkEdit.h"

#include "platform/gui/Forms.h"
#include "platform/gui/Windows.h"
#include "platform/os/Process.h"

namespace qcHyperLinkEditDetail {

TShortCut KeyShortCut(Word Key, TShiftState Shift) {
  TShortCut AResult = TShortCut(Key & 0xFF);
  if (Shift & ssShift) AResult |= scShift;
  if (Shift & ssCtrl) AResult |= scCtrl;
  if (Shift & ssAlt) AResult |= scAlt;
  return AResult;
}

}  // namespace qcHyperLinkEditDetail

// ================================================================ properties

const TClassInfo& TqcCustomHyperLinkEditProperties::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    TPublisher<TqcCustomHyperLinkEditProperties> p;
    return p.Build("TqcCustomHyperLinkEditProperties", &TqcCustomTextEditProperties::StaticClassInfo());
  }();
  return AInfo;
}

const TClassInfo& TqcHyperLinkEditProperties::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    using T = TqcHyperLinkEditProperties;
    TPublisher<T> p;
    for (const char* AName : {"Alignment", "LookupItems", "LookupItemsSorted", "ReadOnly", "UseLeftAlignmentOnEditing"})
      TqcCustomTextEditProperties::PublishText(p, AName);
    p.Ordinal("LinkColor", TypeInfoInteger(), &T::LinkColor, &T::SetLinkColor, int64_t(clBlue));
    p.Bool("SingleClick", &T::SingleClick, &T::SetSingleClick, 0);
    p.Ordinal("StartKey", TypeInfoWord(), &T::StartKey, &T::StartKey, 16397);
    return p.Build("TqcHyperLinkEditProperties", &TqcCustomHyperLinkEditProperties::StaticClassInfo());
  }();
  return AInfo;
}

TqcCustomHyperLinkEditProperties::TqcCustomHyperLinkEditProperties(TPersistent* AOwner)
    : TqcCustomTextEditProperties(AOwner) {
  SetAutoSelect(false);
}

TqcCustomEditClass TqcCustomHyperLinkEditProperties::ContainerClass() { return qcEditClass<TqcHyperLinkEdit>(); }

TqcCustomEditViewDataClass TqcCustomHyperLinkEditProperties::GetViewDataClass() const {
  return qcEditViewDataClass<TqcHyperLinkEditViewData>();
}

TqcContainerViewInfoClass TqcCustomHyperLinkEditProperties::GetViewInfoClass() const {
  return qcContainerViewInfoClass<TqcHyperLinkEditViewInfo>();
}

TqcEditSupportedOperations TqcCustomHyperLinkEditProperties::GetSupportedOperations() const {
  TqcEditSupportedOperations AResult = TqcCustomTextEditProperties::GetSupportedOperations();
  if (FSingleClick) AResult |= esoActivateByMouse;
  return AResult;
}

void TqcCustomHyperLinkEditProperties::Assign(const TPersistent* Source) {
  auto* ASource = dynamic_cast<const TqcCustomHyperLinkEditProperties*>(Source);
  if (!ASource) {
    TqcCustomTextEditProperties::Assign(Source);
    return;
  }
  TUpdateGuard<TqcCustomHyperLinkEditProperties> AUpdate(*this);
  TqcCustomTextEditProperties::Assign(Source);
  SetLinkColor(ASource->LinkColor());
  SetSingleClick(ASource->SingleClick());
  StartKey = ASource->StartKey;
  OnStartClick = ASource->OnStartClick;
}

void TqcCustomHyperLinkEditProperties::SetLinkColor(TColor Value) {
  if (FLinkColor == Value) return;
  FLinkColor = Value;
  Changed();
}

void TqcCustomHyperLinkEditProperties::SetSingleClick(bool Value) {
  if (FSingleClick == Value) return;
  FSingleClick = Value;
  Changed();
}

// ================================================================ view

void TqcHyperLinkEditViewInfo::Assign(const TqcContainerViewInfo& Source) {
  TqcCustomTextEditViewInfo::Assign(Source);
  auto* ASource = dynamic_cast<const TqcHyperLinkEditViewInfo*>(&Source);
  if (!ASource) return;
  LinkColor = ASource->LinkColor;
  SingleClick = ASource->SingleClick;
  HotTrack = ASource->HotTrack;
  // The font is the source's own: this view keeps a copy of its own.
  if (ASource->FLinkFont && Font == ASource->FLinkFont.get()) {
    FLinkFont = std::make_unique<TFont>();
    FLinkFont->Assign(ASource->FLinkFont.get());
    Font = FLinkFont.get();
  }
}

void TqcHyperLinkEditViewInfo::SetLinkFont(const TFont* AStyleFont) {
  if (!AStyleFont) {
    Font = nullptr;
    return;
  }
  if (!FLinkFont) FLinkFont = std::make_unique<TFont>();
  FLinkFont->Assign(AStyleFont);
  FLinkFont->SetStyle(TFontStyles(FLinkFont->Style() | fsUnderline));
  FLinkFont->SetColor(LinkColor);
  Font = FLinkFont.get();
}

void TqcHyperLinkEditViewData::Calculate(TqcCanvas* ACanvas, const TRect& ABounds, const TPoint& P,
                                         TMouseButton AButton, TShiftState AShift, TqcCustomEditViewInfo* AViewInfo,
                                         bool AIsMouseEvent) {
  // Link colour and click mode first: the text view's layout uses the link font.
  auto* AInfo = dynamic_cast<TqcHyperLinkEditViewInfo*>(AViewInfo);
  auto* AProperties = dynamic_cast<TqcCustomHyperLinkEditProperties*>(Properties());
  if (AInfo && AProperties) {
    AInfo->LinkColor = AProperties->LinkColor();
    AInfo->SingleClick = AProperties->SingleClick();
  }
  TqcCustomTextEditViewData::Calculate(ACanvas, ABounds, P, AButton, AShift, AViewInfo, AIsMouseEvent);
  if (!AInfo) return;
  AInfo->HotTrack = Style() && Style()->HotTrack();
  AInfo->SetLinkFont(Style() ? Style()->Font() : nullptr);
  if (Enabled && !(Selected && !Focused)) AInfo->TextColor = AInfo->LinkColor;
  AInfo->IsTextRowsCalculated = false;
}

// ================================================================ the editor

const TClassInfo& TqcCustomHyperLinkEdit::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    TPublisher<TqcCustomHyperLinkEdit> p;
    return p.Build("TqcCustomHyperLinkEdit", &TqcCustomTextEdit::StaticClassInfo());
  }();
  return AInfo;
}

TqcCustomHyperLinkEdit::TqcCustomHyperLinkEdit(TComponent* AOwner, bool AIsInplace)
    : TqcCustomTextEdit(AOwner, AIsInplace, qcEditPropertiesClass<TqcHyperLinkEditProperties>()) {
  UpdateInnerEditAppearance();
}

TqcCustomHyperLinkEdit::~TqcCustomHyperLinkEdit() = default;

void TqcCustomHyperLinkEdit::DoStart() {
  TqcCustomHyperLinkEditProperties* AProperties = ActiveProperties();
  if (AProperties->OnStartClick) {
    TPersistent* AOwner = AProperties->Owner();
    AProperties->OnStartClick(AOwner ? static_cast<TObject*>(AOwner) : static_cast<TObject*>(AProperties));
    return;
  }
  String AText;
  GetDisplayValue(AText);
  if (Trim(AText).empty()) return;
  // The opener's answer is not the editor's concern.
  (void)ShellOpen(AText);
}

void TqcCustomHyperLinkEdit::DoEditKeyDown(Word& Key, TShiftState Shift) {
  if (Key != 0 && qcHyperLinkEditDetail::KeyShortCut(Key, Shift) == ActiveProperties()->StartKey) {
    // The character the key would type (Ctrl+Enter types a line feed) goes too.
    if (HandleAllocated()) {
      TMsg AMsg;
      while (PeekMessage(AMsg, nullptr, WM_CHAR, WM_CHAR, PM_REMOVE)) {
        if (AMsg.message == WM_QUIT) {
          PostQuitMessage(int(AMsg.wParam));
          break;
        }
      }
    }
    Key = 0;
    DoStart();
    return;
  }
  TqcCustomTextEdit::DoEditKeyDown(Key, Shift);
}

void TqcCustomHyperLinkEdit::InnerEditWndProc(TMessage& Message) {
  UINT AMsg = Message.Msg;
  TqcDestroyWatch AWatch(this);
  TqcCustomTextEdit::InnerEditWndProc(Message);
  if (AWatch.Gone()) return;
  bool ASingle = ActiveProperties()->SingleClick();
  if (AMsg == WM_LBUTTONDBLCLK && !ASingle) {
    DoStart();
  } else if (AMsg == WM_LBUTTONUP && ASingle && SelLength() == 0) {
    // A click that ends a selection selects; only a plain click starts.
    TPoint P = LParamToPoint(Message.LParam);
    if (InnerControl() && PtInRect(InnerControl()->ClientRect(), P)) DoStart();
  }
}

void TqcCustomHyperLinkEdit::UpdateInnerEditAppearance() {
  TqcCustomTextEdit::UpdateInnerEditAppearance();
  IqcInnerTextEdit* AInner = InnerTextEdit();
  if (!AInner || IsEditorDestroying()) return;
  AInner->LockInnerChange(true);
  TFont& AFont = AInner->GetControl()->Font();
  if (!(AFont.Style() & fsUnderline)) AFont.SetStyle(TFontStyles(AFont.Style() | fsUnderline));
  if (AFont.Color() != ActiveProperties()->LinkColor()) AFont.SetColor(ActiveProperties()->LinkColor());
  AInner->LockInnerChange(false);
}

void TqcCustomHyperLinkEdit::SetHandCursor(bool AHand) {
  if (AHand == FHandCursor) return;
  if (AHand) {
    if (Cursor() == crHandPoint) return;
    FSavedCursor = Cursor();
    FHandCursor = true;
    SetCursor(crHandPoint);
    if (InnerControl()) InnerControl()->SetCursor(crHandPoint);
  } else {
    FHandCursor = false;
    SetCursor(FSavedCursor);
    if (InnerControl()) InnerControl()->SetCursor(FSavedCursor);
  }
}

void TqcCustomHyperLinkEdit::Activate(TqcCustomEditData*& AEditData) {
  if (!ActiveProperties()->SingleClick()) {
    TqcCustomTextEdit::Activate(AEditData);
    return;
  }
  TqcDestroyWatch AWatch(this);
  TqcCustomEdit::Activate(AEditData);
  if (AWatch.Gone()) return;
  SetHandCursor(true);
}

void TqcCustomHyperLinkEdit::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case CM_MOUSEENTER:
      TqcCustomTextEdit::Dispatch(Message);
      if (ActiveProperties()->SingleClick()) SetHandCursor(true);
      return;
    case CM_MOUSELEAVE:
      TqcCustomTextEdit::Dispatch(Message);
      if (ActiveProperties()->SingleClick()) SetHandCursor(false);
      return;
    default:
      TqcCustomTextEdit::Dispatch(Message);
  }
}

// ================================================================ published editor

const TClassInfo& TqcHyperLinkEdit::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    using T = TqcHyperLinkEdit;
    TPublisher<T> p;
    p.Bool("Enabled", &T::Enabled, [](T& E, bool V) { E.SetEnabled(V); }, 1);
    p.Obj("Properties", [](const T& E) { return E.Properties(); },
          [](T& E, TObject* V) { E.SetProperties(dynamic_cast<TqcHyperLinkEditProperties*>(V)); },
          &TqcHyperLinkEditProperties::StaticClassInfo());
    p.Obj("Style", [](const T& E) { return E.Style(); },
          [](T& E, TObject* V) { E.SetStyle(dynamic_cast<TqcContainerStyle*>(V)); },
          &TqcContainerStyle::StaticClassInfo());
    p.Bool("TabStop", &T::TabStop, &T::SetTabStop, 1);
    p.Str("Text", [](const T& E) { return E.Text(); }, [](T& E, const String& V) { E.SetText(V); });
    p.Bool("Visible", &T::Visible, [](T& E, bool V) { E.SetVisible(V); }, 1);
    return p.Build("TqcHyperLinkEdit", &TqcCustomHyperLinkEdit::StaticClassInfo());
  }();
  return AInfo;
}

void TqcHyperLinkEdit::SetProperties(TqcHyperLinkEditProperties* Value) {
  if (!RepositoryItem() && Value) OwnProperties()->Assign(Value);
}

void qcInitializeHyperLinkEdit() {
  qcRegisterEditProperties<TqcHyperLinkEditProperties>("TqcHyperLinkEditProperties",
                           "HyperLink|Represents a text editor with hyperlink functionality");
}

void qcFinalizeHyperLinkEdit() {
  try {
    qcUnregisterEditProperties(qcEditPropertiesClass<TqcHyperLinkEditProperties>());
  } catch (...) {
  }
}
