#include "Net/Keychain.h"

#include "MemorySecretBackend.h"
#include "Net/LibsecretBackend.h"
#include "QtPrinters.h"
#include "TempHome.h"
#include "UnlockedKeyring.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <functional>

#include <gtest/gtest.h>

namespace {

const QString apiKey = QStringLiteral("buffer.apiKey");
const QString vaultAccount = QStringLiteral("kestova.vault");

QJsonObject vaultOf(const MemorySecretBackend &backend)
{
    return QJsonDocument::fromJson(backend.items().value(vaultAccount)).object();
}

} // namespace

TEST(Keychain, NothingStoredReadsNothingAndWritesNothing)
{
    MemorySecretBackend backend;
    Keychain keychain(backend);
    EXPECT_EQ(keychain.get(apiKey), std::nullopt);
    EXPECT_TRUE(keychain.remove(QStringLiteral("absent")));
    EXPECT_EQ(backend.writes(), 0);
    EXPECT_TRUE(backend.items().isEmpty());
}

TEST(Keychain, FoldsOldItemsIntoTheVault)
{
    MemorySecretBackend backend({
        {apiKey, "old-key"},
        {QStringLiteral("other.token"), "tok"},
        {QStringLiteral("binary"), QByteArray("\xff\xfe", 2)},
    });
    Keychain keychain(backend);
    EXPECT_EQ(keychain.get(apiKey), QStringLiteral("old-key"));
    const QJsonObject expected{{apiKey, QStringLiteral("old-key")},
                               {QStringLiteral("other.token"), QStringLiteral("tok")}};
    EXPECT_EQ(vaultOf(backend), expected);
    // Migrated items are gone; data that is not text stays for a later start.
    EXPECT_EQ(backend.items().keys(), (QStringList{QStringLiteral("binary"), vaultAccount}));
}

TEST(Keychain, VaultValueWinsOverAnOldItem)
{
    MemorySecretBackend backend({{vaultAccount, R"({"buffer.apiKey":"vault-key"})"}, {apiKey, "stale"}});
    Keychain keychain(backend);
    EXPECT_EQ(keychain.get(apiKey), QStringLiteral("vault-key"));
    EXPECT_FALSE(backend.items().contains(apiKey));
}

TEST(Keychain, OldItemsStayWhenTheVaultWriteFails)
{
    MemorySecretBackend backend({{apiKey, "old-key"}});
    backend.setFailWrites(true);
    Keychain keychain(backend);
    EXPECT_EQ(keychain.get(apiKey), QStringLiteral("old-key")); // served from memory
    EXPECT_EQ(backend.items().value(apiKey), QByteArray("old-key"));
    EXPECT_FALSE(backend.items().contains(vaultAccount));
}

TEST(Keychain, UndecodableVaultIsDropped)
{
    MemorySecretBackend backend({{vaultAccount, "not json"}});
    Keychain keychain(backend);
    EXPECT_EQ(keychain.get(apiKey), std::nullopt);
    ASSERT_TRUE(keychain.set(QStringLiteral("k"), apiKey));
    EXPECT_EQ(vaultOf(backend), (QJsonObject{{apiKey, QStringLiteral("k")}}));
}

TEST(Keychain, RefusedWriteKeepsThePreviousValue)
{
    MemorySecretBackend backend;
    Keychain keychain(backend);
    ASSERT_TRUE(keychain.set(QStringLiteral("first"), apiKey));
    backend.setFailWrites(true);
    EXPECT_FALSE(keychain.set(QStringLiteral("second"), apiKey));
    EXPECT_FALSE(keychain.remove(apiKey));
    EXPECT_EQ(keychain.get(apiKey), QStringLiteral("first"));
    EXPECT_EQ(vaultOf(backend), (QJsonObject{{apiKey, QStringLiteral("first")}}));
}

