// Every text the engine shows to a user, in one place: in English, as the catalogues of
// the other languages (po/ja.po for the command line, the dialog's .ts) know them.
#pragma once

namespace varnolt::messages {

inline constexpr const char* kVolumeOutOfRange = "give the volume in percent, from 20 to 200";
inline constexpr const char* kNotADatFile = "give a .dat file";
inline constexpr const char* kFileNotFound = "no such file";
inline constexpr const char* kCannotOpen = "cannot open the file";
inline constexpr const char* kOutOfMemory = "not enough memory for the file";
inline constexpr const char* kReadError = "read error";
inline constexpr const char* kNoData = "no data";
inline constexpr const char* kTooMuchData = "too much data";
// %d: the frame rate the file states.
inline constexpr const char* kFrameRateMismatch = "the file was made for another frame duration (1/%d s)";
inline constexpr const char* kCannotCreate = "cannot create the file";
inline constexpr const char* kFinished = "done";

}  // namespace varnolt::messages
