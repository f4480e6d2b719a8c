// The command line in the user's language: English, or Japanese in a Japanese locale, by
// the usual LANGUAGE, LC_ALL, LC_MESSAGES and LANG (GNU gettext, catalogues from po/).
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace varnolt::cli {

// Once, first thing in main: the locale from the environment, the catalogues in locale/
// beside the program, and the engine's texts through them.
void SetUpLanguage();

// The folder of the running program, with its '/' at the end; empty when unknown.
std::string ProgramFolder();

// The text in the user's language; the English text where the catalogue has none.
const char* Translated(const char* english);

// Translated, then %1, %2, ... replaced by the values, wherever the language puts them.
std::string Formatted(const char* english, std::initializer_list<std::string_view> values);

}  // namespace varnolt::cli
