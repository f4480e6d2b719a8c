// Small analysis files built in memory, and scratch folders for the file tests.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "analysis.h"
#include "analysisfile.h"

namespace varnolt::testing {

// Analysis file bytes: frames of eight (level, frequency) partials, then a trailer.
class AnalysisFileBuilder {
public:
    AnalysisFileBuilder& Frame(const std::array<PartialEntry, 8>& partials) {
        for (const PartialEntry& partial : partials) {
            Int32(partial.level);
            Int32(partial.frequency);
        }
        return *this;
    }
    // Frames whose partial k has the given level and frequency field, k < count.
    AnalysisFileBuilder& Frames(int count, std::int32_t level, std::int32_t frequency) {
        for (int f = 0; f < count; ++f) Frame(Uniform(level, frequency));
        return *this;
    }
    AnalysisFileBuilder& Trailer(std::int32_t frameRateCode) {
        bytes_.append(60, '\x5a');  // never read: anything may stand there
        Int32(frameRateCode);
        return *this;
    }
    AnalysisFileBuilder& ExtraBytes(int count) {
        bytes_.append(static_cast<std::size_t>(count), '\x7f');
        return *this;
    }
    const std::string& Bytes() const { return bytes_; }

    static std::array<PartialEntry, 8> Uniform(std::int32_t level, std::int32_t frequency) {
        std::array<PartialEntry, 8> partials{};
        partials.fill(PartialEntry{level, frequency});
        return partials;
    }

private:
    void Int32(std::int32_t value) {
        std::uint8_t raw[4];
        StoreInt32(raw, value);
        bytes_.append(reinterpret_cast<const char*>(raw), 4);
    }
    std::string bytes_;
};

// The analysis the bytes of a file hold, as its reader makes it (empty where they hold none).
inline Analysis DecodedAnalysis(const std::string& bytes) {
    Analysis analysis;
    DecodeAnalysis(AnalysisBytesOf(bytes), analysis);
    return analysis;
}

// A fresh folder under the system's temporary folder, removed with everything in it.
class ScratchFolder {
public:
    ScratchFolder() {
        // A name nobody has taken, made ours by creating it (Windows has no mkdtemp).
        std::random_device random;
        const std::filesystem::path temporary = std::filesystem::temp_directory_path();
        do {
            path_ = temporary / ("varnolt-test-" + std::to_string(random()) + std::to_string(random()));
        } while (!std::filesystem::create_directory(path_));
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::string operator/(const std::string& name) const { return (path_ / name).string(); }
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

// A file of that many bytes that takes no room on disk: larger than any input may be, and
// refused without being read.
inline void MakeSparseFile(const std::filesystem::path& path, std::uintmax_t bytes) {
    std::ofstream(path).close();
    std::filesystem::resize_file(path, bytes);
}

// Five channels that change volume and octave every frame, in a round of five: lines 1000
// and 1010 of their program would be longer than LOAD keeps (311 and 261 characters),
// and line 1010 starts on the note it ends on.
inline std::string BusyFrames() {
    const PartialEntry round[] = {{65535, 693}, {30000, 2772}, {14000, 11087}, {65535, 44350}, {30000, 1386}};
    AnalysisFileBuilder builder;
    for (int f = 0; f < 12; ++f) {
        const PartialEntry p = round[f % 5];
        builder.Frame({{p, p, p, p, p, {0, 0}, {0, 0}, {0, 0}}});
    }
    return builder.Trailer(30).Bytes();
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace varnolt::testing
