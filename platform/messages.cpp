#include "platform/messages.h"

#include <ctime>
#include <deque>
#include <map>

namespace platform {
namespace {

struct Messaging {
    std::map<HWND, WindowProc> windows;
    std::deque<MSG> queue;
    HWND nextHandle = 1;
    HostHook hook;
    std::int64_t hookIntervalNs = 0;
    std::int64_t nextHookNs = 0;
};

// At namespace scope, not a function-local static: the pump reads it per pixel line (and some
// readers per byte), and a guarded local costs more than the whole empty-queue check.
Messaging g_messaging;

Messaging& state() { return g_messaging; }

// The coarse clock is read from the vDSO in a few nanoseconds; its resolution (a few ms) is
// ample for throttling the host hook.
std::int64_t coarseNowNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return std::int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

void runHostHookWhenDue(Messaging& m, bool force) {
    if (!m.hook) return;
    const std::int64_t now = coarseNowNs();
    if (!force && now < m.nextHookNs) return;
    m.nextHookNs = now + m.hookIntervalNs;
    m.hook();
}

}  // namespace

HWND RegisterWindow(WindowProc proc) {
    Messaging& m = state();
    for (unsigned tries = 0; tries < 0xFFFE; ++tries) {
        const HWND candidate = m.nextHandle;
        m.nextHandle = HWND(candidate == 0xFFFE ? 1 : candidate + 1);
        if (!m.windows.contains(candidate)) {
            m.windows.emplace(candidate, std::move(proc));
            return candidate;
        }
    }
    return 0;
}

bool DestroyWindow(HWND hwnd) { return state().windows.erase(hwnd) > 0; }

bool IsWindow(HWND hwnd) { return state().windows.contains(hwnd); }

WindowProc SetWindowProc(HWND hwnd, WindowProc proc) {
    Messaging& m = state();
    const auto it = m.windows.find(hwnd);
    if (it == m.windows.end()) return {};
    WindowProc previous = std::move(it->second);
    it->second = std::move(proc);
    return previous;
}

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Messaging& m = state();
    const auto it = m.windows.find(hwnd);
    if (it == m.windows.end()) return 0;
    // A copy: the procedure may register or destroy windows while it runs.
    WindowProc proc = it->second;
    return proc(hwnd, message, wParam, lParam);
}

bool PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Messaging& m = state();
    if (hwnd == HWND_BROADCAST) {
        for (const auto& entry : m.windows) m.queue.push_back({entry.first, message, wParam, lParam});
        return true;
    }
    if (!m.windows.contains(hwnd)) return false;
    m.queue.push_back({hwnd, message, wParam, lParam});
    return true;
}

void PostQuitMessage(int exitCode) {
    state().queue.push_back({0, WM_QUIT, WPARAM(exitCode), 0});
}

bool PeekMessage(MSG& msg, PeekMode mode) {
    Messaging& m = state();
    runHostHookWhenDue(m, false);
    if (m.queue.empty()) return false;
    msg = m.queue.front();
    if (mode == PM_REMOVE) m.queue.pop_front();
    return true;
}

int GetMessage(MSG& msg) {
    Messaging& m = state();
    while (m.queue.empty()) {
        if (!m.hook) {
            msg = MSG{};
            return 1;
        }
        runHostHookWhenDue(m, true);
    }
    msg = m.queue.front();
    m.queue.pop_front();
    return msg.message == WM_QUIT ? 0 : 1;
}

bool TranslateMessage(const MSG&) { return false; }

LRESULT DispatchMessage(const MSG& msg) {
    if (msg.hwnd == 0) return 0;
    return SendMessage(msg.hwnd, msg.message, msg.wParam, msg.lParam);
}

void SetHostHook(HostHook hook, std::chrono::milliseconds interval) {
    Messaging& m = state();
    m.hook = std::move(hook);
    m.hookIntervalNs = std::chrono::nanoseconds(interval).count();
    m.nextHookNs = 0;
}

void ResetMessaging() { state() = Messaging{}; }

}  // namespace platform
