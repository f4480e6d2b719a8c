/*
 * Reads a program text file through ReadRegularFile, capped at kLargestProgramText and handed to
 * consume a piece at a time, and turns its problem code into one message in the user's language
 * for each kind of failure; an empty string means the file was read whole.
 */
#include "programfile.h"

#include "files.h"
#include "translation.h"

namespace varnolt::msx {

std::string ReadProgramFile(const std::string& path, const std::function<void(std::string_view piece)>& consume) {
    const FileReadResult read = ReadRegularFile(path, kLargestProgramText, consume);
    switch (read.problem) {
        case FileReadProblem::None: return {};
        case FileReadProblem::CannotOpen: return Format("cannot open: %1", {SystemErrorText(read.error)});
        case FileReadProblem::CannotRead: return Format("cannot read: %1", {SystemErrorText(read.error)});
        case FileReadProblem::NotRegular: return Translate("not a regular file");
        case FileReadProblem::TooLarge:
            // The limit shifted right by 20 gives it in MiB: 16 << 20 becomes 16.
            return Format("larger than %1 MiB, which no program text is", {std::to_string(kLargestProgramText >> 20)});
        case FileReadProblem::Shrank: return Translate("the file shrank while it was read");
    }
    return {};
}

}  // namespace varnolt::msx
