#include "analysisfile.h"

#include <cstring>

#include "paths.h"
#include "platform.h"
#include "translation.h"
#include "worktables.h"

namespace varnolt {

namespace {

bool IsFolder(const std::string& path) {
    platform::FileInfo info;
    return platform::InfoOf(path.empty() ? "." : path, info) && info.folder;
}

// A pool block for an image of length bytes and its tail, touched before it is written;
// null when there is no memory for it.
std::uint8_t* AllocateImage(std::int32_t length, std::int32_t tailBytes) {
    auto* block = static_cast<std::uint8_t*>(PoolAlloc(length + tailBytes));
    if (block != nullptr)
        PrefaultForWriting(block, static_cast<std::size_t>(length) + static_cast<std::size_t>(tailBytes));
    return block;
}

}  // namespace

Outcome LoadAnalysisFile(const std::string& path, std::int32_t tailBytes, std::uint8_t*& block, std::int32_t& length) {
    // A NUL would silently cut the name short and open some other file.
    if (path.find('\0') != std::string::npos) return {OutcomeKind::CannotOpen};

    // Not even opened when it is no regular file: opening a device can have effects.
    platform::FileInfo info;
    if (platform::InfoOf(path, info) && !info.regular) {
        return {OutcomeKind::CannotOpen, 0, info.folder ? platform::kIsFolderError : 0};
    }

    // Never waits for a FIFO's writer (one may appear after the check).
    int error = 0;
    platform::File file = platform::OpenForReading(path, true, error);
    if (!file.IsOpen()) {
        // "Not found" only when the folder exists; a missing folder is an open failure.
        if (error == platform::kNotFoundError && IsFolder(FolderOf(path))) return {OutcomeKind::FileNotFound};
        return {OutcomeKind::CannotOpen, 0, error};
    }

    if (!platform::InfoOf(file, info, error)) {
        platform::ThrowError(error, Translate("cannot query the size of the analysis file"));
    }
    if (!info.regular) return {OutcomeKind::CannotOpen};
    // Stands in for opening without sharing: a file another process holds locked is
    // refused, and nobody who asks gets it while we read.
    if (!platform::LockForReading(file, error)) return {OutcomeKind::CannotOpen, 0, error};
    // Decided from the size alone, so a huge (or sparse) file is never read.
    if (info.size > kMaxFileBytes) return {OutcomeKind::TooMuchData};

    const auto fileLength = static_cast<std::int32_t>(info.size);
    length = fileLength;
    block = AllocateImage(fileLength, tailBytes);
    if (block == nullptr) return {OutcomeKind::OutOfMemory};

    std::int32_t bytesRead = 0;
    while (bytesRead < fileLength) {
        const std::int64_t n =
            platform::Read(file, block + bytesRead, static_cast<std::size_t>(fileLength - bytesRead));
        if (n < 0) {
            const int readError = platform::LastError();
            platform::ThrowError(readError, Translate("cannot read the analysis file"));
        }
        if (n == 0) break;  // the file shrank since its size was taken
        bytesRead += static_cast<std::int32_t>(n);
    }
    const Outcome outcome{bytesRead == fileLength ? OutcomeKind::Done : OutcomeKind::ReadError};
    file.Close(Translate("cannot close the analysis file"));
    std::memset(block + fileLength, 0, static_cast<std::size_t>(tailBytes));
    return outcome;
}

Outcome CopyAnalysisBytes(AnalysisBytes bytes, std::int32_t tailBytes, std::uint8_t*& block, std::int32_t& length) {
    if (bytes.size() > static_cast<std::uint64_t>(kMaxFileBytes)) return {OutcomeKind::TooMuchData};
    const auto byteCount = static_cast<std::int32_t>(bytes.size());
    length = byteCount;
    block = AllocateImage(byteCount, tailBytes);
    if (block == nullptr) return {OutcomeKind::OutOfMemory};
    // An empty span may have no data pointer at all.
    if (!bytes.empty()) std::memcpy(block, bytes.data(), bytes.size());
    std::memset(block + byteCount, 0, static_cast<std::size_t>(tailBytes));
    return {OutcomeKind::Done};
}

}  // namespace varnolt
