// A program text file as every command reads it: a piece at a time, up to one limit, and
// what keeps it from being read told in one set of words.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace varnolt::msx {

// No program text is anywhere near this: the largest the converter writes is under 900 KB.
// A larger file is not read.
inline constexpr std::size_t kLargestProgramText = std::size_t{16} << 20;

// Hands the bytes of the program text at path to consume, a piece at a time. Returns why
// the file could not be read whole, in the user's language: what the system said, "not a
// regular file" (a FIFO is not waited on), that it is larger than kLargestProgramText, or
// that it shrank while it was read; empty when it was read whole.
std::string ReadProgramFile(const std::string& path, const std::function<void(std::string_view piece)>& consume);

}  // namespace varnolt::msx
