#include "RecorderAgent/RunningApplications.h"

#include "PrivateSessionBus.h"
#include "QtPrinters.h"
#include "RecorderAgent/StandInRecorder.h"
#include "RecorderBus.h"
#include "ScopedVariable.h"
#include "TempHome.h"
#include "TestFiles.h"
#include "UserEnvironment.h"
#include "WaitFor.h"

#include <QTest>
#include <QtConcurrent>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using namespace KVSupport;

// The recorder as the bus sees it: its name and its answers to "Where" and
// "NeedsAttention".
class FakeRecorderPresence : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.veltrano.kestovarecorder.Presence")

public:
    QString answer;
    bool attention = false;

public Q_SLOTS:
    QString Where() const { return answer; }
    bool NeedsAttention() const { return attention; }
};

TEST(SystemRunningApplications, AsksEachRecorderProcessOnceWhereItIs)
{
    PrivateSessionBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    const SystemRunningApplications apps(bus.connect(), {});
    // The question blocks: asked off the main thread, which serves the fake.
    // The process ids stand for recorder processes; only the cache reads them.
    const auto ask = [&](qint64 pid) {
        QFuture<QString> answer = QtConcurrent::run([&] { return apps.presence(RecorderBus::service, pid); });
        EXPECT_TRUE(QTest::qWaitFor([&] { return answer.isFinished(); }, 30000));
        return answer.result();
    };
    EXPECT_EQ(ask(1), QString()); // nobody owns the name

    QDBusConnection recorder = bus.connect();
    ASSERT_TRUE(recorder.registerService(RecorderBus::service));
    EXPECT_EQ(ask(1), QString()); // a recorder that doesn't say (an older one)
    FakeRecorderPresence presence;
    ASSERT_TRUE(recorder.registerObject(RecorderBus::objectPath, &presence, QDBusConnection::ExportAllSlots));
    presence.answer = QStringLiteral("somewhere else");
    EXPECT_EQ(ask(1), QString());
    // An answer that says nothing was not kept: the process is asked again.
    const std::pair<QString, QString> answers[] = {
        {RecorderBus::inWindow, RecorderBus::inWindow},
        {RecorderBus::inTray, RecorderBus::inTray},
    };
    qint64 pid = 1;
    for (const auto &[said, shown] : answers) {
        presence.answer = said;
        EXPECT_EQ(ask(pid), shown) << said.toStdString();
        // The same process keeps its first answer; it isn't asked again.
        presence.answer = QStringLiteral("somewhere else");
        EXPECT_EQ(ask(pid), shown) << said.toStdString();
        ++pid; // a new recorder process is asked
    }
}

// Whether its set-up needs the user changes while it runs: asked each time.
TEST(SystemRunningApplications, AsksTheRecorderEachTimeWhetherItNeedsAttention)
{
    PrivateSessionBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    const SystemRunningApplications apps(bus.connect(), {});
    const auto ask = [&] {
        QFuture<bool> answer = QtConcurrent::run([&] { return apps.needsAttention(RecorderBus::service); });
        EXPECT_TRUE(QTest::qWaitFor([&] { return answer.isFinished(); }, 30000));
        return answer.result();
    };
    EXPECT_FALSE(ask()); // nobody owns the name
    QDBusConnection recorder = bus.connect();
    ASSERT_TRUE(recorder.registerService(RecorderBus::service));
    EXPECT_FALSE(ask()); // a recorder that doesn't say
    FakeRecorderPresence presence;
    ASSERT_TRUE(recorder.registerObject(RecorderBus::objectPath, &presence, QDBusConnection::ExportAllSlots));
    EXPECT_FALSE(ask());
    presence.attention = true;
    EXPECT_TRUE(ask());
    presence.attention = false;
    EXPECT_FALSE(ask());
}

