// The filter builder control's model: rows built from criteria and criteria
// from rows, the link, applying, files and streams, and the editing operations.
// Layout, painting and input are in qcFilterControlView.cpp.
#include "grid/qcFilterControl.h"

#include <algorithm>
#include <cstdio>

#include "controls/qcVariants.h"
#include "editors/qcComboBox.h"
#include "editors/qcEditControl.h"
#include "editors/qcTextEdit.h"
#include "platform/gui/ImgList.h"
#include "platform/gui/Menus.h"

namespace qcFilterControlDetail {

const char* const BoolOperatorTexts[4] = {"AND", "OR", "NOT AND", "NOT OR"};
const char* const CantBuildText = "Can't build filter from source";
const char* const IncompleteText = "Incomplete filter condition";
const char* const BlankText = "blank";

// The elements of an array value, or the value itself as the only one.
std::vector<Variant> ValueElements(const Variant& AValue) {
  const Variant& v = AValue.Deref();
  if (v.IsArray() && v.ArrayData()) return v.ArrayData()->Items;
  return {v};
}

}  // namespace qcFilterControlDetail

using namespace qcFilterControlDetail;

String qcFilterBoolOperatorText(TqcFilterBoolOperatorKind AKind) { return BoolOperatorTexts[AKind & 3]; }

// ================================================================ criteria

TqcFilterCriteriaItemClass TqcFilterControlCriteria::GetItemClass() {
  return qcFilterCriteriaItemClass<TqcFilterControlCriteriaItem>();
}

Variant TqcFilterControlCriteriaItem::GetDataValue(void* AData) {
  (void)AData;
  return Variant::Null();
}

int TqcFilterControlCriteriaItem::LinkIndex() {
  auto* ACriteria = dynamic_cast<TqcFilterControlCriteria*>(GetCriteria());
  return ACriteria && ACriteria->Control() ? ACriteria->Control()->LinkIndexOf(ItemLink()) : -1;
}

String TqcFilterControlCriteriaItem::GetFieldCaption() {
  int i = LinkIndex();
  return i < 0 ? String() : static_cast<TqcFilterControlCriteria*>(GetCriteria())->Control()->Link()->GetCaption(i);
}

String TqcFilterControlCriteriaItem::GetFieldName() {
  int i = LinkIndex();
  return i < 0 ? String() : static_cast<TqcFilterControlCriteria*>(GetCriteria())->Control()->Link()->GetFieldName(i);
}

// ================================================================ rows

TqcCustomRowViewInfo::TqcCustomRowViewInfo(TqcCustomFilterControl* AControl, TqcGroupViewInfo* AParent)
    : FControl(AControl), FParent(AParent), FLevel(AParent ? AParent->Level() + 1 : 0) {}

String TqcCustomRowViewInfo::ButtonText() const { return FParent ? "..." : "Filter"; }

int TqcGroupViewInfo::IndexOf(const TqcCustomRowViewInfo* ARow) const {
  for (size_t i = 0; i < FRows.size(); ++i)
    if (FRows[i].get() == ARow) return int(i);
  return -1;
}

TqcCustomRowViewInfo* TqcGroupViewInfo::Insert(std::unique_ptr<TqcCustomRowViewInfo> ARow, int AIndex) {
  TqcCustomRowViewInfo* r = ARow.get();
  if (AIndex < 0 || AIndex > Count())
    FRows.push_back(std::move(ARow));
  else
    FRows.insert(FRows.begin() + AIndex, std::move(ARow));
  return r;
}

void TqcGroupViewInfo::Remove(TqcCustomRowViewInfo* ARow) {
  int i = IndexOf(ARow);
  if (i >= 0) FRows.erase(FRows.begin() + i);
}

