#pragma once

#include "Transcription/AIClient.h"

#include "SocialPost.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class ReviewStore;

// The operations of the post cards: save an edit, approve, undo, reject,
// switch a channel, rewrite with AI, render or drop the picture. It keeps
// posts.json and the reel ledger in step and holds, per post key, the
// action in progress (`busy`: "rewrite" or "image") and the card's message
// line (`error`). App-wide and longer-lived than any card, so a rewrite or
// render that ends after its card went away is still written. Owned by the
// composition root and reached as shared(). Main thread.
class PostActions : public QObject
{
    Q_OBJECT

public:
    static constexpr double passDelaySeconds = 5.0;

    static inline const QString inBufferMessage = QStringLiteral("Already in Buffer. Delete it there first.");
    static inline const QString undoInBufferMessage = QStringLiteral("Delete its Buffer post first.");

    using Rewrite = std::function<AIResult<AIClient::PostRewrite>(const SocialPost &post, const QString &mode)>;

    struct Options
    {
        QString stateRoot{};                   // reels.json, channels.json
        QString workspace{};                   // jobs/<stem>/posts.json, settings.json
        std::function<QDateTime()> clock{};    // current UTC time when empty
        std::function<void(double)> runSoon{}; // asks for a scheduler pass
        Rewrite rewrite{};                     // runs on a worker; AIClient's when empty
        ReviewStore *review = nullptr;         // reloaded after a ledger change
    };

    explicit PostActions(Options options, QObject *parent = nullptr);
    ~PostActions() override;

    // The first one made, until it is destroyed.
    static PostActions *shared();

    const QString &stateRoot() const { return m_options.stateRoot; }
    const QString &workspace() const { return m_options.workspace; }

    // Empty when idle.
    QString busy(const QString &key) const { return m_busy.value(key); }
    std::optional<QString> error(const QString &key) const;

    // `post` is the post as the card last loaded it. Each returns true when
    // its change was written (and `changed` announced).
    bool save(const QString &stem, const SocialPost &post, const SocialPost &draft);
    bool approve(const QString &stem, const SocialPost &post);
    bool undo(const QString &stem, const SocialPost &post);
    bool reject(const QString &stem, const SocialPost &post);
    bool toggle(const QString &stem, const SocialPost &post, const QString &channel);
    bool removeImage(const QString &stem, const SocialPost &post);
    // Start work off the main thread; the outcome is written when it ends.
    void rewrite(const QString &stem, const SocialPost &post, const QString &mode);
    void render(const QString &stem, const SocialPost &post, const QString &templateName, bool audioOnly);

    // The stored post with the reply of a rewrite: hook, body and call to
    // action replaced, the X text only when the reply has one.
    static void applyRewrite(SocialPost &post, const AIClient::PostRewrite &reply);

Q_SIGNALS:
    // `busy` or `error` of a post key changed.
    void stateChanged(const QString &key);
    // A card action changed the recording's posts (or tried): reload them.
    void changed(const QString &stem);

private:
    enum class Review { undo, reject };
    bool review(const QString &stem, const SocialPost &post, Review kind);
    // reels.json as stored has a live Buffer post for `key`.
    bool inBuffer(const QString &key) const;
    QStringList targets(const SocialPost &post) const;
    void setBusy(const QString &key, const QString &busy);
    void setError(const QString &key, const std::optional<QString> &error);
    void ledgerWritten();
    QDateTime now() const;
    void finishRewrite(const QString &stem, const QString &id, const AIResult<AIClient::PostRewrite> &result);

    Options m_options;
    QHash<QString, QString> m_busy;
    QHash<QString, QString> m_errors;
};
