#include "console/qt_pump.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <chrono>

#include "platform/messages.h"

namespace console {

void InstallQtHostHook() {
    platform::SetHostHook([] {
        using Clock = std::chrono::steady_clock;
        static Clock::time_point lastReturn{};
        if (!QCoreApplication::instance()) return;
        // The pump throttles its calls while a tool runs; a call straight after the last one
        // returned comes from a GetMessage waiting on an empty queue, and may sleep until Qt
        // has something to do (every platform message is posted from a Qt event).
        const bool waiting = Clock::now() - lastReturn < std::chrono::milliseconds(2);
        QCoreApplication::processEvents(waiting ? QEventLoop::WaitForMoreEvents : QEventLoop::AllEvents);
        lastReturn = Clock::now();
    });
}

}  // namespace console
