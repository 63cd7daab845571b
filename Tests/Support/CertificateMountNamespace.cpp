#include "CertificateMountNamespace.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

namespace {

// Runs a tool to its end; its output when it failed.
std::optional<QString> run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return program + QStringLiteral(": ") + QString::fromUtf8(process.readAll()).trimmed();
    return std::nullopt;
}

} // namespace

CertificateMountNamespace::CertificateMountNamespace(const QSslCertificate &certificate)
{
    if (QStandardPaths::findExecutable(QStringLiteral("unshare")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty()) {
        m_unavailable = QStringLiteral("unshare or openssl is not installed");
        return;
    }
    QFile pem(m_folder.filePath(QStringLiteral("kestova-test.pem")));
    if (!pem.open(QIODevice::WriteOnly) || pem.write(certificate.toPem()) < 0 || !pem.flush()) {
        m_unavailable = QStringLiteral("couldn't write the certificate");
        return;
    }
    pem.close();
    if (const auto failed = run(QStringLiteral("openssl"), {QStringLiteral("rehash"), m_folder.path()})) {
        m_unavailable = *failed;
        return;
    }
    const QStringList probe = arguments(QStringLiteral("true"), {});
    if (const auto failed = run(program(), probe))
        m_unavailable = QStringLiteral("mount namespaces are not permitted here (") + *failed + u')';
}

QString CertificateMountNamespace::program() const
{
    return QStringLiteral("unshare");
}

void CertificateMountNamespace::bindOver(const QString &source, const QString &target)
{
    m_binds << source << target;
}

QStringList CertificateMountNamespace::arguments(const QString &program, const QStringList &arguments) const
{
    // The folder, the other mounts and the program reach the shell as
    // arguments, never as part of its script.
    return QStringList{QStringLiteral("--mount"),
                       QStringLiteral("--propagation"),
                       QStringLiteral("private"),
                       QStringLiteral("--"),
                       QStringLiteral("/bin/sh"),
                       QStringLiteral("-c"),
                       QStringLiteral("mount --bind \"$0\" /etc/ssl/certs || exit 1\n"
                                      "while [ \"$1\" != -- ]; do mount --bind \"$1\" \"$2\" || exit 1; shift 2; done\n"
                                      "shift; exec \"$@\""),
                       m_folder.path()} +
           m_binds + QStringList{QStringLiteral("--"), program} + arguments;
}
