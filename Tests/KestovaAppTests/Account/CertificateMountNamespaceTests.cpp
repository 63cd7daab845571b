// The fixture that lets a real program trust the test server: a child in
// its namespace verifies the server's certificate with the system's trust
// alone, and the test's own /etc/ssl/certs is untouched.

#include "CertificateMountNamespace.h"
#include "HttpsTestServer.h"

#include <QDir>
#include <QProcess>

#include <gtest/gtest.h>

TEST(CertificateMountNamespace, AChildTrustsTheTestServerAsTheSystemDoes)
{
    CertificateMountNamespace certificates(HttpsTestServer::certificate());
    if (const std::optional<QString> reason = certificates.unavailable())
        GTEST_SKIP() << reason->toStdString();
    HttpsTestServer server;
    const QStringList before = QDir(QStringLiteral("/etc/ssl/certs")).entryList(QDir::Files);

    const QString address = QStringLiteral("127.0.0.1:%1").arg(server.port());
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(certificates.program(),
                certificates.arguments(QStringLiteral("openssl"),
                                       {QStringLiteral("s_client"), QStringLiteral("-connect"), address,
                                        QStringLiteral("-verify_return_error"), QStringLiteral("-verify_ip"),
                                        QStringLiteral("127.0.0.1"), QStringLiteral("-CApath"),
                                        QStringLiteral("/etc/ssl/certs")}));
    child.closeWriteChannel();
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString output = QString::fromUtf8(child.readAll());
    EXPECT_TRUE(output.contains(QStringLiteral("Verify return code: 0 (ok)"))) << output.toStdString();

    EXPECT_EQ(QDir(QStringLiteral("/etc/ssl/certs")).entryList(QDir::Files), before);
}
