#include "OffloadPlan.h"

#include "ClipID.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <optional>
#include <sys/stat.h>

namespace {

// The item itself, never what a final link points to.
std::optional<struct stat> statOf(const QString &path)
{
    struct stat info
    {
    };
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return info;
}

qint64 folderSize(const QString &folder)
{
    qint64 total = 0;
    // Hidden entries count: they take space like any other file.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const std::optional<struct stat> info = statOf(it.next());
        if (info && S_ISREG(info->st_mode))
            total += info->st_size;
    }
    return total;
}

} // namespace

namespace OffloadPlan {

const QStringList &jobFiles()
{
    static const QStringList files{QStringLiteral("call.wav"), QStringLiteral("src.mp4"), QStringLiteral("cut")};
    return files;
}

QStringList targets(const QString &stem, const QString &recordingsDir, const QString &workspace)
{
    QStringList candidates{recordingsDir + u'/' + stem + QStringLiteral(".mp4"),
                           recordingsDir + u'/' + stem + QStringLiteral(".mov")};
    const QString job = workspace + QStringLiteral("/jobs/") + stem + u'/';
    for (const QString &name : jobFiles())
        candidates.append(job + name);
    QStringList kept;
    for (const QString &candidate : std::as_const(candidates)) {
        if (statOf(candidate))
            kept.append(candidate);
    }
    return kept;
}

qint64 size(const QStringList &items)
{
    qint64 total = 0;
    for (const QString &item : items) {
        const std::optional<struct stat> info = statOf(item);
        if (!info)
            continue;
        if (S_ISREG(info->st_mode))
            total += info->st_size;
        else if (S_ISDIR(info->st_mode))
            total += folderSize(item);
    }
    return total;
}

QStringList unrenderedProposals(const QStringList &proposed, const QSet<QString> &rendered)
{
    QSet<QString> normalRendered;
    for (const QString &id : rendered)
        normalRendered.insert(ClipID::normalized(id));
    QStringList unrendered;
    for (const QString &id : proposed) {
        if (!normalRendered.contains(ClipID::normalized(id)))
            unrendered.append(id);
    }
    return unrendered;
}

bool isFullyHandled(const QStringList &reelKeys, const QStringList &unrendered, const ReelLedger &ledger,
                    const QStringList &channels)
{
    if (reelKeys.isEmpty() || !unrendered.isEmpty())
        return false;
    return std::all_of(reelKeys.cbegin(), reelKeys.cend(),
                       [&](const QString &key) { return ledger.isHandled(key, channels); });
}

} // namespace OffloadPlan
