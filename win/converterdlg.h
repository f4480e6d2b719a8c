// The main dialog: the file, the volume, the frame duration and the channel count, and
// the browse, convert and exit buttons.
#pragma once

#include <windows.h>

#include <string>

#include "dialoginputs.h"

namespace varnolt::win {

class CConverterDlg {
public:
    // japanese: the Japanese dialog template and texts, else the English ones.
    CConverterDlg(HINSTANCE instance, bool japanese);
    CConverterDlg(const CConverterDlg&) = delete;
    CConverterDlg& operator=(const CConverterDlg&) = delete;

    // Shows the dialog until it ends: IDOK or IDCANCEL, -1 when it could not be made.
    INT_PTR DoModal();

    // The dialog's inputs as the conversion takes them, raw (the path in UTF-8).
    ConversionInputs GatherInputs() const;

private:
    static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR Handle(UINT message, WPARAM wParam, LPARAM lParam);

    void OnInitDialog();
    void KeepRadioButtonsOutOfTabOrder() const;
    bool OnPaint();
    void OnBrowse();
    void OnConvert();
    void ShowMessage(const std::string& text, UINT type) const;
    std::wstring ControlText(int id) const;

    HINSTANCE instance_;
    bool japanese_;
    HICON icon_;
    HICON smallIcon_;
    HWND window_ = nullptr;
};

}  // namespace varnolt::win
