#pragma once

#include "Ledger/PostImageQueue.h"
#include "State/Workspace.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <optional>

// Samples of the image-post templates in the user's brand, one per template
// and picture size, drawn by post_image.py --preview and kept as
// <workspace>/.previews/post-<template>-<size>-<12 hex>.png; the digits are
// a SHA-256 over brand.json and "post-preview-v1", so a new brand gives new
// samples (old files stay). The first request of a missing sample queues its
// render and answers nothing; renders run one at a time through the post
// picture queue, so never beside a real post picture. A failed sample is not
// tried again in this process (until brand.json changes its key). Main
// thread. The program's one cache is owned by its composition root and
// reached as shared(); tests make their own.
class ImagePostPreviews : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int version READ version NOTIFY versionChanged)

public:
    struct Options
    {
        QString workspace = Workspace::root();
        PostImageQueue *queue = &PostImageQueue::shared();
    };

    static inline const QString versionText = QStringLiteral("post-preview-v1");

    // "post-<template>-<size>-<12 lower-case hex digits>"; none for a
    // template or size the pipeline doesn't draw.
    static std::optional<QString> key(const QString &templateName, const QString &size, const QString &workspace);

    // The workspace's files, through the program's post picture queue.
    ImagePostPreviews();
    explicit ImagePostPreviews(Options options, QObject *parent = nullptr);
    ~ImagePostPreviews() override;

    // The cache the composition root made first, while it lives.
    static ImagePostPreviews *shared();

    // The sample's key when it is ready; none otherwise, after queueing its
    // render unless it failed or waits already.
    std::optional<QString> sample(const QString &templateName, const QString &size);
    int version() const { return m_version; }
    QString folder() const { return m_options.workspace + QStringLiteral("/.previews"); }

    bool isQueued(const QString &key) const { return m_queued.contains(key); }
    bool isFailed(const QString &key) const { return m_failed.contains(key); }

Q_SIGNALS:
    void versionChanged();
    // post_image.py is about to be queued for `key`.
    void renderStarted(const QString &key);

private:
    struct Entry
    {
        QString key;
        QString templateName;
        QString size;
        QString out;
    };

    void pump();
    void next();
    void finish(const Entry &entry, bool ran);
    bool decodes(const QString &key, const QString &path);

    Options m_options;
    QSet<QString> m_loaded;
    QList<Entry> m_queue;
    QSet<QString> m_queued; // waiting or rendering
    QSet<QString> m_failed;
    bool m_running = false;
    int m_version = 0;
};
