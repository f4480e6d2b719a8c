#include "converterapp.h"

#include <QLocale>
#include <csignal>
#include <string>

#include "appicon.h"
#include "converterdlg.h"
#include "outcome.h"

namespace varnolt::app {

namespace {

// The engine's texts through the same catalogue as the dialog's.
std::string TranslatedOutcome(const char* english) {
    return QCoreApplication::translate("Outcome", english).toStdString();
}

}  // namespace

CConverterApp::CConverterApp(int& argc, char** argv) : QApplication(argc, argv) {
    // A file-size limit must fail the write (and keep the old output), not kill us.
    std::signal(SIGXFSZ, SIG_IGN);
    setApplicationName(QStringLiteral("Varnolt"));
    // The settings root; nothing is read or written under it.
    setOrganizationName(QStringLiteral("アプリケーション ウィザードで生成されたローカル アプリケーション"));
    setWindowIcon(MakeApplicationIcon());
    // Japanese in a Japanese locale, English elsewhere: the catalogue is built in.
    if (translator_.load(QLocale(), QStringLiteral("varnolt"), QStringLiteral("_"), QStringLiteral(":/i18n"))) {
        installTranslator(&translator_);
    }
    SetTranslator(TranslatedOutcome);
}

int CConverterApp::InitInstance() {
    CConverterDlg dialog;
    dialog.exec();  // OK or Cancel: either ends the program
    return 0;
}

}  // namespace varnolt::app
