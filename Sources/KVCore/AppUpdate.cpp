#include "AppUpdate.h"

#include "RecordingsFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

namespace AppUpdate {

namespace {

constexpr int deepestLevel = 2;
constexpr qint64 freshnessMs = 120 * 1000;

// Runs on the main thread, at every check: a file larger than a sidecar
// can be is not one, and is not read.
bool openSidecar(const QString &path)
{
    const std::optional<QByteArray> bytes = KVSupport::RecordingsFolder::readSidecar(path);
    if (!bytes)
        return false;
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(*bytes);
    if (decoder.hasError() || !text.contains(QStringLiteral("\"startedAt\"")))
        return false;
    static const QRegularExpression ended(QStringLiteral("\"endedAt\"\\s*:\\s*\""));
    return !text.contains(ended);
}

bool entryShowsRecording(const QFileInfo &entry, const QDateTime &now)
{
    const QString extension = entry.suffix().toLower();
    if (extension != QStringLiteral("mov") && extension != QStringLiteral("json"))
        return false;
    const QDateTime modified = entry.lastModified();
    if (!modified.isValid() || modified.msecsTo(now) >= freshnessMs)
        return false;
    if (extension == QStringLiteral("mov"))
        return true;
    return entry.isFile() && openSidecar(entry.filePath());
}

bool scan(const QString &folder, int level, const QDateTime &now)
{
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::NoSort);
    for (const QFileInfo &entry : entries) {
        if (entryShowsRecording(entry, now))
            return true;
        if (level < deepestLevel && entry.isDir() && scan(entry.filePath(), level + 1, now))
            return true;
    }
    return false;
}

} // namespace

QStringList defaultRecordingDirs()
{
    const QString videos = KVSupport::RecordingsFolder::videosFolder();
    return {videos + QStringLiteral("/Kestova"), videos + QStringLiteral("/TarvelRecorder")};
}

bool recordingInProgress(const QStringList &dirs, const QDateTime &now)
{
    for (const QString &dir : dirs) {
        if (scan(dir, 1, now))
            return true;
    }
    return false;
}

} // namespace AppUpdate
