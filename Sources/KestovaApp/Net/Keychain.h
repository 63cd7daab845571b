#pragma once

#include "Net/SecretBackend.h"

#include <QHash>
#include <QMutex>
#include <QString>

#include <optional>

// The vault: one secret item (account "kestova.vault") holding a JSON object
// of text keys to text values. It is read once into memory; every access is
// serialised by one lock. The first read folds items of the older layout
// (one item per secret, account = key) into the vault and deletes them only
// after the vault was written.
//
// A store that could not be read is never mistaken for an empty vault: the
// failure is not cached and set/remove refuse to write, so no secret is lost.
class Keychain
{
public:
    static inline const QString vaultAccount = QStringLiteral("kestova.vault");
    static inline const QStringList legacyAccounts = {QStringLiteral("buffer.apiKey")};

    explicit Keychain(SecretBackend &backend);

    std::optional<QString> get(const QString &key);
    // True when the vault item was written.
    bool set(const QString &value, const QString &key);
    // True when the key is gone from the vault (also when it was never there).
    bool remove(const QString &key);

    // The vault of the application, over LibsecretBackend::shared().
    static Keychain &shared();

private:
    using Vault = QHash<QString, QString>;

    std::optional<Vault> load(); // caller holds m_lock; nothing on a store error
    bool writeVault(const Vault &vault);

    SecretBackend &m_backend;
    QMutex m_lock;
    std::optional<Vault> m_cache;
};
