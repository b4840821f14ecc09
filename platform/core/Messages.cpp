// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/core/Messages.h"

#include <QCoreApplication>
#include <QObject>
#include <QSocketNotifier>

#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace {

// One SendMessage call made from another thread. The sender and the queue share it through a
// shared_ptr; the sender sleeps on MessageState::cv until DispatchSentMessages or FreeWindowHandle
// sets done, under the mutex, and then reads result.
struct SentMessage {
    HWND hWnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    LRESULT result = 0;
    bool done = false;
};

// Either a window message or, when fn is set, a function to run. With fn set the other fields are
// ignored.
struct PostedItem {
    HWND hWnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    std::function<void()> fn;
};

// Wakes the Qt event loop of the user-interface thread through an eventfd, so
// that other threads never touch Qt's own event queue.
class CDispatcher {
  public:
    CDispatcher();
    void Wake();

  private:
    int m_fd;
    QSocketNotifier* m_notifier;
};

struct MessageState {
    std::mutex mu;
    std::condition_variable cv;
    std::unordered_map<HWND, CMessageTarget*> windows;
    uintptr_t nextHandle = 0x1000;
    std::deque<std::shared_ptr<SentMessage>> sent;
    std::deque<PostedItem> posted;
    // Goes up under mu with every event a waiter may care about. UiWaitUntil compares it with the
    // value it took before testing its condition, so a change between the test and the sleep is
    // not lost.
    uint64_t generation = 0;
    // True from the first wake until the notifier runs, so a burst of posts writes to the eventfd
    // once.
    std::atomic<bool> wakePending{false};
    std::thread::id uiThread;
    bool haveUiThread = false;
    CDispatcher* dispatcher = nullptr;
};

MessageState& State()
{
    static MessageState* s = new MessageState; // lives until exit: audio threads may outlive statics
    return *s;
}

// Asks the Qt event loop of the user-interface thread to pump our queues.
void WakeUiThread()
{
    MessageState& s = State();
    if (s.dispatcher == nullptr)
        return;
    if (!s.wakePending.exchange(true))
        s.dispatcher->Wake();
}

CDispatcher::CDispatcher() : m_fd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)), m_notifier(nullptr)
{
    if (m_fd < 0)
        return;
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(m_notifier, &QSocketNotifier::activated, [fd = m_fd] {
        uint64_t value;
        // One read takes the whole counter; the next fails because the descriptor does not block,
        // and that ends the loop.
        while (::read(fd, &value, sizeof(value)) > 0) {
        }
        // Cleared before pumping: an item queued during the pump then wakes the loop again.
        // Cleared afterwards, that wake could be swallowed and the item left lying in the queue.
        State().wakePending.store(false);
        PumpMessages();
    });
}

void CDispatcher::Wake()
{
    if (m_fd < 0)
        return;
    const uint64_t one = 1;
    while (::write(m_fd, &one, sizeof(one)) < 0 && errno == EINTR) {
    }
}

// Lets go of the lock before the caller uses the target, because a handler may call back into
// functions that take the same non-recursive mutex.
CMessageTarget* LookUp(HWND hWnd)
{
    MessageState& s = State();
    std::lock_guard<std::mutex> lk(s.mu);
    auto it = s.windows.find(hWnd);
    return it == s.windows.end() ? nullptr : it->second;
}

} // namespace

void InitUiThread()
{
    MessageState& s = State();
    {
        std::lock_guard<std::mutex> lk(s.mu);
        s.uiThread = std::this_thread::get_id();
        s.haveUiThread = true;
    }
    // Without a Qt application there is no dispatcher and WakeUiThread does nothing; the queues
    // then move only when someone pumps them. A later call can still create it.
    if (s.dispatcher == nullptr && QCoreApplication::instance() != nullptr)
        s.dispatcher = new CDispatcher;
}

