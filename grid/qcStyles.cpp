/*
 * Keeps visual styles, the collections that assign them to numbered view elements, the sheets that
 * share such collections, and the repository that holds styles and sheets. A lookup goes from a
 * collection's own slot along its chain of style sheets, and TqcStyles fills what is still open
 * from defaults. Changes flow the opposite way: a style tells its listeners, a collection turns
 * that into changed indexes, and a sheet's collection passes each index on to the users of the
 * sheet. Links are raw pointers kept on both sides, so each destructor has to unhook itself from
 * the other side.
 */
#include "grid/qcStyles.h"

#include <algorithm>

#include "platform/rtl/Streaming.h"

const TTypeInfo* TypeInfo_TqcStyleValue() {
  static const TTypeInfo info = MakeEnumTypeInfo("TqcStyleValue", {"svBitmap", "svColor", "svFont", "svTextColor"});
  return &info;
}

const TTypeInfo* TypeInfo_TqcStyleValues() {
  // Calls the function for the element type, so that type is built first whichever of the two is
  // asked for first.
  static const TTypeInfo info = MakeSetTypeInfo("TqcStyleValues", TypeInfo_TqcStyleValue());
  return &info;
}

namespace qcStylesImpl {

// Takes AItem out of the list of the old repository and into the new one's.
template <class T>
void MoveToRepositoryList(std::vector<T*>* AFrom, std::vector<T*>* ATo, T* AItem) {
  // Either list may be null, for joining or leaving a repository. Nothing here checks for
  // duplicates; the SetRepository methods do so by returning early when the repository is
  // unchanged.
  if (AFrom) AFrom->erase(std::remove(AFrom->begin(), AFrom->end(), AItem), AFrom->end());
  if (ATo) ATo->push_back(AItem);
}

}  // namespace qcStylesImpl

// ---------------------------------------------------------------- TqcCustomStyle

const TClassInfo& TqcCustomStyle::StaticClassInfo() {
  static const TClassInfo info = [] {
    TPublisher<TqcCustomStyle> p;
    return p.Build("TqcCustomStyle", &TComponent::StaticClassInfo());
  }();
  return info;
}

TqcCustomStyle::TqcCustomStyle(TComponent* AOwner) : TComponent(AOwner) {}

TqcCustomStyle::~TqcCustomStyle() {
  // a listener may leave the list while it hears the notice
  for (size_t i = FListeners.size(); i-- > 0;) {
    // Going backwards with this check copes with listeners that leave: if entry 2 of three removes
    // itself and one more, the size is 1, index 1 is skipped and index 0 is still told.
    if (i >= FListeners.size()) continue;
    // Parts of derived classes are already destroyed here, so a listener may use the pointer as a
    // TqcCustomStyle but not reach for a bitmap or font.
    FListeners[i]->StyleRemoved(this);
  }
  SetRepository(nullptr);
}

void TqcCustomStyle::Changed() {
  for (size_t i = FListeners.size(); i-- > 0;) {
    if (i >= FListeners.size()) continue;
    FListeners[i]->StyleChanged(this);
  }
}

void TqcCustomStyle::AddListener(IqcStyleListener* AListener) {
  // A listener is held once however often it is added, so one change brings it one notice;
  // StyleChanged then finds every slot that uses the style.
  if (std::find(FListeners.begin(), FListeners.end(), AListener) == FListeners.end()) FListeners.push_back(AListener);
}

void TqcCustomStyle::RemoveListener(IqcStyleListener* AListener) {
  auto it = std::find(FListeners.begin(), FListeners.end(), AListener);
  if (it != FListeners.end()) FListeners.erase(it);
}

void TqcCustomStyle::SetRepository(TqcStyleRepository* Value) {
  if (FRepository == Value) return;
  qcStylesImpl::MoveToRepositoryList<TqcCustomStyle>(FRepository ? &FRepository->FItems : nullptr,
                                                     Value ? &Value->FItems : nullptr, this);
  FRepository = Value;
}

// The repository counts as the parent, whoever owns the style; GetChildren is the other side of
// this link.
TComponent* TqcCustomStyle::GetParentComponent() const { return FRepository; }