void TqcConditionViewInfo::SetItem(int AIndex) {
  IqcFilterControl* ALink = FControl->Link();
  if (ALink == nullptr || AIndex < 0 || AIndex >= ALink->GetCount()) return;
  ItemIndex = AIndex;
  ItemLink = ALink->GetItemLink(AIndex);
  ItemCaption = ALink->GetCaption(AIndex);
  TqcCustomEditProperties* AProperties = ALink->GetProperties(AIndex);
  if (AProperties == nullptr) AProperties = FControl->GetDefaultProperties();
  Helper = FindHelper(AProperties->ClassInfo());
  if (Helper == nullptr) Helper = qcFilterEditHelper<TqcFilterTextEditHelper>();
  TqcCustomEditPropertiesClass AClass = Helper->GetFilterEditPropertiesClass();
  if (AClass == nullptr || AClass->GetContainerClass() == nullptr)
    AClass = qcFindEditPropertiesClass(AProperties->ClassInfo());
  if (AClass == nullptr) AClass = qcEditPropertiesClass<TqcTextEditProperties>();
  EditorPropertiesClass = AClass;
  EditorProperties.reset();
  ValueType = ALink->GetValueType(AIndex);
  SupportedOperators = Helper->GetSupportedFilterOperators(AProperties, true);
  if (ValueType && !ValueType->IsString()) {
    SupportedOperators.Exclude(fopLike);
    SupportedOperators.Exclude(fopNotLike);
  }
  bool ALike = SupportedOperators.Contains(fopLike) && ValueType && ValueType->IsString();
  Values.Values.clear();
  SetOperator(ALike ? fopLike : SupportedOperators.Lowest());
}

void TqcConditionViewInfo::SetOperator(TqcFilterControlOperator AOperator) {
  Operator = AOperator;
  OperatorText = GetFilterControlOperatorText(AOperator);
  FitValues();
}

void TqcConditionViewInfo::FitValues() {
  if (!HasValues())
    Values.SetCount(0);
  else if (IsBetweenOperator())
    Values.SetCount(2);
  else if (IsListOperator())
    Values.SetCount(std::max(1, Values.Count()));
  else
    Values.SetCount(1);
}

TqcCustomEditProperties* TqcConditionViewInfo::ItemProperties() const {
  IqcFilterControl* ALink = FControl->Link();
  TqcCustomEditProperties* p = ALink && ItemIndex >= 0 && ItemIndex < ALink->GetCount() ? ALink->GetProperties(ItemIndex) : nullptr;
  return p ? p : FControl->GetDefaultProperties();
}

TqcCustomEditProperties* TqcConditionViewInfo::GetEditorProperties() {
  if (!EditorProperties && EditorPropertiesClass && Helper) {
    EditorProperties.reset(EditorPropertiesClass->Create(nullptr));
    Helper->InitializeProperties(EditorProperties.get(), ItemProperties(), true);
  }
  return EditorProperties.get();
}

String TqcConditionViewInfo::ValueText(int AIndex) const {
  const String& s = Values.Values.at(size_t(AIndex)).DisplayText;
  return s.empty() ? FControl->NullString : s;
}

// ================================================================ control: life

TqcCustomFilterControl::TqcCustomFilterControl(TComponent* AOwner) : TqcControl(AOwner) {
  SetParentColor(false);
  SetColor(clBtnFace);
  SetTabStop(true);
  SetKeys(kAll | kArrows | kChars);
  FCriteria = CreateFilterControlCriteria();
  FRoot = std::make_unique<TqcGroupViewInfo>(this, nullptr);
  FViewInfo = CreateViewInfo();
  const TColor AColors[4] = {clRed, clGreen, clMaroon, clBlue};
  for (int i = 0; i < 4; ++i) {
    FFonts[i] = std::make_unique<TFont>();
    FFonts[i]->Assign(&Font());
    FFonts[i]->SetColor(AColors[i]);
    if (i < 3) FFonts[i]->SetStyle(TFontStyles{fsUnderline});
  }
  CreateInternalControls();
  RebuildRowList();
  FFocusedRow = FRoot.get();
  qcFormatController()->AddListener(this);
  SetBounds(Left(), Top(), 300, 200);
}

TqcCustomFilterControl::~TqcCustomFilterControl() {
  qcFormatController()->RemoveListener(this);
  if (FLinkComponent) FLinkComponent->RemoveFreeNotification(this);
  DestroyInternalControls();
}

