#pragma once

#include "Account/AccountService.h"
#include "AccountServiceFake.h"
#include "MemorySecretBackend.h"
#include "Net/AccountCredential.h"
#include "Net/Keychain.h"
#include "Net/QtHttpClient.h"
#include "State/AppState.h"
#include "State/Workspace.h"
#include "TempHome.h"

#include <QDir>
#include <QThreadPool>

// One computer that speaks to the account service fake: its own home, a
// vault holding the fake's token, the content application's defaults, and
// a clock the test sets.
class AccountRig
{
public:
    explicit AccountRig(AccountServiceFake &fake, const QString &apiURL = {})
        : client(fake.server().clientConfiguration()), m_apiURL(apiURL.isNull() ? fake.apiURL() : apiURL)
    {
        QDir().mkpath(Workspace::root() + QStringLiteral("/templates"));
        QDir().mkpath(AppState::shared().root);
        if (fake.token())
            vault.set(*fake.token(), AccountCredential::accessTokenKey);
    }

    // Requests still on their way use this computer's client and vault:
    // they end before those go.
    ~AccountRig() { QThreadPool::globalInstance()->waitForDone(60000); }
    AccountRig(const AccountRig &) = delete;
    AccountRig &operator=(const AccountRig &) = delete;

    AccountService service()
    {
        return AccountService(
            {.client = &client, .apiURL = m_apiURL, .vault = &vault, .defaults = defaults, .now = [this] {
                 return now;
             }});
    }

    TempHome home;
    MemorySecretBackend backend;
    Keychain vault{backend};
    QtHttpClient client;
    UserDefaults defaults = AccountCredential::contentDefaults();
    QDateTime now = QDateTime(QDate(2026, 4, 2), QTime(10, 0), Qt::UTC);

private:
    QString m_apiURL;
};
