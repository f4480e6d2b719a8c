// The static work arrays the stages hand their results through, and the block pool
// that holds the one per-conversion allocation (the loaded image).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>

#include "analysisfile.h"

// Whether AddressSanitizer instruments this build (GCC says so one way, clang another).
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

// The capacities are the converter's fixed layout, kept as they have always been; what
// bounds their use is the record limit of the analysis file (kMaxRecords): at most 17999
// of the 60000 rows are used, at most 18000 of the 96000 NoteVolumeTable frames are read
// (the writer reads whole groups of six), and the longest program (LongestProgramBytes in
// mmlwriter.h, under 900,000 bytes) fills less than an eighteenth of TextBuffer's 16 MiB.
// No stage compares an index with a capacity; the record limit keeps every access inside
// (the static_asserts here and in mmlwriter.cpp).
inline constexpr int kTableFrames = 60000;       // rows of the per-partial tables
inline constexpr int kNoteVolumeFrames = 96000;  // rows of NoteVolumeTable
inline constexpr int kTextBufferBytes = 16 << 20;
inline constexpr int kTablePartials = 8;
inline constexpr int kNoteVolumeChannels = 5;
inline constexpr int kNoteVolumeFrameBytes = kNoteVolumeChannels * 2;  // a (note, volume) pair per channel

static_assert(kMaxRecords - 1 <= kTableFrames, "a row for every frame of the largest file");
static_assert(kTablePartials == kPartialsPerFrame, "a column for every partial of a record");
static_assert(kNoteVolumeChannels <= kTablePartials, "quantisation reads the first five partials of a row");

// Memory is taken from the system in large pages where it offers them: in a fresh
// process, touching fresh memory a 4 KiB page at a time costs several times more than
// the work the stages do in it.
inline constexpr std::size_t kLargePageBytes = std::size_t{2} << 20;

// One work table: an array only the store makes, one of each kind, so that a stage's
// parameters name the very tables the pipeline hands it, and one kind cannot stand in for
// another.
template <typename Entry, std::size_t Count, typename Kind>
class WorkTable : public std::array<Entry, Count> {
public:
    static constexpr std::size_t kEntries = Count;

    WorkTable(const WorkTable&) = delete;
    WorkTable& operator=(const WorkTable&) = delete;

private:
    friend struct WorkTableStore;
    WorkTable() = default;
};

using LogLevelArray = WorkTable<std::int32_t, 65536, struct LogLevelKind>;
using PermutationArray = WorkTable<std::int32_t, 40320, struct PermutationKind>;
using NoteVolumeArray =
    WorkTable<std::uint8_t, std::size_t{kNoteVolumeFrames} * kNoteVolumeFrameBytes, struct NoteVolumeKind>;
using PitchArray = WorkTable<std::int32_t, std::size_t{kTableFrames} * kTablePartials, struct PitchKind>;
using TextArray = WorkTable<char, kTextBufferBytes, struct TextKind>;
using LevelArray = WorkTable<double, std::size_t{kTableFrames} * kTablePartials, struct LevelKind>;
using FrequencyArray = WorkTable<double, std::size_t{kTableFrames} * kTablePartials, struct FrequencyKind>;

// Rows of a work table, however many: the one table of its kind, or a buffer of the same
// kind that the direct road takes from the pool, for an analysis of any length.
// The kind still keeps one table from standing in for another.
template <typename Entry, typename Kind>
class TableRows : public std::span<Entry> {
public:
    using Table = std::remove_const_t<Entry>;
    explicit TableRows(std::span<Entry> rows) : std::span<Entry>(rows) {}
    template <std::size_t Count>
    TableRows(WorkTable<Table, Count, Kind>& table) : std::span<Entry>(table) {}  // NOLINT(*-explicit-*)
    template <std::size_t Count>
    requires std::is_const_v<Entry> TableRows(const WorkTable<Table, Count, Kind>& table)
        : std::span<Entry>(table) {}  // NOLINT(*-explicit-*)
    template <typename Writable>
    requires(std::is_const_v<Entry>&& std::is_same_v<Writable, Table>) TableRows(const TableRows<Writable, Kind>& rows)
        : std::span<Entry>(rows) {}  // NOLINT(*-explicit-*)
};

using PitchRows = TableRows<std::int32_t, PitchKind>;
using ConstPitchRows = TableRows<const std::int32_t, PitchKind>;