TEST(Keychain, StoreErrorLosesNothing)
{
    // A store that does not answer, and a locked keyring whose unlock was
    // refused: it lists the items but reads none of them.
    const std::pair<const char *, std::function<void(MemorySecretBackend &, bool)>> failures[] = {
        {"fail reads", [](MemorySecretBackend &backend, bool on) { backend.setFailReads(on); }},
        {"locked", [](MemorySecretBackend &backend, bool on) { backend.setLocked(on); }},
    };
    for (const auto &[name, fail] : failures) {
        SCOPED_TRACE(name);
        MemorySecretBackend backend(
            {{vaultAccount, R"({"buffer.apiKey":"key","other":"x"})"}, {QStringLiteral("old.item"), "o"}});
        fail(backend, true);
        Keychain keychain(backend);
        EXPECT_EQ(keychain.get(apiKey), std::nullopt);
        EXPECT_FALSE(keychain.set(QStringLiteral("new"), QStringLiteral("third")));
        EXPECT_FALSE(keychain.remove(QStringLiteral("other")));
        EXPECT_EQ(backend.writes(), 0);

        // The failure was not remembered: once the store answers, all is there.
        fail(backend, false);
        EXPECT_EQ(keychain.get(apiKey), QStringLiteral("key"));
        ASSERT_TRUE(keychain.set(QStringLiteral("new"), QStringLiteral("third")));
        EXPECT_EQ(vaultOf(backend), (QJsonObject{{apiKey, QStringLiteral("key")},
                                                 {QStringLiteral("other"), QStringLiteral("x")},
                                                 {QStringLiteral("old.item"), QStringLiteral("o")},
                                                 {QStringLiteral("third"), QStringLiteral("new")}}));
    }
}

TEST(Keychain, ConcurrentSetsKeepBothKeys)
{
    MemorySecretBackend backend;
    Keychain keychain(backend);
    constexpr int perThread = 50;
    auto setter = [&keychain](const QString &prefix) {
        return QThread::create([&keychain, prefix] {
            for (int i = 0; i < perThread; ++i)
                keychain.set(QString::number(i), prefix + QString::number(i));
        });
    };
    std::unique_ptr<QThread> first(setter(QStringLiteral("a")));
    std::unique_ptr<QThread> second(setter(QStringLiteral("b")));
    first->start();
    second->start();
    first->wait();
    second->wait();
    EXPECT_EQ(vaultOf(backend).size(), 2 * perThread);
    EXPECT_EQ(Keychain(backend).get(QStringLiteral("b49")), QStringLiteral("49"));
}

