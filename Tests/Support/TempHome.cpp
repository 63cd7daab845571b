#include "TempHome.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include <signal.h>

namespace {

// The processes whose program lies under `folder`.
QList<pid_t> runningFrom(const QString &folder)
{
    QList<pid_t> found;
    const QString prefix = folder + u'/';
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool numeric = false;
        const pid_t pid = entry.toInt(&numeric);
        if (numeric && QFileInfo(QStringLiteral("/proc/") + entry + QStringLiteral("/exe")).symLinkTarget().startsWith(prefix))
            found.append(pid);
    }
    return found;
}

} // namespace

TempHome::TempHome()
{
    const QString root = m_dir.path();
    for (const char *folder : {".local/share", ".config", ".local/state", ".cache", "run", "Videos"})
        QDir().mkpath(root + u'/' + QString::fromLatin1(folder));
    QFile::setPermissions(root + QStringLiteral("/run"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    setVariable("HOME", root);
    setVariable("XDG_DATA_HOME", dataHome());
    setVariable("XDG_CONFIG_HOME", configHome());
    setVariable("XDG_STATE_HOME", stateHome());
    setVariable("XDG_CACHE_HOME", cacheHome());
    setVariable("XDG_RUNTIME_DIR", runtimeDir());
    QFile dirs(configHome() + QStringLiteral("/user-dirs.dirs"));
    if (dirs.open(QIODevice::WriteOnly))
        dirs.write("XDG_VIDEOS_DIR=\"$HOME/Videos\"\n");
}

TempHome::~TempHome()
{
    // A program installed in this home and started from it (the recorder,
    // which the program starts itself where there is no user service
    // manager) goes with the home.
    const QList<pid_t> left = runningFrom(m_dir.path());
    for (const pid_t pid : left)
        ::kill(pid, SIGTERM);
    const QDeadlineTimer deadline(10000);
    while (!left.isEmpty() && !runningFrom(m_dir.path()).isEmpty() && !deadline.hasExpired())
        QThread::msleep(20);
    for (const pid_t pid : runningFrom(m_dir.path()))
        ::kill(pid, SIGKILL);
    for (auto it = m_saved.cbegin(); it != m_saved.cend(); ++it) {
        if (it.value())
            qputenv(it.key().constData(), *it.value());
        else
            qunsetenv(it.key().constData());
    }
}

void TempHome::setVariable(const char *name, const QString &value)
{
    const QByteArray key(name);
    if (!m_saved.contains(key)) {
        m_saved.insert(key, qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt);
    }
    qputenv(name, QFile::encodeName(value));
}

QString TempHome::home() const { return m_dir.path(); }
QString TempHome::dataHome() const { return path(QStringLiteral(".local/share")); }
QString TempHome::configHome() const { return path(QStringLiteral(".config")); }
QString TempHome::stateHome() const { return path(QStringLiteral(".local/state")); }
QString TempHome::cacheHome() const { return path(QStringLiteral(".cache")); }
QString TempHome::runtimeDir() const { return path(QStringLiteral("run")); }
QString TempHome::videos() const { return path(QStringLiteral("Videos")); }

QString TempHome::path(const QString &relative) const
{
    return m_dir.path() + u'/' + relative;
}
