#include "RecorderAgent/OlderRegistration.h"

#include "RecorderAgent/UserSystemctl.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

OlderRegistration OlderRegistration::userUnit(const QString &unitFolder, const QString &name, const QString &systemctl)
{
    return OlderRegistration(unitFolder + u'/' + name + QStringLiteral(".service"), systemctl);
}

OlderRegistration OlderRegistration::autostartEntry(const QString &autostartFolder, const QString &desktopId)
{
    return OlderRegistration(autostartFolder + u'/' + desktopId + QStringLiteral(".desktop"), QString());
}

OlderRegistration::Status OlderRegistration::status() const
{
    const QFileInfo info(m_path);
    return info.exists() || info.isSymLink() ? Status::enabled : Status::notRegistered;
}

bool OlderRegistration::isRegistered() const
{
    const Status current = status();
    return current == Status::enabled || current == Status::requiresApproval;
}

std::optional<QString> OlderRegistration::unregister() const
{
    const QFileInfo info(m_path);
    if (!m_systemctl.isEmpty()) {
        UserSystemctl(m_systemctl).call({QStringLiteral("disable"), QStringLiteral("--now"), info.fileName()});
        const QDir folder = info.dir();
        const QStringList wants = folder.entryList({QStringLiteral("*.wants")}, QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString &wanted : wants) {
            const QString link = folder.filePath(wanted + u'/' + info.fileName());
            if (QFileInfo(link).isSymLink())
                QFile::remove(link);
        }
    }
    QFile file(m_path);
    if ((info.exists() || info.isSymLink()) && !file.remove())
        return file.errorString();
    return std::nullopt;
}
