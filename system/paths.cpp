#include "paths.h"

namespace varnolt {

namespace {

bool EndsWithIgnoringAsciiCase(std::string_view text, std::string_view ending) {
    if (text.size() < ending.size()) return false;
    const std::string_view tail = text.substr(text.size() - ending.size());
    for (std::size_t i = 0; i < ending.size(); ++i) {
        const char c = tail[i];
        const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        if (lower != ending[i]) return false;
    }
    return true;
}

}  // namespace

std::string TrimPathText(std::string_view pathText) {
    // Trail bytes of double-byte characters are never white space, so this cannot cut one.
    std::size_t end = pathText.size();
    while (end > 0 && IsSingleByteWhiteSpace(pathText[end - 1])) --end;
    return std::string(pathText.substr(0, end));
}

bool NamesADatFile(std::string_view path) { return EndsWithIgnoringAsciiCase(path, "dat"); }

std::string OutputPathFor(const std::string& path, std::string_view extension) {
    const std::string_view kept =
        EndsWithIgnoringAsciiCase(path, ".dat") ? std::string_view(path).substr(0, path.size() - 4) : path;
    // Cutting four bytes off "mydat" would name another file, possibly in another folder.
    return std::string(kept) + std::string(extension);
}

std::string FolderOf(const std::string& path) {
    const auto slash = path.find_last_of(kPathSeparators);
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string BaseNameOf(const std::string& path) {
    const auto slash = path.find_last_of(kPathSeparators);
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ReplacedExtension(const std::string& path, const std::string& extension) {
    const std::size_t slash = path.find_last_of(kPathSeparators);
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = path.rfind('.');
    // A leading dot starts a hidden name, not an extension.
    if (dot == std::string::npos || dot <= nameStart) return path + extension;
    return path.substr(0, dot) + extension;
}

}  // namespace varnolt