// What the recorder writes changes from one moment to the next: asked each
// time, and heard only from the process that was found running.
TEST(SystemRunningApplications, AsksTheRecorderProcessWhatItWrites)
{
    PrivateSessionBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    const SystemRunningApplications apps(bus.connect(), {});
    EXPECT_TRUE(apps.findsEveryCopy());
    EXPECT_FALSE(SystemRunningApplications(std::nullopt, {}).findsEveryCopy());
    // The stand-ins are connections of this process.
    const qint64 self = QCoreApplication::applicationPid();
    const auto ask = [&](qint64 pid) {
        QFuture<std::optional<RunningApplications::Writing>> answer =
            QtConcurrent::run([&] { return apps.writing(RecorderBus::service, pid); });
        EXPECT_TRUE(QTest::qWaitFor([&] { return answer.isFinished(); }, 30000));
        return answer.result();
    };
    EXPECT_EQ(ask(self), std::nullopt); // nobody owns the name
    {
        // An older recorder doesn't know the question.
        QDBusConnection recorder = bus.connect();
        ASSERT_TRUE(recorder.registerService(RecorderBus::service));
        FakeRecorderPresence presence;
        ASSERT_TRUE(recorder.registerObject(RecorderBus::objectPath, &presence, QDBusConnection::ExportAllSlots));
        EXPECT_EQ(ask(self), std::nullopt);
        recorder.unregisterService(RecorderBus::service);
    }

    StandInRecorder recorder(bus.address());
    ASSERT_TRUE(recorder.registered());
    const QString part = QStringLiteral("2026-12-17_2300");
    const QString next = QStringLiteral("2026-12-17_2300-2");
    const struct
    {
        QStringList baseNames;
        QString pausedAfter;
    } answers[] = {{{}, {}}, {{part}, {}}, {{}, part}, {{part, next}, {}}};
    for (const auto &said : answers) {
        recorder.setWriting(said.baseNames, said.pausedAfter);
        const auto heard = ask(self);
        EXPECT_EQ(heard, (RunningApplications::Writing{said.baseNames, said.pausedAfter}))
            << said.baseNames.join(u' ').toStdString() << " | " << said.pausedAfter.toStdString();
    }
    // The name's owner is not the process found running: its word is not taken.
    EXPECT_EQ(ask(self + 1), std::nullopt);
}

TEST(SystemRunningApplications, LaunchStartsAProgramOfItsOwn)
{
    TempHome home;
    const QString marker = home.path(QStringLiteral("started"));
    const QString given = home.path(QStringLiteral("given"));
    const QString program = home.path(QStringLiteral("bin/recorder"));
    // Leaves its /proc stat line (the session it runs in) and a variable of
    // its environment.
    writeFile(program, "#!/bin/sh\necho \"$KESTOVA_TEST_OWN\" > '" + given.toUtf8() +
                           "'\nread -r line < /proc/$$/stat\necho \"$line\" > '" + marker.toUtf8() + ".part'\nmv '" +
                           marker.toUtf8() + ".part' '" + marker.toUtf8() + "'\n");
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const SystemRunningApplications apps(std::nullopt, {});
    // The user's value, not the one this program set for itself.
    const ScopedVariable users("KESTOVA_TEST_OWN", "the user's");
    KVSupport::UserEnvironment::setForThisProgram("KESTOVA_TEST_OWN", "the program's own");

    ASSERT_TRUE(apps.launch(program));
    ASSERT_TRUE(waitFor([&] { return QFile::exists(marker); }, 30000));
    // "pid (comm) state ppid pgrp session ...": not this process's session,
    // so a logout of the terminal that started the program leaves it be.
    const QByteArray stat = readFile(marker);
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    ASSERT_GE(fields.size(), 4);
    EXPECT_NE(fields.at(3).toLongLong(), static_cast<qint64>(::getsid(0)));
    EXPECT_EQ(readFile(given), "the user's\n");

    EXPECT_FALSE(apps.launch(home.path(QStringLiteral("bin/missing"))));
}

} // namespace

#include "RunningApplicationsTests.moc"
