// What the engine asks of the operating system, in one place: files opened, read and
// written, the atomic write's steps, the folder of the running program, and memory in
// large pages. platform_posix.cpp and platform_win32.cpp implement it; the engine's own
// header, no caller's. An error is the system's code (errno, or GetLastError on Windows),
// which ErrorText says in words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace varnolt::platform {

// The codes the engine reports itself, in the system's numbering.
extern const int kNotFoundError;  // the file is missing (its folder may be too)
extern const int kIsFolderError;  // a folder where a file is wanted
extern const int kLockedError;    // another program holds the file

// The code of the last failure of a call into the system.
int LastError();

// The system's reason for a code, in the user's language.
std::string ErrorText(int error);

// Throws std::system_error for the code, naming the operation that failed.
[[noreturn]] void ThrowError(int error, const std::string& operation);

// An open file; closes on every way out. Close() reports a failing close, the destructor
// cannot.
class File {
public:
    File() = default;
    explicit File(std::intptr_t handle) : handle_(handle) {}
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File();
    bool IsOpen() const { return handle_ != kClosed; }
    std::intptr_t Handle() const { return handle_; }
    // Throws std::system_error naming operation when the close fails.
    void Close(const std::string& operation);
    // Closes, ignoring a failure: for a file about to be removed.
    void Discard();

private:
    static constexpr std::intptr_t kClosed = -1;  // no descriptor, INVALID_HANDLE_VALUE
    std::intptr_t handle_ = kClosed;
};

struct FileInfo {
    bool regular = false;
    bool folder = false;
    std::int64_t size = 0;
    unsigned permissions = 0;  // the POSIX permission bits (rwx for owner, group, others)
};

// Opens for reading without ever waiting (for a FIFO's writer, say). exclusive: other
// programs may read it meanwhile, not write it; a file open for writing is refused. On
// error, the closed file and error set.
File OpenForReading(const std::string& path, bool exclusive, int& error);

// Of an open file, and of a path (through links); false with error set on failure.
bool InfoOf(const File& file, FileInfo& info, int& error);
bool InfoOf(const std::string& path, FileInfo& info);

// Holds the file against other programs that ask for it while it is read. False, with
// error kLockedError, only when another holds it; a system without such locks always
// succeeds (its open was exclusive already).
bool LockForReading(const File& file, int& error);

// Reads or writes up to bytes, retrying interrupted calls: the count done, 0 at the end
// of a file, -1 on failure (LastError says why).
std::int64_t Read(const File& file, void* buffer, std::size_t bytes);
std::int64_t Write(const File& file, const void* bytes, std::size_t count);

// Both paths name one existing file (also through links).
bool IsSameFile(const std::string& a, const std::string& b);

// The atomic write's steps. The file a path names through symbolic links (itself where it
// is none), or its error.
int ResolveLinks(const std::string& path, std::string& target);
// 0 when this program may write the existing file, else the error it would meet.
int CheckWritable(const std::string& path);
// The permissions a new file gets.
unsigned NewFilePermissions();
// A new temporary file in folder (with its separator at the end, or empty for the current
// one), open for writing and for nobody else; path is set to its name.
File CreateTemporaryBeside(const std::string& folder, std::string& path, int& error);
// Sets the permission bits where the system has them; a failure only leaves the file's own.
void SetPermissions(const File& file, unsigned permissions);
// Puts the closed file from in place of to, replacing it; 0 or the error.
int RenameOver(const std::string& from, const std::string& to);
void Remove(const std::string& path);

// The folder of the running program, with its separator at the end; empty when unknown.
std::string ProgramFolder();

// Memory of its own for a large block: bytes (whole large pages) starting on a boundary
// of alignment, or null. Given back by ReleaseAligned with the same bytes.
void* ReserveAligned(std::size_t bytes, std::size_t alignment);
void ReleaseAligned(void* start, std::size_t bytes);

// Maps the pages of a range about to be written in one request, in large pages of
// largePageBytes where it is non-zero; nothing where the system has no such request.
void PrefaultForWriting(void* start, std::size_t bytes, std::size_t largePageBytes);

}  // namespace varnolt::platform
