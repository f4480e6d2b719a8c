#include "files.h"

#include <algorithm>
#include <string>

#include "paths.h"
#include "platform.h"
#include "translation.h"

namespace varnolt {

bool IsSameFile(const std::string& a, const std::string& b) { return platform::IsSameFile(a, b); }

bool PathExists(const std::string& path) {
    platform::FileInfo info;
    return platform::InfoOf(path, info);
}

std::string ProgramFolder() { return platform::ProgramFolder(); }

std::string SystemErrorText(int error) { return platform::ErrorText(error); }

FileReadResult ReadRegularFile(const std::string& path, std::size_t largestBytes,
                               const std::function<void(std::string_view piece)>& consume) {
    int error = 0;
    const platform::File file = platform::OpenForReading(path, false, error);
    if (!file.IsOpen()) return {FileReadProblem::CannotOpen, error};
    platform::FileInfo info;
    if (!platform::InfoOf(file, info, error)) return {FileReadProblem::CannotRead, error};
    if (!info.regular) return {FileReadProblem::NotRegular};
    if (static_cast<std::size_t>(info.size) > largestBytes) return {FileReadProblem::TooLarge};

    char buffer[16384];
    auto remaining = static_cast<std::size_t>(info.size);  // what it held when opened
    while (remaining > 0) {
        const std::int64_t count = platform::Read(file, buffer, std::min(sizeof buffer, remaining));
        if (count < 0) return {FileReadProblem::CannotRead, platform::LastError()};
        if (count == 0) return {FileReadProblem::Shrank};
        consume(std::string_view(buffer, static_cast<std::size_t>(count)));
        remaining -= static_cast<std::size_t>(count);
    }
    return {};
}

Outcome WriteFileAtomically(std::string_view bytes, const std::string& outputPath, std::string_view contents) {
    return WriteFileAtomically([&](const WriteFunction& write) { write(bytes); }, outputPath, contents);
}

Outcome WriteFileAtomically(const ProduceFunction& produce, const std::string& outputPath, std::string_view contents) {
    if (outputPath.find('\0') != std::string::npos) return {OutcomeKind::CannotCreate};

    // Through a symbolic link to the file it names, as an ordinary open would write.
    std::string target;
    if (const int error = platform::ResolveLinks(outputPath, target); error != 0) {
        return {OutcomeKind::CannotCreate, 0, error};
    }
    unsigned permissions = platform::NewFilePermissions();
    if (platform::FileInfo info; platform::InfoOf(target, info)) {
        // A file we may not write is not replaced either, though the folder would allow it.
        if (!info.regular) return {OutcomeKind::CannotCreate, 0, info.folder ? platform::kIsFolderError : 0};
        if (const int error = platform::CheckWritable(target); error != 0) return {OutcomeKind::CannotCreate, 0, error};
        permissions = info.permissions;  // replacing a file keeps its permissions, not set-id bits
    }

    // Written beside the target and renamed over it only when complete: the previous
    // output survives any failure, and no reader ever sees half a program.
    std::string temporaryPath;
    int error = 0;
    platform::File file = platform::CreateTemporaryBeside(FolderOf(target), temporaryPath, error);
    if (!file.IsOpen()) return {OutcomeKind::CannotCreate, 0, error};
    // Closed before it is removed: a system may refuse to remove an open file.
    struct RemoveUnlessKept {
        platform::File& file;
        const std::string& path;
        bool keep = false;
        ~RemoveUnlessKept() {
            if (keep) return;
            file.Discard();
            platform::Remove(path);
        }
    } temporary{file, temporaryPath};

    platform::SetPermissions(file, permissions);
    produce([&](std::string_view piece) {
        std::size_t written = 0;
        while (written < piece.size()) {
            const std::int64_t n = platform::Write(file, piece.data() + written, piece.size() - written);
            if (n < 0) {
                const int writeError = platform::LastError();
                platform::ThrowError(writeError, Format("cannot write %1", {Translate(std::string(contents).c_str())}));
            }
            written += static_cast<std::size_t>(n);
        }
    });
    file.Close(Format("cannot close %1", {Translate(std::string(contents).c_str())}));
    // Refused only by the folder's rules (a sticky folder, another owner): the output
    // cannot be put in place, which is what the message says; the temporary file goes.
    if (const int renameError = platform::RenameOver(temporaryPath, target); renameError != 0) {
        return {OutcomeKind::CannotCreate, 0, renameError};
    }
    temporary.keep = true;
    return {OutcomeKind::Done};
}

}  // namespace varnolt
