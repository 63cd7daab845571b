#pragma once

#include "Library/RecordingStore.h"
#include "TempHome.h"
#include "WaitFor.h"

#include <QList>

#include <gtest/gtest.h>

// A recordings store in a home of its own whose scans give what the test
// publishes: the ground of the list and rail tests.
class ListedRecordings
{
protected:
    TempHome home;
    QList<Recording> listed;
    RecordingStore store{home.path(QStringLiteral("videos")),
                         home.path(QStringLiteral("workspace")),
                         home.path(QStringLiteral("thumbs")),
                         home.path(QStringLiteral("state")),
                         nullptr,
                         [this](const QString &, const QString &, const QString &, const QDateTime &,
                                const RecorderActivity &) { return listed; }};

    // The store lists these from now on; returns once it has them.
    void publish(QList<Recording> recordings)
    {
        listed = std::move(recordings);
        bool applied = false;
        store.refresh([&] { applied = true; });
        ASSERT_TRUE(waitFor([&] { return applied; }));
    }
};