void TqcCustomStyle::SetParentComponent(TComponent* Value) {
  if (ComponentState() & csLoading) return;
  // A parent that is not a repository casts to null, which takes the style out of its present
  // repository.
  SetRepository(dynamic_cast<TqcStyleRepository*>(Value));
}

// ---------------------------------------------------------------- TqcStyle

const TClassInfo& TqcStyle::StaticClassInfo() {
  static const TClassInfo info = [] {
    using C = TqcStyle;
    TPublisher<C> p;
    p.Ordinal("AssignedValues", TypeInfo_TqcStyleValues(), &C::AssignedValues, &C::SetAssignedValues, 0);
    p.Int("Color", &C::Color, &C::SetColor);
    // Each value is stored only while its bit in AssignedValues is set, so an unassigned colour or
    // font is left out even if the field still holds something.
    p.StoredWhen([](const C& c) { return c.IsAssigned(svColor); });
    p.Obj("Bitmap", &C::Bitmap, &C::SetBitmap, &TPersistent::StaticClassInfo());
    p.StoredWhen([](const C& c) { return c.IsAssigned(svBitmap); });
    p.Obj("Font", &C::Font, &C::SetFont, &TPersistent::StaticClassInfo());
    p.StoredWhen([](const C& c) { return c.IsAssigned(svFont); });
    p.Int("TextColor", &C::TextColor, &C::SetTextColor);
    p.StoredWhen([](const C& c) { return c.IsAssigned(svTextColor); });
    return p.Build("TqcStyle", &TqcCustomStyle::StaticClassInfo());
  }();
  return info;
}

TqcStyle::TqcStyle(TComponent* AOwner)
    : TqcCustomStyle(AOwner), FBitmap(std::make_unique<TBitmap>()), FFont(std::make_unique<TFont>()) {
  // Edits made directly on the bitmap or font arrive through these callbacks, so they mark the
  // value as assigned and notify just as the setters do.
  FBitmap->OnChange = [this](TObject*) { BitmapChanged(); };
  FFont->OnChange = [this](TObject*) { FontChanged(); };
}

TqcStyle::~TqcStyle() {
  // The callbacks hold this, so they are cut before the members are destroyed and cannot call back
  // into a style that is going away.
  FBitmap->OnChange = nullptr;
  FFont->OnChange = nullptr;
}

// Changes the bit alone and tells nobody; callers follow it with Changed.
void TqcStyle::IncludeValue(TqcStyleValue V, bool AInclude) {
  if (AInclude)
    FAssignedValues |= qcSvBit(V);
  else
    FAssignedValues &= TqcStyleValues(~qcSvBit(V));
}

void TqcStyle::BitmapChanged() {
  // An empty bitmap counts as not assigned, so clearing the picture gives the element back to the
  // sheet or the defaults.
  IncludeValue(svBitmap, !FBitmap->Empty());
  Changed();
}

void TqcStyle::FontChanged() {
  // A font has no empty state, so any change to it marks it assigned; the bit is cleared through
  // SetAssignedValues or RestoreDefaults.
  IncludeValue(svFont, true);
  Changed();
}

void TqcStyle::Assign(const TPersistent* Source) {
  if (auto* s = dynamic_cast<const TqcStyle*>(Source)) {
    SetBitmap(s->Bitmap());
    SetColor(s->Color());
    SetFont(s->Font());
    SetTextColor(s->TextColor());
    // Must come last, because the setters above switch bits on. If the source has only its colour
    // assigned, copying the font can still set svFont here, and this line brings the set back to
    // the colour alone.
    SetAssignedValues(s->AssignedValues());
  } else {
    TqcCustomStyle::Assign(Source);
  }
}

void TqcStyle::RestoreDefaults() {
  // Clears the bits and writes the colours directly, so they cause one notice at the end. The font
  // object keeps its contents but no longer counts as assigned.
  FAssignedValues = 0;
  FBitmap->Assign(nullptr);
  FColor = clDefault;
  FTextColor = clDefault;
  Changed();
}

// Switches values on or off without touching what they hold: a colour that is switched off and on
// again comes back unchanged.
void TqcStyle::SetAssignedValues(TqcStyleValues Value) {
  if (FAssignedValues == Value) return;
  FAssignedValues = Value;
  Changed();
}

