#include "grid/qcNavigator.h"

#include <algorithm>

void TqcNavigatorControlNotifier::AddNavigator(IqcNavigatorOwner* ANavigator) {
  if (ANavigator && std::find(FNavigators.begin(), FNavigators.end(), ANavigator) == FNavigators.end())
    FNavigators.push_back(ANavigator);
}

void TqcNavigatorControlNotifier::RemoveNavigator(IqcNavigatorOwner* ANavigator) {
  FNavigators.erase(std::remove(FNavigators.begin(), FNavigators.end(), ANavigator), FNavigators.end());
}

void TqcNavigatorControlNotifier::RefreshNavigatorButtons() {
  std::vector<IqcNavigatorOwner*> navigators = FNavigators;
  for (IqcNavigatorOwner* n : navigators)
    if (std::find(FNavigators.begin(), FNavigators.end(), n) != FNavigators.end()) n->RefreshNavigator();
}
