#include "Ledger/LedgerFile.h"

#include "State/AppState.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

namespace LedgerFile {

namespace {

// The ledger lock this thread holds, so that a nested change is refused
// instead of waiting forever on its own flock.
thread_local bool t_holdsLedgerLock = false;

QString lockSentence(const QString &lockFile, const QString &errorText)
{
    return QStringLiteral("The review ledger's lock file (%1) can't be locked (%2), so the change was not saved.")
        .arg(lockFile, errorText);
}

} // namespace

QString path(const QString &root)
{
    return root + QStringLiteral("/reels.json");
}

QString lockPath(const QString &root)
{
    return root + QStringLiteral("/reels.lock");
}

Loaded read(const QString &root)
{
    const QString file = path(root);
    if (!QFileInfo::exists(file))
        return {};
    QFile input(file);
    if (!input.open(QIODevice::ReadOnly))
        return {.ledger = {}, .state = Loaded::State::unreadable, .error = input.errorString()};
    const QByteArray bytes = input.readAll();
    if (input.error() != QFileDevice::NoError)
        return {.ledger = {}, .state = Loaded::State::unreadable, .error = input.errorString()};
    ReelLedger::Decoded decoded = ReelLedger::decode(bytes);
    if (!decoded.ok())
        return {.ledger = {}, .state = Loaded::State::unreadable, .error = decoded.error};
    return {.ledger = std::move(decoded.ledger), .state = Loaded::State::read, .error = {}};
}

ReelLedger load(const QString &root)
{
    return read(root).ledger;
}

namespace detail {

Session::Session(const QString &root) : m_root(root), m_nested(t_holdsLedgerLock)
{
    Q_ASSERT_X(!m_nested, "LedgerFile::mutate", "a ledger change inside a ledger change");
    if (!m_nested) {
        m_lock = FileLock::lock(lockPath(root));
        t_holdsLedgerLock = m_lock.isHeld();
    }
    Loaded loaded = read(root);
    m_unreadable = loaded.state == Loaded::State::unreadable;
    m_loaded = std::move(loaded.ledger);
    m_ledger = m_loaded;
}

Session::~Session()
{
    if (m_lock.isHeld())
        t_holdsLedgerLock = false;
}

Outcome Session::finish(bool bodyRefused)
{
    if (bodyRefused || m_ledger == m_loaded)
        return {.kind = Outcome::Kind::unchanged, .sentence = QStringLiteral("Nothing needed saving.")};
    if (!m_lock.isHeld()) {
        return {.kind = Outcome::Kind::refusedLockUnavailable,
                .sentence = lockSentence(lockPath(m_root), m_nested ? QString::fromLocal8Bit(std::strerror(EDEADLK))
                                                                    : m_lock.errorText())};
    }
    if (m_unreadable) {
        return {.kind = Outcome::Kind::refusedUnreadable,
                .sentence =
                    QStringLiteral("The review ledger (reels.json) can't be read, so the change was not saved.")};
    }
    const std::optional<QByteArray> bytes = m_ledger.encode();
    if (!bytes) {
        return {.kind = Outcome::Kind::writeFailed,
                .sentence = QStringLiteral("The review ledger (reels.json) can't be saved (a date has no written "
                                           "form), so the change was not saved.")};
    }
    if (const auto error = AppState::writePrivate(*bytes, path(m_root))) {
        return {.kind = Outcome::Kind::writeFailed,
                .sentence = QStringLiteral("The review ledger (reels.json) can't be saved (%1), so the change was not "
                                           "saved.")
                                .arg(error->message)};
    }
    return {.kind = Outcome::Kind::written, .sentence = QStringLiteral("The change was saved.")};
}

} // namespace detail

} // namespace LedgerFile
