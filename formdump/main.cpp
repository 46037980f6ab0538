// formdump: the IFF inspector program. `formdump FILE...` inspects the named files at once;
// without arguments it opens its files dialog.
#include <QApplication>

#include "console/qt_pump.h"
#include "formdump/program.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);  // takes the toolkit's own options out of argv
    QApplication::setApplicationName(QStringLiteral("formdump"));
    // The platform queue drives the program; Qt paints and takes input whenever it is pumped.
    console::InstallQtHostHook();
    if (!formdump::StartUp(argc, argv)) return 0;
    const int code = formdump::RunMessageLoop();
    formdump::ShutDown();
    return code;
}
