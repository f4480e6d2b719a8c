#include "worktables.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "analysisfile.h"
#include "mmlwriter.h"

namespace varnolt {
namespace {

TEST(PoolAlloc, ReleasesEveryBlockIncludingFailedRequests) {
    EXPECT_EQ(PoolAlloc(0), nullptr);  // an empty pool: nothing to give back
    EXPECT_EQ(PoolBlockCount(), 0);

    void* first = PoolAlloc(100);
    void* second = PoolAlloc(4096);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    // A request the system refuses still takes a slot, holding null.
    EXPECT_EQ(PoolAlloc(-1), nullptr);
    EXPECT_EQ(PoolBlockCount(), 3);

    EXPECT_EQ(PoolAlloc(0), nullptr);
    EXPECT_EQ(PoolBlockCount(), 0);
}

// A scope gives back what it took, and none of what its caller holds: reading a file in
// memory while a conversion's image is in the pool leaves the image where it is.
TEST(PoolAlloc, AScopeGivesBackOnlyWhatItTook) {
    auto* held = static_cast<std::uint8_t*>(PoolAlloc(kMaxFileBytes));
    ASSERT_NE(held, nullptr);
    held[0] = 0x5a;
    {
        const ScopedPoolRelease release;
        ASSERT_NE(PoolAlloc(kMaxFileBytes), nullptr);
        ASSERT_NE(PoolAlloc(100), nullptr);
        EXPECT_EQ(PoolBlockCount(), 3);
    }
    EXPECT_EQ(PoolBlockCount(), 1);
    EXPECT_EQ(held[0], 0x5a);
    PoolAlloc(0);
}

TEST(PoolAlloc, AFullPoolRefusesInsteadOfOverrunning) {
    for (int i = 0; i < 256; ++i) ASSERT_NE(PoolAlloc(8), nullptr);
    EXPECT_EQ(PoolAlloc(8), nullptr);
    EXPECT_EQ(PoolBlockCount(), 256);
    PoolAlloc(0);
    EXPECT_EQ(PoolBlockCount(), 0);
}

// Blocks of the largest image, one after another and again after a release, lie apart
// from each other and from every byte the writer may write, and hold what is put in them.
TEST(PoolAlloc, LargeBlocksLieApartFromEachOtherAndFromTheProgramText) {
    constexpr auto kImageBytes = static_cast<std::size_t>(kMaxFileBytes + kZeroTailBytes);
    const auto text = reinterpret_cast<std::uintptr_t>(TextBuffer.data());
    const std::uintptr_t textEnd = text + static_cast<std::size_t>(LongestProgramBytes(kMaxRecords - 1)) +
                                   kDecimalStoreBytes;
    for (int round = 0; round < 2; ++round) {
        std::uint8_t* blocks[3];
        for (int i = 0; i < 3; ++i) {
            blocks[i] = static_cast<std::uint8_t*>(PoolAlloc(static_cast<std::int32_t>(kImageBytes)));
            ASSERT_NE(blocks[i], nullptr);
            std::memset(blocks[i], 'a' + i, kImageBytes);
        }
        for (int i = 0; i < 3; ++i) {
            const auto start = reinterpret_cast<std::uintptr_t>(blocks[i]);
            EXPECT_TRUE(start >= textEnd || start + kImageBytes <= text) << i;
            EXPECT_EQ(blocks[i][0], 'a' + i);
            EXPECT_EQ(blocks[i][kImageBytes - 1], 'a' + i);
            for (int j = 0; j < i; ++j) {
                const auto other = reinterpret_cast<std::uintptr_t>(blocks[j]);
                EXPECT_TRUE(start >= other + kImageBytes || other >= start + kImageBytes) << i << " " << j;
            }
        }
        PoolAlloc(0);
    }
}

}  // namespace
}  // namespace varnolt
