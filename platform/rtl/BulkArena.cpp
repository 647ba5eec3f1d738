#include "BulkArena.h"

#include <sys/mman.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define QM_BULK_ARENA_REGIONS false
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QM_BULK_ARENA_REGIONS false
#endif
#endif
#ifndef QM_BULK_ARENA_REGIONS
#define QM_BULK_ARENA_REGIONS true
#endif

const bool TBulkArena::kUsesRegions = QM_BULK_ARENA_REGIONS;

// The head of a region, at its start: its blocks and the arena handing out
// of it each hold one use.
struct TBulkArena::Region {
  std::atomic<size_t> Uses{1};
};

namespace {
// Every block starts with a word telling where it came from, so that Free
// needs nothing but the block; the head keeps the block 16-byte aligned.
constexpr size_t kBlockHead = 16;
constexpr uint64_t kOrdinaryTag = 0x4f52444e52594231ull;  // arbitrary, unlikely in stale memory
constexpr uint64_t kRegionTag = 0x5245474e42554c4bull;
constexpr size_t kRegionHead = 64;

std::atomic<size_t> gMappedRegions{0};

uint64_t* HeadOf(void* ABlock) { return reinterpret_cast<uint64_t*>(static_cast<char*>(ABlock) - kBlockHead); }
const uint64_t* HeadOf(const void* ABlock) {
  return reinterpret_cast<const uint64_t*>(static_cast<const char*>(ABlock) - kBlockHead);
}

constexpr size_t kPage = 4096;
size_t PageRounded(size_t ABytes) { return (ABytes + kPage - 1) & ~(kPage - 1); }

// ABytes (a multiple of the page size) mapped from a 2 MiB boundary on, the
// whole 2 MiB parts advised for huge pages; nullptr when the system has no
// memory for it.
void* MapAligned(size_t ABytes) {
  const size_t align = TBulkArena::kRegionBytes;
  // Room for an aligned start inside; the rest goes back.
  void* raw = mmap(nullptr, ABytes + align, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t aligned = (start + align - 1) & ~uintptr_t(align - 1);
  if (aligned > start) munmap(raw, aligned - start);
  const uintptr_t tail = aligned + ABytes, end = start + ABytes + align;
  if (end > tail) munmap(reinterpret_cast<void*>(tail), end - tail);
  void* p = reinterpret_cast<void*>(aligned);
  // Only advice: where the kernel refuses huge pages the memory is ordinary.
#ifdef MADV_HUGEPAGE
  if (ABytes >= align) (void)madvise(p, ABytes & ~(align - 1), MADV_HUGEPAGE);
#endif
  return p;
}

// Regions whose blocks have all gone stay mapped, up to a few, for the next
// list: a dataset opened or refreshed again then fills memory it has touched
// before instead of faulting in (and the kernel clearing) fresh huge pages.
std::mutex gCacheLock;
void* gCache[TBulkArena::kCachedRegions];
size_t gCached = 0;

// A region aligned to its size, kept or fresh, or nullptr when the system has
// none.
void* MapRegion() {
  {
    std::lock_guard<std::mutex> lock(gCacheLock);
    if (gCached > 0) return gCache[--gCached];
  }
  void* region = MapAligned(TBulkArena::kRegionBytes);
  if (region) gMappedRegions.fetch_add(1, std::memory_order_relaxed);
  return region;
}

void UnmapRegion(void* ARegion) noexcept {
  {
    std::lock_guard<std::mutex> lock(gCacheLock);
    if (gCached < TBulkArena::kCachedRegions) {
      gCache[gCached++] = ARegion;
      return;
    }
  }
  munmap(ARegion, TBulkArena::kRegionBytes);
  gMappedRegions.fetch_sub(1, std::memory_order_relaxed);
}
}  // namespace

void* TBulkArena::Allocate(size_t ABytes) {
  if (ABytes > kRegionBytes * 1024) throw std::bad_alloc();  // keeps the sums below from overflowing
  const size_t size = kBlockHead + (ABytes + 15) / 16 * 16;
  bool ordinary = !kUsesRegions || FNoRegions || size > kMaxRegionBlock;
  if (!ordinary && FOrdinaryLeft > 0) {
    ordinary = true;
    FOrdinaryLeft = FOrdinaryLeft > size ? FOrdinaryLeft - size : 0;
  }
  if (!ordinary && size_t(FEnd - FPos) < size) {
    void* fresh = MapRegion();
    if (fresh) {
      Release();
      FRegion = new (fresh) Region();
      FPos = static_cast<char*>(fresh) + kRegionHead;
      FEnd = static_cast<char*>(fresh) + kRegionBytes;
    } else {
      FNoRegions = true;
      ordinary = true;
    }
  }
  char* block;
  if (ordinary) {
    block = static_cast<char*>(::operator new(size));
    *reinterpret_cast<uint64_t*>(block) = kOrdinaryTag;
  } else {
    block = FPos;
    FPos += size;
    FRegion->Uses.fetch_add(1, std::memory_order_relaxed);  // the arena's own use keeps it above zero
    *reinterpret_cast<uint64_t*>(block) = kRegionTag;
  }
  FHandedOut += size;
  return block + kBlockHead;
}

void TBulkArena::Free(void* ABlock) noexcept {
  if (!ABlock) return;
  uint64_t* head = HeadOf(ABlock);
  const uint64_t tag = *head;
  if (tag == kOrdinaryTag) {
    ::operator delete(head);
  } else if (tag == kRegionTag) {
    auto* region = reinterpret_cast<Region*>(reinterpret_cast<uintptr_t>(head) & ~uintptr_t(kRegionBytes - 1));
    if (region->Uses.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      region->~Region();
      UnmapRegion(region);
    }
  } else {
    std::abort();  // not a block of an arena, or freed before: going on would corrupt memory
  }
}

void TBulkArena::Release() noexcept {
  // The rest of the region stays as it is: giving it back would split its
  // huge page, and the next list to take the region would fault it in again.
  if (FRegion && FRegion->Uses.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    FRegion->~Region();
    UnmapRegion(FRegion);
  }
  FRegion = nullptr;
  FPos = FEnd = nullptr;
}

bool TBulkArena::InRegion(const void* ABlock) noexcept { return ABlock && *HeadOf(ABlock) == kRegionTag; }

size_t TBulkArena::MappedRegions() noexcept { return gMappedRegions.load(std::memory_order_relaxed); }

size_t TBulkArena::CachedRegions() noexcept {
  std::lock_guard<std::mutex> lock(gCacheLock);
  return gCached;
}

void* TBulkArena::AllocateLarge(size_t ABytes) {
  if (!kUsesRegions || ABytes < kRegionBytes) return ::operator new(ABytes);
  if (ABytes > SIZE_MAX / 2) throw std::bad_alloc();
  void* p = MapAligned(PageRounded(ABytes));
  if (!p) throw std::bad_alloc();
  return p;
}

void TBulkArena::FreeLarge(void* ABlock, size_t ABytes) noexcept {
  if (!ABlock) return;
  if (!kUsesRegions || ABytes < kRegionBytes)
    ::operator delete(ABlock);
  else
    munmap(ABlock, PageRounded(ABytes));
}
