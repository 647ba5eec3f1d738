/*
 * Lets the user edit one item's filter as one or two conditions and writes them back to the
 * criteria. ShowCustomFilterDialog drives the sequence: construction makes the fixed controls,
 * Init adds the operator lists and value editors that depend on the item, ShowModal runs, and
 * ApplyChanges writes the result. When OK is chosen, FormCloseQuery reads and checks the editors
 * into FValue1, FValue2 and the display texts; ApplyChanges uses those fields, so it needs an
 * accepted close before it. The chosen operators are not stored but read back from the lists'
 * texts. CustomFilterDialogCannotShow tests a criteria's shape without making a form.
 */
#include "grid/qcFilterDialog.h"

#include <algorithm>

#include "controls/qcLookAndFeels.h"
#include "controls/qcVariants.h"
#include "editors/qcButtons.h"
#include "editors/qcEditControl.h"
#include "editors/qcRadioGroup.h"
#include "editors/qcTextEdit.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/StdCtrls.h"

namespace qcFilterDialogDetail {

const char* const ConditionBlankText = "blank";

TLabel* MakeLabel(TWinControl* AParent, int X, int Y, const String& ACaption) {
  auto* l = new TLabel(AParent);
  l->SetParent(AParent);
  l->SetLeft(X);
  l->SetTop(Y);
  l->SetCaption(ACaption);
  return l;
}

// A fixed list of operator texts: the combo box when the editors have one,
// else a text editor that shows the chosen text.
TqcCustomEdit* MakeOperatorList(TWinControl* AParent, int X, int Y, const std::vector<String>& ATexts) {
  TqcCustomEditPropertiesClass AClass = qcFindRegisteredEditProperties("TqcComboBoxProperties");
  TqcCustomEdit* e = AClass && AClass->GetContainerClass() ? AClass->GetContainerClass()->Create(AParent, false)
                                                           : new TqcTextEdit(AParent, false);
  e->SetParent(AParent);
  e->SetBounds(X, Y, 193, 21);
  qcFilterFillItemList(e->Properties(), ATexts);
  // As many rows as there are texts, so a list of eight operators asks for eight rows.
  qcFilterSetPublished(e->Properties(), "DropDownRows", Variant(int(ATexts.size())));
  return e;
}

// A group fails the cast and so is not plain. The comparison relies on the order of the operator
// kinds: every kind declared after foNotLike is refused.
bool IsPlainCondition(TqcCustomFilterCriteriaItem* AItem) {
  auto* i = dynamic_cast<TqcFilterCriteriaItem*>(AItem);
  return i && i->OperatorKind() <= foNotLike;
}

}  // namespace qcFilterDialogDetail

using namespace qcFilterDialogDetail;

// ================================================================ shape test

bool CustomFilterDialogCannotShow(TqcFilterCriteria* ACriteria) {
  // The root must be an AND of entries, each a plain condition or an AND/OR pair of plain
  // conditions on one link, and no link may come twice. So "(A > 1 or A < 0) and B = 2" can be
  // shown, while "A > 1 and A < 5" written as two separate root entries cannot, because A comes
  // twice. An empty root can be shown.
  TqcFilterCriteriaItemList* ARoot = ACriteria->Root();
  if (ARoot->BoolOperatorKind() != fboAnd) return true;
  std::vector<TObject*> ALinks;
  for (int i = 0; i < ARoot->Count(); ++i) {
    TqcCustomFilterCriteriaItem* AEntry = ARoot->Items(i);
    TObject* ALink;
    if (AEntry->IsItemList()) {
      auto* l = static_cast<TqcFilterCriteriaItemList*>(AEntry);
      if (l->Count() != 2 || (l->BoolOperatorKind() != fboAnd && l->BoolOperatorKind() != fboOr)) return true;
      // This test must stay ahead of the static casts below: it proves that both entries are
      // TqcFilterCriteriaItem.
      if (!IsPlainCondition(l->Items(0)) || !IsPlainCondition(l->Items(1))) return true;
      ALink = static_cast<TqcFilterCriteriaItem*>(l->Items(0))->ItemLink();
      if (static_cast<TqcFilterCriteriaItem*>(l->Items(1))->ItemLink() != ALink) return true;
    } else {
      if (!IsPlainCondition(AEntry)) return true;
      ALink = static_cast<TqcFilterCriteriaItem*>(AEntry)->ItemLink();
    }
    // The dialog edits a single entry per link, so a link that already has one makes the shape
    // unfit.
    if (std::find(ALinks.begin(), ALinks.end(), ALink) != ALinks.end()) return true;
    ALinks.push_back(ALink);
  }
  return false;
}