// A large page is cleared whole when first touched, so the rows a conversion fills lie in
// as few as they can: the three small tables and the pitch table share the first, which
// the log-level table maps whole at the first conversion (the pitch rows of the largest
// file end before it does); the text buffer, the level and the frequency tables start one
// each, and the first large pool block takes the text buffer's page past the longest
// program (PoolAlloc).
#ifdef _WIN32
// Sections of a Windows program align to at most 8 KiB, and Windows gives no large pages
// unasked: pages will do.
inline constexpr std::size_t kTableAlignment = 4096;
#else
inline constexpr std::size_t kTableAlignment = kLargePageBytes;
#endif
struct alignas(kTableAlignment) WorkTableStore {
    WorkTableStore() = default;
    alignas(kTableAlignment) LogLevelArray logLevel;
    PermutationArray permutation;
    NoteVolumeArray noteVolume;
    PitchArray pitch;
    alignas(kTableAlignment) TextArray text;
    alignas(kTableAlignment) LevelArray level;
    alignas(kTableAlignment) FrequencyArray frequency;
};
static_assert(LogLevelArray::kEntries > kFullScaleLevel, "an entry for every normalised level");
static_assert(offsetof(WorkTableStore, pitch) + std::size_t{kMaxRecords - 1} * kTablePartials * sizeof(std::int32_t) <=
              kLargePageBytes);
#if VARNOLT_ADDRESS_SANITIZER
// The leak checker reads through every global of a process when it exits, half a second
// for these tables, in each of the thousand processes the tests start: a sanitized build
// keeps them in pages of their own, which it does not read (they hold no pointers).
WorkTableStore& TheWorkTableStore();
inline WorkTableStore& workTableStore = TheWorkTableStore();
#define VARNOLT_TABLE_CONSTEXPR
#else
extern WorkTableStore workTableStore;
#define VARNOLT_TABLE_CONSTEXPR constexpr
#endif

// 1000 x ln(level) for every normalised level 0 .. 65535.
inline VARNOLT_TABLE_CONSTEXPR auto& LogLevelTable = workTableStore.logLevel;
// Packed orderings by permutation number (8! entries, m! used).
inline VARNOLT_TABLE_CONSTEXPR auto& PermutationTable = workTableStore.permutation;
// Pitch in thirds of a semitone, frame x 8 + partial.
inline VARNOLT_TABLE_CONSTEXPR auto& PitchTable = workTableStore.pitch;
// Program text, written from byte 0; past the longest program, a pool block may lie.
inline VARNOLT_TABLE_CONSTEXPR auto& TextBuffer = workTableStore.text;
// Only the stages write the tables below. Rows past those the last conversion filled are
// zero, as at program start, which lets each conversion clear no more than it must.
//
// Normalised level and frequency in hertz, frame x 8 + partial.
inline VARNOLT_TABLE_CONSTEXPR auto& LevelTable = workTableStore.level;
inline VARNOLT_TABLE_CONSTEXPR auto& FrequencyTable = workTableStore.frequency;
// Note byte at f x 10 + k x 2, volume byte right after it.
inline VARNOLT_TABLE_CONSTEXPR auto& NoteVolumeTable = workTableStore.noteVolume;

// A non-zero count takes a new block of that many bytes, a large one on a large-page
// boundary, or, the first that fits, in the text buffer's first large page past the
// longest program (null when the system has no memory for it; the slot is used all the
// same). A count of 0 gives every block back,
// last taken first, and returns null.
void* PoolAlloc(std::int32_t byteCount);

// Gives back, last taken first, every block taken after it was made, when it goes out of
// scope (an exception's way out included): a caller's blocks taken before stay.
void PoolReleaseTo(int blockCount);
class ScopedPoolRelease {
public:
    ScopedPoolRelease();
    ScopedPoolRelease(const ScopedPoolRelease&) = delete;
    ScopedPoolRelease& operator=(const ScopedPoolRelease&) = delete;
    ~ScopedPoolRelease() { PoolReleaseTo(mark_); }

private:
    int mark_;
};

// Slots in use since the last release (for tests).
int PoolBlockCount();

// Maps the pages of a range a stage is about to write in one request, a large range
// and any in the store's first large page in large pages: taking small pages one fault
// at a time costs several times more.
// Only a hint; nothing happens where the system does not offer it.
void PrefaultForWriting(void* start, std::size_t bytes);

}  // namespace varnolt
