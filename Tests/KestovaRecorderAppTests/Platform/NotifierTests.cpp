#include "Platform/Notifier.h"

#include "PrivateSessionBus.h"
#include "QtPrinters.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QTest>
#include <QVariantMap>

#include <gtest/gtest.h>

namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");

} // namespace

// Stands in for the desktop's notification server: records what it is asked.
class FakeNotificationServer : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct Notice
    {
        uint id = 0;
        uint replacesId = 0;
        QString appName;
        QString summary;
        QString body;
        QStringList actions;
    };
    QList<Notice> notices;
    QList<uint> closed;
    QStringList capabilities{QStringLiteral("actions"), QStringLiteral("body")};

public Q_SLOTS:
    uint Notify(const QString &appName, uint replacesId, const QString &, const QString &summary, const QString &body,
                const QStringList &actions, const QVariantMap &, int)
    {
        const uint id = replacesId != 0 ? replacesId : uint(notices.size() + 1);
        notices.append({id, replacesId, appName, summary, body, actions});
        return id;
    }
    void CloseNotification(uint id) { closed.append(id); }
    QStringList GetCapabilities() { return capabilities; }
};

namespace {

QDBusMessage actionInvoked(uint id, const QString &action)
{
    QDBusMessage message = QDBusMessage::createSignal(path, service, QStringLiteral("ActionInvoked"));
    message << id << action;
    return message;
}

class NotifierTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(bus.address().isEmpty());
        serverBus = std::make_unique<QDBusConnection>(bus.connect());
        recorderBus = std::make_unique<QDBusConnection>(bus.connect());
        strayBus = std::make_unique<QDBusConnection>(bus.connect());
        ASSERT_TRUE(serverBus->isConnected() && recorderBus->isConnected() && strayBus->isConnected());
        ASSERT_TRUE(serverBus->registerObject(path, &server, QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(serverBus->registerService(service));

        notifier = std::make_unique<Notifier>(*recorderBus);
        notifier->onAskAnswer = [this](const QString &label, bool record) { answers.append({label, record}); };
        notifier->requestAuthorization();
    }
    void TearDown() override { notifier.reset(); }

    // Posts an ask and waits until the server has shown it; returns its id.
    uint ask(const QString &label)
    {
        const qsizetype before = server.notices.size();
        notifier->postAsk(label, QStringLiteral("Zoom is using the microphone."));
        EXPECT_TRUE(QTest::qWaitFor([&] { return server.notices.size() > before; }, 20000));
        return server.notices.isEmpty() ? 0 : server.notices.last().id;
    }

    // The server reports `action` on `id` until the notifier has answered
    // (the first report may come before the notifier has read Notify's
    // reply, and is then rightly ignored).
    bool answerFromServer(uint id, const QString &action)
    {
        const qsizetype before = answers.size();
        return QTest::qWaitFor(
            [&] {
                if (answers.size() == before)
                    serverBus->send(actionInvoked(id, action));
                return answers.size() > before;
            },
            20000);
    }

    PrivateSessionBus bus;
    FakeNotificationServer server;
    std::unique_ptr<QDBusConnection> serverBus;
    std::unique_ptr<QDBusConnection> recorderBus;
    std::unique_ptr<QDBusConnection> strayBus;
    std::unique_ptr<Notifier> notifier;
    QList<std::pair<QString, bool>> answers;
};

TEST_F(NotifierTest, AskCarriesBothActionsAndEachAnswerReachesTheModel)
{
    const uint skip = ask(QStringLiteral("zoom#1"));
    const FakeNotificationServer::Notice &notice = server.notices.last();
    EXPECT_EQ(notice.summary, QStringLiteral("Record this call?"));
    EXPECT_EQ(notice.body, QStringLiteral("Zoom is using the microphone."));
    EXPECT_EQ(notice.actions,
              (QStringList{QStringLiteral("default"), QStringLiteral("Record"), QStringLiteral("kestova.record"),
                           QStringLiteral("Record"), QStringLiteral("kestova.skip"), QStringLiteral("Skip")}));
    const uint record = ask(QStringLiteral("chrome#2"));
    const uint click = ask(QStringLiteral("teams#3"));
    EXPECT_EQ(QSet<uint>({skip, record, click}).size(), 3);

    ASSERT_TRUE(answerFromServer(skip, QStringLiteral("kestova.skip")));
    ASSERT_TRUE(answerFromServer(record, QStringLiteral("kestova.record")));
    ASSERT_TRUE(answerFromServer(click, QStringLiteral("default")));
    using Answer = std::pair<QString, bool>;
    EXPECT_EQ(answers, (QList<Answer>{{QStringLiteral("zoom#1"), false},
                                      {QStringLiteral("chrome#2"), true},
                                      {QStringLiteral("teams#3"), true}}));
}

TEST_F(NotifierTest, OnlyTheServersReportOfALiveAskCounts)
{
    const uint first = ask(QStringLiteral("zoom#1"));
    const uint target = ask(QStringLiteral("zoom#2"));
    const uint dismissed = ask(QStringLiteral("zoom#3"));
    // Once this answer is in, the notifier has read the replies of all three.
    ASSERT_TRUE(answerFromServer(first, QStringLiteral("kestova.skip")));

    // Another session peer, broadcasting and aiming at the recorder.
    strayBus->send(actionInvoked(target, QStringLiteral("kestova.record")));
    QDBusMessage aimed =
        QDBusMessage::createTargetedSignal(recorderBus->baseService(), path, service, QStringLiteral("ActionInvoked"));
    aimed << target << QStringLiteral("kestova.record");
    strayBus->send(aimed);
    // The server itself: an id it never showed for us, an unknown action, a
    // dismissal, and an action on the dismissed ask.
    serverBus->send(actionInvoked(9999, QStringLiteral("kestova.record")));
    serverBus->send(actionInvoked(target, QStringLiteral("other")));
    QDBusMessage closedSignal = QDBusMessage::createSignal(path, service, QStringLiteral("NotificationClosed"));
    closedSignal << dismissed << uint(2);
    serverBus->send(closedSignal);
    serverBus->send(actionInvoked(dismissed, QStringLiteral("kestova.record")));
    // Make sure the bus has passed on everything the stray peer sent.
    strayBus->interface()->isServiceRegistered(service);

    ASSERT_TRUE(answerFromServer(target, QStringLiteral("kestova.skip")));
    QTest::qWait(200);
    using Answer = std::pair<QString, bool>;
    EXPECT_EQ(answers, (QList<Answer>{{QStringLiteral("zoom#1"), false}, {QStringLiteral("zoom#2"), false}}));
}

TEST_F(NotifierTest, WithdrawClosesOnlyThatAskEvenBeforeTheServerAnswered)
{
    const uint kept = ask(QStringLiteral("zoom#1"));
    const uint withdrawn = ask(QStringLiteral("zoom#2"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            notifier->withdrawAsk(QStringLiteral("zoom#2"));
            return server.closed.contains(withdrawn);
        },
        20000));
    EXPECT_FALSE(server.closed.contains(kept));

