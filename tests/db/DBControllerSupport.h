#pragma once
// A DB data controller whose items the test adds by field name.
#include <memory>
#include <vector>

#include "controls/qcDBData.h"

struct TLoadItem : public TObject {};

class TLoadController : public TqcDBDataController {
public:
  int AddField(const String& AName) {
    Items.push_back(std::make_unique<TLoadItem>());
    AddItem(Items.back().get());
    ChangeFieldName(ItemCount() - 1, AName);
    return ItemCount() - 1;
  }
  std::vector<std::unique_ptr<TLoadItem>> Items;
};
