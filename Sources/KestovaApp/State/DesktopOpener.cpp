#include "State/DesktopOpener.h"

#include "UserEnvironment.h"

#include <QDir>
#include <QLoggingCategory>
#include <QProcess>
#include <QStandardPaths>

namespace {

Q_LOGGING_CATEGORY(lcOpener, "kestova.desktop")

} // namespace

namespace DesktopOpener {

bool open(const QUrl &url)
{
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty())
        return false;
    QProcess process;
    process.setProgram(opener);
    process.setArguments({QString::fromLatin1(url.toEncoded())});
    process.setProcessEnvironment(KVSupport::UserEnvironment::forChildren());
    process.setWorkingDirectory(QDir::homePath());
    process.setStandardInputFile(QProcess::nullDevice());
    if (process.startDetached())
        return true;
    qCWarning(lcOpener).noquote() << QStringLiteral("Couldn't start %1: %2").arg(opener, process.errorString());
    return false;
}

} // namespace DesktopOpener
