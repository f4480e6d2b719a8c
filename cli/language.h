// The command line in the user's language: English, or Japanese in a Japanese locale, by
// the usual LANGUAGE, LC_ALL, LC_MESSAGES and LANG (GNU gettext, catalogues from po/).
#pragma once

#include <string>

#include "translation.h"

namespace varnolt::cli {

// Once, first thing in main: the locale from the environment, the catalogues, and the
// engine's texts through them. The catalogues are in locale/ beside the program in the
// build folder; installed, at installedCatalogues, relative to the program's folder.
void SetUpLanguage(const char* installedCatalogues);

// The text in the user's language; the English text where the catalogue has none. With
// values to fill in, the engine's Format, which goes through the same catalogue.
const char* Translated(const char* english);

}  // namespace varnolt::cli
