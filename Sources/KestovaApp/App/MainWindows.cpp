#include "App/MainWindows.h"

#include <QGuiApplication>
#include <QWindow>

namespace MainWindows {

QString title()
{
    return QStringLiteral("Kestova Content System");
}

QWindow *find(const QList<QWindow *> &windows)
{
    for (QWindow *window : windows) {
        if (window->objectName().startsWith(QStringLiteral("main")) || window->title() == title())
            return window;
    }
    return nullptr;
}

bool reopen()
{
    QWindow *window = find(QGuiApplication::topLevelWindows());
    if (!window)
        return false;
    if (window->windowStates() & Qt::WindowMinimized)
        window->setWindowStates(window->windowStates() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->requestActivate();
    return true;
}

} // namespace MainWindows
