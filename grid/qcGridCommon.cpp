/*
 * Compares drag infos, turns cell states into button states and renames a group of components by
 * prefix. The renaming runs in three stages: it collects the new names, checks them against each
 * other and against the names that stay, and only then sets them. A clash therefore raises while
 * the old names are still in place.
 */
#include "grid/qcGridCommon.h"

#include <algorithm>
#include <typeinfo>

#include "platform/rtl/SysUtils.h"

// The exact classes are compared, so an info of a derived class differs from one of its base, and
// null equals nothing. An info with a target has to compare that as well in its own override.
bool TqcCustomGridDragOpenInfo::IsEqual(const TqcCustomGridDragOpenInfo* AInfo) const {
  return AInfo != nullptr && typeid(*AInfo) == typeid(*this);
}

TCursor crqcGridHorzSize = crqcHorzSize;
TCursor crqcGridVertSize = crqcVertSize;
TCursor crqcGridRemove = crqcRemove;
TCursor crqcGridNoDrop = crqcNoDrop;
TCursor crqcGridDrag = crqcDrag;
TCursor crqcGridMultiDrag = crqcMultiDrag;

// The remainder drops whatever is added in steps of 128: a state of 130 leaves 2, which is
// pressed.
TqcButtonState qcGridCellStateToButtonState(int AState) {
  switch (AState % 128) {
    case gcsSelected: return qcbsHot;
    case gcsPressed: return qcbsPressed;
    default: return qcbsNormal;
  }
}

void qcReplaceComponentsNamePrefix(TComponent* ARoot, const std::vector<TComponent*>& AComponents,
                                   const String& AOldPrefix, const String& ANewPrefix) {
  struct TRename {
    TComponent* Component;
    String NewName;
  };
  std::vector<TRename> renames;
  for (TComponent* c : AComponents) {
    if (!c || c->Owner() != ARoot) continue;
    const String& name = c->Name();
    if (name.size() > AOldPrefix.size() && SameText(name.substr(0, AOldPrefix.size()), AOldPrefix))
      renames.push_back({c, ANewPrefix + name.substr(AOldPrefix.size())});
  }
  if (renames.empty()) return;
  // every new name must be free among the names that stay and the other new names
  for (size_t i = 0; i < renames.size(); ++i) {
    const String& newName = renames[i].NewName;
    for (size_t j = 0; j < i; ++j)
      if (SameText(renames[j].NewName, newName))
        throw EComponentError(Format("A component named %s already exists", newName.c_str()));
    if (!ARoot) continue;
    TComponent* other = ARoot->FindComponent(newName);
    if (other && std::none_of(renames.begin(), renames.end(), [&](const TRename& r) { return r.Component == other; }))
      throw EComponentError(Format("A component named %s already exists", newName.c_str()));
  }
  // a new name may still be held by a component renamed later: such ones wait
  // for a pass, and a ring of them goes through unique temporary names
  std::vector<TRename> pending = renames;
  int tempCounter = 0;
  while (!pending.empty()) {
    bool progress = false;
    for (size_t i = 0; i < pending.size();) {
      TComponent* holder = ARoot ? ARoot->FindComponent(pending[i].NewName) : nullptr;
      if (holder && holder != pending[i].Component) {
        ++i;
        continue;
      }
      pending[i].Component->SetName(pending[i].NewName);
      pending.erase(pending.begin() + ptrdiff_t(i));
      progress = true;
    }
    // A full pass without a rename means the new names wait on one another. Moving the first
    // component to a temporary name frees the name it held, so the next pass can go on. A root
    // exists here, since without one no holder is found and each rename goes through.
    if (!progress) {
      String temp;
      do temp = pending[0].NewName + "_rename" + IntToStr(++tempCounter);
      while (ARoot->FindComponent(temp));
      pending[0].Component->SetName(temp);
    }
  }
}
