#pragma once

// The real `kestova` as a user has it: the build installed with `cmake
// --install` into the test home, its bundle's config.json naming the
// service address the test gives and an update address on this machine
// (see OfflineProgram.h), started in a mount namespace whose
// /etc/ssl/certs trusts HttpsTestServer (so the program reaches the test's
// fakes over HTTPS with its ordinary trust). Skipped where such namespaces
// are not permitted.

#include "App/MainWindowProgram.h"
#include "CertificateMountNamespace.h"
#include "HttpsTestServer.h"
#include "Updates/ReleaseFixture.h"

class InstalledProgram : public MainWindowProgram
{
protected:
    void SetUp() override
    {
        MainWindowProgram::SetUp();
        if (IsSkipped())
            return;
        if (const std::optional<QString> reason = certificates.unavailable())
            GTEST_SKIP() << reason->toStdString();
    }

    QString prefix() const { return home.path(QStringLiteral("installed")); }

    void install(const QString &apiURL)
    {
        ASSERT_NO_FATAL_FAILURE(ReleaseFixture::installBuild(prefix()));
        writeFile(prefix() + QStringLiteral("/share/kestova/Kestova_KestovaApp.bundle/config.json"),
                  QJsonDocument(
                      QJsonObject{{QStringLiteral("apiURL"), apiURL}, {QStringLiteral("updateURL"), offlineUpdateURL}})
                      .toJson());
    }

    // Starts the installed program in the namespace (`pathFirst` at the
    // front of its PATH) and waits for its main window.
    void startInstalled(const QString &pathFirst = {})
    {
        start(pathFirst, {}, prefix() + QStringLiteral("/bin/kestova"), [this](const QString &executable) {
            return qMakePair(certificates.program(), certificates.arguments(executable, {}));
        });
    }

    CertificateMountNamespace certificates{HttpsTestServer::certificate()};
};
