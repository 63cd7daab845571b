// kestova-update-helper: swaps a staged update in once the program has
// quit. The program starts it detached; see InstallHelper.

#include "InstallHelper.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const std::optional<InstallHelper::Options> options = InstallHelper::parse(application.arguments().mid(1));
    if (!options) {
        std::fputs("usage: kestova-update-helper PID FOLDER STAGED LOG KEY [WAIT_SECONDS]\n", stderr);
        return 2;
    }
    return InstallHelper(*options).run();
}
