#include "Views/Banners/UnwritablePreferencesBannerModel.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QLoggingCategory>

#include <algorithm>
#include <cerrno>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

Q_LOGGING_CATEGORY(lcPreferences, "kestova.preferences")

// `text` as one word of a shell command line.
QString shellWord(const QString &text)
{
    static const QString plain =
        QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/._-+:@%,=");
    const bool quoted =
        text.isEmpty() || std::any_of(text.cbegin(), text.cend(), [](QChar c) { return !plain.contains(c); });
    if (!quoted)
        return text;
    QString word = text;
    word.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + word + u'\'';
}

QString userName()
{
    const passwd *entry = ::getpwuid(::geteuid());
    return entry && entry->pw_name ? QString::fromLocal8Bit(entry->pw_name) : QString::number(::geteuid());
}

bool ownedByUser(const QString &folder)
{
    struct stat status
    {
    };
    return ::stat(QFile::encodeName(folder).constData(), &status) == 0 && status.st_uid == ::geteuid();
}

} // namespace

UnwritablePreferencesBannerModel::UnwritablePreferencesBannerModel(UserDefaults defaults, QObject *parent)
    : QObject(parent), m_defaults(std::move(defaults))
{
    m_recheck.setInterval(recheckMilliseconds);
    connect(&m_recheck, &QTimer::timeout, this, &UnwritablePreferencesBannerModel::look);
    look();
}

void UnwritablePreferencesBannerModel::look()
{
    const bool unreadable = m_defaults.unreadable().has_value();
    const std::optional<UserDefaults::Unwritable> now = unreadable ? std::nullopt : m_defaults.unwritable();
    if (m_unwritable && !now && !unreadable) {
        qCInfo(lcPreferences).noquote()
            << QStringLiteral("Preferences: the folder %1 can be written again").arg(m_unwritable->folder);
        // Not left for the next change, which may never come.
        m_defaults.writeKept();
    } else if (now && (!m_unwritable || now->folder != m_unwritable->folder || now->error != m_unwritable->error)) {
        qCWarning(lcPreferences).noquote()
            << QStringLiteral("Preferences: the folder %1 can't be written (%2): settings are kept for the session, "
                              "and saved once it can be")
                   .arg(now->folder, now->reason);
    }
    const Text said = now ? text(*now, ownedByUser(now->folder), userName()) : Text{};
    const bool shownBefore = shown();
    // A card closed by the user stays closed while it would say the same.
    if (said != m_text)
        m_dismissed = false;
    m_unwritable = now;
    if (said != m_text || shownBefore != shown()) {
        m_text = said;
        Q_EMIT changed();
    }
    if (m_unwritable || unreadable)
        m_recheck.start();
    else
        m_recheck.stop();
}

UnwritablePreferencesBannerModel::Text
UnwritablePreferencesBannerModel::text(const UserDefaults::Unwritable &unwritable, bool ownedByUser,
                                       const QString &user)
{
    Text said{.sentence = QStringLiteral("The folder %1 can't be written (%2). Until it can, what you choose holds "
                                         "only until Kestova quits.")
                              .arg(unwritable.folder, unwritable.reason),
              .fix = {},
              .command = {}};
    if (unwritable.error == EROFS) {
        said.fix = QStringLiteral("The disk it is on is mounted read-only: mount it for writing, then start Kestova "
                                  "again.");
    } else if (unwritable.error != EACCES) {
        said.fix = QStringLiteral("Your user needs the right to write it.");
    } else if (ownedByUser) {
        said.fix = QStringLiteral("To let your user write it again, run this in a terminal:");
        said.command = QStringLiteral("chmod -R u+rwX ") + shellWord(unwritable.folder);
    } else {
        said.fix = QStringLiteral("To give it back to your user, run this in a terminal:");
        said.command = QStringLiteral("sudo chown -R %1: %2").arg(shellWord(user), shellWord(unwritable.folder));
    }
    return said;
}

void UnwritablePreferencesBannerModel::dismiss()
{
    if (m_dismissed || !m_unwritable)
        return;
    m_dismissed = true;
    Q_EMIT changed();
}

QString UnwritablePreferencesBannerModel::title() const
{
    return shown() ? QStringLiteral("Kestova can't save its settings") : QString();
}

void UnwritablePreferencesBannerModel::copyCommand() const
{
    QGuiApplication::clipboard()->setText(m_text.command);
}