// ================================================================ form

TqcFilterDialog::TqcFilterDialog(TComponent* AOwner) : TForm(AOwner) {
  SetBorderStyle(bsDialog);
  SetBorderIcons(biSystemMenu);
  // The frame is known once the window exists: the client size follows it.
  HandleNeeded();
  SetClientSize(414, 175);
  Position = poScreenCenter;
  SetCaption("Custom Filter");
  lblTitle = MakeLabel(this, 8, 8, "Show rows where:");
  // The line first: the item's caption stands on it, hiding it behind its text.
  bvlLine = new TBevel(this);
  bvlLine->SetParent(this);
  bvlLine->SetBounds(8, 34, 396, 4);
  bvlLine->SetShape(bsTopLine);
  lblColumnCaption = MakeLabel(this, 8, 27, "");
  // The placeholders stay invisible. They only reserve the rectangles that Init hands to the value
  // editors, so automatic sizing is off: it could shrink an empty label.
  lblEdit1PlaceHolder = MakeLabel(this, 208, 46, "");
  lblEdit1PlaceHolder->SetAutoSize(false);
  lblEdit1PlaceHolder->SetBounds(208, 46, 193, 21);
  lblEdit1PlaceHolder->SetVisible(false);
  rbAnd = new TqcRadioButton(this);
  rbAnd->SetParent(this);
  rbAnd->SetBounds(56, 74, 60, 17);
  rbAnd->SetCaption("AND");
  rbAnd->SetChecked(true);
  rbOr = new TqcRadioButton(this);
  rbOr->SetParent(this);
  rbOr->SetBounds(120, 74, 65, 17);
  rbOr->SetCaption("OR");
  lblEdit2PlaceHolder = MakeLabel(this, 208, 96, "");
  lblEdit2PlaceHolder->SetAutoSize(false);
  lblEdit2PlaceHolder->SetBounds(208, 96, 193, 21);
  lblEdit2PlaceHolder->SetVisible(false);
  lblSingle = MakeLabel(this, 8, 134, "");
  lblSeries = MakeLabel(this, 8, 153, "");
  btnOK = new TqcButton(this);
  btnOK->SetParent(this);
  btnOK->SetBounds(248, 144, 75, 23);
  btnOK->SetCaption("OK");
  btnOK->SetDefault(true);
  btnOK->ModalResult = mrOk;
  btnCancel = new TqcButton(this);
  btnCancel->SetParent(this);
  btnCancel->SetBounds(330, 144, 75, 23);
  btnCancel->SetCaption("Cancel");
  btnCancel->Cancel = true;
  btnCancel->ModalResult = mrCancel;
  // These stay null until Init. Operator, SetOperator and ApplyWildcardRule test for that, so the
  // fields must not be left unset here.
  cbOperator1 = nullptr;
  cbOperator2 = nullptr;
  // A refused value is shown as any error is, and the dialog stays open.
  OnCloseQuery = [this](TObject* s, bool& c) {
    try {
      FormCloseQuery(s, c);
    } catch (...) {
      c = false;
      Application()->HandleException(this);
    }
  };
}

TqcFilterDialog::~TqcFilterDialog() = default;

std::vector<String> TqcFilterDialog::OperatorTexts(int AList) {
  std::vector<String> r;
  if (AList == 2) r.push_back("");
  for (TqcFilterControlOperator o : FOperators) r.push_back(GetFilterControlOperatorText(o));
  return r;
}

// Compares the list's text with each operator's text, so the texts must differ from one another. A
// text that matches none, or a list not made yet, gives fopNone.
TqcFilterControlOperator TqcFilterDialog::Operator(int AList) {
  TqcCustomEdit* e = AList == 1 ? cbOperator1 : cbOperator2;
  if (e == nullptr) return fopNone;
  String t = qcFilterEditText(e);
  for (TqcFilterControlOperator o : FOperators)
    if (GetFilterControlOperatorText(o) == t) return o;
  return fopNone;
}

// Applies the wildcard rule itself instead of leaving it to the list's OnChange, because Init
// calls this before the handlers are connected.
void TqcFilterDialog::SetOperator(int AList, TqcFilterControlOperator AOperator) {
  TqcCustomEdit* e = AList == 1 ? cbOperator1 : cbOperator2;
  if (e) e->SetEditValue(Variant(GetFilterControlOperatorText(AOperator)));
  ApplyWildcardRule();
}

