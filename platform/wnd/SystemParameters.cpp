// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wnd/SystemParameters.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>

// Answers the work-area query from Qt's primary screen; a call that returns FALSE leaves the
// caller's memory untouched.
BOOL SystemParametersInfo(UINT uiAction, UINT /*uiParam*/, void* pvParam, UINT /*fWinIni*/)
{
    if (uiAction != SPI_GETWORKAREA || pvParam == nullptr)
        return FALSE;
    auto* pRect = static_cast<RECT*>(pvParam);
    const QScreen* pScreen = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr
                                 ? QGuiApplication::primaryScreen()
                                 : nullptr;
    if (pScreen == nullptr) {
        *pRect = RECT{0, 0, 1024, 768};
        return TRUE;
    }
    // The far edges are exclusive, so they come from the width and height: left 0 and width 1920
    // give 1920, where QRect::right() would give 1919.
    const QRect area = pScreen->availableGeometry();
    *pRect = RECT{area.left(), area.top(), area.left() + area.width(), area.top() + area.height()};
    return TRUE;
}