void TqcStyle::SetBitmap(const TBitmap* Value) {
  // The style keeps its own bitmap object and copies into it; null empties it. The notice comes
  // from the bitmap's OnChange, not from here.
  if (Value)
    FBitmap->Assign(Value);
  else
    FBitmap->Assign(nullptr);
}

void TqcStyle::SetColor(TColor Value) {
  if (FColor == Value) return;
  FColor = Value;
  // Setting clDefault is the way to withdraw a colour: the bit goes off and the lookup moves on to
  // the next source.
  IncludeValue(svColor, Value != clDefault);
  Changed();
}

void TqcStyle::SetFont(const TFont* Value) {
  // Null is ignored here, while SetBitmap takes it as a request to clear.
  if (Value) FFont->Assign(Value);
}

void TqcStyle::SetTextColor(TColor Value) {
  if (FTextColor == Value) return;
  FTextColor = Value;
  IncludeValue(svTextColor, Value != clDefault);
  Changed();
}

// ---------------------------------------------------------------- TqcCustomStyles

const TClassInfo& TqcCustomStyles::StaticClassInfo() {
  static const TClassInfo info = [] {
    TPublisher<TqcCustomStyles> p;
    return p.Build("TqcCustomStyles", &TqcInterfacedPersistent::StaticClassInfo());
  }();
  return info;
}

TqcCustomStyles::TqcCustomStyles(TPersistent* AOwner) : TqcInterfacedPersistent(AOwner) {}

TqcCustomStyles::~TqcCustomStyles() {
  // Set first, so that Changed stays silent while the slots and the sheet link are taken apart.
  FDestroying = true;
  for (size_t i = FSlots.size(); i-- > 0;) FSlots[i]->Style->RemoveListener(this);
  FSlots.clear();
  // Takes this collection off the sheet's list of users, which would otherwise keep a dangling
  // pointer.
  SetStyleSheet(nullptr);
}

TComponent* TqcCustomStyles::OwnerComponent() const {
  // A component that was found is remembered. A failed search is not, so a collection attached to
  // its owner later can still find it.
  if (FOwnerComponent) return FOwnerComponent;
  for (TPersistent* o = Owner(); o;) {
    // Climbs through nested persistent objects until one is a component; an owner of any other
    // kind ends the search with null.
    if (auto* c = dynamic_cast<TComponent*>(o)) return FOwnerComponent = c;
    auto* ip = dynamic_cast<TqcInterfacedPersistent*>(o);
    o = ip ? ip->Owner() : nullptr;
  }
  return nullptr;
}

void TqcCustomStyles::Assign(const TPersistent* Source) {
  if (auto* s = dynamic_cast<const TqcCustomStyles*>(Source))
    SetStyleSheet(s->StyleSheet());
  else
    TqcInterfacedPersistent::Assign(Source);
}

// Binary search over FSlots, which must stay sorted by Index without duplicates. On a miss APos is
// the place to insert: with indexes 2, 5 and 9, a search for 7 ends with APos = 2, just before 9.
bool TqcCustomStyles::FindSlot(int AIndex, int& APos) const {
  int lo = 0, hi = int(FSlots.size()) - 1;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    int idx = FSlots[size_t(mid)]->Index;
    if (idx < AIndex)
      lo = mid + 1;
    else if (idx > AIndex)
      hi = mid - 1;
    else {
      APos = mid;
      return true;
    }
  }
  APos = lo;
  return false;
}

TqcCustomStyle* TqcCustomStyles::GetValue(int AIndex) const {
  int pos;
  // The collection's own slot wins over anything a sheet offers.
  if (FindSlot(AIndex, pos)) return FSlots[size_t(pos)]->Style;
  TComponent* owner = OwnerComponent();
  // While the owner is being written, inherited styles are held back, so they are not saved as if
  // they were the collection's own.
  if (owner && (owner->ComponentState() & csWriting)) return nullptr;
  // the sheet chain never closes into a cycle (CanUseStyleSheet), so this ends
  for (TqcCustomStyleSheet* sheet = FStyleSheet; sheet; sheet = sheet->Styles()->FStyleSheet) {
    // The nearest sheet with a slot for the index decides; sheets further along the chain are
    // asked only when it has none.
    if (sheet->Styles()->FindSlot(AIndex, pos)) return sheet->Styles()->FSlots[size_t(pos)]->Style;
  }
  return nullptr;
}

