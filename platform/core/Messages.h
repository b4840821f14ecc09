// SPDX-License-Identifier: GPL-3.0-or-later
// Window messages between threads: window handles, SendMessage, PostMessage,
// Sleep and the waits of the user-interface thread.
//
// The user-interface thread is the thread that called InitUiThread (the Qt
// main thread in the program and in the tests). PostMessage queues a message
// for it; SendMessage from it calls the handler at once, from any other thread
// it waits until the user-interface thread has handled the message. Every wait
// the user-interface thread makes through UiWaitUntil or Sleep keeps handling
// messages sent from other threads, so a device stop never deadlocks with a
// callback that waits in SendMessage.
#pragma once

#include "platform/core/WinTypes.h"

#include <chrono>
#include <functional>

// Standard message numbers used by the program.
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_ERASEBKGND = 0x0014;
constexpr UINT WM_NOTIFY = 0x004E;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_SYSCOMMAND = 0x0112;
constexpr UINT WM_HSCROLL = 0x0114;
constexpr UINT WM_VSCROLL = 0x0115;
constexpr UINT WM_QUERYDRAGICON = 0x0037;
// The pointer moved over a window: lParam holds its client x (low 16 bits)
// and y (high 16 bits), both signed.
constexpr UINT WM_MOUSEMOVE = 0x0200;
// A mouse button went down or up over a window; lParam as WM_MOUSEMOVE's.
// wParam of all four holds MK_LBUTTON while the left button is down.
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr WPARAM MK_LBUTTON = 0x0001;
// The pointer left a window it was over (to another window, or out of the
// top-level window); no parameters. Sent without TrackMouseEvent: every
// window that got WM_MOUSEMOVE gets it when the pointer goes.
constexpr UINT WM_MOUSELEAVE = 0x02A3;
constexpr UINT WM_USER = 0x0400;

// Anything that owns a window handle and answers messages sent or posted to it.
class CMessageTarget {
  public:
    virtual ~CMessageTarget() = default;
    virtual LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) = 0;
};

// Marks the calling thread as the user-interface thread. Called once by the
// application object (and by the test main) before any window exists.
void InitUiThread();
bool IsUiThread();

// Hands out a handle for a target; only on the user-interface thread.
HWND AllocWindowHandle(CMessageTarget* pTarget);
// Forgets a handle: queued posts to it are dropped, senders waiting on it get 0,
// later sends return 0 at once and later posts fail.
void FreeWindowHandle(HWND hWnd);
// Hands a live handle to another target (a control object taking over a
// dialog's control window); messages already queued go to the new target.
void RebindWindowHandle(HWND hWnd, CMessageTarget* pTarget);

LRESULT SendMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

// Runs a function on the user-interface thread later (posted, in order with
// posted messages). Used for notices raised on audio threads.
void PostToUiThread(std::function<void()> fn);

// Waits for the given number of milliseconds. On the user-interface thread the
// wait keeps handling messages sent from other threads.
void Sleep(DWORD dwMilliseconds);

// Waits until done() is true or the timeout passes; returns done()'s last value.
// On the user-interface thread it handles sent messages while waiting. Threads
// that make done() true call NotifyWaiters().
bool UiWaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);
void NotifyWaiters();

// Handles every message sent from other threads that is waiting (UI thread only).
void DispatchSentMessages();
// Handles sent messages, then posted messages queued before the call.
// Returns the number of messages handled (UI thread only).
int PumpMessages();
// Pumps messages and the Qt event loop for the given time (UI thread only);
// for tests and for modal waits.
void PumpMessagesFor(std::chrono::milliseconds duration);
