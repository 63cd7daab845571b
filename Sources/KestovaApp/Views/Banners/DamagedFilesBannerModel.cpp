#include "Views/Banners/DamagedFilesBannerModel.h"

#include "DamagedFile.h"
#include "Ledger/PostsStore.h"
#include "Ledger/ReviewStore.h"
#include "Rendering/TemplateLibrary.h"
#include "UserDefaults.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QVariantMap>
#include <QtConcurrent/QtConcurrentRun>

namespace {

Q_LOGGING_CATEGORY(lcDamaged, "kestova.damagedfiles")

// A custom look's file, "custom-<n>.json".
bool isLookFile(const QString &fileName)
{
    return fileName.endsWith(u".json") && TemplateLibrary::isCustomID(fileName.chopped(5));
}

} // namespace

DamagedFilesBannerModel::DamagedFilesBannerModel(ReviewStore *review, QString workspace, QString unreadablePreferences,
                                                 QObject *parent)
    : QObject(parent), m_review(review), m_workspace(std::move(workspace)),
      m_unreadablePreferences(std::move(unreadablePreferences))
{
    if (m_review)
        connect(m_review, &ReviewStore::unreadableChanged, this, &DamagedFilesBannerModel::changed);
    // Reads happen on workers too: their news comes over by a queued call.
    connect(&PostsNotifier::shared(), &PostsNotifier::postsReadable, this, &DamagedFilesBannerModel::postsRead);
    m_recheck.setInterval(recheckMilliseconds);
    connect(&m_recheck, &QTimer::timeout, this, &DamagedFilesBannerModel::recheck);
    watch();
}

QString DamagedFilesBannerModel::heldBack(const QString &fileName)
{
    if (fileName == u"defaults.ini")
        return QStringLiteral("Kestova runs with its default settings, and can't keep a change to them, until it "
                              "reads and Kestova starts again. Until it reads, calls aren't transcribed or made into "
                              "content automatically, in case you had turned that off.");
    if (fileName == u"reels.json")
        return QStringLiteral("Reviewing reels and sending them to Buffer wait until it reads; the reels show no "
                              "review state meanwhile.");
    if (fileName == u"settings.json")
        return QStringLiteral("Nothing is sent to Buffer until it reads.");
    if (fileName == u"channels.json")
        return QStringLiteral("Your Buffer channels aren't known, so nothing is sent to Buffer until it reads.");
    if (fileName == u"autoschedule.json")
        return QStringLiteral("Automatic posting stays paused until it reads. Changing a setting in the schedule "
                              "sheet keeps the file aside and starts from new settings.");
    if (fileName == u"posts.json")
        return QStringLiteral("This recording's posts aren't shown, changed or sent to Buffer until it reads.");
    if (isLookFile(fileName))
        return QStringLiteral("No reel uses this look until it reads; it keeps its place among the looks that are "
                              "on.");
    return {};
}

QList<DamagedFilesBannerModel::File> DamagedFilesBannerModel::entries() const
{
    QList<File> files;
    if (!m_unreadablePreferences.isEmpty()) {
        const QString name = QFileInfo(m_unreadablePreferences).fileName();
        files.append({KVSupport::DamagedFile::unreadableSentence(name), heldBack(name), m_unreadablePreferences});
    }
    if (m_review) {
        for (const QString &path : m_review->unreadableFiles()) {
            const QString name = QFileInfo(path).fileName();
            // A look is named where the user finds it in the workspace.
            const QString shown = isLookFile(name) ? QStringLiteral("templates/") + name : name;
            files.append({KVSupport::DamagedFile::unreadableSentence(shown), heldBack(name), path});
        }
    }
    for (const QString &stem : m_unreadablePosts)
        files.append({PostsStore::unreadableSentence(stem), heldBack(QStringLiteral("posts.json")),
                      PostsStore::postsPath(stem, m_workspace)});
    return files;
}

QString DamagedFilesBannerModel::title() const
{
    const qsizetype count = entries().size();
    return count == 1 ? QStringLiteral("A file can't be read") : QStringLiteral("%1 files can't be read").arg(count);
}

QVariantList DamagedFilesBannerModel::files() const
{
    QVariantList rows;
    for (const File &file : entries())
        rows.append(QVariantMap{{QStringLiteral("sentence"), file.sentence},
                                {QStringLiteral("heldBack"), file.heldBack},
                                {QStringLiteral("path"), file.path}});
    return rows;
}

void DamagedFilesBannerModel::postsRead(const QString &stem, bool readable)
{
    const bool listed = m_unreadablePosts.contains(stem);
    if (readable == !listed)
        return;
    if (readable) {
        m_unreadablePosts.removeAll(stem);
    } else {
        m_unreadablePosts.append(stem);
        m_unreadablePosts.sort();
    }
    watch();
    Q_EMIT changed();
}

void DamagedFilesBannerModel::watch()
{
    if (m_unreadablePosts.isEmpty() && m_unreadablePreferences.isEmpty())
        m_recheck.stop();
    else if (!m_recheck.isActive())
        m_recheck.start();
}

void DamagedFilesBannerModel::recheck()
{
    // Preferences that read again take changes again (each one is read
    // afresh): nothing waits for them any more.
    if (!m_unreadablePreferences.isEmpty() && !UserDefaults(m_unreadablePreferences).unreadable()) {
        qCInfo(lcDamaged).noquote() << m_unreadablePreferences + QStringLiteral(" reads again");
        m_unreadablePreferences.clear();
        watch();
        Q_EMIT changed();
    }
    // Each read announces what it found, which updates the rows.
    for (const QString &stem : std::as_const(m_unreadablePosts))
        (void)QtConcurrent::run([stem, workspace = m_workspace] { PostsStore::read(stem, workspace); });
}