void TqcCustomFilterControl::CreateInternalControls() {
  FComboBox = new TqcComboBox(this, false);
  FComboBox->SetVisible(false);
  FComboBox->SetParent(this);
  TqcComboBoxProperties* p = FComboBox->Properties();
  p->SetDropDownListStyle(lsFixedList);
  p->SetDropDownRows(12);
  p->Buttons()->Clear();  // the list drops down from the part, not a button
  p->OnCloseUp = [this](TObject* s) { ComboCloseUp(s); };
  FComboBox->SetParentColor(true);
  FComboBox->OnKeyPress = [this](TObject*, char32_t& Key) {
    // A space in the list counts as Enter.
    if (Key == ' ' && FComboBox->DroppedDown()) {
      Key = 0;
      FComboBox->CloseUp(true);
    }
  };
  FEditList = std::make_unique<TqcInplaceEditList>();
  FDefaultProperties = std::make_unique<TqcTextEditProperties>();
  FRowMenu = std::make_unique<TPopupMenu>(nullptr);
  FRowMenuImages = std::make_unique<TImageList>(16, 16);
  TBitmap AGlyphs;
  AGlyphs.LoadFromResourceName(nullptr, "QCFILTERCONTROLMENU");
  FRowMenuImages->AddMasked(&AGlyphs, RGB(128, 128, 0));
  FRowMenu->Images = FRowMenuImages.get();
}

void TqcCustomFilterControl::DestroyInternalControls() {
  FValueEditor = nullptr;
  FComboBox = nullptr;
  FEditList.reset();
  FRowMenu.reset();
  FRowMenuImages.reset();
  FDefaultProperties.reset();
}

TqcCustomEditProperties* TqcCustomFilterControl::GetDefaultProperties() { return FDefaultProperties.get(); }

std::unique_ptr<TqcFilterControlCriteria> TqcCustomFilterControl::CreateFilterControlCriteria() {
  return std::make_unique<TqcFilterControlCriteria>(this);
}

std::unique_ptr<TqcFilterControlViewInfo> TqcCustomFilterControl::CreateViewInfo() {
  return std::make_unique<TqcFilterControlViewInfo>(this);
}

void TqcFilterControl::GetLink(IqcFilterControl*& ALink) {
  ALink = dynamic_cast<IqcFilterControl*>(LinkComponent());
}

// ================================================================ the link

int TqcCustomFilterControl::LinkCount() {
  IqcFilterControl* ALink = Link();
  return ALink ? ALink->GetCount() : 0;
}

int TqcCustomFilterControl::LinkIndexOf(TObject* AItemLink) {
  IqcFilterControl* ALink = Link();
  if (ALink == nullptr) return -1;
  for (int i = 0; i < ALink->GetCount(); ++i)
    if (ALink->GetItemLink(i) == AItemLink) return i;
  return -1;
}

int TqcCustomFilterControl::FirstFilterableItem() {
  IqcFilterControl* ALink = Link();
  for (int i = 0; ALink && i < ALink->GetCount(); ++i) {
    TqcCustomEditProperties* p = ALink->GetProperties(i);
    if (p == nullptr) p = GetDefaultProperties();
    if (p->GetSupportedOperations() & esoFiltering) return i;
  }
  return -1;
}

void TqcCustomFilterControl::SetLinkComponent(TComponent* Value) {
  if (Value != nullptr && dynamic_cast<IqcFilterControl*>(Value) == nullptr) return;
  if (FLinkComponent == Value) return;
  if (FLinkComponent) FLinkComponent->RemoveFreeNotification(this);
  FLinkComponent = Value;
  if (FLinkComponent == nullptr) {
    Clear();
    return;
  }
  FLinkComponent->FreeNotification(this);
  IqcFilterControl* ALink = Link();
  TqcFilterCriteria* ASource = ALink ? ALink->GetCriteria() : nullptr;
  if (ASource == nullptr) {
    Clear();
    return;
  }
  // Aside first: a criteria that names items the link lacks changes nothing.
  auto ACriteria = CreateFilterControlCriteria();
  ACriteria->Assign(ASource);
  auto ARoot = BuildRows(ACriteria.get());
  CloseValueEditor(false);
  FCriteria = std::move(ACriteria);
  FRoot = std::move(ARoot);
  RebuildRowList();
  SetFocus(FRoot.get(), fhtBoolOperator);
  LayoutChanged();
}

