#include "basiclexer.h"

#include <algorithm>

namespace varnolt::msx {

namespace {

char ToUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

std::string_view TrimSpaces(std::string_view text) {
    std::size_t start = 0;
    SkipSpaces(text, start);
    std::size_t end = text.size();
    while (end > start && text[end - 1] == ' ') --end;
    return text.substr(start, end - start);
}

std::optional<std::string_view> AfterKeyword(std::string_view text, std::string_view keyword) {
    if (text.size() < keyword.size()) return std::nullopt;
    for (std::size_t i = 0; i < keyword.size(); ++i) {
        if (ToUpper(text[i]) != keyword[i]) return std::nullopt;
    }
    return text.substr(keyword.size());
}

void SplitStatements(std::string_view text, std::vector<std::string_view>& statements) {
    statements.clear();
    std::size_t start = 0;
    while (true) {
        std::size_t first = start;
        SkipSpaces(text, first);
        if (first < text.size() && (text[first] == '\'' || AfterKeyword(text.substr(first), "REM"))) return;
        std::size_t end = start;
        while (end < text.size() && text[end] != ':' && text[end] != '\'') {
            if (text[end] == '"') {
                end = text.find('"', end + 1);  // a string is passed over whole
                if (end == std::string_view::npos) end = text.size();
            }
            ++end;
        }
        end = std::min(end, text.size());
        statements.push_back(text.substr(start, end - start));
        if (end >= text.size() || text[end] == '\'') return;
        start = end + 1;
    }
}

PlayArgumentReader::Device PlayArgumentReader::ReadDevice(Number& number) {
    if (AtEnd() || text_[position_] != '#') return Device::kNone;
    std::size_t position = position_ + 1;
    SkipSpaces(text_, position);
    number = ReadNumber(text_, position);
    SkipSpaces(text_, position);
    if (!number.Present() || position >= text_.size() || text_[position] != ',') return Device::kUnreadable;
    position_ = position + 1;
    return Device::kRead;
}

bool PlayArgumentReader::ReadArgument(PlayArgument& argument) {
    argument = PlayArgument{};
    SkipSpaces(text_, position_);
    if (AtEnd() || text_[position_] == ',') return true;
    if (text_[position_] != '"') return false;
    const std::size_t close = text_.find('"', position_ + 1);
    const std::size_t end = close == std::string_view::npos ? text_.size() : close;
    argument.quoted = true;
    argument.closed = close != std::string_view::npos;
    argument.string = text_.substr(position_ + 1, end - position_ - 1);
    position_ = argument.closed ? end + 1 : end;
    SkipSpaces(text_, position_);
    return true;
}

bool PlayArgumentReader::ReadComma() {
    if (AtEnd() || text_[position_] != ',') return false;
    ++position_;
    SkipSpaces(text_, position_);
    return true;
}

MmlReading ReadMml(std::string_view text) {
    MmlReading reading;
    MmlReader reader(text);
    for (MmlCommand command; reader.Next(command);) reading.commands.push_back(command);
    reading.unreadableAt = reader.UnreadableAt();
    return reading;
}

}  // namespace varnolt::msx
