#include "converterdlg.h"

#include <commdlg.h>

#include <exception>
#include <string>

#include "conversion.h"
#include "files.h"
#include "programroad.h"
#include "resource.h"
#include "translation.h"

namespace varnolt::win {

namespace {

constexpr const wchar_t* kCaption = L"Varnolt";

// The label of the file-open dialog's one file type, *.dat, in the dialog's language.
const wchar_t* FileTypeLabel(bool japanese) { return japanese ? L"DAT File  （ *.dat ）" : L"DAT files ( *.dat )"; }

// Resource languages of the two templates in varnolt.rc.
WORD TemplateLanguage(bool japanese) {
    return japanese ? MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT) : MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
}

}  // namespace

CConverterDlg::CConverterDlg(HINSTANCE instance, bool japanese)
    : instance_(instance),
      japanese_(japanese),
      icon_(static_cast<HICON>(::LoadImageW(instance, MAKEINTRESOURCEW(IDR_MAINFRAME), IMAGE_ICON,
                                            ::GetSystemMetrics(SM_CXICON), ::GetSystemMetrics(SM_CYICON), LR_SHARED))),
      smallIcon_(static_cast<HICON>(::LoadImageW(instance, MAKEINTRESOURCEW(IDR_MAINFRAME), IMAGE_ICON,
                                                 ::GetSystemMetrics(SM_CXSMICON), ::GetSystemMetrics(SM_CYSMICON),
                                                 LR_SHARED))) {}

INT_PTR CConverterDlg::DoModal() {
    // The template of the chosen language, not whichever the loader would pick.
    HRSRC resource = ::FindResourceExW(instance_, RT_DIALOG, MAKEINTRESOURCEW(IDD_MAIN), TemplateLanguage(japanese_));
    if (resource == nullptr) {
        resource = ::FindResourceW(instance_, MAKEINTRESOURCEW(IDD_MAIN), RT_DIALOG);
    }
    HGLOBAL loaded = resource != nullptr ? ::LoadResource(instance_, resource) : nullptr;
    const auto* dialogTemplate = loaded != nullptr ? static_cast<const DLGTEMPLATE*>(::LockResource(loaded)) : nullptr;
    if (dialogTemplate == nullptr) return -1;
    return ::DialogBoxIndirectParamW(instance_, dialogTemplate, nullptr, DialogProc, reinterpret_cast<LPARAM>(this));
}

INT_PTR CALLBACK CConverterDlg::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        auto* dialog = reinterpret_cast<CConverterDlg*>(lParam);
        ::SetWindowLongPtrW(window, DWLP_USER, lParam);
        dialog->window_ = window;
    }
    auto* dialog = reinterpret_cast<CConverterDlg*>(::GetWindowLongPtrW(window, DWLP_USER));
    return dialog != nullptr ? dialog->Handle(message, wParam, lParam) : FALSE;
}

INT_PTR CConverterDlg::Handle(UINT message, WPARAM wParam, LPARAM /*lParam*/) {
    switch (message) {
        case WM_INITDIALOG: OnInitDialog(); return TRUE;  // the focus to the first tab stop, the path field
        case WM_PAINT: return OnPaint() ? TRUE : FALSE;
        case WM_QUERYDRAGICON: return reinterpret_cast<INT_PTR>(icon_);
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case IDC_BROWSE: OnBrowse(); return TRUE;
                case IDC_CONVERT: OnConvert(); return TRUE;
                case IDC_UNIT_15:
                case IDC_UNIT_20:
                case IDC_UNIT_30:
                case IDC_UNIT_60:
                case IDC_CH3:
                case IDC_CH4:
                case IDC_CH5: KeepRadioButtonsOutOfTabOrder(); return TRUE;
                // Exit, and Enter anywhere but on a push button: OK.
                case IDC_EXIT:
                case IDOK: ::EndDialog(window_, IDOK); return TRUE;
                // Escape, the close button and Alt+F4.
                case IDCANCEL: ::EndDialog(window_, IDCANCEL); return TRUE;
                default: return FALSE;
            }
        default: return FALSE;
    }
}

void CConverterDlg::OnInitDialog() {
    ::SendMessageW(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_));
    ::SendMessageW(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_));
    ::SetDlgItemTextW(window_, IDC_VOLUME, std::to_wstring(kDefaultVolume).c_str());
    static_assert(kDefaultFrameRate == 30 && msx::kDefaultChannelCount == 4, "the buttons checked at the start");
    ::CheckRadioButton(window_, IDC_UNIT_15, IDC_UNIT_60, IDC_UNIT_30);
    ::CheckRadioButton(window_, IDC_CH3, IDC_CH5, IDC_CH4);
    KeepRadioButtonsOutOfTabOrder();
}

