#pragma once

#include "Net/SecretBackend.h"

// SecretBackend over libsecret (the Secret Service). Items carry the
// attributes "service" and "account"; new items go to the default
// collection. Every call blocks on D-Bus.
class LibsecretBackend final : public SecretBackend
{
public:
    explicit LibsecretBackend(const QString &service);

    ReadResult read(const QString &account) override;
    bool exists(const QString &account) override;
    std::optional<QStringList> accounts() override;
    bool write(const QString &account, const QByteArray &data) override;
    bool remove(const QString &account) override;

    // The backend of the application's own service,
    // "com.veltrano.kestovacontent".
    static LibsecretBackend &shared();

private:
    QByteArray m_service;
};
