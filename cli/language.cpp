#include "language.h"

#include <libintl.h>
#include <unistd.h>

#include <clocale>

#include "translation.h"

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

}  // namespace varnolt::cli
