#include "RenameMigration.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QStringDecoder>
#include <QUuid>

#include <algorithm>

namespace RenameMigration {

namespace {

const QString junkName = QStringLiteral(".DS_Store");

QString join(const QString &folder, const QString &name)
{
    return folder + u'/' + name;
}

QString lastComponent(const QString &path)
{
    return QFileInfo(path).fileName();
}

// The stem of a name in the old folder: the part before its first "."; a
// name without one, or starting with it, is its own stem.
QString groupStem(const QString &name)
{
    const qsizetype dot = name.indexOf(u'.');
    return dot <= 0 ? name : name.left(dot);
}

QString candidate(const QString &name, const QString &stem, qint64 n)
{
    if (n == 1)
        return name;
    return stem + u'-' + QString::number(n) + name.mid(stem.size());
}

} // namespace

RecordingsOutcome moveRecordings(const QString &oldDirPath, const QString &newDirPath, const QDateTime &now,
                                 FileOps &fm, const Log &log)
{
    const QString oldDir = QDir::cleanPath(oldDirPath);
    const QString newDir = QDir::cleanPath(newDirPath);
    RecordingsOutcome outcome;
    if (!fm.isDirectory(oldDir))
        return outcome;
    if (recordingInProgress(oldDir, now, fm)) {
        log(QStringLiteral("recordings: recording in progress in %1; deferred").arg(oldDir));
        outcome.kind = RecordingsOutcome::Kind::Deferred;
        return outcome;
    }
    outcome.kind = RecordingsOutcome::Kind::Moved;
    if (const std::optional<FileError> error = fm.createDirectories(newDir)) {
        log(QStringLiteral("recordings: couldn't create %1: %2").arg(newDir, error->description));
        outcome.failed.append(QStringLiteral("<create %1>").arg(lastComponent(newDir)));
        return outcome;
    }
    for (const Move &move : planMoves(oldDir, newDir, fm)) {
        const QString oldName = lastComponent(move.from);
        if (const std::optional<FileError> error = fm.moveWithoutReplacing(move.from, move.to)) {
            outcome.failed.append(oldName);
            log(QStringLiteral("recordings: FAILED to move %1: %2").arg(oldName, error->description));
            continue;
        }
        ++outcome.count;
        const QString newName = lastComponent(move.to);
        if (oldName != newName) {
            outcome.renamed.insert(oldName, newName);
            log(QStringLiteral("recordings: name taken, kept both: %1 -> %2").arg(oldName, newName));
        }
        if (QFileInfo(move.to).suffix().toLower() == u"json")
            rewritePaths(move.to, oldDir, newDir, fm);
    }
    outcome.removedOldDir = removeIfEmpty(oldDir, fm);
    log(QStringLiteral("recordings: moved %1 item(s) to %2; %3 failed; old folder %4")
            .arg(QString::number(outcome.count), newDir, QString::number(outcome.failed.size()),
                 outcome.removedOldDir ? QStringLiteral("removed") : QStringLiteral("kept")));
    return outcome;
}

QList<Move> planMoves(const QString &oldDir, const QString &newDir, const FileOps &fm)
{
    const std::optional<QStringList> names = fm.list(oldDir);
    if (!names)
        return {};
    QMap<QString, QStringList> groups; // sorted by stem
    for (const QString &name : *names) {
        if (name != junkName)
            groups[groupStem(name)].append(name);
    }
    const std::optional<QStringList> existing = fm.list(newDir);
    QSet<QString> taken;
    if (existing)
        taken = QSet<QString>(existing->begin(), existing->end());

    QList<Move> moves;
    for (auto it = groups.begin(); it != groups.end(); ++it) {
        const QString &stem = it.key();
        QStringList members = it.value();
        std::sort(members.begin(), members.end());
        qint64 n = 1;
        while (std::any_of(members.begin(), members.end(),
                           [&](const QString &name) { return taken.contains(candidate(name, stem, n)); }))
            ++n;
        for (const QString &name : std::as_const(members)) {
            const QString target = candidate(name, stem, n);
            taken.insert(target);
            moves.append({.from = join(oldDir, name), .to = join(newDir, target)});
        }
    }
    return moves;
}

bool recordingInProgress(const QString &folder, const QDateTime &now, const FileOps &fm)
{
    const std::optional<QStringList> names = fm.list(folder);
    if (!names)
        return false;
    for (const QString &name : *names) {
        const QString suffix = QFileInfo(name).suffix().toLower();
        if (suffix != u"mov" && suffix != u"mp4" && suffix != u"json")
            continue;
        const QString path = join(folder, name);
        const std::optional<QDateTime> modified = fm.modificationTime(path);
        if (!modified || !modified->isValid())
            continue;
        if (modified->msecsTo(now) >= freshWindowSeconds * 1000)
            continue;
        if (suffix == u"json" && sidecarEnded(path, fm))
            continue;
        return true;
    }
    return false;
}

bool sidecarEnded(const QString &path, const FileOps &fm)
{
    const std::optional<QByteArray> bytes = fm.readSidecar(path);
    if (!bytes)
        return false;
    const QJsonDocument document = QJsonDocument::fromJson(*bytes);
    if (!document.isObject())
        return false;
    const QJsonValue endedAt = document.object().value(u"endedAt");
    return !endedAt.isUndefined() && !endedAt.isNull();
}

bool rewritePaths(const QString &path, const QString &oldDir, const QString &newDir, FileOps &fm)
{
    const std::optional<QByteArray> bytes = fm.readSidecar(path);
    if (!bytes)
        return false;
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString original = decoder.decode(*bytes);
    if (decoder.hasError())
        return false;
    const auto escaped = [](const QString &folder) {
        return QString(folder).replace(u'/', QStringLiteral("\\/")) + QStringLiteral("\\/");
    };
    QString text = original;
    text.replace(oldDir + u'/', newDir + u'/');
    text.replace(escaped(oldDir), escaped(newDir));
    if (text == original)
        return false;
    return !fm.writeAtomically(path, text.toUtf8());
}

bool removeIfEmpty(const QString &folder, FileOps &fm)
{
    const std::optional<QStringList> names = fm.list(folder);
    if (!names)
        return false;
    if (std::any_of(names->begin(), names->end(), [](const QString &name) { return name != junkName; }))
        return false;
    if (names->contains(junkName) && fm.removeFile(join(folder, junkName)))
        return false;
    return !fm.removeEmptyDirectory(folder);
}

qint64 repointSymlinks(const QString &jobsDir, const QString &oldDir, const QString &newDirPath,
                       const QMap<QString, QString> &renamed, FileOps &fm, const Log &log)
{
    const QString prefix = QDir::cleanPath(oldDir) + u'/';
    const QString newDir = QDir::cleanPath(newDirPath);
    const std::optional<QStringList> jobs = fm.list(jobsDir);
    if (!jobs)
        return 0;
    qint64 count = 0;
    for (const QString &job : *jobs) {
        const QString jobPath = join(jobsDir, job);
        const std::optional<QStringList> entries = fm.list(jobPath);
        if (!entries)
            continue;
        for (const QString &entry : *entries) {
            const QString linkPath = join(jobPath, entry);
            const std::optional<QString> destination = fm.symlinkTarget(linkPath);
            if (!destination)
                continue;
            const QString resolved =
                QDir::cleanPath(QDir::isAbsolutePath(*destination) ? *destination : join(jobPath, *destination));
            if (!resolved.startsWith(prefix))
                continue;
            const QString rest = resolved.mid(prefix.size());
            const qsizetype slash = rest.indexOf(u'/');
            QStringList parts{slash < 0 ? rest : rest.left(slash), slash < 0 ? QString() : rest.mid(slash + 1)};
            parts.removeAll(QString());
            if (parts.isEmpty())
                continue;
            parts[0] = renamed.value(parts[0], parts[0]);
            const QString target = join(newDir, parts.join(u'/'));
            if (!fm.exists(target))
                continue;

            // The new link is made beside the old one and renamed over it, so
            // the entry always points somewhere, even when a step fails.
            const QString temporary = join(jobPath, u'.' + entry + QStringLiteral(".repoint-") +
                                                        QUuid::createUuid().toString(QUuid::WithoutBraces));
            std::optional<FileError> error = fm.createSymlink(temporary, target);
            if (!error) {
                error = fm.renameReplacing(temporary, linkPath);
                if (error)
                    fm.removeFile(temporary);
            }
            if (error) {
                log(QStringLiteral("symlinks: FAILED to repoint %1/%2: %3").arg(job, entry, error->description));
                continue;
            }
            ++count;
        }
    }
    if (count > 0)
        log(QStringLiteral("symlinks: repointed %1 link(s) into %2").arg(QString::number(count), newDir));
    return count;
}

QVariantMap defaultsToCopy(const QVariantMap &old, const QVariantMap &existing)
{
    QVariantMap result;
    for (auto it = old.begin(); it != old.end(); ++it) {
        if (!existing.contains(it.key()))
            result.insert(it.key(), it.value());
    }
    return result;
}

} // namespace RenameMigration
