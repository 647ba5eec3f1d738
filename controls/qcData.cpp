#include "qcData.h"

const TClassInfo& TqcDataController::StaticClassInfo() {
  static const TClassInfo info =
      TPublisher<TqcDataController>().Build("TqcDataController", &TqcCustomDataController::StaticClassInfo());
  return info;
}
