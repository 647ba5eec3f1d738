// The bulk arena: blocks keep their bytes apart, small users stay on the
// heap, and regions go back to the system with their last block, whoever
// frees it and whenever its arena went.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/rtl/BulkArena.h"

namespace {

// Regions holding blocks or handed out of (kept free ones not counted).
size_t RegionsInUse() { return TBulkArena::MappedRegions() - TBulkArena::CachedRegions(); }

struct TBlock {
  unsigned char* Bytes;
  size_t Size;
  unsigned char Fill;
};

// Fills each block with its own byte, so that overlapping blocks show.
std::vector<TBlock> Take(TBulkArena& AArena, size_t ACount, size_t ASize) {
  std::vector<TBlock> r;
  for (size_t i = 0; i < ACount; ++i) {
    size_t size = ASize + i % 37;  // sizes not multiples of the alignment
    auto* p = static_cast<unsigned char*>(AArena.Allocate(size));
    unsigned char fill = static_cast<unsigned char>(i * 31 + 7);
    std::memset(p, fill, size);
    r.push_back({p, size, fill});
  }
  return r;
}

void ExpectIntact(const std::vector<TBlock>& ABlocks) {
  for (const TBlock& b : ABlocks) {
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b.Bytes) % 16, 0u);
    ASSERT_TRUE(std::all_of(b.Bytes, b.Bytes + b.Size, [&](unsigned char c) { return c == b.Fill; }));
  }
}

}  // namespace

TEST(BulkArena, SmallUsersStayOnTheHeapAndLargeOnesMoveToRegions) {
  const size_t before = RegionsInUse();
  TBulkArena arena(64 * 1024);
  // The first 64 KB are ordinary heap blocks: a small list takes no region.
  std::vector<TBlock> first = Take(arena, 60, 1000);
  EXPECT_EQ(RegionsInUse(), before);
  for (const TBlock& b : first) EXPECT_FALSE(TBulkArena::InRegion(b.Bytes));

  std::vector<TBlock> later = Take(arena, 6000, 1000);  // about three regions' worth
  auto* huge = static_cast<unsigned char*>(arena.Allocate(TBulkArena::kMaxRegionBlock + 1));
  std::memset(huge, 0x5a, TBulkArena::kMaxRegionBlock + 1);
  EXPECT_FALSE(TBulkArena::InRegion(huge));  // too large for a region
  if (TBulkArena::kUsesRegions) {
    EXPECT_GE(RegionsInUse(), before + 3);
    EXPECT_TRUE(TBulkArena::InRegion(later.back().Bytes));
  } else {
    EXPECT_EQ(RegionsInUse(), before);
    EXPECT_FALSE(TBulkArena::InRegion(later.back().Bytes));
  }
  ExpectIntact(first);
  ExpectIntact(later);
  EXPECT_GE(arena.HandedOut(), 6060u * 1000u);

  TBulkArena::Free(huge);
  TBulkArena::Free(nullptr);
  for (const TBlock& b : first) TBulkArena::Free(b.Bytes);
  for (const TBlock& b : later) TBulkArena::Free(b.Bytes);
  // The region still handed out of stays with the arena until it lets go.
  EXPECT_LE(RegionsInUse(), before + 1);
  arena.Release();
  EXPECT_EQ(RegionsInUse(), before);
  // After letting go the arena still hands out, from a fresh region.
  void* again = arena.Allocate(100);
  std::memset(again, 1, 100);
  TBulkArena::Free(again);
}

