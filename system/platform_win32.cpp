#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <system_error>

#include "files.h"
#include "platform.h"

namespace varnolt {

std::wstring Wide(std::string_view text) {
    if (text.empty()) return {};
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(std::max(length, 0)), L'\0');
    if (length > 0) {
        ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    }
    return wide;
}

std::string Narrow(std::wstring_view wide) {
    if (wide.empty()) return {};
    const int length =
        ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(std::max(length, 0)), '\0');
    if (length > 0) {
        ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), length, nullptr,
                              nullptr);
    }
    return text;
}

}  // namespace varnolt

namespace varnolt::platform {

const int kNotFoundError = ERROR_FILE_NOT_FOUND;  // a missing folder is ERROR_PATH_NOT_FOUND
const int kIsFolderError = 336;                   // ERROR_DIRECTORY_NOT_SUPPORTED, newer than mingw's headers
const int kLockedError = ERROR_SHARING_VIOLATION;

namespace {

HANDLE NativeHandle(const File& file) { return reinterpret_cast<HANDLE>(file.Handle()); }

File FileOf(HANDLE handle) { return File(reinterpret_cast<std::intptr_t>(handle)); }

// A path as the system takes it; a long one made absolute with the \\?\ prefix, which
// lifts the 260-character limit.
std::wstring SystemPath(const std::string& path) {
    std::wstring wide = Wide(path);
    if (wide.size() < MAX_PATH - 12 || wide.starts_with(L"\\\\?\\")) return wide;
    const DWORD length = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (length == 0) return wide;
    std::wstring full(length, L'\0');
    const DWORD written = ::GetFullPathNameW(wide.c_str(), length, full.data(), nullptr);
    if (written == 0 || written >= length) return wide;
    full.resize(written);
    if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

// Opened for no access, only to ask about the file (a folder too), through links.
HANDLE OpenToQuery(const std::string& path) {
    return ::CreateFileW(SystemPath(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

bool InfoOfHandle(HANDLE handle, FileInfo& info, int& error) {
    // Consoles, pipes and devices are no regular files and have no file information.
    if (::GetFileType(handle) != FILE_TYPE_DISK) {
        info = {};
        return true;
    }
    BY_HANDLE_FILE_INFORMATION data{};
    if (!::GetFileInformationByHandle(handle, &data)) {
        error = static_cast<int>(::GetLastError());
        return false;
    }
    const bool folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    const bool readOnly = (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    info.regular = !folder;
    info.folder = folder;
    info.size = static_cast<std::int64_t>((std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow);
    info.permissions = readOnly ? 0444 : 0666;
    return true;
}

class WindowsCategory : public std::error_category {
public:
    // NOLINTNEXTLINE(readability-identifier-naming): the standard names them
    const char* name() const noexcept override { return "windows"; }
    // NOLINTNEXTLINE(readability-identifier-naming): the standard names them
    std::string message(int error) const override { return ErrorText(error); }
};

}  // namespace

int LastError() { return static_cast<int>(::GetLastError()); }

std::string ErrorText(int error) {
    wchar_t* buffer = nullptr;
    const DWORD length =
        ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                         nullptr, static_cast<DWORD>(error), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    if (length == 0 || buffer == nullptr) return "error " + std::to_string(error);
    std::wstring text(buffer, length);
    ::LocalFree(buffer);
    // The system's texts end in a full stop and a line break; strerror's in neither.
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ')) text.pop_back();
    if (!text.empty() && text.back() == L'.') text.pop_back();
    return Narrow(text);
}

void ThrowError(int error, const std::string& operation) {
    static const WindowsCategory category;
    throw std::system_error(error, category, operation);
}

File::~File() {
    if (handle_ != kClosed) ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

void File::Close(const std::string& operation) {
    const HANDLE handle = reinterpret_cast<HANDLE>(handle_);
    handle_ = kClosed;
    if (!::CloseHandle(handle)) ThrowError(LastError(), operation);
}

void File::Discard() {
    if (handle_ != kClosed) ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
    handle_ = kClosed;
}

// The share mode is the lock: exclusive lets others read, not write, and is refused
// while another program has the file open for writing. Opening never waits.
File OpenForReading(const std::string& path, bool exclusive, int& error) {
    const DWORD share = exclusive ? FILE_SHARE_READ : FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    const HANDLE handle = ::CreateFileW(SystemPath(path).c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) error = LastError();
    return FileOf(handle);
}

bool InfoOf(const File& file, FileInfo& info, int& error) { return InfoOfHandle(NativeHandle(file), info, error); }

bool InfoOf(const std::string& path, FileInfo& info) {
    const File file = FileOf(OpenToQuery(path));
    int error = 0;
    return file.IsOpen() && InfoOfHandle(NativeHandle(file), info, error);
}

bool LockForReading(const File& /*file*/, int& /*error*/) { return true; }

std::int64_t Read(const File& file, void* buffer, std::size_t bytes) {
    DWORD count = 0;
    const auto asked = static_cast<DWORD>(std::min<std::size_t>(bytes, DWORD{1} << 30));
    if (!::ReadFile(NativeHandle(file), buffer, asked, &count, nullptr)) return -1;
    return count;
}

std::int64_t Write(const File& file, const void* bytes, std::size_t count) {
    DWORD written = 0;
    const auto asked = static_cast<DWORD>(std::min<std::size_t>(count, DWORD{1} << 30));
    if (!::WriteFile(NativeHandle(file), bytes, asked, &written, nullptr)) return -1;
    return written;
}

bool IsSameFile(const std::string& a, const std::string& b) {
    const File first = FileOf(OpenToQuery(a));
    const File second = FileOf(OpenToQuery(b));
    BY_HANDLE_FILE_INFORMATION one{}, other{};
    return first.IsOpen() && second.IsOpen() && ::GetFileInformationByHandle(NativeHandle(first), &one) &&
           ::GetFileInformationByHandle(NativeHandle(second), &other) &&
           one.dwVolumeSerialNumber == other.dwVolumeSerialNumber && one.nFileIndexHigh == other.nFileIndexHigh &&
           one.nFileIndexLow == other.nFileIndexLow;
}

int ResolveLinks(const std::string& path, std::string& target) {
    target = path;
    const DWORD attributes = ::GetFileAttributesW(SystemPath(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return 0;
    const File file = FileOf(OpenToQuery(path));
    if (!file.IsOpen()) return LastError();  // a link to nothing
    std::wstring final(32768, L'\0');
    const DWORD length = ::GetFinalPathNameByHandleW(NativeHandle(file), final.data(), static_cast<DWORD>(final.size()),
                                                     FILE_NAME_NORMALIZED);
    if (length == 0 || length >= final.size()) return LastError();
    final.resize(length);
    target = Narrow(final);
    return 0;
}

// Opening for writing changes nothing, and meets every refusal a replacement would: the
// read-only attribute, the file's access rules, another program writing it.
int CheckWritable(const std::string& path) {
    const DWORD attributes = ::GetFileAttributesW(SystemPath(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        return ERROR_ACCESS_DENIED;
    }
    const File file = FileOf(::CreateFileW(SystemPath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    return file.IsOpen() ? 0 : LastError();
}

unsigned NewFilePermissions() { return 0666; }

File CreateTemporaryBeside(const std::string& folder, std::string& path, int& error) {
    constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    LARGE_INTEGER counter{};
    ::QueryPerformanceCounter(&counter);
    std::uint64_t state = static_cast<std::uint64_t>(counter.QuadPart) ^
                          (std::uint64_t{::GetCurrentProcessId()} << 32) ^ 0x9E3779B97F4A7C15ULL;
    for (int attempt = 0; attempt < 100; ++attempt) {
        path = folder + ".varnolt-";
        for (int i = 0; i < 6; ++i) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            path += kLetters[state % (sizeof kLetters - 1)];
        }
        // Shared with nobody: no second writer gets at it before it is in place.
        const HANDLE handle = ::CreateFileW(SystemPath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                            FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) return FileOf(handle);
        error = LastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return {};
    }
    return {};
}

// A new file takes the folder's access rules; a read-only output was refused before.
void SetPermissions(const File& /*file*/, unsigned /*permissions*/) {}

int RenameOver(const std::string& from, const std::string& to) {
    return ::MoveFileExW(SystemPath(from).c_str(), SystemPath(to).c_str(), MOVEFILE_REPLACE_EXISTING) ? 0 : LastError();
}

void Remove(const std::string& path) { ::DeleteFileW(SystemPath(path).c_str()); }

std::string ProgramFolder() {
    std::wstring self(32768, L'\0');
    const DWORD length = ::GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
    if (length == 0 || length >= self.size()) return {};
    self.resize(length);
    const std::string path = Narrow(self);
    const auto separator = path.find_last_of("\\/");
    return separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
}

// Reserves a span a boundary longer, gives it back and takes the aligned block inside it;
// another thread may take the place meanwhile, so it tries again.
void* ReserveAligned(std::size_t bytes, std::size_t alignment) {
    for (int attempt = 0; attempt < 16; ++attempt) {
        void* span = ::VirtualAlloc(nullptr, bytes + alignment, MEM_RESERVE, PAGE_NOACCESS);
        if (span == nullptr) return nullptr;
        const auto start = (reinterpret_cast<std::uintptr_t>(span) + alignment - 1) & ~(alignment - 1);
        ::VirtualFree(span, 0, MEM_RELEASE);
        void* block = ::VirtualAlloc(reinterpret_cast<void*>(start), bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
        if (block != nullptr) return block;
    }
    return nullptr;
}

void ReleaseAligned(void* start, std::size_t /*bytes*/) { ::VirtualFree(start, 0, MEM_RELEASE); }

// Large pages need a privilege few accounts hold, and committed pages are zeroed on first
// touch anyway: nothing to ask for.
void PrefaultForWriting(void* /*start*/, std::size_t /*bytes*/, std::size_t /*largePageBytes*/) {}

}  // namespace varnolt::platform