bool IsUiThread()
{
    MessageState& s = State();
    // Until InitUiThread has run, every thread counts as the user-interface thread, so SendMessage
    // calls handlers directly.
    return !s.haveUiThread || s.uiThread == std::this_thread::get_id();
}

HWND AllocWindowHandle(CMessageTarget* pTarget)
{
    MessageState& s = State();
    std::lock_guard<std::mutex> lk(s.mu);
    HWND h = reinterpret_cast<HWND>(s.nextHandle);
    // Handles only count up (0x1000, 0x1010, 0x1020), so a stale handle does not come to name a
    // newer window.
    s.nextHandle += 0x10;
    s.windows[h] = pTarget;
    return h;
}

void RebindWindowHandle(HWND hWnd, CMessageTarget* pTarget)
{
    MessageState& s = State();
    std::lock_guard<std::mutex> lk(s.mu);
    auto it = s.windows.find(hWnd);
    if (it != s.windows.end())
        it->second = pTarget;
}

void FreeWindowHandle(HWND hWnd)
{
    MessageState& s = State();
    {
        std::lock_guard<std::mutex> lk(s.mu);
        s.windows.erase(hWnd);
        for (auto it = s.sent.begin(); it != s.sent.end();) {
            // A sender still waiting is released with 0. A message that DispatchSentMessages has
            // already taken is no longer in this queue and gets its result there.
            if ((*it)->hWnd == hWnd) {
                (*it)->result = 0;
                (*it)->done = true;
                it = s.sent.erase(it);
            } else {
                ++it;
            }
        }
        for (auto it = s.posted.begin(); it != s.posted.end();) {
            if (!it->fn && it->hWnd == hWnd)
                it = s.posted.erase(it);
            else
                ++it;
        }
        ++s.generation;
    }
    s.cv.notify_all();
}

LRESULT SendMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The direct call overtakes everything still queued for the window.
    if (IsUiThread()) {
        CMessageTarget* t = LookUp(hWnd);
        return t == nullptr ? 0 : t->HandleMessage(message, wParam, lParam);
    }
    MessageState& s = State();
    auto msg = std::make_shared<SentMessage>(SentMessage{hWnd, message, wParam, lParam});
    {
        std::unique_lock<std::mutex> lk(s.mu);
        // The test and the push share one lock. Otherwise FreeWindowHandle could run between them
        // and the sender would wait for a message to a window that is gone.
        if (s.windows.find(hWnd) == s.windows.end())
            return 0;
        s.sent.push_back(msg);
        ++s.generation;
    }
    s.cv.notify_all();
    WakeUiThread();
    std::unique_lock<std::mutex> lk(s.mu);
    // No timeout: the sender stays here until the user-interface thread dispatches the message or
    // frees the window. The predicate covers an answer that came before the wait began.
    s.cv.wait(lk, [&] { return msg->done; });
    return msg->result;
}

BOOL PostMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    MessageState& s = State();
    {
        std::lock_guard<std::mutex> lk(s.mu);
        if (s.windows.find(hWnd) == s.windows.end())
            return FALSE;
        PostedItem item;
        item.hWnd = hWnd;
        item.message = message;
        item.wParam = wParam;
        item.lParam = lParam;
        s.posted.push_back(std::move(item));
        ++s.generation;
    }
    s.cv.notify_all();
    WakeUiThread();
    return TRUE;
}

void PostToUiThread(std::function<void()> fn)
{
    MessageState& s = State();
    {
        std::lock_guard<std::mutex> lk(s.mu);
        PostedItem item;
        item.fn = std::move(fn);
        s.posted.push_back(std::move(item));
        ++s.generation;
    }
    s.cv.notify_all();
    WakeUiThread();
}

