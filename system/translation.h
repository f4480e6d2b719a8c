// The user's language for every text a library shows: English in the code, translated by
// whatever the front end sets (the command line gettext, the dialog Qt's translator).
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace varnolt {

// Turns an English text into the user's language (UTF-8). Each front end sets its own,
// once, before any conversion.
using Translator = std::string (*)(const char* english);
// nullptr, the start: English.
void SetTranslator(Translator translate);

std::string Translate(const char* english);

// %1, %2, ... in pattern replaced by the values (a % before anything else stays).
std::string FillIn(std::string_view pattern, std::initializer_list<std::string_view> values);

// Translate, then FillIn: the values go wherever the language puts them.
std::string Format(const char* english, std::initializer_list<std::string_view> values);

}  // namespace varnolt