void CConverterDlg::KeepRadioButtonsOutOfTabOrder() const {
    // Checking a radio button makes it a tab stop (the button control does so); Tab here
    // visits the two fields and the three push buttons only, the arrow keys the groups.
    for (int id = IDC_UNIT_15; id <= IDC_CH5; ++id) {
        HWND button = ::GetDlgItem(window_, id);
        const LONG style = ::GetWindowLongW(button, GWL_STYLE);
        if ((style & WS_TABSTOP) != 0) ::SetWindowLongW(button, GWL_STYLE, style & ~WS_TABSTOP);
    }
}

bool CConverterDlg::OnPaint() {
    // Minimised (by the system's own means, there is no minimise box): the icon, centred.
    if (!::IsIconic(window_)) return false;
    PAINTSTRUCT paint{};
    HDC context = ::BeginPaint(window_, &paint);
    ::SendMessageW(window_, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(context), 0);
    const int iconWidth = ::GetSystemMetrics(SM_CXICON);
    const int iconHeight = ::GetSystemMetrics(SM_CYICON);
    RECT client{};
    ::GetClientRect(window_, &client);
    const int x = (client.right - client.left - iconWidth + 1) / 2;
    const int y = (client.bottom - client.top - iconHeight + 1) / 2;
    ::DrawIcon(context, x, y, icon_);
    ::EndPaint(window_, &paint);
    return true;
}

void CConverterDlg::OnBrowse() {
    std::wstring file(32768, L'\0');
    // Label and pattern, each ending in a null, and a null after the last.
    std::wstring filter = FileTypeLabel(japanese_);
    filter += L'\0';
    filter += L"*.dat";
    filter += L'\0';
    OPENFILENAMEW request{};
    request.lStructSize = sizeof(request);
    request.hwndOwner = window_;  // modal to the dialog
    request.lpstrFilter = filter.c_str();
    request.lpstrFile = file.data();
    request.nMaxFile = static_cast<DWORD>(file.size());
    request.Flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
    request.lpstrDefExt = L"dat";
    if (!::GetOpenFileNameW(&request)) return;  // cancelled: the field stays as it was
    file.resize(file.find(L'\0'));
    ::SetDlgItemTextW(window_, IDC_DAT_PATH, file.c_str());
}

std::wstring CConverterDlg::ControlText(int id) const {
    HWND control = ::GetDlgItem(window_, id);
    const int length = ::GetWindowTextLengthW(control);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    text.resize(static_cast<std::size_t>(::GetWindowTextW(control, text.data(), length + 1)));
    return text;
}

ConversionInputs CConverterDlg::GatherInputs() const {
    const auto selected = [this](int id) { return ::IsDlgButtonChecked(window_, id) != BST_UNCHECKED; };
    ConversionInputs inputs;
    inputs.pathText = Narrow(ControlText(IDC_DAT_PATH));  // the engine opens UTF-8 paths as UTF-16
    inputs.volumeText = Narrow(ControlText(IDC_VOLUME));
    inputs.unit15Selected = selected(IDC_UNIT_15);
    inputs.unit20Selected = selected(IDC_UNIT_20);
    inputs.unit30Selected = selected(IDC_UNIT_30);
    inputs.unit60Selected = selected(IDC_UNIT_60);
    inputs.ch4Selected = selected(IDC_CH4);
    inputs.ch5Selected = selected(IDC_CH5);
    return inputs;
}

void CConverterDlg::OnConvert() {
    try {
        // Still one box per press: a program too large for the MSX is done all the same, and
        // the box says so with a warning icon.
        roads::RunDialogConversion(GatherInputs(), [&](const std::string& text, bool warning) {
            ShowMessage(text, warning ? MB_OK | MB_ICONEXCLAMATION : MB_OK);
        });
    } catch (const std::exception& error) {
        // The system failed a read, write or close: say so, and stay open.
        ShowMessage(error.what(), MB_OK | MB_ICONHAND);
    }
}

void CConverterDlg::ShowMessage(const std::string& text, UINT type) const {
    ::MessageBoxW(window_, Wide(text).c_str(), kCaption, type);
}

}  // namespace varnolt::win