void TqcCustomFilterControl::Notification(TComponent* AComponent, TOperation Operation) {
  TqcControl::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FLinkComponent) {
    FLinkComponent = nullptr;
    Clear();
  }
}

// ================================================================ rows <-> criteria

std::unique_ptr<TqcGroupViewInfo> TqcCustomFilterControl::BuildRows(TqcFilterCriteria* ACriteria) {
  auto ARoot = std::make_unique<TqcGroupViewInfo>(this, nullptr);
  ARoot->BoolOperator = ACriteria->Root()->BoolOperatorKind();
  std::function<void(TqcGroupViewInfo*, TqcFilterCriteriaItemList*)> AFill = [&](TqcGroupViewInfo* AGroup,
                                                                                 TqcFilterCriteriaItemList* AList) {
    for (int i = 0; i < AList->Count(); ++i) {
      TqcCustomFilterCriteriaItem* AItem = AList->Items(i);
      if (AItem->IsItemList()) {
        auto* ASubList = static_cast<TqcFilterCriteriaItemList*>(AItem);
        auto* ASub = static_cast<TqcGroupViewInfo*>(AGroup->Insert(std::make_unique<TqcGroupViewInfo>(this, AGroup)));
        ASub->BoolOperator = ASubList->BoolOperatorKind();
        AFill(ASub, ASubList);
        continue;
      }
      auto* ACriteriaItem = static_cast<TqcFilterCriteriaItem*>(AItem);
      int AIndex = LinkIndexOf(ACriteriaItem->ItemLink());
      if (AIndex < 0) throw EqcFilterControlError(CantBuildText);
      auto* ACondition =
          static_cast<TqcConditionViewInfo*>(AGroup->Insert(std::make_unique<TqcConditionViewInfo>(this, AGroup)));
      ACondition->SetItem(AIndex);
      const Variant& AValue = ACriteriaItem->Value();
      ACondition->SetOperator(qcFilterControlOperatorOfKind(ACriteriaItem->OperatorKind(), AValue.Deref().IsNull()));
      if (!ACondition->HasValues()) continue;
      const String& AText = ACriteriaItem->DisplayValue();
      if (ACondition->IsBetweenOperator() || ACondition->IsListOperator()) {
        std::vector<Variant> AElements = ValueElements(AValue);
        if (ACondition->IsBetweenOperator()) AElements.resize(2, Variant::Null());
        ACondition->Values.SetCount(int(AElements.size()));
        size_t APos = 0;
        for (size_t k = 0; k < AElements.size(); ++k) {
          ACondition->Values.Values[k].Value = AElements[k];
          ACondition->Values.Values[k].DisplayText = APos <= AText.size() ? qcFilterExtractListItem(AText, APos) : "";
        }
      } else {
        ACondition->Values.Values[0].Value = AValue;
        ACondition->Values.Values[0].DisplayText = AText;
      }
    }
  };
  AFill(ARoot.get(), ACriteria->Root());
  return ARoot;
}

void TqcCustomFilterControl::RebuildRows() {
  auto ARoot = BuildRows(FCriteria.get());
  CloseValueEditor(false);
  FRoot = std::move(ARoot);
  RebuildRowList();
  SetFocus(FRoot.get(), fhtBoolOperator);
  LayoutChanged();
}

void TqcCustomFilterControl::RebuildRowList() {
  FRows.clear();
  if (FViewInfo) FViewInfo->InvalidateWidths();
  std::function<void(TqcCustomRowViewInfo*)> AAdd = [&](TqcCustomRowViewInfo* ARow) {
    FRows.push_back(ARow);
    if (auto* AGroup = dynamic_cast<TqcGroupViewInfo*>(ARow))
      for (int i = 0; i < AGroup->Count(); ++i) AAdd(AGroup->Rows(i));
  };
  AAdd(FRoot.get());
}

int TqcCustomFilterControl::IndexOfRow(const TqcCustomRowViewInfo* ARow) const {
  auto it = std::find(FRows.begin(), FRows.end(), ARow);
  return it == FRows.end() ? -1 : int(it - FRows.begin());
}

