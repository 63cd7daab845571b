#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>

// Maps a process id to the application id the call catalogue knows it by,
// from what /proc tells about the process: a Flatpak or launcher id in its
// cgroup, else the .desktop file it was launched from, else the name of its
// executable. A helper process (a browser's audio or renderer process) maps
// to its application by walking up the parent chain.
//
// Answers are cached per process. A process is known by its pid and its
// start time, so a pid that the system hands to another program is resolved
// afresh; a process that has ended keeps its cached answer.
class ProcessAppResolver
{
public:
    explicit ProcessAppResolver(QString procRoot = QStringLiteral("/proc"));

    // The application id for `pid`: the first id along the process and its
    // ancestors that the call catalogue knows, else the process's own id;
    // absent when nothing can be read.
    std::optional<QString> resolve(qint32 pid);

    // The id of one process by itself (no parent walk, no cache); empty
    // when nothing can be read.
    QString ownApplicationId(qint32 pid) const;

    // The two fields of /proc/<pid>/stat used here.
    struct StatFields
    {
        qint32 parentPid = 0;
        quint64 startTime = 0; // field 22, clock ticks since boot
    };
    static std::optional<StatFields> parseStat(const QByteArray &stat);
    // The application id named by a process's cgroup file (systemd's
    // app-flatpak-<id>-<n>.scope, app-<launcher>-<id>-<n>.scope,
    // app-<launcher>-<id>@<n>.service ...); empty when it names none.
    static QString applicationIdFromCgroup(const QByteArray &cgroup);
    // The .desktop id from a NUL-separated environment block
    // (GIO_LAUNCHED_DESKTOP_FILE); empty when absent.
    static QString desktopIdFromEnvironment(const QByteArray &environ);

private:
    struct CacheEntry
    {
        quint64 startTime = 0;
        QString applicationId;
    };

    std::optional<StatFields> stat(qint32 pid) const;
    QByteArray readProcFile(qint32 pid, const char *name) const;

    QString m_procRoot;
    QHash<qint32, CacheEntry> m_cache;
};
