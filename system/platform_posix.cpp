/*
 * Carries out platform.h's requests with POSIX calls. A File holds a plain descriptor, errors are
 * errno values, and ErrorText and ThrowError word them through strerror and the system category.
 * The atomic write is split into separate calls: ResolveLinks, CheckWritable,
 * CreateTemporaryBeside, SetPermissions and RenameOver. ReserveAligned and PrefaultForWriting
 * prepare large aligned blocks; the prefault does nothing where madvise lacks MADV_POPULATE_WRITE.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "platform.h"

namespace varnolt::platform {

const int kNotFoundError = ENOENT;
const int kIsFolderError = EISDIR;
// This is what flock sets when LOCK_NB finds the lock already held, so LockForReading can report
// it unchanged.
const int kLockedError = EWOULDBLOCK;

namespace {

int Descriptor(const File& file) { return static_cast<int>(file.Handle()); }

FileInfo InfoFromStatus(const struct stat& status) {
    // Only the rwx bits of st_mode are kept, so a regular file's 0100644 gives 0644.
    return {S_ISREG(status.st_mode), S_ISDIR(status.st_mode), static_cast<std::int64_t>(status.st_size),
            static_cast<unsigned>(status.st_mode & 0777)};
}

}  // namespace

int LastError() { return errno; }

std::string ErrorText(int error) { return std::strerror(error); }

void ThrowError(int error, const std::string& operation) {
    throw std::system_error(error, std::system_category(), operation);
}

File::~File() {
    if (handle_ != kClosed) ::close(static_cast<int>(handle_));
}

void File::Close(const std::string& operation) {
    const int fd = static_cast<int>(handle_);
    // The handle is cleared before close, so the destructor never closes it again, even when this
    // throws.
    handle_ = kClosed;
    if (::close(fd) != 0) ThrowError(errno, operation);
}

void File::Discard() {
    if (handle_ != kClosed) ::close(static_cast<int>(handle_));
    handle_ = kClosed;
}

File OpenForReading(const std::string& path, bool /*exclusive: a lock of its own, LockForReading*/, int& error) {
    // O_NONBLOCK: opening a FIFO must not wait for a writer; regular files read the same
    // either way.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    // On failure the File holds -1, which is kClosed, so IsOpen is false.
    if (fd < 0) error = errno;
    return File(fd);
}

bool InfoOf(const File& file, FileInfo& info, int& error) {
    struct stat status {};
    if (::fstat(Descriptor(file), &status) != 0) {
        error = errno;
        return false;
    }
    info = InfoFromStatus(status);
    return true;
}

bool InfoOf(const std::string& path, FileInfo& info) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return false;
    info = InfoFromStatus(status);
    return true;
}