void TqcCustomStyles::SetValue(int AIndex, TqcCustomStyle* Value) {
  // Compares with the effective style, inherited ones included: setting the style that the sheet
  // already supplies creates no slot, and the index goes on following the sheet.
  if (GetValue(AIndex) == Value) return;
  int pos;
  if (FindSlot(AIndex, pos)) {
    TSlot* slot = FSlots[size_t(pos)].get();
    slot->Style->RemoveListener(this);
    if (Value) {
      slot->Style = Value;
      Value->AddListener(this);
    } else {
      // Without its own slot the index shows the sheet's style again, or none.
      FSlots.erase(FSlots.begin() + pos);
    }
    Changed(AIndex);
  } else if (Value) {
    // FindSlot left pos at the sorted position, so inserting there keeps the order the search
    // depends on.
    FSlots.insert(FSlots.begin() + pos, std::make_unique<TSlot>(TSlot{AIndex, Value}));
    Value->AddListener(this);
    Changed(AIndex);
  }
}

// Reports one index here and then in every collection that uses the owning sheet. Those may belong
// to sheets too, so the call recurses: if sheet A is used by sheet B and B by a grid, a change in
// A reaches the grid through B. The ban on cycles makes this end.
void TqcCustomStyles::Changed(int AIndex) {
  if (FDestroying) return;
  DoChanged(AIndex);
  if (FOwningSheet) {
    for (size_t i = 0; i < FOwningSheet->FUsers.size(); ++i) FOwningSheet->FUsers[i]->Changed(AIndex);
    FOwningSheet->UpdateFakeComponentLinks();
  }
}

void TqcCustomStyles::StyleChanged(TqcCustomStyle* AStyle) {
  // Indexes are gathered first, because a Changed call may alter FSlots while it is being walked.
  std::vector<int> indexes;
  for (auto& s : FSlots)
    if (s->Style == AStyle) indexes.push_back(s->Index);
  for (int index : indexes) Changed(index);
}

void TqcCustomStyles::StyleRemoved(TqcCustomStyle* AStyle) {
  for (size_t i = FSlots.size(); i-- > 0;) {
    if (i >= FSlots.size() || FSlots[i]->Style != AStyle) continue;
    // Read before the erase, which destroys the slot.
    int index = FSlots[i]->Index;
    AStyle->RemoveListener(this);
    FSlots.erase(FSlots.begin() + ptrdiff_t(i));
    // Sent after the slot is gone, so whoever looks the index up now gets the fallback and not the
    // dying style.
    Changed(index);
  }
}

// Null is accepted, since it means no sheet. Otherwise the sheet must hold the same class of
// collection, and linking to it must not form a loop.
bool TqcCustomStyles::CanUseStyleSheet(TqcCustomStyleSheet* Value) const {
  if (!Value) return true;
  if (Value == FOwningSheet) return false;
  if (Value->GetStylesClass()->Info != ClassInfo()) return false;
  if (FOwningSheet) {
    // Follows the candidate's chain in search of our own sheet: if A already uses B, then B may
    // not use A, because the walk from A arrives at B.
    for (TqcCustomStyleSheet* s = Value->Styles()->FStyleSheet; s; s = s->Styles()->FStyleSheet)
      if (s == FOwningSheet) return false;
  }
  return true;
}

// Adds every index that any sheet in the chain has a slot for, without repeats and in no sorted
// order.
void TqcCustomStyles::GatherSheetIndexes(TqcCustomStyleSheet* ASheet, std::vector<int>& AIndexes) const {
  for (TqcCustomStyleSheet* s = ASheet; s; s = s->Styles()->FStyleSheet)
    for (auto& slot : s->Styles()->FSlots)
      if (std::find(AIndexes.begin(), AIndexes.end(), slot->Index) == AIndexes.end()) AIndexes.push_back(slot->Index);
}

