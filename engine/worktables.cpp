#include "worktables.h"

#include <cstdint>
#include <cstdlib>

#include "platform.h"

#if defined(__SANITIZE_ADDRESS__)
#define VARNOLT_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VARNOLT_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef VARNOLT_ADDRESS_SANITIZER
#define VARNOLT_ADDRESS_SANITIZER 0
#endif

namespace varnolt {

WorkTableStore workTableStore{};

namespace {

struct BlockPool {
    struct Block {
        void* start = nullptr;
        std::size_t mappedBytes = 0;
    };
    std::array<Block, 256> slots{};
    int count = 0;
};

std::size_t RoundUpToLargePages(std::size_t bytes) { return (bytes + kLargePageBytes - 1) & ~(kLargePageBytes - 1); }

// A large page is zeroed whole when first touched: worth it for a range of this size
// or more, not for the few small pages of a short file, nor once the sanitizer must see
// the ends of each heap block.
bool WorthLargePages(std::size_t bytes) { return !VARNOLT_ADDRESS_SANITIZER && bytes >= kLargePageBytes / 32; }

// Large blocks are whole large pages of their own, starting on a large-page boundary:
// a mapping the system places anywhere would share its first and last large page with
// its neighbours. Smaller ones come from the heap (mappedBytes 0).
BlockPool::Block TakeBlock(std::size_t bytes) {
    if (!WorthLargePages(bytes)) return {std::malloc(bytes), 0};
    const std::size_t mappedBytes = RoundUpToLargePages(bytes);
    void* start = platform::ReserveAligned(mappedBytes, kLargePageBytes);
    if (start == nullptr) return {};
    return {start, mappedBytes};
}

void GiveBack(const BlockPool::Block& block) {
    if (block.mappedBytes == 0) {
        std::free(block.start);
    } else {
        platform::ReleaseAligned(block.start, block.mappedBytes);
    }
}

BlockPool pool;

}  // namespace

void* PoolAlloc(std::int32_t byteCount) {
    if (byteCount == 0) {
        while (pool.count > 0) {
            --pool.count;
            GiveBack(pool.slots[pool.count]);
            pool.slots[pool.count] = {};
        }
        return nullptr;
    }
    // Callers keep far fewer blocks than this; a full pool refuses rather than
    // writing past its slots.
    if (pool.count == static_cast<int>(pool.slots.size())) return nullptr;
    // A negative count is a request no system can meet: it fails like one.
    const BlockPool::Block block = byteCount > 0 ? TakeBlock(static_cast<std::size_t>(byteCount)) : BlockPool::Block{};
    pool.slots[pool.count] = block;
    ++pool.count;
    return block.start;
}

int PoolBlockCount() { return pool.count; }

void PrefaultForWriting(void* start, std::size_t bytes) {
    platform::PrefaultForWriting(start, bytes, WorthLargePages(bytes) ? kLargePageBytes : 0);
}

}  // namespace varnolt