void TqcCustomFilterControl::BuildCriteria() {
  if (FValueEditor && !CloseValueEditor(true)) throw EAbort("Operation aborted");
  if (!IsValid()) throw EqcFilterControlError(IncompleteText);
  FCriteria->BeginUpdate();
  try {
    FCriteria->Clear();
    FCriteria->Root()->SetBoolOperatorKind(FRoot->BoolOperator);
    std::function<void(TqcGroupViewInfo*, TqcFilterCriteriaItemList*)> AWrite = [&](TqcGroupViewInfo* AGroup,
                                                                                    TqcFilterCriteriaItemList* AList) {
      for (int i = 0; i < AGroup->Count(); ++i) {
        TqcCustomRowViewInfo* ARow = AGroup->Rows(i);
        if (auto* ASub = dynamic_cast<TqcGroupViewInfo*>(ARow)) {
          AWrite(ASub, AList->AddItemList(ASub->BoolOperator));
          continue;
        }
        auto* c = static_cast<TqcConditionViewInfo*>(ARow);
        std::vector<TqcValueInfo>& v = c->Values.Values;
        Variant AValue = Variant::Null();
        String AText;
        auto ABlankOr = [](const TqcValueInfo& x) { return qcVarIsSoftNull(x.Value) ? String(BlankText) : x.DisplayText; };
        switch (c->Operator) {
          case fopBlanks: case fopNonBlanks: AText = BlankText; break;
          case fopBetween: case fopNotBetween: {
            TqcValueInfo a = v[0], b = v[1];
            if (qcVarCompare(a.Value, b.Value) > 0) std::swap(a, b);
            qcVarBetweenArrayCreate(a.Value, b.Value, AValue);
            AText = a.DisplayText + ";" + b.DisplayText;
            break;
          }
          case fopInList: case fopNotInList:
            for (size_t k = 0; k < v.size(); ++k) {
              if (k == 0)
                qcVarListArrayCreate(v[k].Value, AValue);
              else
                qcVarListArrayAddValue(AValue, v[k].Value);
              AText += (k ? ";" : "") + v[k].DisplayText;
            }
            break;
          case fopEqual: case fopNotEqual:
            AValue = v[0].Value;
            AText = ABlankOr(v[0]);
            break;
          default:
            if (!v.empty()) AValue = v[0].Value;
            AText = v.empty() || AValue.Deref().IsNull() ? String(BlankText) : v[0].DisplayText;
            break;
        }
        FCriteria->AddItem(AList, c->ItemLink, qcFilterControlOperatorKind(c->Operator), AValue, AText);
      }
    };
    AWrite(FRoot.get(), FCriteria->Root());
  } catch (...) {
    FCriteria->EndUpdate();
    throw;
  }
  FCriteria->EndUpdate();
}

void TqcCustomFilterControl::ApplyFilter() {
  BuildCriteria();
  IqcFilterControl* ALink = Link();
  TqcFilterCriteria* ATarget = ALink ? ALink->GetCriteria() : nullptr;
  if (ATarget && ATarget != FCriteria.get()) {
    // Through the stream form: the link's criteria maps the IDs to its items.
    TMemoryStream AStream;
    FCriteria->WriteData(AStream);
    AStream.SetPosition(0);
    ATarget->ReadData(AStream);
  }
  if (OnApplyFilter) OnApplyFilter(this);
  if (ATarget && ATarget != FCriteria.get()) {
    FCriteria->Assign(ATarget);
    RebuildRows();
  }
}

void TqcCustomFilterControl::GetFilterText(String& Text) {
  BuildCriteria();
  Text = FRoot->Count() == 0 ? String() : FCriteria->GetFilterText();
}

void TqcCustomFilterControl::GetFilterCaption(String& Text) {
  BuildCriteria();
  Text = FRoot->Count() == 0 ? String() : FCriteria->GetFilterCaption();
}

