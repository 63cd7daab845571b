#include "Platform/AppInfo.h"
#include "Tray/KestovaRecorderApp.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    // Qt would abort without a display to connect to.
    if (!KestovaRecorderApp::hasDisplay()) {
        std::fputs(KestovaRecorderApp::noDisplayMessage(), stderr);
        return 1;
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kestova-recorder"));
    QApplication::setApplicationDisplayName(QStringLiteral("Kestova Recorder"));
    QApplication::setApplicationVersion(QStringLiteral(KESTOVA_VERSION));
    QApplication::setDesktopFileName(QString::fromUtf16(AppInfo::recorderId));
    // The recorder lives in the tray: closing the first-run window must not
    // end it.
    QApplication::setQuitOnLastWindowClosed(false);
    return KestovaRecorderApp::run(application);
}
