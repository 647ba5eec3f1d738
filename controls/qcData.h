// The data controller that grid views derive theirs from.
#pragma once

#include "controls/qcCustomData.h"

class TqcDataController : public TqcCustomDataController {
  QM_DECLARE_CLASSINFO()
public:
  using TqcCustomDataController::TqcCustomDataController;
};
