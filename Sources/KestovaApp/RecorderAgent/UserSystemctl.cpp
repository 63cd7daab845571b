#include "RecorderAgent/UserSystemctl.h"

CommandRunner::Result UserSystemctl::call(const QStringList &arguments, CommandRunner::ErrorOutput errorOutput) const
{
    return CommandRunner::run(m_path, QStringList{QStringLiteral("--user")} + arguments, errorOutput);
}

std::optional<UserSystemctl::Shown> UserSystemctl::show(const QString &unit) const
{
    const CommandRunner::Result result =
        call({QStringLiteral("show"), QStringLiteral("--property=ActiveState,MainPID"), unit});
    if (!result.succeeded())
        return std::nullopt;
    Shown shown;
    const QStringList lines = result.output.split(u'\n', Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(QStringLiteral("ActiveState=")))
            shown.activeState = trimmed.mid(12);
        else if (trimmed.startsWith(QStringLiteral("MainPID="))) {
            bool ok = false;
            const qint64 pid = trimmed.mid(8).toLongLong(&ok);
            shown.mainPid = ok ? pid : 0;
        }
    }
    return shown;
}

bool UserSystemctl::isLoaded(const QString &unit) const
{
    const std::optional<Shown> shown = show(unit);
    return shown &&
           (shown->activeState == QStringLiteral("active") || shown->activeState == QStringLiteral("activating") ||
            shown->activeState == QStringLiteral("reloading"));
}

std::optional<qint64> UserSystemctl::mainPid(const QString &unit) const
{
    const std::optional<Shown> shown = show(unit);
    if (!shown || shown->mainPid <= 0)
        return std::nullopt;
    return shown->mainPid;
}