void TqcCustomFilterControl::Clear() {
  ++FLockCount;
  CloseValueEditor(false);
  FRoot->Clear();
  FRoot->BoolOperator = fboAnd;
  FCriteria->Clear();
  RebuildRowList();
  SetFocus(FRoot.get(), fhtBoolOperator);
  FTopVisibleRow = 0;
  FLeftOffset = 0;
  --FLockCount;
  LayoutChanged();
}

bool TqcCustomFilterControl::IsValid() {
  return std::all_of(FRows.begin(), FRows.end(), [](TqcCustomRowViewInfo* r) { return r->IsValid(); });
}

// ================================================================ files and streams

void TqcCustomFilterControl::SaveToStream(TStream& AStream) {
  BuildCriteria();
  FCriteria->WriteData(AStream);
}

void TqcCustomFilterControl::LoadFromStream(TStream& AStream) {
  if (!IsLinkUsable()) throw EqcFilterControlError(CantBuildText);
  auto ACriteria = CreateFilterControlCriteria();
  ACriteria->ReadData(AStream);
  auto ARoot = BuildRows(ACriteria.get());
  CloseValueEditor(false);
  FCriteria = std::move(ACriteria);
  FRoot = std::move(ARoot);
  RebuildRowList();
  SetFocus(FRoot.get(), fhtBoolOperator);
  FTopVisibleRow = 0;
  FLeftOffset = 0;
  LayoutChanged();
}

void TqcCustomFilterControl::SaveToFile(const String& AFileName) {
  TMemoryStream AData;
  SaveToStream(AData);
  String ATemp = AFileName + ".tmp~";
  {
    TFileStream AFile(ATemp, fmCreate);
    try {
      AFile.WriteBuffer(AData.Memory(), AData.Size());
    } catch (...) {
      std::remove(ATemp.c_str());
      throw;
    }
  }
  if (std::rename(ATemp.c_str(), AFileName.c_str()) != 0) {
    std::remove(ATemp.c_str());
    throw EFCreateError("Cannot create file \"" + AFileName + "\". " + SysErrorMessage(errno));
  }
}

