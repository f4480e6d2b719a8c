#include "language.h"

#include <libintl.h>

#include <clocale>

#include "files.h"
#include "translation.h"

namespace varnolt::cli {

namespace {

constexpr const char* kDomain = "varnolt";

std::string TranslatedText(const char* english) { return Translated(english); }

}  // namespace

void SetUpLanguage(const char* installedCatalogues) {
    std::setlocale(LC_ALL, "");
    // Numbers stay as the options and the files write them, whatever the locale's comma.
    std::setlocale(LC_NUMERIC, "C");
    // The build folder's locale/ is taken only as a folder: installed in /usr/bin, the
    // program sits beside the system's locale program.
    const std::string folder = varnolt::ProgramFolder();
    const std::string catalogues = varnolt::PathExists(folder + "locale/") ? folder + "locale"
                                                                           : folder + installedCatalogues;
    bindtextdomain(kDomain, catalogues.c_str());
    bind_textdomain_codeset(kDomain, "UTF-8");
    textdomain(kDomain);
    SetTranslator(TranslatedText);
}

const char* Translated(const char* english) { return dgettext(kDomain, english); }

}  // namespace varnolt::cli
