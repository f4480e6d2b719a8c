#include "files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "paths.h"
#include "translation.h"

namespace varnolt {

namespace {

mode_t CurrentUmask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

}  // namespace

FileDescriptor::~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
}

void FileDescriptor::Close(const std::string& operation) {
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) ThrowOsError(operation);
}

void ThrowOsError(const std::string& operation) { throw std::system_error(errno, std::system_category(), operation); }

bool IsSameFile(const std::string& a, const std::string& b) {
    struct stat first {
    }, second{};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

FileReadResult ReadRegularFile(const std::string& path, std::size_t largestBytes,
                               const std::function<void(std::string_view piece)>& consume) {
    // Non-blocking, so that opening a FIFO does not wait for a writer; regular files
    // read the same either way.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return {FileReadProblem::CannotOpen, errno};
    FileDescriptor file(fd);
    struct stat status {};
    if (::fstat(file.Get(), &status) != 0) return {FileReadProblem::CannotRead, errno};
    if (!S_ISREG(status.st_mode)) return {FileReadProblem::NotRegular};
    if (static_cast<std::size_t>(status.st_size) > largestBytes) return {FileReadProblem::TooLarge};

    char buffer[16384];
    auto remaining = static_cast<std::size_t>(status.st_size);  // what it held when opened
    while (remaining > 0) {
        const ssize_t count = ::read(file.Get(), buffer, std::min(sizeof buffer, remaining));
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return {FileReadProblem::CannotRead, errno};
        if (count == 0) return {FileReadProblem::Shrank};
        consume(std::string_view(buffer, static_cast<std::size_t>(count)));
        remaining -= static_cast<std::size_t>(count);
    }
    return {};
}

Outcome WriteFileAtomically(std::string_view bytes, const std::string& outputPath, std::string_view contents) {
    if (outputPath.find('\0') != std::string::npos) return {OutcomeKind::CannotCreate};

    // Through a symbolic link to the file it names, as an ordinary open would write.
    std::string target = outputPath;
    struct stat status {};
    if (::lstat(target.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
        char* resolved = ::realpath(target.c_str(), nullptr);
        if (resolved == nullptr) return {OutcomeKind::CannotCreate, 0, errno};
        target = resolved;
        std::free(resolved);
    }
    mode_t mode = 0666 & ~CurrentUmask();
    if (::stat(target.c_str(), &status) == 0) {
        // A file we may not write is not replaced either, though the folder would allow it.
        if (!S_ISREG(status.st_mode)) return {OutcomeKind::CannotCreate, 0, S_ISDIR(status.st_mode) ? EISDIR : 0};
        if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return {OutcomeKind::CannotCreate, 0, errno};
        mode = status.st_mode & 0777;  // replacing a file keeps its permissions, not set-id bits
    }

    // Written beside the target and renamed over it only when complete: the previous
    // output survives any failure, and no reader ever sees half a program.
    std::string temporaryPath = FolderOf(target) + ".varnolt-XXXXXX";
    const int fd = ::mkostemp(temporaryPath.data(), O_CLOEXEC);
    if (fd < 0) return {OutcomeKind::CannotCreate, 0, errno};
    FileDescriptor file(fd);
    struct RemoveUnlessKept {
        const std::string& path;
        bool keep = false;
        ~RemoveUnlessKept() {
            if (!keep) ::unlink(path.c_str());
        }
    } temporary{temporaryPath};

    ::fchmod(file.Get(), mode);
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(file.Get(), bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            ThrowOsError(Format("cannot write %1", {Translate(std::string(contents).c_str())}));
        }
        written += static_cast<std::size_t>(n);
    }
    file.Close(Format("cannot close %1", {Translate(std::string(contents).c_str())}));
    // Refused only by the folder's rules (a sticky folder, another owner): the output
    // cannot be put in place, which is what the message says; the temporary file goes.
    if (::rename(temporaryPath.c_str(), target.c_str()) != 0) return {OutcomeKind::CannotCreate, 0, errno};
    temporary.keep = true;
    return {OutcomeKind::Done};
}

}  // namespace varnolt
