/*
 * Answers each call with a fixed empty result: FALSE, an empty list or string, or a zero
 * rectangle. No argument is read, so a null pointer or an odd index changes nothing. No state is
 * kept, so the calls may come in any order.
 */
#include "platform/wnd/UiDriver.h"

namespace UiDriver {

BOOL Click(CWnd*)
{
    return FALSE;
}
BOOL ClickAt(CWnd*, POINT)
{
    return FALSE;
}
BOOL PressKey(CWnd*, UINT)
{
    return FALSE;
}
BOOL TypeText(CWnd*, LPCSTR)
{
    return FALSE;
}
BOOL Wheel(CWnd*, int)
{
    return FALSE;
}
BOOL ClickToolbarButton(CToolBar*, int)
{
    return FALSE;
}
BOOL RequestClose(CWnd*)
{
    return FALSE;
}
BOOL OpenContextMenu(CWnd*, POINT)
{
    return FALSE;
}
std::vector<std::string> ContextMenuTexts()
{
    return {};
}
BOOL ChooseContextMenuItem(LPCSTR)
{
    return FALSE;
}
RECT WidgetRect(CWnd*)
{
    return RECT{0, 0, 0, 0};
}
BOOL WidgetVisible(CWnd*)
{
    return FALSE;
}
BOOL WidgetEnabled(CWnd*)
{
    return FALSE;
}
CString AccessibleName(CWnd*)
{
    return CString();
}
CString ToolTip(CWnd*, int)
{
    return CString();
}
std::vector<CWnd*> FocusChain(CWnd*)
{
    return {};
}

} // namespace UiDriver
