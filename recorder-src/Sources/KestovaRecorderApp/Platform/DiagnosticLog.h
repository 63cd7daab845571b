#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QTimeZone>
#include <QtGlobal>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

// The recorder's plain-text log of its decisions, for diagnosing afterwards
// what happened to a recording. One line per entry: the local time with
// milliseconds and zone offset, a blank, the message on one line. Before a
// line is written to a file over `maxBytes`, the file becomes fileURL + ".1"
// (replacing an older one). Writing never blocks the caller on the disk and
// never fails: a line that cannot be written is dropped.
class DiagnosticLog
{
public:
    // Touches no file. `fileURL` is `directory` + "/" + `fileName`.
    DiagnosticLog(const QString &directory, const QString &fileName, qint64 maxBytes);
    // Writes every line logged so far, then ends the writer thread.
    ~DiagnosticLog();
    DiagnosticLog(const DiagnosticLog &) = delete;
    DiagnosticLog &operator=(const DiagnosticLog &) = delete;

    // The process-wide log: recorder.log in defaultDirectory(), capped at
    // 5,000,000 bytes; created once on first use, from any thread.
    static DiagnosticLog &shared();

    // $XDG_STATE_HOME/Kestova Recorder ($HOME/.local/state when unset).
    static QString defaultDirectory();

    // The complete line, line feed included; every line feed inside
    // `message` becomes a blank.
    static QByteArray format(const QString &message, const QDateTime &at, const QTimeZone &timeZone);

    // Formats the line on the calling thread in the time zone current now
    // and queues its append; returns at once. Lines keep the order of the
    // calls across all threads.
    void log(const QString &message, const QDateTime &at = QDateTime::currentDateTime());

    // Blocks until every line queued before the call has been written (or
    // dropped).
    void flush();

    const QString &fileURL() const { return m_fileURL; }
    qint64 maxBytes() const { return m_maxBytes; }

private:
    void run();
    void append(const QByteArray &line) const;

    const QString m_directory;
    const QString m_fileURL;
    const qint64 m_maxBytes;

    std::mutex m_mutex;
    std::condition_variable m_wake;    // a line was queued, or the log ends
    std::condition_variable m_written; // a line was written
    std::deque<QByteArray> m_pending;
    quint64 m_queuedCount = 0;
    quint64 m_writtenCount = 0;
    bool m_stopping = false;
    std::thread m_writer;
};
