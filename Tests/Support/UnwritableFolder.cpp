#include "UnwritableFolder.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr uid_t nobody = 65534;
// Past modes (write, read and search) and past owners (chmod, utimes).
constexpr quint32 overrides = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER);

QString systemError(const char *what)
{
    return QString::fromUtf8(what) + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
}

// This thread's effective capabilities with the overrides on or off.
bool setOverrides(bool on)
{
    __user_cap_header_struct header{.version = _LINUX_CAPABILITY_VERSION_3, .pid = 0};
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    data[0].effective = on ? data[0].effective | (data[0].permitted & overrides) : data[0].effective & ~overrides;
    return ::syscall(SYS_capset, &header, data) == 0;
}

} // namespace

UnwritableFolder::UnwritableFolder(const QString &folder)
{
    QStringList paths{folder};
    for (const QString &name :
         QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        paths.append(folder + u'/' + name);
    for (const QString &path : paths) {
        struct stat status
        {
        };
        if (::lstat(QFile::encodeName(path).constData(), &status) != 0) {
            m_unavailable = systemError("stat");
            return;
        }
        m_before.append({path, status.st_uid, status.st_gid, status.st_mode & 07777});
    }
    if (::geteuid() != 0) {
        if (::chmod(QFile::encodeName(folder).constData(), 0555) != 0)
            m_unavailable = systemError("chmod");
        return;
    }
    for (const Owned &owned : std::as_const(m_before)) {
        if (::lchown(QFile::encodeName(owned.path).constData(), nobody, nobody) != 0) {
            m_unavailable = systemError("chown");
            return;
        }
    }
    m_capabilitiesSetAside = setOverrides(false);
    if (!m_capabilitiesSetAside)
        m_unavailable = systemError("capset");
}

UnwritableFolder::~UnwritableFolder()
{
    giveBack();
}

void UnwritableFolder::giveBack()
{
    if (m_given)
        return;
    m_given = true;
    if (m_capabilitiesSetAside)
        setOverrides(true);
    for (const Owned &owned : std::as_const(m_before)) {
        const QByteArray path = QFile::encodeName(owned.path);
        if (::geteuid() == 0)
            ::lchown(path.constData(), owned.owner, owned.group);
        else if (owned.path == m_before.constFirst().path)
            ::chmod(path.constData(), owned.mode);
    }
}

QString UnwritableFolder::setAside()
{
    return QStringLiteral("-dac_override,-dac_read_search,-fowner");
}
