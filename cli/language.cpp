#include "language.h"

#include <libintl.h>
#include <unistd.h>

#include <clocale>

#include "outcome.h"

namespace varnolt::cli {

namespace {

constexpr const char* kDomain = "varnolt";

std::string TranslatedText(const char* english) { return Translated(english); }

}  // namespace

void SetUpLanguage() {
    std::setlocale(LC_ALL, "");
    // Numbers stay as the options and the files write them, whatever the locale's comma.
    std::setlocale(LC_NUMERIC, "C");
    const std::string catalogues = ProgramFolder() + "locale";
    bindtextdomain(kDomain, catalogues.c_str());
    bind_textdomain_codeset(kDomain, "UTF-8");
    textdomain(kDomain);
    SetTranslator(TranslatedText);
}

std::string ProgramFolder() {
    char self[4096];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return {};
    const std::string path(self, static_cast<std::size_t>(length));
    return path.substr(0, path.rfind('/') + 1);
}

const char* Translated(const char* english) { return dgettext(kDomain, english); }

std::string Formatted(const char* english, std::initializer_list<std::string_view> values) {
    const std::string_view pattern = Translated(english);
    std::string text;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char next = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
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

}  // namespace varnolt::cli
