#pragma once

#include "App/Model.h"
#include "App/ModelWorld.h"
#include "Clips/AIHealth.h"
#include "Ledger/ReviewStore.h"
#include "Library/RecordingStore.h"
#include "Rendering/RenderQueueRunner.h"
#include "State/WorkspaceSetupRunner.h"
#include "TempHome.h"
#include "TestFiles.h"
#include "Transcription/Transcriber.h"
#include "Views/Review/PostActions.h"
#include "Views/Review/ReelViewFixtures.h"
#include "Views/Window/RecordingDetailModel.h"
#include "WaitFor.h"

#include <QMutex>

#include <gtest/gtest.h>

#include <memory>

// A Model over a scripted recordings list and a fake of its work, a review
// store and a workspace in a private home: what a recording's detail pane
// is made with in the tests of its model and views.

inline const QDateTime detailNow = QDateTime(QDate(2026, 3, 5), QTime(9, 0), Qt::UTC);

inline QByteArray postsJson(const QString &stem, const QList<std::pair<const char *, const char *>> &posts)
{
    QByteArray items;
    for (const auto &[id, source] : posts) {
        if (!items.isEmpty())
            items += ',';
        items +=
            QStringLiteral(R"({"id":"%1","hook":"h","body":"b"%2})")
                .arg(QString::fromLatin1(id),
                     source ? QStringLiteral(R"(,"sourceClipId":"%1")").arg(QString::fromLatin1(source)) : QString())
                .toUtf8();
    }
    return QStringLiteral(R"({"version":1,"stem":"%1","posts":[)").arg(stem).toUtf8() + items + "]}";
}

inline const QByteArray twoClips = R"({"clips":[{"id":"a","title":"Pricing","start":1,"end":20},
                                          {"id":"b","title":"Hooks","start":30,"end":45}]})";

class DetailFixture : public ::testing::Test, protected ModelWorld
{
protected:
    Transcriber transcriber;
    std::unique_ptr<ReviewStore> review;
    std::unique_ptr<PostActions> postActions;
    // The panes' render queue; it never builds.
    RenderQueueRunner queue{home.path(QStringLiteral("state/pane-queue.json")), ws,
                            [](const RenderQueueState::Job &, const QString &) { return std::optional<QString>(); }};
    QHash<QString, DetailRules::Tab> lastTab;
    QList<QStringList> revealed;
    QStringList opened;
    std::optional<QString> offloadBlock;

    void SetUp() override
    {
        makeModel([] { return detailNow; });
        review = std::make_unique<ReviewStore>(stateRoot, ws, [] { return detailNow; });
        // Its first read comes from its worker: the panes start on the ledger.
        settleReview();
        postActions = std::make_unique<PostActions>(PostActions::Options{
            .stateRoot = stateRoot, .workspace = ws, .clock = [] { return detailNow; }, .review = review.get()});
    }

    // The review store reads and writes on its worker: until what was asked
    // is back.
    void settleReview() { ASSERT_TRUE(waitFor([&] { return !review->working(); })); }

    RecordingDetailModel::Services services()
    {
        return {.model = model.get(),
                .store = &store,
                .transcriber = &transcriber,
                .findStatus = &status,
                .health = &health,
                .review = review.get(),
                .renderQueue = &queue,
                .lastTab = &lastTab,
                .clock = [] { return detailNow; },
                .reveal = [this](const QStringList &files) { revealed.append(files); },
                .open = [this](const QString &path) { opened.append(path); },
                .offloadBlock = [this](const Recording &) { return offloadBlock; },
                .applyReplacements = {},
                .shortlistPoll = std::chrono::milliseconds(20),
                .roomCopiedReset = std::chrono::milliseconds(1000),
                .postActions = postActions.get(),
                .defaults = UserDefaults(home.path(QStringLiteral("defaults.ini"))),
                .bundle = ReelViewFixtures::sourceBundle()};
    }

    std::unique_ptr<RecordingDetailModel> pane(const QString &stem)
    {
        auto made = std::make_unique<RecordingDetailModel>(services(), stem);
        made->shown();
        return made;
    }

    QString url(const QString &stem) const { return home.path(QStringLiteral("rec/") + stem + QStringLiteral(".mp4")); }
    Recording recording(const QString &stem, Recording::Status::Kind kind = Recording::Status::Kind::New) const
    {
        return Recording{.stem = stem, .url = url(stem), .status = {kind}};
    }
    QString writeReel(const QString &stem, const QString &name)
    {
        const QString path = ws + QStringLiteral("/output/") + stem + u'/' + name;
        writeFile(path);
        return path;
    }
    QStringList texts(const QString &stem) const
    {
        QStringList out;
        for (const ChatRecord::Message &message : model->chats().value(stem).messages)
            out.append(message.text);
        return out;
    }
};