void TqcCustomFilterControl::LoadFromFile(const String& AFileName) {
  TFileStream AFile(AFileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(AFile);
}

// ================================================================ editing operations

void TqcCustomFilterControl::SetFocus(TqcCustomRowViewInfo* ARow, TqcFilterControlHitTest APart, int AValueIndex) {
  FFocusedRow = ARow;
  FFocusedPart = APart;
  FFocusedValue = APart == fhtValue ? AValueIndex : -1;
  Invalidate();
}

TqcConditionViewInfo* TqcCustomFilterControl::AddCondition(TqcCustomRowViewInfo* ARow) {
  int AItem = FirstFilterableItem();
  if (AItem < 0) return nullptr;
  if (ARow == nullptr) ARow = FRoot.get();
  TqcGroupViewInfo* AGroup = ARow->IsGroup() ? static_cast<TqcGroupViewInfo*>(ARow) : ARow->Parent();
  auto* c = static_cast<TqcConditionViewInfo*>(AGroup->Insert(std::make_unique<TqcConditionViewInfo>(this, AGroup)));
  c->SetItem(AItem);
  RebuildRowList();
  SetFocus(c, fhtItem);
  LayoutChanged();
  MakeFocusVisible();
  return c;
}

TqcGroupViewInfo* TqcCustomFilterControl::AddGroup(TqcCustomRowViewInfo* ARow) {
  if (FirstFilterableItem() < 0) return nullptr;
  if (ARow == nullptr) ARow = FRoot.get();
  TqcGroupViewInfo* AGroup = ARow->IsGroup() ? static_cast<TqcGroupViewInfo*>(ARow) : ARow->Parent();
  auto* g = static_cast<TqcGroupViewInfo*>(AGroup->Insert(std::make_unique<TqcGroupViewInfo>(this, AGroup)));
  AddCondition(g);
  return g;
}

void TqcCustomFilterControl::RemoveRow(TqcCustomRowViewInfo* ARow) {
  if (ARow == nullptr || ARow->Parent() == nullptr) return;
  // Emptied groups go with their last row.
  while (ARow->Parent()->Parent() != nullptr && ARow->Parent()->Count() == 1) ARow = ARow->Parent();
  CloseValueEditor(false);
  int AIndex = IndexOfRow(ARow);
  ARow->Parent()->Remove(ARow);
  RebuildRowList();
  TqcCustomRowViewInfo* APrev = FRows.at(size_t(std::max(0, std::min(AIndex - 1, RowCount() - 1))));
  SetFocus(APrev, APrev->IsGroup() ? fhtBoolOperator : fhtItem);
  LayoutChanged();
  MakeFocusVisible();
}

void TqcCustomFilterControl::RemoveValue(TqcConditionViewInfo* ACondition, int AIndex) {
  if (!ACondition->IsListOperator() || ACondition->Values.Count() < 2) {
    RemoveRow(ACondition);
    return;
  }
  CloseValueEditor(false);
  ACondition->Values.Values.erase(ACondition->Values.Values.begin() + AIndex);
  SetFocus(ACondition, fhtValue, std::min(AIndex, ACondition->Values.Count() - 1));
  LayoutChanged();
}

void TqcCustomFilterControl::AddValue(TqcConditionViewInfo* ACondition) {
  if (!ACondition->IsListOperator()) return;
  ACondition->Values.SetCount(ACondition->Values.Count() + 1);
  SetFocus(ACondition, fhtValue, ACondition->Values.Count() - 1);
  LayoutChanged();
  MakeFocusVisible();
}

std::vector<String> TqcCustomFilterControl::RowMenuCaptions(TqcCustomRowViewInfo* ARow) {
  std::vector<String> r = {"Add &Condition", "Add &Group"};
  bool ARoot = ARow->Parent() == nullptr;
  if (!ARoot || FRoot->Count() > 0) {
    r.push_back("-");
    r.push_back(ARoot ? "Clear &All" : "&Remove Row");
  }
  return r;
}

void TqcCustomFilterControl::ShowRowMenu() {
  TqcCustomRowViewInfo* ARow = FFocusedRow;
  if (ARow == nullptr || FRowMenu == nullptr) return;
  FRowMenu->Items().Clear();
  std::vector<String> ACaptions = RowMenuCaptions(ARow);
  const int AImages[] = {0, 1, -1, 3};
  for (size_t i = 0; i < ACaptions.size(); ++i) {
    auto* AItem = new TMenuItem(nullptr);
    AItem->Caption = ACaptions[i];
    AItem->ImageIndex = AImages[i];
    AItem->OnClick = [this, ARow, i](TObject*) {
      if (i == 0) AddCondition(ARow);
      else if (i == 1) AddGroup(ARow);
      else if (ARow->Parent() == nullptr) Clear();
      else RemoveRow(ARow);
    };
    FRowMenu->Items().Add(AItem);
  }
  TPoint P = ClientToScreen(TPoint{ARow->ButtonRect.Left, ARow->ButtonRect.Bottom});
  FRowMenu->Popup(P.X, P.Y);
}

void TqcCustomFilterControl::GetDropDownList(std::vector<String>& ATexts, int& AIndex) {
  ATexts.clear();
  AIndex = -1;
  TStringList AList;
  if (FFocusedPart == fhtBoolOperator) {
    for (const char* s : BoolOperatorTexts) ATexts.push_back(s);
    AIndex = static_cast<TqcGroupViewInfo*>(FFocusedRow)->BoolOperator;
    return;
  }
  auto* c = dynamic_cast<TqcConditionViewInfo*>(FFocusedRow);
  if (c == nullptr) return;
  if (FFocusedPart == fhtItem) {
    FillFieldsList(&AList);
    for (int i = 0; i < AList.Count(); ++i) {
      ATexts.push_back(AList.Strings(i));
      if (int(reinterpret_cast<intptr_t>(AList.Objects(i))) == c->ItemIndex) AIndex = i;
    }
  } else if (FFocusedPart == fhtOperator) {
    FillOperatorsList(&AList);
    for (int i = 0; i < AList.Count(); ++i) {
      ATexts.push_back(AList.Strings(i));
      if (int(reinterpret_cast<intptr_t>(AList.Objects(i))) == c->Operator) AIndex = i;
    }
  }
}

void TqcCustomFilterControl::DropDownList() {
  std::vector<String> ATexts;
  GetDropDownList(ATexts, FPopupIndex);
  if (FComboBox == nullptr || ATexts.empty()) return;
  TRect R;
  TFont* AFont = FontBoolOperator();
  if (auto* g = dynamic_cast<TqcGroupViewInfo*>(FFocusedRow); g && FFocusedPart == fhtBoolOperator) R = g->BoolOperatorRect;
  if (auto* c = dynamic_cast<TqcConditionViewInfo*>(FFocusedRow)) {
    R = FFocusedPart == fhtItem ? c->ItemRect : c->OperatorRect;
    AFont = FFocusedPart == fhtItem ? FontItem() : FontCondition();
  }
  TqcComboBoxProperties* p = FComboBox->Properties();
  p->Items()->Clear();
  for (const String& t : ATexts) p->Items()->Add(t);
  p->SetDropDownRows(std::min(12, int(ATexts.size())));
  FComboBox->Style()->SetFont(AFont);
  FComboBox->Style()->LookAndFeel()->Assign(LookAndFeel());
  FComboBox->SetItemIndex(FPopupIndex);
  FComboBox->SetBounds(R.Left, R.Top, std::max(R.Width(), 80), R.Height());
  FPopupMode = FFocusedPart;
  FComboBox->Show();
  if (FComboBox->CanFocus()) FComboBox->SetFocus();
  FComboBox->SetDroppedDown(true);
}

void TqcCustomFilterControl::ComboCloseUp(TObject*) {
  if (FPopupMode == fhtNone) return;
  int AIndex = FComboBox->ItemIndex();
  bool AChosen = AIndex >= 0 && AIndex != FPopupIndex;
  FPopupMode = fhtNone;
  FComboBox->Hide();
  if (CanFocus()) TqcControl::SetFocus();
  // Closed without a choice: nothing changes.
  if (AChosen) ChooseFromList(AIndex);
}

void TqcCustomFilterControl::ChooseFromList(int AIndex) {
  if (AIndex < 0) return;
  if (FFocusedPart == fhtBoolOperator) {
    if (AIndex < 4) static_cast<TqcGroupViewInfo*>(FFocusedRow)->BoolOperator = TqcFilterBoolOperatorKind(AIndex);
  } else if (auto* c = dynamic_cast<TqcConditionViewInfo*>(FFocusedRow)) {
    TStringList AList;
    if (FFocusedPart == fhtItem) {
      FillFieldsList(&AList);
      if (AIndex < AList.Count()) c->SetItem(int(reinterpret_cast<intptr_t>(AList.Objects(AIndex))));
    } else if (FFocusedPart == fhtOperator) {
      FillOperatorsList(&AList);
      if (AIndex < AList.Count()) {
        c->SetOperator(TqcFilterControlOperator(reinterpret_cast<intptr_t>(AList.Objects(AIndex))));
        if (c->HasValues()) SetFocus(c, fhtValue, 0);
      }
    }
  }
  LayoutChanged();
  MakeFocusVisible();
}

void TqcCustomFilterControl::FillFieldsList(TStrings* AStrings) {
  AStrings->Clear();
  IqcFilterControl* ALink = Link();
  for (int i = 0; ALink && i < ALink->GetCount(); ++i) {
    TqcCustomEditProperties* p = ALink->GetProperties(i);
    if (p == nullptr) p = GetDefaultProperties();
    if (p->GetSupportedOperations() & esoFiltering)
      AStrings->AddObject(ALink->GetCaption(i), reinterpret_cast<TObject*>(intptr_t(i)));
  }
}

void TqcCustomFilterControl::FillOperatorsList(TStrings* AStrings) {
  AStrings->Clear();
  auto* c = dynamic_cast<TqcConditionViewInfo*>(FFocusedRow);
  if (c == nullptr) return;
  for (int o = 0; o < qcFilterControlOperatorCount; ++o)
    if (c->SupportedOperators.Contains(TqcFilterControlOperator(o)))
      AStrings->AddObject(GetFilterControlOperatorText(TqcFilterControlOperator(o)),
                          reinterpret_cast<TObject*>(intptr_t(o)));
}
