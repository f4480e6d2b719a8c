#include "converterapp.h"

#include <string>

#include "catalogue.h"
#include "converterdlg.h"
#include "translation.h"

namespace varnolt::win {

bool JapaneseUserInterface() { return PRIMARYLANGID(::GetUserDefaultUILanguage()) == LANG_JAPANESE; }

int CConverterApp::InitInstance() {
    const bool japanese = JapaneseUserInterface();
    // The engine's messages in the dialog's language, from the catalogue built in.
    if (japanese) {
        SetTranslator([](const char* english) { return std::string(JapaneseCatalogue().Translated(english)); });
    }
    CConverterDlg dialog(instance_, japanese);
    dialog.DoModal();
    return 0;
}

}  // namespace varnolt::win
