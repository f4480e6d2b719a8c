// The file operations every command shares: a regular file read a piece at a time, and
// an output written whole or not at all. A failure of the operating system after a
// successful open leaves as std::system_error, the operation and the system's reason.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "outcome.h"

namespace varnolt {

// Both paths name one existing file (also through links).
bool IsSameFile(const std::string& a, const std::string& b);

// Something, of any kind, is at the path.
bool PathExists(const std::string& path);

// The folder of the running program, with its separator at the end; empty when unknown.
std::string ProgramFolder();

#ifdef _WIN32
// Names and texts are UTF-8 inside, UTF-16 at Windows' calls: a name in any script survives.
std::wstring Wide(std::string_view text);
std::string Narrow(std::wstring_view wide);
#endif

// The system's reason for an error code a file operation reported, in the user's language.
std::string SystemErrorText(int error);

enum class FileReadProblem : std::uint8_t {
    None,
    CannotOpen,  // the system's error says why
    NotRegular,  // a folder, FIFO or device: never waited on, never read
    TooLarge,    // larger than the caller's limit: refused from its size, not read
    CannotRead,  // the system's error says why
    Shrank,      // fewer bytes came than the file held when it was opened
};

struct FileReadResult {
    FileReadProblem problem = FileReadProblem::None;
    int error = 0;  // the system's, for CannotOpen and CannotRead
};

// Hands the bytes of a regular file to consume, a piece at a time from one small buffer
// (in a fresh process, fresh memory for a whole file costs more at first touch than most
// work done on it). Opening never waits for a FIFO's writer.
FileReadResult ReadRegularFile(const std::string& path, std::size_t largestBytes,
                               const std::function<void(std::string_view piece)>& consume);

// Writes the bytes to a temporary file beside outputPath and renames it over outputPath
// once all of it is written, so a failure never leaves a partial or damaged output.
// CannotCreate when the output cannot be made or put in place; contents names what is
// written in the error of a failed write or close.
Outcome WriteFileAtomically(std::string_view bytes, const std::string& outputPath, std::string_view contents);

// The same for an output made a piece at a time: produce hands each piece, in order, to
// write, which writes it at once (a long output need never be in memory whole). Whatever
// produce throws, a failed write included, removes what was written and passes on: the
// previous output is left as it was.
using WriteFunction = std::function<void(std::string_view piece)>;
using ProduceFunction = std::function<void(const WriteFunction& write)>;
Outcome WriteFileAtomically(const ProduceFunction& produce, const std::string& outputPath, std::string_view contents);

}  // namespace varnolt
