// Type information of the layout and drag properties that controls publish,
// one copy for every control whose class information lists them.
#pragma once

#include "platform/rtl/TypInfo.h"

const TTypeInfo* TypeInfo_TAnchors();
const TTypeInfo* TypeInfo_TDragKind();
const TTypeInfo* TypeInfo_TDragMode();
