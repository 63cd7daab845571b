#pragma once

#include "App/FakeModelWork.h"
#include "App/FakeTranscriptionQueue.h"
#include "App/Model.h"
#include "Clips/AIHealth.h"
#include "Library/RecordingStore.h"
#include "State/WorkspaceSetupRunner.h"
#include "TempHome.h"
#include "TestFiles.h"
#include "WaitFor.h"

#include <QDateTime>
#include <QMutex>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// A Model in a home of its own: a real recordings store whose listing the
// test sets, a real chat store, and fake work behind it. What the Model's
// tests and the tests of the views over it share.
class ModelWorld
{
protected:
    TempHome home;
    QString ws = home.path(QStringLiteral("ws"));
    QString stateRoot = home.path(QStringLiteral("state"));
    FakeTranscriptionQueue transcription;
    FakeModelWork work;
    FastFindStatus status;
    AIHealth health{nullptr, std::chrono::milliseconds(1)};
    QMutex mutex;
    QList<Recording> listed;
    WorkspaceSetupRunner setup{[](const Workspace::SetupProgress &) { return std::optional<Workspace::SetupError>{}; }};
    RecordingStore store{
        home.path(QStringLiteral("rec")),
        ws,
        home.path(QStringLiteral("thumbs")),
        stateRoot,
        nullptr,
        [this](const QString &, const QString &, const QString &, const QDateTime &, const RecorderActivity &) {
            QMutexLocker lock(&mutex);
            return listed;
        }};
    ChatStore chats{home.path(QStringLiteral("state/chats"))};
    std::unique_ptr<Model> model;

    void makeModel(std::function<QDateTime()> clock)
    {
        work.ws = ws;
        work.queue = &transcription;
        model = std::make_unique<Model>(store, chats, transcription, setup, std::move(clock));
        model->setWork(&work, &status, &health);
    }

    // The store lists these from now on; returns once the Model has them.
    void list(const QList<Recording> &recordings)
    {
        {
            QMutexLocker lock(&mutex);
            listed = recordings;
        }
        bool done = false;
        model->refresh([&] { done = true; });
        ASSERT_TRUE(waitFor([&] { return done; }));
    }
    void writeJob(const QString &stem, const QString &name, const QByteArray &bytes)
    {
        writeFile(ws + QStringLiteral("/jobs/") + stem + u'/' + name, bytes);
    }
};
