// What navigator buttons drive and who owns them: a record source answers the
// buttons' questions and runs their actions; the buttons' owner offers its
// buttons, its look and feel and a refresh; a notifier refreshes every owner
// that shows buttons for one source.
#pragma once

#include <vector>

#include "controls/qcLookAndFeels.h"

class TqcCustomNavigatorButtons;
class TqcNavigatorControlNotifier;

// The button indexes, in the order the buttons stand.
enum : int {
  NBDI_FIRST, NBDI_PRIORPAGE, NBDI_PRIOR, NBDI_NEXT, NBDI_NEXTPAGE, NBDI_LAST, NBDI_INSERT, NBDI_DELETE, NBDI_EDIT,
  NBDI_POST, NBDI_CANCEL, NBDI_REFRESH, NBDI_SAVEBOOKMARK, NBDI_GOTOBOOKMARK, NBDI_FILTER,
};
constexpr int qcNavigatorButtonCount = 15;

class IqcNavigatorOwner {
public:
  virtual ~IqcNavigatorOwner() = default;
  virtual TqcCustomNavigatorButtons* GetNavigatorButtons() = 0;
  virtual TqcLookAndFeel* GetNavigatorLookAndFeel() = 0;
  virtual void RefreshNavigator() = 0;
};

// The record source the buttons drive.
class IqcNavigator {
public:
  virtual ~IqcNavigator() = default;
  virtual bool CanDelete() = 0;
  virtual bool CanEdit() = 0;
  virtual bool CanInsert() = 0;
  virtual bool IsBof() = 0;
  virtual bool IsBookmarkAvailable() = 0;
  virtual bool IsEditing() = 0;
  virtual bool IsEof() = 0;
  virtual void ClearBookmark() = 0;
  virtual void DoAction(int AButtonIndex) = 0;
  virtual TqcNavigatorControlNotifier* GetNotifier() = 0;
  virtual bool IsActionSupported(int AButtonIndex) = 0;
};

// Refreshes the owners of buttons that show one record source.
class TqcNavigatorControlNotifier : public TObject {
public:
  String ClassName() const override { return "TqcNavigatorControlNotifier"; }
  void AddNavigator(IqcNavigatorOwner* ANavigator);
  void RemoveNavigator(IqcNavigatorOwner* ANavigator);
  int NavigatorCount() const { return int(FNavigators.size()); }
  // Every owner's refresh; an owner may leave while it refreshes.
  void RefreshNavigatorButtons();

private:
  std::vector<IqcNavigatorOwner*> FNavigators;
};
