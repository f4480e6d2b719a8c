// How a conversion (or a step of one) ended, as a value; the text a user reads is made
// from it at the edge, by OutcomeText.
#pragma once

#include <cstdint>
#include <string>

#include "translation.h"

namespace varnolt {

enum class OutcomeKind : std::uint8_t {
    Done,
    VolumeOutOfRange,  // the volume is not a number from 20 to 200
    NotADatFile,       // the name does not end in "dat"
    FileNotFound,
    CannotOpen,  // a missing folder, no permission, not a regular file, locked
    OutOfMemory,
    ReadError,          // the file shrank while it was read
    NoData,             // shorter than one record
    TooMuchData,        // more records than the tables hold
    FrameRateMismatch,  // the file states another frame rate than the one chosen
    CannotCreate,       // the output cannot be created or put in place
};

struct Outcome {
    OutcomeKind kind = OutcomeKind::Done;
    std::int32_t fileFrameRate = 0;  // what the file states, for FrameRateMismatch
    // The system's error code (errno, or GetLastError on Windows) where it refused
    // (CannotOpen, CannotCreate); 0 where the refusal is the engine's own (a name with a NUL,
    // not a regular file). No part of the outcome's identity: two outcomes are equal
    // whatever the system said.
    int systemError = 0;

    bool Succeeded() const { return kind == OutcomeKind::Done; }
    bool operator==(const Outcome& other) const { return kind == other.kind && fileFrameRate == other.fileFrameRate; }
};

// The text of the outcome in the user's language: in Japanese the dialog's text as it has
// always been, byte for byte.
std::string OutcomeText(const Outcome& outcome);

// The dialog shows the two checks of its fields with a warning icon, the rest plainly.
bool IsInputWarning(const Outcome& outcome);

}  // namespace varnolt