// Runs once, between construction and ShowModal: each call appends to FOperators and makes new
// editors. The operators come first because the lists are filled from them, and the value editors
// must exist before the item's conditions are loaded.
void TqcFilterDialog::Init(TqcFilterCriteria* ACriteria, TObject* AItemLink, TqcCustomEditProperties* AProperties,
                           TqcFilterEditHelperClass AHelper, TqcLookAndFeel* ALookAndFeel,
                           TqcValueTypeClass AValueTypeClass, const String& ACaption) {
  FCriteria = ACriteria;
  FItemLink = AItemLink;
  FProperties = AProperties;
  FHelper = AHelper;
  FValueTypeClass = AValueTypeClass;
  String u(1, ACriteria->UnderscoreWildcard()), p(1, ACriteria->PercentWildcard());
  lblSingle->SetCaption("Use " + u + " to represent any single character");
  lblSeries->SetCaption("Use " + p + " to represent any series of characters");
  // The hints keep clear of the buttons: where the font makes them wider than the
  // dialog was laid out for, the dialog widens and the buttons move right with it.
  int AOverlap = std::max(lblSingle->Left() + lblSingle->Width(), lblSeries->Left() + lblSeries->Width()) + 8 -
                 btnOK->Left();
  // Example: OK starts at 248. A hint that ends at 260 gives 260 + 8 - 248 = 20, so the dialog
  // grows by 20 and both buttons move by 20. A hint that ends at 240 gives 0 and nothing moves.
  if (AOverlap > 0) {
    SetClientSize(ClientWidth() + AOverlap, ClientHeight());
    btnOK->SetLeft(btnOK->Left() + AOverlap);
    btnCancel->SetLeft(btnCancel->Left() + AOverlap);
  }
  // The dialog's operators: the helper's plain set, never beyond "is not blank".
  TqcFilterControlOperators ASet = AHelper->GetSupportedFilterOperators(AProperties, false);
  // Walks the numeric range of the enumeration, so the lists show the operators in declaration
  // order.
  for (int o = fopEqual; o <= fopNonBlanks; ++o)
    if (ASet.Contains(TqcFilterControlOperator(o))) FOperators.push_back(TqcFilterControlOperator(o));
  cbOperator1 = MakeOperatorList(this, 8, 46, OperatorTexts(1));
  cbOperator2 = MakeOperatorList(this, 8, 96, OperatorTexts(2));
  cbOperator1->SetTabOrder(0);
  rbAnd->SetTabOrder(1);
  rbOr->SetTabOrder(2);
  cbOperator2->SetTabOrder(3);
  btnOK->SetTabOrder(4);
  btnCancel->SetTabOrder(5);
  bool AStringType = AValueTypeClass && AValueTypeClass->IsString();
  // The starting operator: "like" only where it is supported and the values are strings, then
  // "equal", then the first operator offered. A number column starts with "equal" even if its
  // helper supports "like".
  TqcFilterControlOperator AFirst = ASet.Contains(fopLike) && AStringType ? fopLike
                                    : ASet.Contains(fopEqual)           ? fopEqual
                                    : FOperators.empty()                ? fopNone
                                                                        : FOperators.front();
  SetOperator(1, AFirst);
  // The empty item reads back as fopNone, so the dialog starts with a single condition.
  cbOperator2->SetEditValue(Variant(String()));
  FEdit1 = GetFilterEdit(AProperties);
  FEdit2 = GetFilterEdit(AProperties);
  int AOrder = 1;
  for (TqcCustomEdit* e : {FEdit1, FEdit2}) {
    InsertComponent(e);  // freed with the form
    e->SetParent(this);
    e->SetBoundsRect((e == FEdit1 ? lblEdit1PlaceHolder : lblEdit2PlaceHolder)->BoundsRect());
    e->SetTabOrder(AOrder);
    // The first editor goes in at 1 and pushes the controls after it on by one: the second
    // operator list moves from 3 to 4. Position 5 therefore puts the second editor right behind
    // its list and ahead of OK.
    AOrder = 5;
    // Captured by value, so each key handler keeps the number of its own editor.
    int AIndex = e == FEdit1 ? 1 : 2;
    e->OnKeyPress = [this, AIndex](TObject*, char32_t& Key) { FilterWildcard(AIndex, Key); };
  }
  // Connected only after the starting operators are set, so those first assignments do not come
  // back through the handlers.
  cbOperator1->Properties()->OnChange = [this](TObject* s) { cbOperator1Click(s); };
  cbOperator2->Properties()->OnChange = [this](TObject* s) { cbOperator2PropertiesChange(s); };
  lblColumnCaption->SetCaption(ACaption + " ");
  // An item found directly under the root fills the first condition only. One found in a group of
  // two also sets AND or OR from the group, and its partner may fill the second condition.
  if (TqcFilterCriteriaItem* AItem = ACriteria->FindItemByItemLink(AItemLink)) {
    LoadCondition(1, AItem);
    TqcFilterCriteriaItemList* AList = AItem->Parent();
    if (AList != ACriteria->Root() && AList->Count() == 2) {
      (AList->BoolOperatorKind() == fboAnd ? rbAnd : rbOr)->SetChecked(true);
      // Only a plain condition on the same item is a second condition.
      auto* ASecond = dynamic_cast<TqcFilterCriteriaItem*>(AList->Items(AList->Items(0) == AItem ? 1 : 0));
      if (ASecond && ASecond->ItemLink() == AItemLink && ASecond->OperatorKind() <= foNotLike) LoadCondition(2, ASecond);
    }
  }
  // Needed once more: LoadCondition puts a value into its editor after SetOperator has already
  // applied the rule.
  ApplyWildcardRule();
  if (ALookAndFeel) {
    for (TqcCustomEdit* e : {cbOperator1, cbOperator2, FEdit1, FEdit2}) e->Style()->LookAndFeel()->Assign(ALookAndFeel);
    for (TqcButton* b : {btnOK, btnCancel}) b->LookAndFeel()->Assign(ALookAndFeel);
    rbAnd->SetLookAndFeel(ALookAndFeel);
    rbOr->SetLookAndFeel(ALookAndFeel);
  }
  OnShow = [this](TObject*) {
    if (cbOperator1->CanFocus()) SetActiveControl(cbOperator1);
  };
}