    // Withdrawn right after posting, before Notify's reply is read.
    notifier->postAsk(QStringLiteral("zoom#3"), QStringLiteral("body"));
    notifier->withdrawAsk(QStringLiteral("zoom#3"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.notices.size() == 3; }, 20000));
    const uint early = server.notices.last().id;
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.closed.contains(early); }, 20000));
    EXPECT_FALSE(server.closed.contains(kept));
}

TEST_F(NotifierTest, PlainNoticesNeverReplaceEachOtherAndBodiesStayPlainText)
{
    server.capabilities.append(QStringLiteral("body-markup"));
    notifier.reset(new Notifier(*recorderBus)); // reads the capabilities again
    notifier->onAskAnswer = [this](const QString &label, bool record) { answers.append({label, record}); };
    notifier->requestAuthorization();
    // The server answers in order: once this answer is in, so are the capabilities.
    ASSERT_TRUE(answerFromServer(ask(QStringLiteral("warm#1")), QStringLiteral("kestova.skip")));

    notifier->post(QStringLiteral("Kestova Recorder"), QStringLiteral("<b>Zoom</b> & co"));
    notifier->post(QStringLiteral("Kestova Recorder"), QStringLiteral("<b>Zoom</b> & co"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.notices.size() == 3; }, 20000));
    for (qsizetype i = 1; i < 3; ++i) {
        EXPECT_EQ(server.notices[i].replacesId, 0u);
        EXPECT_EQ(server.notices[i].summary, QStringLiteral("Kestova Recorder"));
        EXPECT_EQ(server.notices[i].body, QStringLiteral("&lt;b&gt;Zoom&lt;/b&gt; &amp; co"));
        EXPECT_TRUE(server.notices[i].actions.isEmpty());
    }
    EXPECT_NE(server.notices[1].id, server.notices[2].id);
}

} // namespace

#include "NotifierTests.moc"
