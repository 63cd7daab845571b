#include "Platform/DiagnosticLog.h"

#include <KVSupport/InternetDate.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

DiagnosticLog::DiagnosticLog(const QString &directory, const QString &fileName, qint64 maxBytes)
    : m_directory(directory), m_fileURL(directory + QLatin1Char('/') + fileName), m_maxBytes(maxBytes),
      m_writer([this] { run(); })
{
}

DiagnosticLog::~DiagnosticLog()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_writer.join();
}

DiagnosticLog &DiagnosticLog::shared()
{
    static DiagnosticLog log(defaultDirectory(), QStringLiteral("recorder.log"), 5'000'000);
    return log;
}

QString DiagnosticLog::defaultDirectory()
{
    QString stateHome = qEnvironmentVariable("XDG_STATE_HOME");
    if (stateHome.isEmpty() || QDir::isRelativePath(stateHome))
        stateHome = QDir::homePath() + QStringLiteral("/.local/state");
    return stateHome + QStringLiteral("/Kestova Recorder");
}

QByteArray DiagnosticLog::format(const QString &message, const QDateTime &at, const QTimeZone &timeZone)
{
    QString flat = message;
    flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QString stamp = KVSupport::InternetDate::formatWithMilliseconds(at.toTimeZone(timeZone));
    return (stamp + QLatin1Char(' ') + flat + QLatin1Char('\n')).toUtf8();
}

void DiagnosticLog::log(const QString &message, const QDateTime &at)
{
    QByteArray line = format(message, at, QTimeZone::systemTimeZone());
    {
        const std::lock_guard lock(m_mutex);
        m_pending.push_back(std::move(line));
        ++m_queuedCount;
    }
    m_wake.notify_one();
}

void DiagnosticLog::flush()
{
    std::unique_lock lock(m_mutex);
    const quint64 target = m_queuedCount;
    m_written.wait(lock, [this, target] { return m_writtenCount >= target; });
}

void DiagnosticLog::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || !m_pending.empty(); });
        if (m_pending.empty())
            return; // stopping, and every line is written
        const QByteArray line = std::move(m_pending.front());
        m_pending.pop_front();
        lock.unlock();
        append(line);
        lock.lock();
        ++m_writtenCount;
        m_written.notify_all();
    }
}

void DiagnosticLog::append(const QByteArray &line) const
{
    QDir().mkpath(m_directory);
    const QFileInfo current(m_fileURL);
    if (current.exists() && current.size() > m_maxBytes) {
        // rename(2) replaces an older generation in the same step.
        std::rename(QFile::encodeName(m_fileURL).constData(),
                    QFile::encodeName(m_fileURL + QStringLiteral(".1")).constData());
    }
    QFile file(m_fileURL);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    file.write(line);
    file.close();
}
