#include "worktables.h"

#include <cstdint>
#include <cstdlib>
#include <new>

#include "analysisfile.h"
#include "mmlwriter.h"
#include "platform.h"

namespace varnolt {

#if VARNOLT_ADDRESS_SANITIZER
WorkTableStore& TheWorkTableStore() {
    // Fresh pages are zero, as the tables are at program start: nothing to clear.
    static WorkTableStore* const store = new (platform::ReserveAligned(sizeof(WorkTableStore), kTableAlignment))
        WorkTableStore;
    return *store;
}
#else
WorkTableStore workTableStore{};
#endif

namespace {

struct BlockPool {
    struct Block {
        void* start = nullptr;
        std::size_t mappedBytes = 0;
        bool spare = false;  // in the text buffer's spare room
    };
    std::array<Block, 256> slots{};
    int count = 0;
    bool spareTaken = false;
};

// The text buffer's first large page past the longest program and the stores after it:
// room for the image of every file LoadAnalysisFile accepts, which then clears no large
// page of its own. The writer writes the text after the last stage has read the image.
constexpr std::size_t kSpareStart =
    (static_cast<std::size_t>(LongestProgramBytes(kMaxRecords - 1)) + kDecimalStoreBytes + 4095) & ~std::size_t{4095};
constexpr std::size_t kSpareBytes = kLargePageBytes - kSpareStart;
static_assert(kMaxFileBytes + kZeroTailBytes <= kSpareBytes, "the largest image fits in the spare room");

std::size_t RoundUpToLargePages(std::size_t bytes) { return (bytes + kLargePageBytes - 1) & ~(kLargePageBytes - 1); }

// A large page is zeroed whole when first touched: worth it for a range of this size
// or more, not for the few small pages of a short file, nor once the sanitizer must see
// the ends of each heap block.
bool WorthLargePages(std::size_t bytes) { return !VARNOLT_ADDRESS_SANITIZER && bytes >= kLargePageBytes / 32; }

// Large blocks are whole large pages of their own, starting on a large-page boundary:
// a mapping the system places anywhere would share its first and last large page with
// its neighbours. Smaller ones come from the heap (mappedBytes 0).
BlockPool::Block TakeBlock(std::size_t bytes, bool& spareTaken) {
    if (!WorthLargePages(bytes)) return {std::malloc(bytes), 0};
    if (!spareTaken && bytes <= kSpareBytes) {
        spareTaken = true;
        return {TextBuffer.data() + kSpareStart, 0, true};
    }
    const std::size_t mappedBytes = RoundUpToLargePages(bytes);
    void* start = platform::ReserveAligned(mappedBytes, kLargePageBytes);
    if (start == nullptr) return {};
    return {start, mappedBytes};
}

void GiveBack(const BlockPool::Block& block, bool& spareTaken) {
    if (block.spare) {
        spareTaken = false;
    } else if (block.mappedBytes == 0) {
        std::free(block.start);
    } else {
        platform::ReleaseAligned(block.start, block.mappedBytes);
    }
}

BlockPool pool;

}  // namespace

void PoolReleaseTo(int blockCount) {
    while (pool.count > blockCount) {
        --pool.count;
        GiveBack(pool.slots[pool.count], pool.spareTaken);
        pool.slots[pool.count] = {};
    }
}

ScopedPoolRelease::ScopedPoolRelease() : mark_(pool.count) {}

void* PoolAlloc(std::int32_t byteCount) {
    if (byteCount == 0) {
        PoolReleaseTo(0);
        return nullptr;
    }
    // Callers keep far fewer blocks than this; a full pool refuses rather than
    // writing past its slots.
    if (pool.count == static_cast<int>(pool.slots.size())) return nullptr;
    // A negative count is a request no system can meet: it fails like one.
    const BlockPool::Block block = byteCount > 0 ? TakeBlock(static_cast<std::size_t>(byteCount), pool.spareTaken)
                                                 : BlockPool::Block{};
    pool.slots[pool.count] = block;
    ++pool.count;
    return block.start;
}

int PoolBlockCount() { return pool.count; }

void PrefaultForWriting(void* start, std::size_t bytes) {
    // The first page of the store is large whatever touches it first: the log-level table
    // fills a quarter of it, and a page once mapped small stays small.
    const auto offset = reinterpret_cast<std::uintptr_t>(start) - reinterpret_cast<std::uintptr_t>(&workTableStore);
    const bool firstPage = offset < kLargePageBytes && !VARNOLT_ADDRESS_SANITIZER;
    platform::PrefaultForWriting(start, bytes, firstPage || WorthLargePages(bytes) ? kLargePageBytes : 0);
}

}  // namespace varnolt
