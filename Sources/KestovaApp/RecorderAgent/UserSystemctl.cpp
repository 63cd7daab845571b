#include "RecorderAgent/UserSystemctl.h"

#include <QHash>

CommandRunner::Result UserSystemctl::call(const QStringList &arguments, CommandRunner::ErrorOutput errorOutput) const
{
    return CommandRunner::run(m_path, QStringList{QStringLiteral("--user")} + arguments, errorOutput);
}

std::optional<UserSystemctl::UnitState> UserSystemctl::state(const QString &unit) const
{
    const CommandRunner::Result result =
        call({QStringLiteral("show"), QStringLiteral("--property=LoadState,UnitFileState,ActiveState,MainPID"), unit});
    if (!result.succeeded())
        return std::nullopt;
    QHash<QString, QString> values;
    const QStringList lines = result.output.split(u'\n', Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        const qsizetype equals = line.indexOf(u'=');
        if (equals > 0)
            values.insert(line.left(equals).trimmed(), line.mid(equals + 1).trimmed());
    }
    static const QStringList enabledStates = {QStringLiteral("enabled"), QStringLiteral("enabled-runtime"),
                                              QStringLiteral("linked"), QStringLiteral("linked-runtime")};
    static const QStringList upStates = {QStringLiteral("active"), QStringLiteral("activating"),
                                         QStringLiteral("reloading"), QStringLiteral("deactivating")};
    UnitState state;
    state.loaded = values.value(QStringLiteral("LoadState")) == QStringLiteral("loaded") &&
                   enabledStates.contains(values.value(QStringLiteral("UnitFileState")));
    state.running = upStates.contains(values.value(QStringLiteral("ActiveState")));
    bool ok = false;
    const qint64 pid = values.value(QStringLiteral("MainPID")).toLongLong(&ok);
    state.mainPid = ok && pid > 0 ? pid : 0;
    return state;
}

std::optional<QString> UserSystemctl::managerProblem() const
{
    const CommandRunner::Result result = call({QStringLiteral("show"), QStringLiteral("--property=Version")});
    if (result.succeeded())
        return std::nullopt;
    if (result.status < 0)
        return QStringLiteral("%1 could not be run").arg(m_path);
    const QString line = result.firstErrorLine();
    return line.isEmpty() ? QStringLiteral("systemctl exited with status %1").arg(result.status) : line;
}

bool UserSystemctl::isLoaded(const QString &unit) const
{
    const std::optional<UnitState> shown = state(unit);
    return shown && shown->loaded;
}

bool UserSystemctl::isRunning(const QString &unit) const
{
    const std::optional<UnitState> shown = state(unit);
    return shown && shown->running;
}

std::optional<qint64> UserSystemctl::mainPid(const QString &unit) const
{
    const std::optional<UnitState> shown = state(unit);
    if (!shown || shown->mainPid <= 0)
        return std::nullopt;
    return shown->mainPid;
}
