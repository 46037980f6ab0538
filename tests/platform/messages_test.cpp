/*
 * Tests a small window-messaging layer. Windows are registered with a procedure. SendMessage calls
 * that procedure at once, while PostMessage queues the message until PeekMessage, GetMessage and
 * DispatchMessage drain it. The windows, the queue and the host hook are global, so the fixture
 * resets them before and after each test.
 */
#include "platform/messages.h"

#include <gtest/gtest.h>

#include <vector>

namespace platform {
namespace {

// Each procedure records what it receives and returns the message number plus one, so a result
// alone shows which procedure answered.
struct Recorder {
    std::vector<MSG> seen;
    WindowProc proc() {
        return [this](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
            seen.push_back({h, m, w, l});
            return m + 1;
        };
    }
};

class Messaging : public ::testing::Test {
protected:
    void SetUp() override { ResetMessaging(); }
    void TearDown() override { ResetMessaging(); }
};

TEST_F(Messaging, SendCallsTheProcedureAtOnce) {
    Recorder r;
    const HWND w = RegisterWindow(r.proc());
    ASSERT_NE(w, 0);
    EXPECT_EQ(SendMessage(w, WM_USER, 200, 77), WM_USER + 1);
    ASSERT_EQ(r.seen.size(), 1u);
    EXPECT_EQ(r.seen[0].wParam, 200);
    EXPECT_EQ(r.seen[0].lParam, 77);
    // A handle that was never registered makes SendMessage return 0 without calling any procedure.
    EXPECT_EQ(SendMessage(HWND(w + 100), WM_USER, 0, 0), 0);  // unknown window
    EXPECT_TRUE(DestroyWindow(w));
    EXPECT_FALSE(IsWindow(w));
}

TEST_F(Messaging, SubclassProcedureSeesMessagesFirstAndPassesTheRestOn) {
    Recorder console;
    const HWND w = RegisterWindow(console.proc());
    std::vector<UINT> front;
    WindowProc previous;
    // SetWindowProc returns the procedure it replaced. The lambda captures previous by reference,
    // so it can chain to it once the assignment finishes. Only messages other than WM_COMMAND
    // reach the console recorder, which is why it sees WM_PAINT alone.
    previous = SetWindowProc(w, [&](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        front.push_back(m);
        if (m == WM_COMMAND) return 5;  // handled here
        return previous(h, m, wp, lp);
    });
    ASSERT_TRUE(previous);
    EXPECT_EQ(SendMessage(w, WM_COMMAND, 111, 0), 5);
    EXPECT_EQ(SendMessage(w, WM_PAINT, 0, 0), WM_PAINT + 1);
    EXPECT_EQ(front, (std::vector<UINT>{WM_COMMAND, WM_PAINT}));
    ASSERT_EQ(console.seen.size(), 1u);
    EXPECT_EQ(console.seen[0].message, WM_PAINT);
    // For an unknown handle SetWindowProc returns an empty procedure.
    EXPECT_FALSE(SetWindowProc(HWND(w + 1), console.proc()));  // unknown window: nothing set
    EXPECT_FALSE(IsWindow(HWND(w + 1)));
}

TEST_F(Messaging, PostQueuesAndBroadcastReachesEveryWindow) {
    Recorder a, b;
    const HWND wa = RegisterWindow(a.proc());
    const HWND wb = RegisterWindow(b.proc());
    ASSERT_NE(wa, wb);
    // A broadcast posts one message per registered window. With two windows and one direct post,
    // three messages are dispatched. Recorder a sees WM_NULL before WM_COMMAND, so the queue keeps
    // the order of posting.
    EXPECT_TRUE(PostMessage(HWND_BROADCAST, WM_NULL, 0, 0));
    EXPECT_TRUE(PostMessage(wa, WM_COMMAND, 111, 0));
    EXPECT_TRUE(a.seen.empty());

    MSG msg;
    // PM_NOREMOVE leaves the message queued. GetMessage takes it off and returns 1 for any message
    // other than WM_QUIT.
    ASSERT_TRUE(PeekMessage(msg, PM_NOREMOVE));
    ASSERT_TRUE(PeekMessage(msg, PM_NOREMOVE));  // still there
    int dispatched = 0;
    while (PeekMessage(msg, PM_NOREMOVE)) {
        ASSERT_EQ(GetMessage(msg), 1);
        TranslateMessage(msg);
        DispatchMessage(msg);
        ++dispatched;
    }
    EXPECT_EQ(dispatched, 3);
    ASSERT_EQ(a.seen.size(), 2u);
    EXPECT_EQ(a.seen[1].message, WM_COMMAND);
    ASSERT_EQ(b.seen.size(), 1u);
    EXPECT_EQ(b.seen[0].message, WM_NULL);
}

TEST_F(Messaging, QuitEndsGetMessage) {
    PostQuitMessage(3);
    MSG msg;
    EXPECT_EQ(GetMessage(msg), 0);
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 3);
}

TEST_F(Messaging, HostHookIsThrottledByTime) {
    int calls = 0;
    // With a 10-second interval the hook fires once; the 100,000 peeks are expected to finish long
    // before a second call would be allowed.
    SetHostHook([&] { ++calls; }, std::chrono::milliseconds(10'000));
    MSG msg;
    for (int i = 0; i < 100'000; ++i) PeekMessage(msg, PM_NOREMOVE);
    EXPECT_EQ(calls, 1);
}

TEST_F(Messaging, HandlesAreNeverZeroOrBroadcast) {
    // 70,000 registrations with every second one destroyed keep up to 35,000 windows alive. The
    // loop stops at a 0 handle, which means none is free. No handle issued may equal
    // HWND_BROADCAST.
    for (int i = 0; i < 70'000; ++i) {
        const HWND w = RegisterWindow([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
        ASSERT_NE(w, HWND_BROADCAST);
        if (w == 0) break;  // every handle in use
        if (i % 2) DestroyWindow(w);
    }
}

}  // namespace
}  // namespace platform
