/*
 * Hands the instance to the converter application and returns its InitInstance result as the exit
 * code.
 */
#include "converterapp.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE /*previous*/, PWSTR /*commandLine*/, int /*show*/) {
    varnolt::win::CConverterApp app(instance);
    return app.InitInstance();
}
