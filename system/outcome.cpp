/*
 * Turns an Outcome into the text a user reads. The kind picks its English text from messages.h,
 * Translate gives it in the user's language, and a %d in the result takes the file's stated frame
 * rate. IsInputWarning picks out the two kinds that check the dialog's fields.
 */
#include "outcome.h"

#include <string_view>

#include "messages.h"

namespace varnolt {

namespace {

const char* MessageOf(OutcomeKind kind) {
    switch (kind) {
        case OutcomeKind::Done: return messages::kFinished;
        case OutcomeKind::VolumeOutOfRange: return messages::kVolumeOutOfRange;
        case OutcomeKind::NotADatFile: return messages::kNotADatFile;
        case OutcomeKind::FileNotFound: return messages::kFileNotFound;
        case OutcomeKind::CannotOpen: return messages::kCannotOpen;
        case OutcomeKind::OutOfMemory: return messages::kOutOfMemory;
        case OutcomeKind::ReadError: return messages::kReadError;
        case OutcomeKind::NoData: return messages::kNoData;
        case OutcomeKind::TooMuchData: return messages::kTooMuchData;
        case OutcomeKind::FrameRateMismatch: return messages::kFrameRateMismatch;
        case OutcomeKind::CannotCreate: return messages::kCannotCreate;
    }
    // Reached only for a value that is none of the enumerators.
    return "";
}

}  // namespace

std::string OutcomeText(const Outcome& outcome) {
    std::string text = Translate(MessageOf(outcome.kind));
    // The number goes in after the translation, wherever the language puts it.
    if (const std::size_t mark = text.find("%d"); mark != std::string::npos) {
        // With a file stating 30, "(1/%d s)" becomes "(1/30 s)". Only the first %d is replaced.
        text.replace(mark, 2, std::to_string(outcome.fileFrameRate));
    }
    return text;
}

bool IsInputWarning(const Outcome& outcome) {
    return outcome.kind == OutcomeKind::VolumeOutOfRange || outcome.kind == OutcomeKind::NotADatFile;
}

}  // namespace varnolt
