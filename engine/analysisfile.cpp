#include "analysisfile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "files.h"
#include "paths.h"
#include "translation.h"
#include "worktables.h"

namespace varnolt {

namespace {

bool IsFolder(const std::string& path) {
    struct stat status {};
    return ::stat(path.empty() ? "." : path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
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
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
        return {OutcomeKind::CannotOpen, 0, S_ISDIR(status.st_mode) ? EISDIR : 0};
    }

    // O_NONBLOCK: opening a FIFO must not wait for a writer (it may appear after the check).
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        // "Not found" only when the folder exists; a missing folder is an open failure.
        if (error == ENOENT && IsFolder(FolderOf(path))) return {OutcomeKind::FileNotFound};
        return {OutcomeKind::CannotOpen, 0, error};
    }
    FileDescriptor file(fd);

    if (::fstat(file.Get(), &status) != 0) ThrowOsError(Translate("cannot query the size of the analysis file"));
    if (!S_ISREG(status.st_mode)) return {OutcomeKind::CannotOpen};
    // Stands in for opening without sharing: a file another process holds locked is
    // refused, and nobody who asks gets it while we read.
    if (::flock(file.Get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        return {OutcomeKind::CannotOpen, 0, EWOULDBLOCK};
    }
    // Decided from the size alone, so a huge (or sparse) file is never read.
    if (status.st_size > kMaxFileBytes) return {OutcomeKind::TooMuchData};

    const auto fileLength = static_cast<std::int32_t>(status.st_size);
    length = fileLength;
    block = AllocateImage(fileLength, tailBytes);
    if (block == nullptr) return {OutcomeKind::OutOfMemory};

    std::int32_t bytesRead = 0;
    while (bytesRead < fileLength) {
        const ssize_t n = ::read(file.Get(), block + bytesRead, static_cast<std::size_t>(fileLength - bytesRead));
        if (n < 0) {
            if (errno == EINTR) continue;
            ThrowOsError(Translate("cannot read the analysis file"));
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
