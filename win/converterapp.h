// The application object: picks the user's language, shows the main dialog and ends when
// it ends.
#pragma once

#include <windows.h>

namespace varnolt::win {

class CConverterApp {
public:
    explicit CConverterApp(HINSTANCE instance) : instance_(instance) {}

    // Runs the dialog modally; however it ends (OK or Cancel), the program ends with it.
    int InitInstance();

private:
    HINSTANCE instance_;
};

// Japanese for a Japanese user interface, English for every other.
bool JapaneseUserInterface();

}  // namespace varnolt::win
