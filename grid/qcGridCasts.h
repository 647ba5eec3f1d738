#pragma once

#include <type_traits>
#include <typeinfo>

// A cast for the getters asked per row and cell, where most objects are of
// one class: comparing the object's exact type with that class is far cheaper
// than walking the hierarchy, and any other object is cast as before. The
// answer is always the dynamic_cast's, also while an object is being made or
// freed (its exact type is then the base being built or torn down).
template <class To, class Likely, class From>
inline To* qcGridCastLikely(From* AObject) {
  static_assert(std::is_base_of_v<To, Likely>, "the likely class is one of the target's");
  if (!AObject) return nullptr;
  if (typeid(*AObject) == typeid(Likely)) return static_cast<Likely*>(AObject);
  return dynamic_cast<To*>(AObject);
}