// The operator depends on both the kind and whether the value is null. It is set before the value;
// an operator that takes no value leaves the editor untouched.
void TqcFilterDialog::LoadCondition(int AIndex, TqcFilterCriteriaItem* AItem) {
  TqcFilterControlOperator o = qcFilterControlOperatorOfKind(AItem->OperatorKind(), AItem->Value().Deref().IsNull());
  SetOperator(AIndex, o);
  if (qcFilterControlOperatorHasValues(o)) FHelper->SetFilterValue(ValueEdit(AIndex), FProperties, AItem->Value());
}

// Under "like" and "not like" the wildcards are part of the pattern. For the other operators the
// helper decides.
bool TqcFilterDialog::WildcardsAccepted(int AIndex) {
  TqcFilterControlOperator o = Operator(AIndex);
  return o == fopLike || o == fopNotLike || FHelper->DisplayTextFromEditor();
}

// A key set to 0 is swallowed. This stops typing only; text that is already in the editor is
// handled by ApplyWildcardRule.
void TqcFilterDialog::FilterWildcard(int AIndex, char32_t& Key) {
  if (WildcardsAccepted(AIndex)) return;
  if (Key == char32_t(FCriteria->PercentWildcard()) || Key == char32_t(FCriteria->UnderscoreWildcard())) Key = 0;
}

// Shows the hints while either operator is a "like" kind, and strips wildcards from text editors
// that may not hold them. With % and _ as wildcards, "50%_a" becomes "50a" when the operator
// changes to one that refuses them. Value editors not made yet are passed over, as Init gets here
// before they exist.
void TqcFilterDialog::ApplyWildcardRule() {
  if (FCriteria == nullptr || cbOperator1 == nullptr || cbOperator2 == nullptr) return;
  auto ALike = [](TqcFilterControlOperator o) { return o == fopLike || o == fopNotLike; };
  bool AHints = ALike(Operator(1)) || ALike(Operator(2));
  lblSingle->SetVisible(AHints);
  lblSeries->SetVisible(AHints);
  for (int i : {1, 2}) {
    TqcCustomEdit* e = ValueEdit(i);
    if (e == nullptr || WildcardsAccepted(i) || !dynamic_cast<TqcCustomTextEdit*>(e)) continue;
    String t = qcFilterEditText(e), s;
    for (char c : t)
      if (c != FCriteria->PercentWildcard() && c != FCriteria->UnderscoreWildcard()) s += c;
    // Written back only when something was removed, so an unaffected editor is not disturbed.
    if (s != t) e->SetEditValue(Variant(s));
  }
}

