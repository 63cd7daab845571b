#include "RecorderAgent/RecorderEnvironment.h"

#include "RecorderAgent/RecorderInstall.h"
#include "RecordingsFolder.h"
#include "State/AppState.h"
#include "State/AppSupport.h"
#include "State/Workspace.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

Q_LOGGING_CATEGORY(lcRecorderControl, "kestova.recorder")

RecorderEnvironment RecorderEnvironment::standard(const QString &embeddedExecutable, const QString &version)
{
    RecorderEnvironment environment;
    environment.embeddedExecutable = embeddedExecutable;
    environment.version = version;
    environment.dataBase = AppSupport::base();
    environment.configHome = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    environment.recordingsDir = Workspace::recordingsDir();
    environment.legacyRecordingsDir = KVSupport::RecordingsFolder::videosFolder() + QStringLiteral("/TarvelRecorder");
    environment.workspaceRoot = Workspace::root();
    environment.stateRoot = AppState::shared().root;
    QDBusConnection bus = QDBusConnection::sessionBus();
    environment.apps = std::make_shared<SystemRunningApplications>(
        bus.isConnected() ? std::optional<QDBusConnection>(bus) : std::nullopt,
        QHash<QString, QStringList>{
            {recorderId, {environment.stableExecutable(), embeddedExecutable}},
        });
    environment.tray =
        std::make_shared<DesktopTray>(bus.isConnected() ? std::optional<QDBusConnection>(bus) : std::nullopt);
    return environment;
}

QString RecorderEnvironment::shippedRecorder(const QString &applicationDir)
{
    const QString candidates[] = {
        applicationDir + QStringLiteral("/kestova-recorder"),
        applicationDir + QStringLiteral("/../../recorder-src/Sources/KestovaRecorderApp/kestova-recorder"),
    };
    for (const QString &candidate : candidates) {
        if (QFileInfo(candidate).isExecutable())
            return QDir::cleanPath(candidate);
    }
    return {};
}

QString RecorderEnvironment::recorderFolder() const
{
    return dataBase + QStringLiteral("/Kestova Content System/Recorder");
}

QString RecorderEnvironment::stableCopy() const
{
    return recorderFolder() + QStringLiteral("/Kestova Recorder");
}

QString RecorderEnvironment::stableExecutable() const
{
    return stableCopy() + u'/' + RecorderInstall::executableName;
}

QString RecorderEnvironment::userUnitFolder() const
{
    return configHome + QStringLiteral("/systemd/user");
}

QString RecorderEnvironment::autostartFolder() const
{
    return configHome + QStringLiteral("/autostart");
}

UserDefaults RecorderEnvironment::contentDefaults() const
{
    return UserDefaults::forApplication(configHome, contentId);
}

UserDefaults RecorderEnvironment::recorderDefaults() const
{
    return UserDefaults::forApplication(configHome, recorderId);
}

UserDefaults RecorderEnvironment::legacyRecorderDefaults() const
{
    return UserDefaults::forApplication(configHome, legacyRecorderId);
}
