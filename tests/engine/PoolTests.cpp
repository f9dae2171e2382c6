// The block pools behind objects, components and bodies: blocks are aligned, never overlap, are
// handed out again once given back, and memory stays flat under the churn of a battle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/core/Pool.h"

namespace qd::test {
namespace {

bool Aligned(const void* p, size_t alignment) {
    return reinterpret_cast<uintptr_t>(p) % alignment == 0;
}

struct Block {
    unsigned char* at;
    size_t size;
    unsigned char mark;
};

/// Fills every block with its own mark so that any overlap shows as a wrong byte.
void Fill(const Block& b) {
    std::memset(b.at, b.mark, b.size);
}
bool Intact(const Block& b) {
    return std::all_of(b.at, b.at + b.size, [&](unsigned char c) { return c == b.mark; });
}

TEST(Pool, BlocksOfEverySizeAreAlignedAndApart) {
    const pool::Usage before = pool::CurrentUsage();
    std::vector<Block> blocks;
    // Every pooled size, the first size past the pools, a few much larger, and empty requests.
    std::vector<size_t> sizes = {0, 1, pool::kLargestBlock + 1, 5000, 70000};
    for (size_t s = 1; s <= pool::kLargestBlock; s += 7)
        sizes.push_back(s);
    for (int round = 0; round < 3; ++round) {
        for (size_t s : sizes) {
            auto* at = static_cast<unsigned char*>(pool::Allocate(s));
            ASSERT_NE(at, nullptr);
            EXPECT_TRUE(Aligned(at, pool::kAlignment)) << "size " << s;
            blocks.push_back({at, s, static_cast<unsigned char>(blocks.size() * 31 + 1)});
            Fill(blocks.back());
        }
    }
    for (const Block& b : blocks)
        EXPECT_TRUE(Intact(b)) << "size " << b.size;
    for (const Block& b : blocks)
        pool::Release(b.at, b.size);
    EXPECT_EQ(pool::CurrentUsage().liveBlocks, before.liveBlocks);
}

TEST(Pool, ChurnReusesBlocksInsteadOfGrowing) {
    // Shots come and go by the thousand: after the first wave, later waves of the same sizes must be
    // served from freed blocks.
    const size_t sizes[] = {24, 200, 208, 640, 1024};
    auto wave = [&](std::vector<Block>& out, int count) {
        for (int i = 0; i < count; ++i) {
            const size_t s = sizes[i % 5];
            out.push_back({static_cast<unsigned char*>(pool::Allocate(s)), s, static_cast<unsigned char>(i)});
            Fill(out.back());
        }
    };
    std::vector<Block> live;
    wave(live, 5000);
    const size_t held = pool::CurrentUsage().heldBytes;
    for (int round = 0; round < 20; ++round) {
        // Free every other block (the survivors keep their bytes), then fill the gaps again.
        std::vector<Block> kept;
        for (size_t i = 0; i < live.size(); ++i) {
            if ((i + round) % 2 == 0) {
                pool::Release(live[i].at, live[i].size);
            } else {
                kept.push_back(live[i]);
            }
        }
        for (const Block& b : kept)
            ASSERT_TRUE(Intact(b));
        live = std::move(kept);
        wave(live, 5000 - static_cast<int>(live.size()));
    }
    EXPECT_EQ(pool::CurrentUsage().heldBytes, held);
    for (const Block& b : live)
        pool::Release(b.at, b.size);
}

TEST(Pool, TaggedBlocksKeepTheirAlignmentAndSize) {
    const pool::Usage before = pool::CurrentUsage();
    struct Case {
        size_t size;
        size_t alignment;
    };
    const Case cases[] = {{0, 16},    {1, 1},     {8, 8},     {100, 16},   {100, 32}, {300, 64},
                          {1000, 16}, {1008, 16}, {1009, 16}, {4000, 256}, {50, 4096}};
    std::vector<Block> blocks;
    for (const Case& c : cases) {
        auto* at = static_cast<unsigned char*>(pool::AllocateTagged(c.size, c.alignment));
        EXPECT_TRUE(Aligned(at, std::max(c.alignment, pool::kAlignment))) << c.size << " at " << c.alignment;
        blocks.push_back({at, c.size, static_cast<unsigned char>(blocks.size() + 7)});
        Fill(blocks.back());
    }
    for (const Block& b : blocks)
        EXPECT_TRUE(Intact(b));
    for (const Block& b : blocks)
        pool::ReleaseTagged(b.at);
    pool::ReleaseTagged(nullptr);
    EXPECT_EQ(pool::CurrentUsage().liveBlocks, before.liveBlocks);
    EXPECT_THROW(pool::AllocateTagged(16, 24), std::bad_alloc);
    EXPECT_EQ(pool::CurrentUsage().liveBlocks, before.liveBlocks);
}

// Pooled classes of several sizes deleted through their base, as components are.
struct Base : pool::Pooled {
    virtual ~Base() = default;
    uint64_t first = 0x1111111111111111ull;
};
struct Small : Base {
    char extra[8] = {};
};
struct Large : Base {
    char extra[700] = {};
};
struct Huge : Base {
    char extra[3000] = {};
};

TEST(Pool, PooledClassesGiveBackTheBlockOfTheirRealType) {
    const pool::Usage before = pool::CurrentUsage();
    std::vector<std::unique_ptr<Base>> things;
    for (int i = 0; i < 3000; ++i) {
        switch (i % 3) {
            case 0:
                things.push_back(std::make_unique<Small>());
                break;
            case 1:
                things.push_back(std::make_unique<Large>());
                break;
            default:
                things.push_back(std::make_unique<Huge>());
                break;
        }
        EXPECT_TRUE(Aligned(things.back().get(), pool::kAlignment));
    }
    for (const auto& t : things)
        ASSERT_EQ(t->first, 0x1111111111111111ull);
    const size_t held = pool::CurrentUsage().heldBytes;
    things.clear();
    EXPECT_EQ(pool::CurrentUsage().liveBlocks, before.liveBlocks);
    // The same mix again fits in what is already held (under AddressSanitizer nothing is held).
    for (int i = 0; i < 3000; ++i)
        things.push_back(i % 2 ? std::unique_ptr<Base>(std::make_unique<Small>())
                               : std::unique_ptr<Base>(std::make_unique<Large>()));
    EXPECT_EQ(pool::CurrentUsage().heldBytes, held);
    things.clear();
    EXPECT_EQ(pool::CurrentUsage().liveBlocks, before.liveBlocks);
}

}  // namespace
}  // namespace qd::test
