// The atomic write of an output made a piece at a time.
#include "files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "fixtures.h"

namespace varnolt {
namespace {

using namespace varnolt::testing;

// Counts the entries directly in the folder, files and folders alike, without recursing.
std::size_t EntriesIn(const ScratchFolder& folder) {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.Path())) ++count;
    return count;
}

TEST(WriteFileAtomically, PiecesLandInOrderOverTheOldFile) {
    ScratchFolder folder;
    const std::string path = folder / "out.bin";
    // The old content is longer than the new, so any leftover tail would show in the comparison
    // below.
    WriteFile(path, "the old output, longer than the new one");
    std::string expected;
    const Outcome written = WriteFileAtomically(
        [&](const WriteFunction& write) {
            for (int i = 0; i < 300; ++i) {
                // Pieces of every size up to 64 KiB, the empty one included.
                const std::string piece(static_cast<std::size_t>(i * i % 65537), static_cast<char>('a' + i % 26));
                write(piece);
                expected += piece;
            }
        },
        path, "the test output");
    EXPECT_TRUE(written.Succeeded());
    EXPECT_EQ(ReadFile(path), expected);
    EXPECT_EQ(EntriesIn(folder), 1u);  // no temporary left beside it

    // The string_view overload replaces the output the producer wrote just before.
    EXPECT_TRUE(WriteFileAtomically(std::string_view("bytes"), path, "the test output").Succeeded());
    EXPECT_EQ(ReadFile(path), "bytes");
}

TEST(WriteFileAtomically, AProducerThatFailsMidwayLeavesNothingBehind) {
    ScratchFolder folder;
    const std::string kept = folder / "kept.bin";
    const std::string fresh = folder / "fresh.bin";
    WriteFile(kept, "the old output");
    // Covers a path that already holds a file and one that does not exist yet.
    for (const std::string& path : {kept, fresh}) {
        EXPECT_THROW(WriteFileAtomically(
                         [](const WriteFunction& write) {
                             // 100000 bytes are already written when the throw comes, more than
                             // any single piece in the test above.
                             write(std::string(100000, 'x'));
                             throw std::runtime_error("the producer gave up");
                         },
                         path, "the test output"),
                     std::runtime_error);
    }
    EXPECT_EQ(ReadFile(kept), "the old output");
    EXPECT_FALSE(std::filesystem::exists(fresh));
    // Only kept.bin remains: the failed writes leave neither a temporary nor fresh.bin.
    EXPECT_EQ(EntriesIn(folder), 1u);
}

}  // namespace
}  // namespace varnolt
