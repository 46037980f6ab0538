// orbdesk: the ORB Shell. It takes no arguments of its own (Qt's, such as -platform, work).
#include <QApplication>

#include "orbdesk/shell.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ORB Shell"));
    return orbdesk::RunShell();
}