void TqcCustomStyles::SetStyleSheet(TqcCustomStyleSheet* Value) {
  // A sheet that is not allowed is refused without a notice, and the present one stays.
  if (Value == FStyleSheet || !CanUseStyleSheet(Value)) return;
  std::vector<int> indexes;
  if (FStyleSheet) {
    FStyleSheet->RemoveUser(this);
    // The old sheet's indexes count too, as those elements lose a style. If the old sheet covers 1
    // and 2 and the new one 2 and 3, then 1, 2 and 3 are each reported once.
    if (!FDestroying) GatherSheetIndexes(FStyleSheet, indexes);
  }
  FStyleSheet = Value;
  if (FStyleSheet) {
    FStyleSheet->AddUser(this);
    GatherSheetIndexes(FStyleSheet, indexes);
  }
  // Runs after the switch, so listeners that look up a style already see the new sheet.
  for (int index : indexes) Changed(index);
}

// ---------------------------------------------------------------- TqcStyles

const TClassInfo& TqcStyles::StaticClassInfo() {
  static const TClassInfo info = [] {
    TPublisher<TqcStyles> p;
    // A reference: streaming stores the sheet's name.
    p.Obj("StyleSheet", &TqcStyles::StyleSheet, &TqcStyles::SetStyleSheet, &TqcCustomStyleSheet::StaticClassInfo());
    return p.Build("TqcStyles", &TqcCustomStyles::StaticClassInfo());
  }();
  return info;
}

TqcStyles::TqcStyles(TPersistent* AOwner) : TqcCustomStyles(AOwner) {}

TBitmap* TqcStyles::GetBitmap(int AIndex) const {
  auto* style = dynamic_cast<TqcStyle*>(GetValue(AIndex));
  // Gives the bitmap from the collection or its sheets; default view parameters are not consulted,
  // so null does not mean that the element is drawn without one.
  if (style && style->IsAssigned(svBitmap) && !style->Bitmap()->Empty()) return style->Bitmap();
  return nullptr;
}

void TqcStyles::GetDefaultViewParams(int AIndex, const void* AData, TqcViewParams& AParams) {
  (void)AData;
  AParams.Bitmap = nullptr;
  // Remembers the highest index asked for, which bounds the loop in FontChanged: after requests
  // for 0 and 4 it checks 0 to 4.
  if (AIndex > FMaxDefaultViewParamsIndex) FMaxDefaultViewParamsIndex = AIndex;
}

bool TqcStyles::UsesDefaultFont(int AIndex) const {
  auto* style = dynamic_cast<TqcStyle*>(GetValue(AIndex));
  // An index with no style at all also counts as using the default font.
  return !(style && style->IsAssigned(svFont));
}

void TqcStyles::GetViewParams(int AIndex, const void* AData, TqcCustomStyle* AStyle, TqcViewParams& AParams) {
  auto* given = dynamic_cast<TqcStyle*>(AStyle);
  auto* own = dynamic_cast<TqcStyle*>(GetValue(AIndex));
  // Chooses the source for each value separately: the style passed in, then the collection's or
  // sheet's style, then none. A passed style with only a colour can thus combine with the font of
  // the collection's style.
  auto pick = [&](TqcStyleValue V) -> TqcStyle* {
    if (given && given->IsAssigned(V)) return given;
    if (own && own->IsAssigned(V)) return own;
    return nullptr;
  };
  AParams = TqcViewParams();
  if (FBitmapsFromStyles)
    if (TqcStyle* s = pick(svBitmap)) AParams.Bitmap = s->Bitmap();
  if (TqcStyle* s = pick(svColor)) AParams.Color = s->Color();
  if (TqcStyle* s = pick(svFont)) AParams.Font = s->Font();
  if (TqcStyle* s = pick(svTextColor)) AParams.TextColor = s->TextColor();
  bool bitmapDone = AParams.Bitmap != nullptr || !FBitmapsFromStyles;
  // The defaults are worked out only if something is still open. clDefault and a null font mean
  // open, even when the style marks that value as assigned.
  if (bitmapDone && AParams.Color != clDefault && AParams.Font && AParams.TextColor != clDefault) return;
  TqcViewParams defaults;
  GetDefaultViewParams(AIndex, AData, defaults);
  if (!AParams.Bitmap) AParams.Bitmap = defaults.Bitmap;
  if (AParams.Color == clDefault) AParams.Color = defaults.Color;
  if (!AParams.Font) AParams.Font = defaults.Font;
  if (AParams.TextColor == clDefault) AParams.TextColor = defaults.TextColor;
}

