// Window handles and the message queue of one task.
//
// The tools and the programs were written for a cooperative windowing system: a window is a
// 16-bit handle with a procedure, SendMessage calls that procedure at once, PostMessage queues,
// and a task pumps its queue with PeekMessage/GetMessage/DispatchMessage. This is that model,
// kept small: one queue per process, no threads. A GUI program installs a host hook so that
// its toolkit paints and takes input whenever the pump looks at the queue.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace platform {

using HWND = std::uint16_t;
using UINT = std::uint16_t;
using WPARAM = std::uint16_t;
using LPARAM = std::intptr_t;  // wide enough for the address of a text
using LRESULT = std::intptr_t;

inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_CREATE = 0x0001;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_PAINT = 0x000F;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_SYSCOLORCHANGE = 0x0015;
inline constexpr UINT WM_GETMINMAXINFO = 0x0024;
inline constexpr UINT WM_COMMAND = 0x0111;
inline constexpr UINT WM_VSCROLL = 0x0115;
inline constexpr UINT WM_USER = 0x0400;

inline constexpr HWND HWND_BROADCAST = 0xFFFF;

struct MSG {
    HWND hwnd = 0;
    UINT message = WM_NULL;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

using WindowProc = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;

// Hands out a new handle (never 0 or 0xFFFF) for the procedure; 0 when all are taken.
HWND RegisterWindow(WindowProc proc);
// Forgets the handle; messages still queued for it are dropped when met.
bool DestroyWindow(HWND hwnd);
bool IsWindow(HWND hwnd);
// Puts another procedure in front of a window's (subclassing): returns the one it had, which the
// new procedure calls for what it leaves alone; empty for an unknown handle (nothing changes).
WindowProc SetWindowProc(HWND hwnd, WindowProc proc);

// Calls the window's procedure now; 0 for an unknown handle.
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Queues the message; the broadcast handle queues one copy for every registered window.
bool PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);

enum PeekMode { PM_NOREMOVE = 0, PM_REMOVE = 1 };
// True when a message waits; copies it, and takes it off the queue with PM_REMOVE.
bool PeekMessage(MSG& msg, PeekMode mode);
// Takes the next message; 0 when it is WM_QUIT, 1 otherwise. With an empty queue it runs the
// host hook until a message arrives (without a hook an empty queue gives WM_NULL at once).
int GetMessage(MSG& msg);
bool TranslateMessage(const MSG& msg);
LRESULT DispatchMessage(const MSG& msg);

// The toolkit's turn: called from PeekMessage/GetMessage at most once per interval, so that a
// pump called per pixel line costs next to nothing while no message waits.
using HostHook = std::function<void()>;
void SetHostHook(HostHook hook, std::chrono::milliseconds interval = std::chrono::milliseconds(15));

// Drops every window and queued message and the host hook (tests, program end).
void ResetMessaging();

}  // namespace platform