// A region goes back when its last block goes, in whatever order the blocks
// go and whether or not the arena is still there; regions of blocks still
// in use stay.
TEST(BulkArena, RegionsGoBackWithTheirLastBlockInAnyOrder) {
  struct TCase {
    const char* Name;
    bool ArenaGoesFirst;
    bool Shuffled;
  } cases[] = {
      {"in order, arena last", false, false},
      {"shuffled, arena last", false, true},
      {"in order, arena first", true, false},
      {"shuffled, arena first", true, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const size_t before = RegionsInUse();
    auto arena = std::make_unique<TBulkArena>(0);
    std::vector<TBlock> blocks = Take(*arena, 2000, 4000);  // four regions or so
    if (c.Shuffled) std::shuffle(blocks.begin(), blocks.end(), std::mt19937(42));
    if (c.ArenaGoesFirst) arena.reset();
    // One block kept pins its region, and only that one.
    TBlock kept = blocks.back();
    blocks.pop_back();
    for (const TBlock& b : blocks) TBulkArena::Free(b.Bytes);
    if (TBulkArena::kUsesRegions) {
      EXPECT_LE(RegionsInUse(), before + (c.ArenaGoesFirst ? 1 : 2));
    }
    ExpectIntact({kept});
    TBulkArena::Free(kept.Bytes);
    arena.reset();
    EXPECT_EQ(RegionsInUse(), before);
  }
}

// Freed regions kept for later are few, however many a large list freed;
// the next list takes them first.
TEST(BulkArena, FreeRegionsKeptAreFewAndUsedAgain) {
  const size_t before = RegionsInUse();
  {
    TBulkArena arena(0);
    std::vector<TBlock> blocks = Take(arena, 10000, 4000);  // about twenty regions
    if (TBulkArena::kUsesRegions) {
      EXPECT_GE(RegionsInUse(), before + 15);
    }
    for (const TBlock& b : blocks) TBulkArena::Free(b.Bytes);
  }
  EXPECT_EQ(RegionsInUse(), before);
  EXPECT_LE(TBulkArena::CachedRegions(), TBulkArena::kCachedRegions);
  EXPECT_LE(TBulkArena::MappedRegions(), before + TBulkArena::kCachedRegions);
  const size_t mapped = TBulkArena::MappedRegions();
  if (TBulkArena::kUsesRegions) {
    EXPECT_GT(TBulkArena::CachedRegions(), 0u);
    TBulkArena arena(0);
    std::vector<TBlock> blocks = Take(arena, 500, 4000);  // one region: a kept one, not a new mapping
    EXPECT_EQ(TBulkArena::MappedRegions(), mapped);
    ExpectIntact(blocks);
    for (const TBlock& b : blocks) TBulkArena::Free(b.Bytes);
  }
}

// The records of a list may be dropped on other threads than the one that
// read them: the regions' counts must not lose a free.
TEST(BulkArena, BlocksFreedOnSeveralThreadsGiveEveryRegionBack) {
  const size_t before = RegionsInUse();
  std::vector<TBlock> blocks;
  {
    TBulkArena arena(0);
    blocks = Take(arena, 20000, 200);
  }
  constexpr size_t kThreads = 4;
  std::vector<std::thread> threads;
  for (size_t t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (size_t i = t; i < blocks.size(); i += kThreads) TBulkArena::Free(blocks[i].Bytes);
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(RegionsInUse(), before);
}

// A long-lived user that keeps taking and dropping blocks (a list read
// again and again) holds about what it uses, not all it ever took.
TEST(BulkArena, TakingAndDroppingAgainAndAgainDoesNotGrow) {
  const size_t before = RegionsInUse();
  TBulkArena arena(0);
  std::vector<TBlock> live;
  size_t most = 0;
  for (int round = 0; round < 30; ++round) {
    std::vector<TBlock> fresh = Take(arena, 700, 3000);  // about one region a round
    for (const TBlock& b : live) TBulkArena::Free(b.Bytes);
    live = std::move(fresh);
    most = std::max(most, RegionsInUse() - before);
  }
  if (TBulkArena::kUsesRegions) {
    EXPECT_LE(most, 5u);  // without giving back: thirty and more
  }
  ExpectIntact(live);
  for (const TBlock& b : live) TBulkArena::Free(b.Bytes);
  arena.Release();
  EXPECT_EQ(RegionsInUse(), before);
}

// A large array's room of its own: every byte usable, a long one starting on
// a 2 MiB boundary (so that its whole 2 MiB parts can be huge pages), and
// the sizes around the boundary freed as they were taken.
TEST(BulkArena, LargeBlocksAreWholeAndLongOnesAligned) {
  const size_t sizes[] = {1, 4096, TBulkArena::kRegionBytes - 1, TBulkArena::kRegionBytes,
                          TBulkArena::kRegionBytes + 1, 5 * TBulkArena::kRegionBytes + 123};
  for (size_t size : sizes) {
    SCOPED_TRACE(size);
    auto* p = static_cast<unsigned char*>(TBulkArena::AllocateLarge(size));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
    if (TBulkArena::kUsesRegions && size >= TBulkArena::kRegionBytes) {
      EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % TBulkArena::kRegionBytes, 0u);
    }
    std::memset(p, 0xa5, size);
    EXPECT_EQ(p[0], 0xa5);
    EXPECT_EQ(p[size - 1], 0xa5);
    TBulkArena::FreeLarge(p, size);
  }
  TBulkArena::FreeLarge(nullptr, TBulkArena::kRegionBytes);
}

// A container over the large allocator keeps its elements through the moves
// of its growth: from a heap block to mappings, between mappings and back.
TEST(BulkArena, LongVectorKeepsItsElementsAcrossGrowthAndShrinking) {
  struct TItem {
    int64_t Key;
    std::string Text;  // not trivially movable
  };
  constexpr int kItems = 200000;  // several times past the mapping threshold
  std::vector<TItem, TBulkLargeAllocator<TItem>> items;
  for (int i = 0; i < kItems; ++i) items.push_back({i * 7, "item " + std::to_string(i)});
  if (TBulkArena::kUsesRegions) {
    EXPECT_EQ(reinterpret_cast<uintptr_t>(items.data()) % TBulkArena::kRegionBytes, 0u);
  }
  for (int i = 0; i < kItems; ++i) {
    ASSERT_EQ(items[size_t(i)].Key, i * 7);
    ASSERT_EQ(items[size_t(i)].Text, "item " + std::to_string(i));
  }
  constexpr int kKept = 1000;
  items.erase(items.begin(), items.end() - kKept);
  items.shrink_to_fit();  // small again: an ordinary heap block
  ASSERT_EQ(items.size(), size_t(kKept));
  EXPECT_EQ(items.front().Text, "item " + std::to_string(kItems - kKept));
  EXPECT_EQ(items.back().Key, int64_t(kItems - 1) * 7);
}