// Reports the indexes that take their font from the defaults and whose default is this very font
// object; fonts are compared by pointer, not by looks.
void TqcStyles::FontChanged(TObject* Sender, TFont* AFont) {
  (void)Sender;
  for (int i = 0; i <= FMaxDefaultViewParamsIndex; ++i) {
    if (!UsesDefaultFont(i)) continue;
    TqcViewParams defaults;
    GetDefaultViewParams(i, nullptr, defaults);
    if (defaults.Font == AFont) Changed(i);
  }
}

// ---------------------------------------------------------------- TqcCustomStyleSheet

const TClassInfo& TqcCustomStyleSheet::StaticClassInfo() {
  static const TClassInfo info = [] {
    using C = TqcCustomStyleSheet;
    TPublisher<C> p;
    p.Str("Caption", &C::Caption, &C::SetCaption);
    p.StoredWhen([](const C& c) { return c.IsCaptionStored(); });
    return p.Build("TqcCustomStyleSheet", &TqcComponent::StaticClassInfo());
  }();
  return info;
}

TqcCustomStyleSheet::TqcCustomStyleSheet(TComponent* AOwner) : TqcComponent(AOwner) {
  // Sheets created under an owner in design mode start as built in; without an owner the flag is
  // false. Reading a stream can overwrite it.
  FBuiltIn = AOwner && (AOwner->ComponentState() & csDesigning);
}

TqcCustomStyleSheet::~TqcCustomStyleSheet() {
  // Users let go first, while FStyles still exists, because SetStyleSheet walks this sheet's slots
  // to find the indexes to report.
  for (size_t i = FUsers.size(); i-- > 0;) {
    if (i >= FUsers.size()) continue;
    FUsers[i]->SetStyleSheet(nullptr);
  }
  SetRepository(nullptr);
  FStyles.reset();
}

TqcCustomStyles* TqcCustomStyleSheet::Styles() {
  // Made on first use and not in the constructor, where a virtual GetStylesClass would not reach
  // the derived class.
  if (!FStyles) {
    FStyles.reset(GetStylesClass()->Create(this));
    FStyles->FOwningSheet = this;
  }
  return FStyles.get();
}

void TqcCustomStyleSheet::Assign(const TPersistent* Source) {
  if (auto* s = dynamic_cast<const TqcCustomStyleSheet*>(Source)) {
    // Styles() may have to create the collection, so it cannot be called on a const source.
    auto* src = const_cast<TqcCustomStyleSheet*>(s);
    // Caption() falls back to the name, so copying a sheet without a caption gives the copy the
    // source's name as its caption.
    SetCaption(src->Caption());
    Styles()->Assign(src->Styles());
  } else {
    TqcComponent::Assign(Source);
  }
}

void TqcCustomStyleSheet::DefineProperties(TFiler* Filer) {
  TqcComponent::DefineProperties(Filer);
  // The flag is not a published property, so it is read and written by hand; the final true has it
  // written even when it is false.
  Filer->DefineProperty(
      "BuiltIn", [this](TReader& R) { FBuiltIn = R.ReadBoolean(); }, [this](TWriter& W) { W.WriteBoolean(FBuiltIn); },
      true);
}

String TqcCustomStyleSheet::Caption() const { return FCaption.empty() ? Name() : FCaption; }

void TqcCustomStyleSheet::SetCaption(const String& Value) {
  if (Value == FCaption) return;
  // A caption equal to the name, ignoring case, is kept as empty, so it follows later renames: for
  // a sheet named Sheet1, "sheet1" is dropped and Caption() returns Sheet1.
  FCaption = SameText(Value, Name()) ? String() : Value;
}

void TqcCustomStyleSheet::AddUser(TqcCustomStyles* AStyles) {
  if (std::find(FUsers.begin(), FUsers.end(), AStyles) == FUsers.end()) FUsers.push_back(AStyles);
}

