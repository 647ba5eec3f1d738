// What the inner edit windows of the text editor and its descendants (the
// single-line edit, the memo) share: the members of TqcInnerTextEditHelper
// that are more than a call to the window, which each window's unit makes for
// its own class, and the messages they hand to their editor.
#pragma once

#include <algorithm>
#include <functional>

#include "editors/qcTextEdit.h"
#include "platform/gui/Windows.h"

// The messages an inner edit window hands to its editor. The clipboard ones
// are done by the editor, which knows the value being edited: a cut of a
// read-only text copies, a paste or a clear of one does nothing. The editor's
// own popup menu shows in place of the window's, and the editor hears of the
// mouse entering or leaving once the window has (AInherited is the window
// class's own handling). False for any other message.
bool qcInnerEditEditorMessage(TqcCustomTextEdit* AContainer, bool AReadOnly, TMessage& Message,
                              const std::function<void()>& AInherited);

template <class TInnerEdit>
void TqcInnerTextEditHelper<TInnerEdit>::SetEditValue(const Variant& Value) {
  SetText(Value.IsNull() || Value.IsEmpty() ? String() : VarToStr(Value));
}

template <class TInnerEdit>
void TqcInnerTextEditHelper<TInnerEdit>::SetReadOnly(bool Value) {
  if (FEdit->ReadOnly() != Value) FEdit->SetReadOnly(Value);
}

template <class TInnerEdit>
void TqcInnerTextEditHelper<TInnerEdit>::SafelySetFocus() {
  if (FEdit->CanFocus()) FEdit->SetFocus();
}

template <class TInnerEdit>
void TqcInnerTextEditHelper<TInnerEdit>::LockBounds(bool ALock) {
  if (ALock) ++FEdit->BoundsLockCount;
  else if (FEdit->BoundsLockCount > 0) --FEdit->BoundsLockCount;
}

template <class TInnerEdit>
void TqcInnerTextEditHelper<TInnerEdit>::SetMaxLength(int Value) {
  if (FEdit->MaxLength() != Value) FEdit->SetMaxLength(std::max(Value, 0));
}

template <class TInnerEdit>
void TqcInnerTextEditHelper<TInnerEdit>::SetSelStart(int Value) {
  Value = std::clamp(Value, 0, int(Utf8Length(GetText())));
  if (!FEdit->HandleAllocated()) {
    FSelStart = Value;
    FSelLength = 0;
    return;
  }
  FEdit->SetSelStart(Value);
}

template <class TInnerEdit>
void TqcInnerTextEditHelper<TInnerEdit>::SetSelLength(int Value) {
  if (!FEdit->HandleAllocated()) {
    FSelLength = std::clamp(Value, 0, std::max(int(Utf8Length(GetText())) - FSelStart, 0));
    return;
  }
  FEdit->SetSelLength(Value);
}

template <class TInnerEdit>
void TqcInnerTextEditHelper<TInnerEdit>::HandleCreated() {
  if (FSelStart == 0 && FSelLength == 0) return;
  SendMessage(FEdit->Handle(), EM_SETSEL, WPARAM(FSelStart), LPARAM(FSelStart + FSelLength));
}

template <class TInnerEdit>
void TqcInnerTextEditHelper<TInnerEdit>::SetText(const String& Value) {
  FEdit->SetText(WindowText(Value));
  FSelStart = FSelLength = 0;
}

template <class TInnerEdit>
void TqcInnerTextEditHelper<TInnerEdit>::LockInnerChange(bool ALock) {
  if (ALock) ++FEdit->ChangeLockCount;
  else if (FEdit->ChangeLockCount > 0) --FEdit->ChangeLockCount;
}
