#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// The secret store under the vault: items of one service, each named by an
// account. "Not found" and "error" are different answers.
class SecretBackend
{
public:
    enum class ReadStatus { Found, NotFound, Error };

    struct ReadResult
    {
        ReadStatus status = ReadStatus::Error;
        QByteArray data; // when Found
    };

    virtual ~SecretBackend() = default;

    // An item that is there but cannot be read (a locked keyring whose
    // unlock was refused) is Error, never NotFound.
    virtual ReadResult read(const QString &account) = 0;
    virtual bool exists(const QString &account) = 0;
    // The accounts of every item of the service; nothing on failure.
    virtual std::optional<QStringList> accounts() = 0;
    // Creates or replaces the item of `account`.
    virtual bool write(const QString &account, const QByteArray &data) = 0;
    // True when no item of `account` is left.
    virtual bool remove(const QString &account) = 0;
};
