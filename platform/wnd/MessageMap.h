// SPDX-License-Identifier: GPL-3.0-or-later
// Message maps without macros. A window class lists the messages it handles
// in a table of entries, each made from a handler with the platform's name
// and signature, and chains to its base class's table:
//
//     const CMessageMap* CMyWnd::GetThisMessageMap()
//     {
//         static const CMessageMapEntry entries[] = {
//             MapMessage<WM_CREATE, &CMyWnd::OnCreate>(),
//             MapMessage<WM_PAINT, &CMyWnd::OnPaint>(),
//             MapMessage<WM_PLAY_DATA, &CMyWnd::OnPlayData>(),
//             MapCommand<ID_TB_STOP, &CMyWnd::OnStop>(),
//         };
//         static const CMessageMap map{&CWnd::GetThisMessageMap, entries, std::size(entries)};
//         return &map;
//     }
//
// The handler's signature says how the message's parameters are handed over:
//   void ()                          WM_PAINT, WM_DESTROY, ... (result 0)
//   int (LPCREATESTRUCT)             WM_CREATE (−1 stops the creation)
//   BOOL (CDC*)                      WM_ERASEBKGND
//   LRESULT (WPARAM, LPARAM)         any message, parameters as they come
//   void (UINT, LPARAM)              WM_SYSCOMMAND
//   HCURSOR ()                       WM_QUERYDRAGICON
//   void (UINT, int, int)            WM_SIZE (type, client width, height)
//   void (UINT, UINT, Bar*)          WM_HSCROLL, WM_VSCROLL (code, position,
//                                    the scroll bar control or null)
// CWnd dispatches to the first matching entry, searching the class's table,
// then its base's, and so on; unmatched messages go to DefWindowProc.
#pragma once

#include "platform/wnd/WindowTypes.h"

#include <cstddef>

class CDC;
class CWnd;

typedef LRESULT (*MessageThunk)(CWnd* pWnd, WPARAM wParam, LPARAM lParam);

struct CMessageMapEntry {
    UINT nMessage;
    UINT nCode;   // WM_COMMAND: notification code; WM_NOTIFY: notification code
    UINT nID;     // WM_COMMAND and WM_NOTIFY: first control identifier
    UINT nLastID; // last identifier of a range (nID for one)
    MessageThunk pfn;
};

struct CMessageMap {
    const CMessageMap* (*pfnGetBaseMap)();
    const CMessageMapEntry* lpEntries;
    size_t nEntries;
};

// The notification header of WM_NOTIFY.
struct NMHDR {
    HWND hwndFrom;
    UINT_PTR idFrom;
    UINT code;
};

namespace MessageMapDetail {

CWnd* WndFromHandle(HWND hWnd);

template <auto F> struct Thunk;

template <class C, void (C::*F)()> struct Thunk<F> {
    static LRESULT Call(CWnd* w, WPARAM, LPARAM)
    {
        (static_cast<C*>(w)->*F)();
        return 0;
    }
};

template <class C, int (C::*F)(LPCREATESTRUCT)> struct Thunk<F> {
    static LRESULT Call(CWnd* w, WPARAM, LPARAM l)
    {
        return (static_cast<C*>(w)->*F)(reinterpret_cast<LPCREATESTRUCT>(l));
    }
};

template <class C, BOOL (C::*F)(CDC*)> struct Thunk<F> {
    static LRESULT Call(CWnd* w, WPARAM wp, LPARAM) { return (static_cast<C*>(w)->*F)(reinterpret_cast<CDC*>(wp)); }
};

template <class C, LRESULT (C::*F)(WPARAM, LPARAM)> struct Thunk<F> {
    static LRESULT Call(CWnd* w, WPARAM wp, LPARAM lp) { return (static_cast<C*>(w)->*F)(wp, lp); }
};

template <class C, void (C::*F)(UINT, LPARAM)> struct Thunk<F> {
    static LRESULT Call(CWnd* w, WPARAM wp, LPARAM lp)
    {
        (static_cast<C*>(w)->*F)(static_cast<UINT>(wp), lp);
        return 0;
    }
};

template <class C, HCURSOR (C::*F)()> struct Thunk<F> {
    static LRESULT Call(CWnd* w, WPARAM, LPARAM) { return reinterpret_cast<LRESULT>((static_cast<C*>(w)->*F)()); }
};

template <class C, void (C::*F)(UINT, int, int)> struct Thunk<F> {
    static LRESULT Call(CWnd* w, WPARAM wp, LPARAM lp)
    {
        (static_cast<C*>(w)->*F)(static_cast<UINT>(wp), LOWORD(static_cast<DWORD>(lp)), HIWORD(static_cast<DWORD>(lp)));
        return 0;
    }
};

template <class C, class Bar, void (C::*F)(UINT, UINT, Bar*)> struct Thunk<F> {
    static LRESULT Call(CWnd* w, WPARAM wp, LPARAM lp)
    {
        // A trackbar notifies through the same message; it is handed over
        // only as what it really is (null for a trackbar to a scroll-bar
        // handler), never cast to a class it is not.
        Bar* pBar = dynamic_cast<Bar*>(WndFromHandle(reinterpret_cast<HWND>(lp)));
        (static_cast<C*>(w)->*F)(LOWORD(static_cast<DWORD>(wp)), HIWORD(static_cast<DWORD>(wp)), pBar);
        return 0;
    }
};

// Command handlers: void () for one identifier, void (UINT) for a range.
template <auto F> struct CommandThunk;

template <class C, void (C::*F)()> struct CommandThunk<F> {
    static LRESULT Call(CWnd* w, WPARAM, LPARAM)
    {
        (static_cast<C*>(w)->*F)();
        return 0;
    }
};

template <class C, void (C::*F)(UINT)> struct CommandThunk<F> {
    static LRESULT Call(CWnd* w, WPARAM wp, LPARAM)
    {
        (static_cast<C*>(w)->*F)(LOWORD(static_cast<DWORD>(wp)));
        return 0;
    }
};

// Notification handlers: void (NMHDR*, LRESULT*); the result goes back to
// the sender.
template <auto F> struct NotifyThunk;

template <class C, void (C::*F)(NMHDR*, LRESULT*)> struct NotifyThunk<F> {
    static LRESULT Call(CWnd* w, WPARAM, LPARAM lp)
    {
        LRESULT result = 0;
        (static_cast<C*>(w)->*F)(reinterpret_cast<NMHDR*>(lp), &result);
        return result;
    }
};

} // namespace MessageMapDetail

template <UINT Msg, auto F> constexpr CMessageMapEntry MapMessage()
{
    return CMessageMapEntry{Msg, 0, 0, 0, &MessageMapDetail::Thunk<F>::Call};
}

// WM_COMMAND from control nID with notification code nCode (0: menu, toolbar
// button or a button's click).
template <UINT nID, auto F, UINT nCode = 0> constexpr CMessageMapEntry MapCommand()
{
    return CMessageMapEntry{WM_COMMAND, nCode, nID, nID, &MessageMapDetail::CommandThunk<F>::Call};
}

template <UINT nCode, UINT nID, auto F> constexpr CMessageMapEntry MapNotify()
{
    return CMessageMapEntry{WM_NOTIFY, nCode, nID, nID, &MessageMapDetail::NotifyThunk<F>::Call};
}
