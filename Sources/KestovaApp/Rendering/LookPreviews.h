#pragma once

#include "Rendering/VideoTemplate.h"
#include "State/Workspace.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QSize>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>
#include <variant>

// The stills of looks: each look drawn by the pipeline's still.py on one of
// the two sample photos of the resource bundle, kept as
// <workspace>/.previews/<id>-<16 hex>.jpg. The digits are a SHA-256 over the
// look's JSON file, brand.json, the photo's name and "preview-v1", so a still
// is found again across launches until one of them changes. The first
// request of a missing still queues its render and answers nothing; renders
// run one at a time, under nice, never while a transcription runs, and wait
// while still.py answers busy (a reel is rendering). A key whose render
// failed is not tried again until the failed set is cleared. Main thread;
// still.py runs on a worker. The program's one cache is owned by its
// composition root and reached as shared(); tests make their own.
class LookPreviews : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int version READ version NOTIFY versionChanged)

public:
    struct Options
    {
        QString workspace = Workspace::root();
        std::optional<QString> bundle = Workspace::resourceBundle();
        // Whether any recording's transcription is running now.
        std::function<bool()> transcriptionRuns{};
        // How long the queue waits after a busy answer or while a
        // transcription runs.
        std::chrono::milliseconds wait = std::chrono::seconds(20);
    };

    struct Request
    {
        QString key;
        QString templateId;
        QString photo;
        QString out;
        bool operator==(const Request &) const = default;
    };

    struct Ok
    {
    };
    struct Busy
    {
    };
    struct Failed
    {
        QString message;
    };
    using Outcome = std::variant<Ok, Busy, Failed>;

    static constexpr int stillWidth = 540;
    static inline const QString versionText = QStringLiteral("preview-v1");

    // "sample-man", "sample-woman".
    static const QStringList &photos();
    // The photo of a position in the looks grid, alternating, negative
    // positions included.
    static QString photo(int index);

    // The look's file as stored: the bundle's template for a built-in, the
    // workspace's templates/<id>.json for a custom look; none for another
    // id or a file that can't be read.
    static std::optional<QByteArray> templateData(const VideoTemplate &look, const QString &workspace,
                                                  const std::optional<QString> &bundle);
    // "<id>-<16 lower-case hex digits>"; none without template bytes.
    static std::optional<QString> key(const VideoTemplate &look, const QString &photo, const QString &workspace,
                                      const std::optional<QString> &bundle);
    // Whether `name` is a still's file name: "<look id>-<16 hex>.jpg".
    static bool isStillName(const QString &name);
    // Deletes the stills of `id` in `folder` but `keep`; nothing else.
    static void prune(const QString &folder, const QString &id, const QString &keep);

    explicit LookPreviews(Options options, QObject *parent = nullptr);
    ~LookPreviews() override;

    // The cache the composition root made first, while it lives.
    static LookPreviews *shared();

    // The key of the look's still on that photo when the still is ready;
    // none otherwise, after queueing its render unless it failed.
    std::optional<QString> still(const VideoTemplate &look, const QString &photo);
    // The count of stills rendered in this process (a poster's cue to look again).
    int version() const { return m_version; }
    // The still's render number for an address of its own: a still that is
    // decoded again gets a new one.
    int loadNumber(const QString &key) const { return m_loaded.value(key); }
    QString folder() const { return m_options.workspace + QStringLiteral("/.previews"); }

    // The key of the look's still on that photo, as still() uses it.
    std::optional<QString> keyOf(const VideoTemplate &look, const QString &photo) const
    {
        return key(look, photo, m_options.workspace, m_options.bundle);
    }
    // Queued or rendering.
    bool isQueued(const QString &key) const { return m_queued.contains(key); }
    bool isFailed(const QString &key) const { return m_failed.contains(key); }
    // Lets every failed still be tried once more.
    void clearFailed() { m_failed.clear(); }

Q_SIGNALS:
    void versionChanged();
    // still.py is about to run for `key`.
    void renderStarted(const QString &key);
    // The still of `key` could not be made; it is not asked for again until
    // the failed set is cleared.
    void renderFailed(const QString &key);

private:
    void enqueue(const Request &request);
    void pump();
    void next();
    void finish(const Request &request, const Outcome &outcome);
    void waitThenNext();
    // Runs still.py for the request (blocks; on a worker).
    static Outcome render(const Options &options, const Request &request);
    bool decodes(const QString &key, const QString &path);

    Options m_options;
    QHash<QString, int> m_loaded; // key → the version at which it was decoded
    QList<Request> m_queue;
    QSet<QString> m_queued;
    QSet<QString> m_failed;
    bool m_running = false;
    int m_version = 0;
    int m_decodes = 0;
};
