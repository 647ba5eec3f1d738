#pragma once
// Memory for many blocks taken one after another (a long list's values and
// texts), handed out of large regions so that reading a long list touches
// few fresh pages.
//
// Every first touch of a fresh 4 KB page costs the process a fault; a list
// of a hundred thousand records touches thousands of them. A region is
// 2 MiB, aligned to its size and marked for the kernel's huge pages, so that
// where the kernel grants them a region costs one fault instead of 512.
// Where it does not (huge pages off, the advice refused), a region is still
// ordinary memory and everything works as with the heap.
//
// A small list does not pay for a region: an arena hands out ordinary heap
// blocks until it has handed out a set amount, and only then takes regions.
// A region is free again when the last block in it is freed and no arena
// still hands out of it; the process keeps a few free regions for the next
// lists (a dataset opened again) and gives the rest back to the system. Blocks are freed one by one, from any
// thread, after their arena is gone as well as before.
//
// In a build with the address sanitizer every block is an ordinary heap
// block, so that overruns are still caught.
#include <cstddef>
#include <cstdint>
#include <new>

class TBulkArena {
public:
  static constexpr size_t kRegionBytes = size_t(2) << 20;
  // Blocks larger than this are ordinary heap blocks: a region would waste
  // too much of itself around them.
  static constexpr size_t kMaxRegionBlock = kRegionBytes / 8;
  // Regions kept mapped after their last block went, for the next lists.
  static constexpr size_t kCachedRegions = 8;
  // Whether this build hands out of regions at all (not with the sanitizer).
  static const bool kUsesRegions;

  // AOrdinaryBytes: how much the arena hands out as ordinary heap blocks
  // before it takes regions (0: regions from the first block).
  explicit TBulkArena(size_t AOrdinaryBytes = size_t(1) << 20) : FOrdinaryLeft(AOrdinaryBytes) {}
  ~TBulkArena() { Release(); }
  TBulkArena(const TBulkArena&) = delete;
  TBulkArena& operator=(const TBulkArena&) = delete;

  // ABytes of memory aligned to 16 bytes, until Free. Throws std::bad_alloc.
  void* Allocate(size_t ABytes);
  // Frees a block that Allocate of any arena gave; nullptr does nothing.
  static void Free(void* ABlock) noexcept;
  // Stops handing out of the current region, so that it goes back to the
  // system with its last block (for a list that has been read to its end).
  // Later blocks come from a fresh region.
  void Release() noexcept;

  // How much the arena has handed out, ordinary blocks and regions'.
  size_t HandedOut() const { return FHandedOut; }
  // Room of its own for one large array (a long list): from kRegionBytes on
  // it is a mapping of its own starting on a 2 MiB boundary, its whole 2 MiB
  // parts advised for huge pages; anything smaller, and everything in a
  // sanitizer build, is an ordinary heap block. FreeLarge takes the size
  // AllocateLarge was given. Throws std::bad_alloc.
  static void* AllocateLarge(size_t ABytes);
  static void FreeLarge(void* ABlock, size_t ABytes) noexcept;

  // Whether a block lies in a region (for tests and measurements).
  static bool InRegion(const void* ABlock) noexcept;
  // Regions mapped by the whole process now, and those of them kept for
  // later use without a block in them (at most kCachedRegions).
  static size_t MappedRegions() noexcept;
  static size_t CachedRegions() noexcept;

private:
  struct Region;
  Region* FRegion = nullptr;  // the region handed out of, holding one use of it
  char* FPos = nullptr;       // its free room
  char* FEnd = nullptr;
  size_t FOrdinaryLeft;
  size_t FHandedOut = 0;
  bool FNoRegions = false;  // the system refused a region: ordinary blocks from then on
};

// A standard allocator over AllocateLarge, for a container that may grow
// long (a list of records, a store's column):
// std::vector<T, TBulkLargeAllocator<T>>. A short container is an ordinary
// heap block as with std::allocator.
template <class T>
struct TBulkLargeAllocator {
  static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "the heap's and the mappings' alignment");
  using value_type = T;
  TBulkLargeAllocator() = default;
  template <class U>
  TBulkLargeAllocator(const TBulkLargeAllocator<U>&) noexcept {}
  T* allocate(size_t ACount) {
    if (ACount > SIZE_MAX / 2 / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(TBulkArena::AllocateLarge(ACount * sizeof(T)));
  }
  void deallocate(T* APtr, size_t ACount) noexcept { TBulkArena::FreeLarge(APtr, ACount * sizeof(T)); }
  template <class U>
  bool operator==(const TBulkLargeAllocator<U>&) const noexcept {
    return true;
  }
};
