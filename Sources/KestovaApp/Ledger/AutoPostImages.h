#pragma once

#include "Ledger/ImagePostSettings.h"

#include "SocialPost.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>

// Renders the missing pictures of a recording's image posts without being
// asked, after an automatic search: one job at a time, first in first out
// across recordings. Views watch `pending` to show a picture on its way.
// Owned by the composition root and reached as shared(). Main thread.
class AutoPostImages : public QObject
{
    Q_OBJECT

public:
    struct Job
    {
        QString stem;
        QString id;
        QString templateName;
        QString size;
        bool audioOnly = false;

        bool operator==(const Job &) const = default;
    };

    // Why a post gets no job, in the order the tests are made.
    enum class Skip {
        none,
        rejected,
        hasImage,
        noTemplate,
        switchedOff,
        faceWithoutVideo,
        unknownTemplate,
        badSize,
        pending
    };

    // The first reason, in the order above, not to queue `post`; `pending`
    // tells whether its key is queued or rendering already.
    static Skip skipOf(const SocialPost &post, const ImagePostSettings &settings, bool audioOnly, bool pending);
    // The picture size of a job: the post's own, else the settings' size.
    static QString sizeOf(const SocialPost &post, const ImagePostSettings &settings);

    // Starts one render and calls `done` on the main thread when it ended,
    // well or not.
    using Render = std::function<void(const Job &job, std::function<void()> done)>;

    // `render` empty: the pipeline's post image script in `workspace`.
    explicit AutoPostImages(const QString &workspace, Render render = {}, QObject *parent = nullptr);
    ~AutoPostImages() override;

    // The first one made, until it is destroyed.
    static AutoPostImages *shared();

    // Queues the qualifying posts of jobs/<stem>/posts.json and starts the
    // queue; nothing when the file is missing or does not decode.
    void enqueue(const QString &stem, bool audioOnly);

    const QSet<QString> &pending() const { return m_pending; }
    bool isPending(const QString &key) const { return m_pending.contains(key); }
    bool running() const { return m_running; }

Q_SIGNALS:
    void pendingChanged();

private:
    void runNext();
    void finished(const Job &job);

    QString m_workspace;
    Render m_render;
    QSet<QString> m_pending;
    QList<Job> m_queue;
    bool m_running = false;
};
