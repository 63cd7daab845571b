#pragma once

// Calls on disk in a home of their own, listed by a real recordings store,
// for the offload sheet's model and view tests.

#include "Library/Offload.h"
#include "TempHome.h"
#include "TestFiles.h"
#include "Views/Sheets/OffloadSheetModel.h"
#include "WaitFor.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

class OffloadWorld
{
protected:
    QString recordings() const { return home.videos() + QStringLiteral("/Kestova"); }
    QString workspace() const { return home.path(QStringLiteral("workspace")); }
    QString state() const { return home.path(QStringLiteral("state")); }
    QString job(const QString &stem) const { return workspace() + QStringLiteral("/jobs/") + stem; }

    // A finished call with a video of `videoBytes` and, when `audioBytes`,
    // the job folder's call.wav; `reels` are reel file names of output/<stem>.
    void addCall(const QString &stem, qint64 videoBytes, qint64 audioBytes = 0, const QStringList &reels = {})
    {
        writeFile(recordings() + u'/' + stem + QStringLiteral(".mp4"), QByteArray(videoBytes, 'v'));
        writeFile(recordings() + u'/' + stem + QStringLiteral(".json"),
                  R"({"startedAt": "2025-03-01T10:15:00Z", "endedAt": "2025-03-01T10:45:00Z"})");
        if (audioBytes > 0)
            writeFile(job(stem) + QStringLiteral("/call.wav"), QByteArray(audioBytes, 'w'));
        for (const QString &reel : reels)
            writeFile(workspace() + QStringLiteral("/output/") + stem + u'/' + reel, "reel");
    }
    // The search proposed these clips, as "<id>:<title>".
    void propose(const QString &stem, const QStringList &clips)
    {
        QByteArray json = "{\"clips\":[";
        for (qsizetype i = 0; i < clips.size(); ++i) {
            const QStringList parts = clips.at(i).split(u':');
            json += (i > 0 ? "," : "") + QByteArray("{\"id\":\"") + parts.at(0).toUtf8() + "\",\"title\":\"" +
                    parts.at(1).toUtf8() + "\"}";
        }
        writeFile(job(stem) + QStringLiteral("/shortlist.json"), json + "]}");
    }

    // The calls as the store lists them now, newest first.
    QList<Recording> scanned()
    {
        bool applied = false;
        store.refresh([&] { applied = true; });
        EXPECT_TRUE(waitFor([&] { return applied; }));
        return store.recordings();
    }
    Recording listed(const QString &stem)
    {
        for (const Recording &recording : scanned()) {
            if (recording.stem == stem)
                return recording;
        }
        ADD_FAILURE() << stem.toStdString() << " is not listed";
        return {};
    }
    QString title(const Recording &recording) const { return recording.title(now); }

    Offload::Services services()
    {
        return {.store = &store,
                .stateDir = state(),
                .busy = {},
                .clips = [this](const QString &stem) { return OffloadSheetModel::searchedClips(stem, workspace()); },
                .now = [this] { return now; },
                .moveToTrash = {},
                .saveRecords = {}};
    }

    const QDateTime now{QDate(2025, 3, 14), QTime(9, 26, 53), QTimeZone::utc()};
    TempHome home;
    RecordingStore store{recordings(), workspace(), state() + QStringLiteral("/thumbs"), state()};
};
