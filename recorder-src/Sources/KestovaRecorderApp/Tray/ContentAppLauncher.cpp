#include "Tray/ContentAppLauncher.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcess>
#include <QStandardPaths>
#include <QVariantMap>

namespace {

Q_LOGGING_CATEGORY(lcLauncher, "com.veltrano.kestovarecorder.launcher")

void startExecutable(const QString &program, const std::function<void()> &notInstalled)
{
    if (program.isEmpty()) {
        qCWarning(lcLauncher) << "no content application is installed";
        if (notInstalled)
            notInstalled();
        return;
    }
    // No shell and no arguments: the path is the one found, run as it is.
    if (!QProcess::startDetached(program, {}, QDir::homePath()))
        qCWarning(lcLauncher) << "could not start" << program;
}

} // namespace

ContentAppLauncher::ContentAppLauncher(QDBusConnection bus, QString programFolder, QStringList searchPaths)
    : m_bus(std::move(bus)), m_programFolder(std::move(programFolder)), m_searchPaths(std::move(searchPaths))
{
}

ContentAppLauncher ContentAppLauncher::forThisProgram()
{
    return ContentAppLauncher(QDBusConnection::sessionBus(), QCoreApplication::applicationDirPath());
}

QString ContentAppLauncher::executable() const
{
    const QString name = QString::fromUtf16(executableName);
    if (!m_programFolder.isEmpty()) {
        const QFileInfo beside(QDir(m_programFolder).filePath(name));
        if (beside.isFile() && beside.isExecutable())
            return beside.absoluteFilePath();
    }
    return QStandardPaths::findExecutable(name, m_searchPaths);
}

void ContentAppLauncher::open(std::function<void()> notInstalled) const
{
    const QString program = executable();
    if (!m_bus.isConnected()) {
        startExecutable(program, notInstalled);
        return;
    }
    QDBusMessage activate =
        QDBusMessage::createMethodCall(QString::fromUtf16(applicationId), QString::fromUtf16(objectPath),
                                       QStringLiteral("org.freedesktop.Application"), QStringLiteral("Activate"));
    activate.setArguments({QVariantMap()}); // platform data: none
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(activate));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [program, notInstalled = std::move(notInstalled)](QDBusPendingCallWatcher *call) {
                         if (call->isError())
                             startExecutable(program, notInstalled);
                         call->deleteLater();
                     });
}
