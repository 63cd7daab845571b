#pragma once

#include <QSslCertificate>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>

// Starts a real program so that it trusts a test certificate as the system
// does: in a mount namespace of its own (`unshare -m`), a folder holding only
// that certificate, rehashed, is bind-mounted over /etc/ssl/certs. Qt 6.4
// reads no SSL_CERT_FILE, so this is how a program under test reaches
// HttpsTestServer over HTTPS with its ordinary trust. Other stand-ins can be
// mounted over system files the same way. Nothing outside the child's
// namespace changes.
class CertificateMountNamespace
{
public:
    explicit CertificateMountNamespace(const QSslCertificate &certificate);

    // Why programs can't be started this way here (no `unshare`, mount
    // namespaces not permitted, no `openssl` to rehash); nothing when they can.
    std::optional<QString> unavailable() const { return m_unavailable; }

    // Inside the namespace, `source` also stands over `target` (both exist;
    // a file over a file, a folder over a folder).
    void bindOver(const QString &source, const QString &target);

    // The program and arguments that run `program` with `arguments` inside
    // the namespace (for QProcess::start).
    QString program() const;
    QStringList arguments(const QString &program, const QStringList &arguments) const;

private:
    QTemporaryDir m_folder;
    QStringList m_binds; // source, target, source, target, …
    std::optional<QString> m_unavailable;
};