// An advisory lock stands in for opening without sharing.
bool LockForReading(const File& file, int& error) {
    // Any other flock failure still returns true: only another holder of the lock refuses.
    if (::flock(Descriptor(file), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        error = kLockedError;
        return false;
    }
    return true;
}

std::int64_t Read(const File& file, void* buffer, std::size_t bytes) {
    for (;;) {
        const ssize_t count = ::read(Descriptor(file), buffer, bytes);
        // Only EINTR is retried. A short count is returned as it is, for the caller to loop on.
        if (count < 0 && errno == EINTR) continue;
        return count;
    }
}

std::int64_t Write(const File& file, const void* bytes, std::size_t count) {
    for (;;) {
        const ssize_t written = ::write(Descriptor(file), bytes, count);
        if (written < 0 && errno == EINTR) continue;
        return written;
    }
}

bool IsSameFile(const std::string& a, const std::string& b) {
    struct stat first {
    }, second{};
    // Equal device and inode numbers mean one file. stat follows links, and either path failing
    // gives false.
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

int ResolveLinks(const std::string& path, std::string& target) {
    target = path;
    struct stat status {};
    // lstat sees the link itself. A plain file or a missing path returns 0 with target left as
    // path.
    if (::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
        char* resolved = ::realpath(path.c_str(), nullptr);
        if (resolved == nullptr) return errno;
        target = resolved;
        std::free(resolved);
    }
    return 0;
}

int CheckWritable(const std::string& path) {
    // AT_EACCESS checks with the effective user and group, the ones the write itself uses.
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0 ? errno : 0;
}

unsigned NewFilePermissions() {
    // umask is read only by setting it, so it is put back at once. With a mask of 022, 0666 gives
    // 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

File CreateTemporaryBeside(const std::string& folder, std::string& path, int& error) {
    path = folder + ".varnolt-XXXXXX";
    // mkostemp replaces the six X in path's own buffer, so path ends up naming the created file.
    const int fd = ::mkostemp(path.data(), O_CLOEXEC);
    if (fd < 0) error = errno;
    return File(fd);
}

void SetPermissions(const File& file, unsigned permissions) {
    ::fchmod(Descriptor(file), static_cast<mode_t>(permissions));
}

int RenameOver(const std::string& from, const std::string& to) {
    return ::rename(from.c_str(), to.c_str()) != 0 ? errno : 0;
}

void Remove(const std::string& path) { ::unlink(path.c_str()); }

std::string ProgramFolder() {
    char self[4096];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return {};
    const std::string path(self, static_cast<std::size_t>(length));
    // With no slash, rfind gives npos, npos + 1 wraps to 0, and the result is empty.
    return path.substr(0, path.rfind('/') + 1);
}

// A mapping the system places anywhere would share its first and last large page with
// its neighbours: one of a large page more is made, and its ends outside the aligned
// block given back.
void* ReserveAligned(std::size_t bytes, std::size_t alignment) {
    const std::size_t spanBytes = bytes + alignment;
    void* span = ::mmap(nullptr, spanBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (span == MAP_FAILED) return nullptr;
    const auto spanStart = reinterpret_cast<std::uintptr_t>(span);
    // Rounds up to a multiple of a power-of-two alignment. A span at 0x7f0000101000 with 0x200000
    // gives 0x7f0000200000.
    const auto start = (spanStart + alignment - 1) & ~(alignment - 1);
    if (start > spanStart) ::munmap(span, start - spanStart);
    const std::uintptr_t tail = start + bytes;
    // After both trims, exactly bytes stay mapped at start, which ReleaseAligned unmaps with the
    // same count.
    if (spanStart + spanBytes > tail) ::munmap(reinterpret_cast<void*>(tail), spanStart + spanBytes - tail);
    return reinterpret_cast<void*>(start);
}

void ReleaseAligned(void* start, std::size_t bytes) { ::munmap(start, bytes); }

void PrefaultForWriting(void* start, std::size_t bytes, std::size_t largePageBytes) {
#ifdef MADV_POPULATE_WRITE
    if (bytes == 0) return;
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    // madvise needs a page-aligned start, so the range begins at the page that holds start.
    const auto first = reinterpret_cast<std::uintptr_t>(start) & ~(page - 1);
    const auto end = reinterpret_cast<std::uintptr_t>(start) + bytes;
#ifdef MADV_HUGEPAGE
    // Large tables and large pool blocks start large pages of their own, and the small
    // tables that share the first one gain from it as well: the rounded range is theirs.
    if (largePageBytes != 0) {
        const auto largeFirst = reinterpret_cast<std::uintptr_t>(start) & ~(largePageBytes - 1);
        // With 2 MiB large pages, the range 0x1ff000 to 0x401000 is advised from 0x0 to 0x600000.
        const std::uintptr_t largeEnd = (end + largePageBytes - 1) & ~(largePageBytes - 1);
        ::madvise(reinterpret_cast<void*>(largeFirst), largeEnd - largeFirst, MADV_HUGEPAGE);
    }
#else
    (void)largePageBytes;
#endif
    ::madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
#else
    (void)start;
    (void)bytes;
    (void)largePageBytes;
#endif
}

}  // namespace varnolt::platform
