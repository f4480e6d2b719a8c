// Windows has no gettext here: the Japanese catalogue is compiled in, and the user's UI
// language picks it, as it picks the dialog's resources.
#include <windows.h>

#include <clocale>

#include "catalogue.h"
#include "language.h"
#include "translation.h"

namespace varnolt::cli {

namespace {

bool japanese = false;

std::string TranslatedText(const char* english) { return Translated(english); }

}  // namespace

// The catalogue is compiled in: there is no folder to look in.
void SetUpLanguage(const char* /*installedCatalogues*/) {
    std::setlocale(LC_ALL, "");
    std::setlocale(LC_NUMERIC, "C");
    japanese = PRIMARYLANGID(::GetUserDefaultUILanguage()) == LANG_JAPANESE;
    SetTranslator(TranslatedText);
}

const char* Translated(const char* english) { return japanese ? JapaneseCatalogue().Translated(english) : english; }

}  // namespace varnolt::cli
