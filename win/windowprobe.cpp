// Lists the windows of a caption and their controls as the window system holds them: the
// tests' eyes on the dialog and its message boxes under Wine, where a message box offers
// no copy of its text. One line per window, then one per control, in UTF-8:
//   window N owned=0|1 focus=ID
//   N control id=ID class=CLASS checked=0|1 icon=0|1 text=TEXT
#include <windows.h>

#include <string>
#include <vector>

#include "files.h"

namespace {

// Caps each message sent to another window, so a hung or slow window cannot stall the probe
// indefinitely.
constexpr UINT kWaitMilliseconds = 2000;

std::wstring TextOf(HWND window) {
    // The buffer holds 4096 wide characters; WM_GETTEXT truncates longer text to fit.
    std::wstring text(4096, L'\0');
    DWORD_PTR length = 0;
    if (!::SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()), SMTO_ABORTIFHUNG,
                               kWaitMilliseconds, &length)) {
        // "?" marks a window that timed out or was hung, rather than one with empty text.
        return L"?";
    }
    // The returned length counts the characters copied, so this trims the unused buffer space.
    text.resize(length);
    return text;
}

std::wstring ClassOf(HWND window) {
    wchar_t name[256] = {};
    ::GetClassNameW(window, name, 256);
    return name;
}

// Sends a query without parameters. On a timeout the result stays 0, which callers read as
// unchecked or no icon.
LRESULT Ask(HWND window, UINT message) {
    DWORD_PTR result = 0;
    ::SendMessageTimeoutW(window, message, 0, 0, SMTO_ABORTIFHUNG, kWaitMilliseconds, &result);
    return static_cast<LRESULT>(result);
}

struct Search {
    std::wstring caption;
    std::vector<HWND> found;
};

// Keeps only visible top-level windows whose text equals the caption exactly. Returning TRUE
// continues enumeration, so every match is collected.
BOOL CALLBACK AddIfCaption(HWND window, LPARAM lParam) {
    auto* search = reinterpret_cast<Search*>(lParam);
    if (::IsWindowVisible(window) && TextOf(window) == search->caption) search->found.push_back(window);
    return TRUE;
}

struct Listing {
    int number;
    std::string lines;
};

// EnumChildWindows also visits nested descendants, and each one adds one line carrying the
// window's number.
BOOL CALLBACK AddControl(HWND control, LPARAM lParam) {
    auto* listing = reinterpret_cast<Listing*>(lParam);
    const std::wstring kind = ClassOf(control);
    const LONG style = ::GetWindowLongW(control, GWL_STYLE);
    bool checked = false;
    bool icon = false;
    // Any state other than unchecked, including indeterminate, is reported as checked.
    if (_wcsicmp(kind.c_str(), L"Button") == 0) checked = Ask(control, BM_GETCHECK) != BST_UNCHECKED;
    // Only icon-style static controls are asked for an icon; all other controls report icon=0.
    if (_wcsicmp(kind.c_str(), L"Static") == 0 && (style & SS_TYPEMASK) == SS_ICON) {
        icon = Ask(control, STM_GETICON) != 0;
    }
    listing->lines += std::to_string(listing->number) + " control id=" + std::to_string(::GetDlgCtrlID(control)) +
                      " class=" + varnolt::Narrow(kind) + " checked=" + (checked ? "1" : "0") +
                      " icon=" + (icon ? "1" : "0") + " text=" + varnolt::Narrow(TextOf(control)) + "\n";
    return TRUE;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) return 2;
    Search search{argv[1], {}};
    ::EnumWindows(AddIfCaption, reinterpret_cast<LPARAM>(&search));
    std::string out;
    int number = 0;
    for (HWND window : search.found) {
        GUITHREADINFO thread{};
        thread.cbSize = sizeof(thread);
        // Reads the focus of the window's own GUI thread, since that thread may belong to another
        // process. If the call fails, focus is treated as absent.
        HWND focus = ::GetGUIThreadInfo(::GetWindowThreadProcessId(window, nullptr), &thread) ? thread.hwndFocus
                                                                                              : nullptr;
        // Focus is reported only when it lies inside this window; otherwise the line says none.
        const bool focusInside = focus != nullptr && ::IsChild(window, focus);
        out += "window " + std::to_string(number) + " owned=" + (::GetWindow(window, GW_OWNER) != nullptr ? "1" : "0") +
               " focus=" + (focusInside ? std::to_string(::GetDlgCtrlID(focus)) : "none") + "\n";
        Listing listing{number, {}};
        ::EnumChildWindows(window, AddControl, reinterpret_cast<LPARAM>(&listing));
        out += listing.lines;
        ++number;
    }
    DWORD written = 0;
    ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), out.data(), static_cast<DWORD>(out.size()), &written, nullptr);
    // Exits with 1 when no window matched and 0 otherwise; 2 for a wrong argument count, as above.
    return search.found.empty() ? 1 : 0;
}