void TqcCustomStyleSheet::RemoveUser(TqcCustomStyles* AStyles) {
  FUsers.erase(std::remove(FUsers.begin(), FUsers.end(), AStyles), FUsers.end());
}

void TqcCustomStyleSheet::CollectStyleOwners(std::vector<TComponent*>& AList) {
  if (!Owner()) return;
  TqcCustomStyles* styles = Styles();
  for (int i = 0; i < styles->SlotCount(); ++i) {
    TComponent* owner = styles->SlotStyle(i)->Owner();
    // Adds owners other than the sheet's own, each once. The list is not cleared, so one list can
    // gather the owners of several sheets.
    if (owner && owner != Owner() && std::find(AList.begin(), AList.end(), owner) == AList.end())
      AList.push_back(owner);
  }
}

void TqcCustomStyleSheet::SetRepository(TqcStyleRepository* Value) {
  if (FRepository == Value) return;
  qcStylesImpl::MoveToRepositoryList<TqcCustomStyleSheet>(FRepository ? &FRepository->FStyleSheets : nullptr,
                                                          Value ? &Value->FStyleSheets : nullptr, this);
  FRepository = Value;
}

TComponent* TqcCustomStyleSheet::GetParentComponent() const { return FRepository; }

void TqcCustomStyleSheet::SetParentComponent(TComponent* Value) {
  if (ComponentState() & csLoading) return;
  SetRepository(dynamic_cast<TqcStyleRepository*>(Value));
}

// ---------------------------------------------------------------- TqcStyleRepository

const TClassInfo& TqcStyleRepository::StaticClassInfo() {
  static const TClassInfo info = [] {
    TPublisher<TqcStyleRepository> p;
    return p.Build("TqcStyleRepository", &TComponent::StaticClassInfo());
  }();
  return info;
}

TqcStyleRepository::TqcStyleRepository(TComponent* AOwner) : TComponent(AOwner) {}

// Deletes everything in its lists, whoever owns it. Styles go before sheets, so the sheets'
// collections still exist to hear StyleRemoved and drop their slots.
TqcStyleRepository::~TqcStyleRepository() {
  // each one leaves the lists as it goes
  while (!FItems.empty()) delete FItems.back();
  while (!FStyleSheets.empty()) delete FStyleSheets.back();
}

TqcCustomStyle* TqcStyleRepository::CreateItem(const TqcCustomStyleClass& AStyleClass) {
  return CreateItemEx(AStyleClass, this);
}

TqcCustomStyle* TqcStyleRepository::CreateItemEx(const TqcCustomStyleClass& AStyleClass, TComponent* AOwner) {
  TqcCustomStyle* style = AStyleClass(AOwner);
  // Owner and repository are separate: the owner may be another component, while this call puts
  // the style into the list that the repository deletes from.
  style->SetRepository(this);
  return style;
}

TqcCustomStyleSheet* TqcStyleRepository::CreateStyleSheet(const TqcCustomStyleSheetClass& ASheetClass) {
  return CreateStyleSheetEx(ASheetClass, this);
}

TqcCustomStyleSheet* TqcStyleRepository::CreateStyleSheetEx(const TqcCustomStyleSheetClass& ASheetClass,
                                                             TComponent* AOwner) {
  TqcCustomStyleSheet* sheet = ASheetClass(AOwner);
  sheet->SetRepository(this);
  return sheet;
}

void TqcStyleRepository::GetChildren(const std::function<void(TComponent*)>& AProc, TComponent* ARoot) const {
  // Passes on only the children owned by ARoot; a style that sits in the repository but has
  // another owner is left out.
  for (TqcCustomStyle* s : FItems)
    if (s->Owner() == ARoot) AProc(s);
  for (TqcCustomStyleSheet* s : FStyleSheets)
    if (s->Owner() == ARoot) AProc(s);
}

// Registers the classes by name so that streaming can create them; call it before reading anything
// that contains them.
void qcStylesInitialize() {
  RegisterClass("TqcStyle", &TqcStyle::StaticClassInfo);
  RegisterClass("TqcStyleRepository", &TqcStyleRepository::StaticClassInfo);
}
