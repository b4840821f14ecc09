// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wnd/WindowRegistry.h"

#include "platform/gdi/GdiRecord.h"

#include <cctype>

namespace WindowRegistry {

namespace {

bool SameName(const std::string& a, const char* b)
{
    if (a.size() != std::char_traits<char>::length(b))
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// A background brush is a brush handle or a system colour index + 1.
bool BrushColor(HBRUSH hbr, COLORREF* pColor)
{
    const uintptr_t v = reinterpret_cast<uintptr_t>(hbr);
    if (v == 0)
        return false;
    if (v <= 64) {
        *pColor = GetSysColor(static_cast<int>(v) - 1);
        return true;
    }
    if (hbr->m_kind != CGdiRecord::Kind::Brush || hbr->m_bNullBrush)
        return false;
    *pColor = hbr->m_color;
    return true;
}

} // namespace

// The books below are never destroyed: the teardown that runs inside exit()
// (MessageLoop.h) reads them after exit has already run the destructors of
// function-local statics made later than its handler's registration.
std::deque<WindowClass>& Classes()
{
    static auto& classes = *new std::deque<WindowClass>{
        // The class behind windows created without a class name.
        {"AfxWnd", CS_DBLCLKS, nullptr, nullptr, nullptr},
        // Static controls paint their text on the button face.
        {"Static", 0, reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_BTNFACE + 1)), nullptr, nullptr},
        // Dialogs: the button face behind their controls.
        {"#32770", 0, reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_BTNFACE + 1)), nullptr, nullptr},
        // Controls that stand on Qt widgets: the widget paints, the window
        // draws nothing of its own.
        {"Button", 0, nullptr, nullptr, nullptr},
        {"Edit", 0, nullptr, nullptr, nullptr},
        {"ComboBox", 0, nullptr, nullptr, nullptr},
        {"ScrollBar", 0, nullptr, nullptr, nullptr},
        {"msctls_trackbar32", 0, nullptr, nullptr, nullptr},
        {"SysTabControl32", 0, nullptr, nullptr, nullptr},
        {"ToolbarWindow32", 0, nullptr, nullptr, nullptr},
    };
    return classes;
}

int FindClass(const char* name)
{
    const auto& classes = Classes();
    for (size_t i = 0; i < classes.size(); ++i)
        if (SameName(classes[i].name, name))
            return static_cast<int>(i);
    return -1;
}

bool BackgroundColor(int nClass, COLORREF* pColor)
{
    if (nClass < 0 || static_cast<size_t>(nClass) >= Classes().size())
        return false;
    return BrushColor(Classes()[static_cast<size_t>(nClass)].hbrBackground, pColor);
}

std::unordered_map<HWND, CWnd*>& WindowMap()
{
    static auto& map = *new std::unordered_map<HWND, CWnd*>;
    return map;
}

std::vector<CWnd*>& TopLevels()
{
    static auto& list = *new std::vector<CWnd*>;
    return list;
}

} // namespace WindowRegistry