void DispatchSentMessages()
{
    MessageState& s = State();
    for (;;) {
        std::shared_ptr<SentMessage> msg;
        CMessageTarget* target = nullptr;
        {
            std::lock_guard<std::mutex> lk(s.mu);
            if (s.sent.empty())
                return;
            msg = s.sent.front();
            s.sent.pop_front();
            // The target is looked up at dispatch, not when the message was sent, so a rebound
            // handle reaches its new target.
            auto it = s.windows.find(msg->hWnd);
            target = it == s.windows.end() ? nullptr : it->second;
        }
        // Runs without the lock, so the handler may itself send, post or free windows.
        LRESULT r = target == nullptr ? 0 : target->HandleMessage(msg->message, msg->wParam, msg->lParam);
        {
            std::lock_guard<std::mutex> lk(s.mu);
            msg->result = r;
            msg->done = true;
            ++s.generation;
        }
        s.cv.notify_all();
    }
}

int PumpMessages()
{
    MessageState& s = State();
    int handled = 0;
    DispatchSentMessages();
    size_t count;
    {
        std::lock_guard<std::mutex> lk(s.mu);
        // The count is fixed before the loop, so what handlers post now waits for the next pump. A
        // handler that posts to itself each time would otherwise keep this loop running forever.
        count = s.posted.size();
    }
    for (size_t i = 0; i < count; ++i) {
        PostedItem item;
        CMessageTarget* target = nullptr;
        {
            std::lock_guard<std::mutex> lk(s.mu);
            // A handler that pumps messages itself may have emptied the queue already.
            if (s.posted.empty())
                break;
            item = std::move(s.posted.front());
            s.posted.pop_front();
            if (!item.fn) {
                auto it = s.windows.find(item.hWnd);
                target = it == s.windows.end() ? nullptr : it->second;
            }
        }
        if (item.fn)
            item.fn();
        else if (target != nullptr)
            target->HandleMessage(item.message, item.wParam, item.lParam);
        ++handled;
        // Senders are blocked, so they are served between posted items instead of after the whole
        // batch.
        DispatchSentMessages();
    }
    return handled;
}

bool UiWaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    MessageState& s = State();
    // IsUiThread alone is true for every thread before InitUiThread; the second test keeps such a
    // thread from dispatching.
    const bool onUi = IsUiThread() && s.haveUiThread;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::unique_lock<std::mutex> lk(s.mu);
    for (;;) {
        if (onUi && !s.sent.empty()) {
            lk.unlock();
            DispatchSentMessages();
            lk.lock();
            continue;
        }
        const uint64_t gen = s.generation;
        // done() runs unlocked, so it may call functions here that take the mutex.
        lk.unlock();
        const bool d = done();
        lk.lock();
        if (d)
            return true;
        // Tested after done(), so even a zero timeout checks the condition once.
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        s.cv.wait_until(lk, deadline, [&] { return s.generation != gen || (onUi && !s.sent.empty()); });
    }
}

void NotifyWaiters()
{
    MessageState& s = State();
    {
        std::lock_guard<std::mutex> lk(s.mu);
        ++s.generation;
    }
    s.cv.notify_all();
}

void Sleep(DWORD dwMilliseconds)
{
    // The condition is never true, so the wait lasts its full time while sent messages are
    // handled.
    if (IsUiThread() && State().haveUiThread)
        UiWaitUntil([] { return false; }, std::chrono::milliseconds(dwMilliseconds));
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(dwMilliseconds));
}

void PumpMessagesFor(std::chrono::milliseconds duration)
{
    const auto deadline = std::chrono::steady_clock::now() + duration;
    do {
        PumpMessages();
        if (QCoreApplication::instance() != nullptr)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() > 0) {
            MessageState& s = State();
            std::unique_lock<std::mutex> lk(s.mu);
            // Qt events do not signal cv, so the wait is cut to 2 ms at most to give Qt its turn
            // again; with 1 ms left it waits 1 ms.
            if (s.sent.empty() && s.posted.empty())
                s.cv.wait_for(lk, std::min(left, std::chrono::milliseconds(2)));
        }
    } while (std::chrono::steady_clock::now() < deadline);
    // Takes what arrived during the last round's wait.
    PumpMessages();
}
