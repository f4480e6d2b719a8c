/*
 * Keeps one process-wide translator, null at the start so Translate returns the English unchanged.
 * Format translates first, then FillIn puts the values at %1 to %9, in whatever order the
 * translation places them.
 */
#include "translation.h"

namespace varnolt {

namespace {

Translator translator = nullptr;

}  // namespace

void SetTranslator(Translator translate) { translator = translate; }

std::string Translate(const char* english) { return translator ? translator(english) : std::string(english); }

std::string FillIn(std::string_view pattern, std::initializer_list<std::string_view> values) {
    std::string text;
    text.reserve(pattern.size());
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char next = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
        // A next below '1' wraps to a huge index but fails the digit test. "%3" with two values
        // fails the size test, so both characters are copied as they stand.
        const auto index = static_cast<std::size_t>(next - '1');
        if (pattern[i] == '%' && next >= '1' && next <= '9' && index < values.size()) {
            text += *(values.begin() + index);
            ++i;
        } else {
            text += pattern[i];
        }
    }
    return text;
}

std::string Format(const char* english, std::initializer_list<std::string_view> values) {
    return FillIn(Translate(english), values);
}

}  // namespace varnolt
