#include "Net/Keychain.h"

#include "JsonWriter.h"
#include "Net/LibsecretBackend.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QStringDecoder>

namespace {

// The vault's data as a map of text to text, or nothing when it is not a
// JSON object whose values are all text.
std::optional<QHash<QString, QString>> decodeVault(const QByteArray &data)
{
    const QJsonDocument document = QJsonDocument::fromJson(data);
    if (!document.isObject())
        return std::nullopt;
    QHash<QString, QString> vault;
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it.value().isString())
            return std::nullopt;
        vault.insert(it.key(), it.value().toString());
    }
    return vault;
}

std::optional<QString> utf8Text(const QByteArray &data)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(data);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

Keychain::Keychain(SecretBackend &backend) : m_backend(backend) {}

Keychain &Keychain::shared()
{
    static Keychain keychain(LibsecretBackend::shared());
    return keychain;
}

std::optional<QString> Keychain::get(const QString &key)
{
    QMutexLocker locker(&m_lock);
    const std::optional<Vault> vault = load();
    if (!vault || !vault->contains(key))
        return std::nullopt;
    return vault->value(key);
}

bool Keychain::set(const QString &value, const QString &key)
{
    QMutexLocker locker(&m_lock);
    std::optional<Vault> vault = load();
    if (!vault)
        return false;
    vault->insert(key, value);
    if (!writeVault(*vault))
        return false;
    m_cache = std::move(vault);
    return true;
}

bool Keychain::remove(const QString &key)
{
    QMutexLocker locker(&m_lock);
    std::optional<Vault> vault = load();
    if (!vault)
        return false;
    if (!vault->contains(key))
        return true;
    vault->remove(key);
    if (!writeVault(*vault))
        return false;
    m_cache = std::move(vault);
    return true;
}

std::optional<Keychain::Vault> Keychain::load()
{
    if (m_cache)
        return m_cache;

    Vault vault;
    const SecretBackend::ReadResult item = m_backend.read(vaultAccount);
    switch (item.status) {
    case SecretBackend::ReadStatus::Error:
        // The store did not answer (locked, absent, bus failure): we do not
        // know what the vault holds, so nothing may be built on it.
        return std::nullopt;
    case SecretBackend::ReadStatus::NotFound:
        break;
    case SecretBackend::ReadStatus::Found:
        // An item that does not decode is dropped; the next write replaces it.
        vault = decodeVault(item.data).value_or(Vault{});
        break;
    }

    // Items of the older layout: one item per secret, its account the key.
    QStringList candidates;
    for (const QString &account : m_backend.accounts().value_or(QStringList{})) {
        if (account != vaultAccount && !legacyAccounts.contains(account) && !candidates.contains(account))
            candidates.append(account);
    }
    for (const QString &account : legacyAccounts) {
        if (m_backend.exists(account))
            candidates.append(account);
    }

    QStringList migrated;
    for (const QString &account : std::as_const(candidates)) {
        if (vault.contains(account)) {
            migrated.append(account); // the vault's value wins
            continue;
        }
        const SecretBackend::ReadResult old = m_backend.read(account);
        if (old.status != SecretBackend::ReadStatus::Found)
            continue;
        // Data that is not text stays where it is for a later start.
        if (const std::optional<QString> text = utf8Text(old.data)) {
            vault.insert(account, *text);
            migrated.append(account);
        }
    }

    // Old items go only once their values are safely in the vault; a failed
    // write keeps them for the next start while memory serves this process.
    if (!migrated.isEmpty() && writeVault(vault)) {
        for (const QString &account : std::as_const(migrated))
            m_backend.remove(account);
    }

    m_cache = vault;
    return vault;
}

bool Keychain::writeVault(const Vault &vault)
{
    QJsonObject object;
    for (auto it = vault.cbegin(); it != vault.cend(); ++it)
        object.insert(it.key(), it.value());
    return m_backend.write(vaultAccount, KVSupport::JsonWriter::write(object, KVSupport::JsonWriter::compact()));
}
