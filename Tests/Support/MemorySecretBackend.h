#pragma once

#include "Net/SecretBackend.h"

#include <QMap>
#include <QMutex>
#include <QMutexLocker>

// An in-memory secret store for tests of the vault. It can be told to fail
// every read (as a missing Secret Service would) or every write, or to be
// locked with its unlock refused: items can still be listed, but reading one
// that exists is an error and writes fail. It counts the writes it took.
class MemorySecretBackend final : public SecretBackend
{
public:
    explicit MemorySecretBackend(QMap<QString, QByteArray> items = {}) : m_items(std::move(items)) {}

    void setFailReads(bool fail)
    {
        QMutexLocker locker(&m_mutex);
        m_failReads = fail;
    }
    void setFailWrites(bool fail)
    {
        QMutexLocker locker(&m_mutex);
        m_failWrites = fail;
    }
    void setLocked(bool locked)
    {
        QMutexLocker locker(&m_mutex);
        m_locked = locked;
    }
    QMap<QString, QByteArray> items() const
    {
        QMutexLocker locker(&m_mutex);
        return m_items;
    }
    int writes() const
    {
        QMutexLocker locker(&m_mutex);
        return m_writes;
    }

    ReadResult read(const QString &account) override
    {
        QMutexLocker locker(&m_mutex);
        if (m_failReads)
            return ReadResult{.status = ReadStatus::Error, .data = {}};
        const auto it = m_items.constFind(account);
        if (it == m_items.cend())
            return ReadResult{.status = ReadStatus::NotFound, .data = {}};
        if (m_locked)
            return ReadResult{.status = ReadStatus::Error, .data = {}};
        return ReadResult{.status = ReadStatus::Found, .data = it.value()};
    }

    bool exists(const QString &account) override
    {
        QMutexLocker locker(&m_mutex);
        return !m_failReads && m_items.contains(account);
    }

    std::optional<QStringList> accounts() override
    {
        QMutexLocker locker(&m_mutex);
        if (m_failReads)
            return std::nullopt;
        return m_items.keys();
    }

    bool write(const QString &account, const QByteArray &data) override
    {
        QMutexLocker locker(&m_mutex);
        if (m_failWrites || m_locked)
            return false;
        m_items.insert(account, data);
        ++m_writes;
        return true;
    }

    bool remove(const QString &account) override
    {
        QMutexLocker locker(&m_mutex);
        if (m_failWrites || m_locked)
            return false;
        m_items.remove(account);
        return true;
    }

private:
    mutable QMutex m_mutex;
    QMap<QString, QByteArray> m_items;
    bool m_failReads = false;
    bool m_failWrites = false;
    bool m_locked = false;
    int m_writes = 0;
};
