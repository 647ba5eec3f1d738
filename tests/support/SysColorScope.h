// Keeps the system colours a test changes and puts them back when it ends.
// Header-only: the gui, controls and editors test programs all use it.
#pragma once

#include <vector>

#include "platform/gui/Windows.h"

struct TSysColorScope {
  std::vector<int> Indexes;
  std::vector<COLORREF> Old;
  void Set(int I, COLORREF C) {
    Indexes.push_back(I);
    Old.push_back(GetSysColor(I));
    SetSysColors(1, &I, &C);
  }
  // Newest first, so a colour set twice gets back what it had before the first Set.
  ~TSysColorScope() {
    for (size_t I = Indexes.size(); I-- > 0;) SetSysColors(1, &Indexes[I], &Old[I]);
  }
};