void TqcFilterDialog::cbOperator1Click(TObject*) { ApplyWildcardRule(); }
void TqcFilterDialog::cbOperator2PropertiesChange(TObject*) { ApplyWildcardRule(); }

// Only OK is checked; any other result closes without reading the editors. CanClose is false until
// the last line, so an exception from any check on the way leaves the dialog open.
void TqcFilterDialog::FormCloseQuery(TObject*, bool& CanClose) {
  if (ModalResult() != mrOk) return;
  CanClose = false;
  FEdit1->ValidateEdit(true);
  FEdit2->ValidateEdit(true);
  if (btnOK->CanFocus()) btnOK->SetFocus();
  FValue1 = Variant::Null();
  FHelper->GetFilterValue(FEdit1, FProperties, FValue1, FDisplayText1);
  ValidateFilterValue(FEdit1, FValue1, Operator(1), FValueTypeClass);
  // Without a second operator the second value is neither read nor checked, and ApplyChanges does
  // not write it.
  if (Operator(2) != fopNone) {
    FValue2 = Variant::Null();
    FHelper->GetFilterValue(FEdit2, FProperties, FValue2, FDisplayText2);
    ValidateFilterValue(FEdit2, FValue2, Operator(2), FValueTypeClass);
  }
  CanClose = true;
}

// Uses the values FormCloseQuery stored. An operator without a value is written with null, and a
// null value is shown as the blank text whatever the editor displayed.
void TqcFilterDialog::WriteCondition(TqcFilterCriteriaItemList* AParent, int AIndex) {
  TqcFilterControlOperator o = Operator(AIndex);
  Variant v = AIndex == 1 ? FValue1 : FValue2;
  String t = AIndex == 1 ? FDisplayText1 : FDisplayText2;
  if (!qcFilterControlOperatorHasValues(o)) v = Variant::Null();
  if (qcVarIsSoftNull(v)) t = ConditionBlankText;
  FCriteria->AddItem(AParent, FItemLink, qcFilterControlOperatorKind(o), v, t);
}

// Replaces the item's conditions inside one update. The old ones are removed first. A single
// condition goes straight under the root; two go into a new group that carries AND or OR, because
// the root itself must stay an AND over all items.
void TqcFilterDialog::ApplyChanges() {
  FCriteria->BeginUpdate();
  try {
    FCriteria->Root()->SetBoolOperatorKind(fboAnd);
    FCriteria->RemoveItemByItemLink(FItemLink);
    if (Operator(2) == fopNone) {
      WriteCondition(FCriteria->Root(), 1);
    } else {
      TqcFilterCriteriaItemList* AList = FCriteria->Root()->AddItemList(rbOr->Checked() ? fboOr : fboAnd);
      WriteCondition(AList, 1);
      WriteCondition(AList, 2);
    }
  } catch (...) {
    // The update has to be closed on failure too, before the exception goes on to the caller.
    FCriteria->EndUpdate();
    throw;
  }
  FCriteria->EndUpdate();
}

bool ShowCustomFilterDialog(TqcFilterCriteria* ACriteria, TObject* AItemLink, TqcCustomEditProperties* AProperties,
                            TqcLookAndFeel* ALookAndFeel, TqcValueTypeClass AValueTypeClass, const String& ACaption) {
  TqcFilterEditHelperClass AHelper = AProperties ? FindHelper(AProperties->ClassInfo()) : nullptr;
  // Properties without a helper, or no criteria, give false without a dialog being made.
  if (AHelper == nullptr || ACriteria == nullptr) return false;
  auto AForm = std::make_unique<TqcFilterDialog>(nullptr);
  AForm->SetOwnerWindow(qcFilterDialogOwnerWindow());
  AForm->Init(ACriteria, AItemLink, AProperties, AHelper, ALookAndFeel, AValueTypeClass, ACaption);
  if (AForm->ShowModal() != mrOk) return false;
  // Must run while the form is alive, since it still reads the operators and the AND/OR choice
  // from the controls.
  AForm->ApplyChanges();
  return true;
}

HWND qcFilterDialogOwnerWindow() {
  TCustomForm* AActive = Screen()->ActiveForm();
  if (AActive == nullptr || !AActive->HandleAllocated()) return nullptr;
  for (int i = 0; i < Screen()->FormCount(); ++i) {
    TCustomForm* AForm = Screen()->Forms(i);
    // The active form itself does not count here: a dialog it owns stays in front of it.
    if (AForm != AActive && AForm->Visible() && AForm->FormStyle() == fsStayOnTop) return nullptr;
  }
  return AActive->Handle();
}