// The real Secret Service: the test runs itself again inside a private
// session bus with an unlocked keyring daemon of its own.
namespace {

constexpr char childFlag[] = "KESTOVA_SECRET_SERVICE_CHILD";
const QByteArray keyringPassword = QByteArrayLiteral("kestova-test");

const QString secretsService = QStringLiteral("org.freedesktop.secrets");
const QString secretsPath = QStringLiteral("/org/freedesktop/secrets");

// The keyring daemon's default collection.
QDBusObjectPath defaultCollection()
{
    QDBusInterface service(secretsService, secretsPath, QStringLiteral("org.freedesktop.Secret.Service"));
    const QDBusReply<QDBusObjectPath> alias = service.call(QStringLiteral("ReadAlias"), QStringLiteral("default"));
    return alias.isValid() ? alias.value() : QDBusObjectPath();
}

bool lockCollection(const QDBusObjectPath &collection)
{
    QDBusInterface service(secretsService, secretsPath, QStringLiteral("org.freedesktop.Secret.Service"));
    const QDBusMessage reply =
        service.call(QStringLiteral("Lock"), QVariant::fromValue(QList<QDBusObjectPath>{collection}));
    return reply.type() == QDBusMessage::ReplyMessage;
}

// Unlocks without a prompt (none can be shown here), through the daemon's
// own interface for its login tools, with the password sent in the clear
// over a "plain" session of this connection.
bool unlockCollection(const QDBusObjectPath &collection, const QByteArray &password)
{
    QDBusInterface service(secretsService, secretsPath, QStringLiteral("org.freedesktop.Secret.Service"));
    const QDBusMessage opened = service.call(QStringLiteral("OpenSession"), QStringLiteral("plain"),
                                             QVariant::fromValue(QDBusVariant(QString())));
    if (opened.type() != QDBusMessage::ReplyMessage || opened.arguments().size() != 2)
        return false;
    const QDBusObjectPath session = opened.arguments().at(1).value<QDBusObjectPath>();
    QDBusArgument secret;
    secret.beginStructure();
    secret << session << QByteArray() << password << QStringLiteral("text/plain");
    secret.endStructure();
    QDBusInterface internal(secretsService, secretsPath,
                            QStringLiteral("org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface"));
    const QDBusMessage reply = internal.call(QStringLiteral("UnlockWithMasterPassword"),
                                             QVariant::fromValue(collection), QVariant::fromValue(secret));
    return reply.type() == QDBusMessage::ReplyMessage;
}

// A locked keyring whose unlock prompt cannot be answered: reading the vault
// is an error, not an empty vault, and a write after the unlock keeps every
// earlier secret.
void lockedKeyringLosesNothing(LibsecretBackend &backend)
{
    ASSERT_TRUE(backend.write(QStringLiteral("kestova.vault"), R"({"buffer.apiKey":"key","other":"x"})"));
    const QDBusObjectPath collection = defaultCollection();
    ASSERT_FALSE(collection.path().isEmpty());
    ASSERT_TRUE(lockCollection(collection));

    EXPECT_EQ(backend.read(QStringLiteral("kestova.vault")).status, SecretBackend::ReadStatus::Error);
    EXPECT_EQ(backend.read(QStringLiteral("never.there")).status, SecretBackend::ReadStatus::NotFound);
    Keychain keychain(backend);
    EXPECT_EQ(keychain.get(QStringLiteral("buffer.apiKey")), std::nullopt);

    ASSERT_TRUE(unlockCollection(collection, keyringPassword));
    ASSERT_TRUE(keychain.set(QStringLiteral("new"), QStringLiteral("third")));
    const SecretBackend::ReadResult vault = backend.read(QStringLiteral("kestova.vault"));
    ASSERT_EQ(vault.status, SecretBackend::ReadStatus::Found);
    EXPECT_EQ(QJsonDocument::fromJson(vault.data).object(),
              (QJsonObject{{QStringLiteral("buffer.apiKey"), QStringLiteral("key")},
                           {QStringLiteral("other"), QStringLiteral("x")},
                           {QStringLiteral("third"), QStringLiteral("new")}}));
}

void startKeyringAndRoundTrip()
{
    ASSERT_TRUE(startUnlockedKeyring(QProcessEnvironment::systemEnvironment(), QDBusConnection::sessionBus(),
                                     keyringPassword));

    LibsecretBackend backend(QStringLiteral("com.veltrano.kestovacontent.test"));
    EXPECT_EQ(backend.read(QStringLiteral("kestova.vault")).status, SecretBackend::ReadStatus::NotFound);
    EXPECT_FALSE(backend.exists(QStringLiteral("kestova.vault")));
    ASSERT_TRUE(backend.write(QStringLiteral("kestova.vault"), "{\"a\":\"1\"}"));
    ASSERT_TRUE(backend.write(QStringLiteral("buffer.apiKey"), "old"));
    ASSERT_TRUE(backend.write(QStringLiteral("kestova.vault"), "{\"a\":\"2\"}")); // replaces
    const SecretBackend::ReadResult vault = backend.read(QStringLiteral("kestova.vault"));
    EXPECT_EQ(vault.status, SecretBackend::ReadStatus::Found);
    EXPECT_EQ(vault.data, QByteArray("{\"a\":\"2\"}"));
    EXPECT_TRUE(backend.exists(QStringLiteral("buffer.apiKey")));
    QStringList accounts = backend.accounts().value_or(QStringList{});
    accounts.sort();
    EXPECT_EQ(accounts, (QStringList{QStringLiteral("buffer.apiKey"), QStringLiteral("kestova.vault")}));
    EXPECT_TRUE(backend.remove(QStringLiteral("buffer.apiKey")));
    EXPECT_EQ(backend.read(QStringLiteral("buffer.apiKey")).status, SecretBackend::ReadStatus::NotFound);
    EXPECT_TRUE(backend.remove(QStringLiteral("never.there")));

    // The vault on top of it folds an old item in.
    ASSERT_TRUE(backend.write(QStringLiteral("buffer.apiKey"), "legacy"));
    Keychain keychain(backend);
    EXPECT_EQ(keychain.get(QStringLiteral("buffer.apiKey")), QStringLiteral("legacy"));
    EXPECT_FALSE(backend.exists(QStringLiteral("buffer.apiKey")));

    LibsecretBackend lockedBackend(QStringLiteral("com.veltrano.kestovacontent.locked"));
    lockedKeyringLosesNothing(lockedBackend);
}

} // namespace

TEST(LibsecretBackend, RoundTripsOnARealSecretService)
{
    if (qEnvironmentVariableIsSet(childFlag)) {
        startKeyringAndRoundTrip();
        return;
    }
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-run-session")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon")).isEmpty())
        GTEST_SKIP() << "dbus-run-session or gnome-keyring-daemon is not installed";

    TempHome home; // the keyring files land in the private data folder
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(childFlag), QStringLiteral("1"));
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    // No unlock prompt can show: the prompter finds no display.
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QStringLiteral("dbus-run-session"),
                {QStringLiteral("--"), QCoreApplication::applicationFilePath(),
                 QStringLiteral("--gtest_filter=LibsecretBackend.RoundTripsOnARealSecretService")});
    ASSERT_TRUE(child.waitForFinished(100000));
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}
