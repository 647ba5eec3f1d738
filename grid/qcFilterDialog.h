// The custom filter dialog: one item (a grid column) filtered by one or two
// conditions joined by AND or OR. It reads the item's conditions from the
// criteria and, on OK, replaces them; a separate test says whether a criteria
// has a shape the dialog can show at all.
#pragma once

#include "controls/qcDataStorage.h"
#include "controls/qcFilter.h"
#include "grid/qcFilterControlUtils.h"
#include "platform/gui/Forms.h"

class TBevel;
class TLabel;
class TqcButton;
class TqcCustomEdit;
class TqcCustomEditProperties;
class TqcLookAndFeel;
class TqcRadioButton;

class TqcFilterDialog : public TForm {
public:
  explicit TqcFilterDialog(TComponent* AOwner);
  ~TqcFilterDialog() override;
  String ClassName() const override { return "TqcFilterDialog"; }

  // Prepares the dialog for the item: operators, value editors, the item's
  // conditions from the criteria, the wildcard rule.
  void Init(TqcFilterCriteria* ACriteria, TObject* AItemLink, TqcCustomEditProperties* AProperties,
            TqcFilterEditHelperClass AHelper, TqcLookAndFeel* ALookAndFeel, TqcValueTypeClass AValueTypeClass,
            const String& ACaption);
  // Writes the conditions into the criteria (what OK does).
  void ApplyChanges();
  void FormCloseQuery(TObject* Sender, bool& CanClose);
  void cbOperator1Click(TObject* Sender);
  void cbOperator2PropertiesChange(TObject* Sender);

  // The chosen operator of a list (1 or 2); fopNone for the second's empty item.
  TqcFilterControlOperator Operator(int AList);
  void SetOperator(int AList, TqcFilterControlOperator AOperator);
  // The operator list's texts (the second has an empty first item).
  std::vector<String> OperatorTexts(int AList);
  TqcCustomEdit* ValueEdit(int AIndex) const { return AIndex == 1 ? FEdit1 : FEdit2; }
  // Whether a value editor takes the criteria's wildcards now.
  bool WildcardsAccepted(int AIndex);

  TLabel* lblTitle;
  TLabel* lblColumnCaption;
  TBevel* bvlLine;
  TqcCustomEdit* cbOperator1;
  TLabel* lblEdit1PlaceHolder;
  TqcRadioButton* rbAnd;
  TqcRadioButton* rbOr;
  TqcCustomEdit* cbOperator2;
  TLabel* lblEdit2PlaceHolder;
  TLabel* lblSingle;
  TLabel* lblSeries;
  TqcButton* btnOK;
  TqcButton* btnCancel;

private:
  void ApplyWildcardRule();
  void FilterWildcard(int AIndex, char32_t& Key);
  void LoadCondition(int AIndex, TqcFilterCriteriaItem* AItem);
  void WriteCondition(TqcFilterCriteriaItemList* AParent, int AIndex);

  TqcFilterCriteria* FCriteria = nullptr;
  TObject* FItemLink = nullptr;
  TqcCustomEditProperties* FProperties = nullptr;
  TqcFilterEditHelperClass FHelper = nullptr;
  std::vector<TqcFilterControlOperator> FOperators;
  TqcCustomEdit* FEdit1 = nullptr;
  TqcCustomEdit* FEdit2 = nullptr;
  Variant FValue1, FValue2;
  String FDisplayText1, FDisplayText2;
  TqcValueTypeClass FValueTypeClass = nullptr;
};

// Runs the dialog for one item; true when OK was chosen (the criteria changed).
bool ShowCustomFilterDialog(TqcFilterCriteria* ACriteria, TObject* AItemLink, TqcCustomEditProperties* AProperties,
                            TqcLookAndFeel* ALookAndFeel, TqcValueTypeClass AValueTypeClass, const String& ACaption);
// True when the criteria has a shape the dialog cannot show.
bool CustomFilterDialogCannotShow(TqcFilterCriteria* ACriteria);
// The owner window of both filter dialogs: the active form's, so the dialog
// stays in front of the form that opened it; none when no form is active or
// another open form stays on top, which an owned dialog would fall behind.
HWND qcFilterDialogOwnerWindow();
