#include "Views/Review/PostActions.h"

#include "Ledger/ImagePostSettings.h"
#include "Ledger/LedgerFile.h"
#include "Ledger/PostsStore.h"
#include "Ledger/ReviewStore.h"
#include "State/AppState.h"
#include "Views/Shared/PostCardRules.h"

#include "PostKey.h"

#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace {

PostActions *instance = nullptr;

QString saveFailure(const PostsStore::Updated &updated)
{
    return QStringLiteral("Couldn't save the post: %1.").arg(updated.reason);
}

// A ledger change that reels.json did not take: its sentence.
std::optional<QString> ledgerRefusal(const LedgerFile::Outcome &outcome)
{
    using Kind = LedgerFile::Outcome::Kind;
    if (outcome.kind == Kind::written || outcome.kind == Kind::unchanged)
        return std::nullopt;
    return outcome.sentence;
}

} // namespace

PostActions::PostActions(Options options, QObject *parent) : QObject(parent), m_options(std::move(options))
{
    if (!m_options.rewrite) {
        m_options.rewrite = [](const SocialPost &post, const QString &mode) {
            return AIClient().rewritePost(post, mode);
        };
    }
    if (!instance)
        instance = this;
}

PostActions::~PostActions()
{
    if (instance == this)
        instance = nullptr;
}

PostActions *PostActions::shared()
{
    return instance;
}

std::optional<QString> PostActions::error(const QString &key) const
{
    const auto it = m_errors.constFind(key);
    return it == m_errors.cend() ? std::nullopt : std::optional<QString>(*it);
}

QDateTime PostActions::now() const
{
    return m_options.clock ? m_options.clock() : QDateTime::currentDateTimeUtc();
}

bool PostActions::inBuffer(const QString &key) const
{
    return LedgerFile::load(m_options.stateRoot).entry(key).hasLivePosts();
}

QStringList PostActions::targets(const SocialPost &post) const
{
    return PostCardRules::targets(post, AppState{m_options.stateRoot}.loadChannels());
}

void PostActions::setBusy(const QString &key, const QString &busy)
{
    if (m_busy.value(key) == busy)
        return;
    if (busy.isEmpty())
        m_busy.remove(key);
    else
        m_busy.insert(key, busy);
    Q_EMIT stateChanged(key);
}

void PostActions::setError(const QString &key, const std::optional<QString> &error)
{
    if (this->error(key) == error)
        return;
    if (error)
        m_errors.insert(key, *error);
    else
        m_errors.remove(key);
    Q_EMIT stateChanged(key);
}

void PostActions::ledgerWritten()
{
    if (m_options.review)
        m_options.review->reload();
}

bool PostActions::save(const QString &stem, const SocialPost &post, const SocialPost &draft)
{
    const QString key = PostKey::make(stem, post.id);
    // The card may have been drawn before the scheduler made the draft.
    if (inBuffer(key)) {
        setError(key, inBufferMessage);
        return false;
    }
    const PostsStore::Updated updated =
        PostsStore::update(stem, post.id, m_options.workspace, [&draft](SocialPost &stored) {
            stored.hook = draft.hook;
            stored.body = draft.body;
            stored.cta = draft.cta;
            stored.xVariant = draft.xVariant;
        });
    if (!updated) {
        setError(key, saveFailure(updated));
        return false;
    }
    setError(key, std::nullopt);
    Q_EMIT changed(stem);
    return true;
}

bool PostActions::approve(const QString &stem, const SocialPost &post)
{
    const QString key = PostKey::make(stem, post.id);
    const QStringList channels = targets(post);
    // posts.json first: the ledger and the pass follow only an approval it holds.
    SocialPost::Status former = post.status;
    const PostsStore::Updated updated =
        PostsStore::update(stem, post.id, m_options.workspace, [&former](SocialPost &stored) {
            former = stored.status;
            stored.status = SocialPost::Status::Approved;
        });
    if (!updated) {
        setError(key, saveFailure(updated));
        return false;
    }
    const QDateTime time = now();
    const auto mutation = LedgerFile::mutate(m_options.stateRoot, [&](ReelLedger &ledger) {
        ledger.approve(key, time);
        ledger.reels[key].channels = channels;
    });
    if (const std::optional<QString> refusal = ledgerRefusal(mutation.outcome)) {
        PostsStore::update(stem, post.id, m_options.workspace,
                           [former](SocialPost &stored) { stored.status = former; });
        setError(key, *refusal);
        Q_EMIT changed(stem);
        return false;
    }
    ledgerWritten();
    if (m_options.runSoon)
        m_options.runSoon(passDelaySeconds);
    Q_EMIT changed(stem);
    return true;
}

bool PostActions::undo(const QString &stem, const SocialPost &post)
{
    return review(stem, post, Review::undo);
}

bool PostActions::reject(const QString &stem, const SocialPost &post)
{
    return review(stem, post, Review::reject);
}

bool PostActions::review(const QString &stem, const SocialPost &post, Review kind)
{
    const QString key = PostKey::make(stem, post.id);
    const QDateTime time = now();
    // The ledger first, under its lock: the In Buffer test on current data.
    const auto mutation = LedgerFile::mutate(m_options.stateRoot, [&](ReelLedger &ledger) {
        return kind == Review::undo ? ledger.undo(key) : ledger.reject(key, time);
    });
    if (mutation.value == ReviewError::alreadyScheduled) {
        setError(key, kind == Review::undo ? undoInBufferMessage : inBufferMessage);
        return false;
    }
    if (const std::optional<QString> refusal = ledgerRefusal(mutation.outcome)) {
        setError(key, *refusal);
        return false;
    }
    // Undo of an entry the ledger already has as pending (its Buffer post was
    // deleted and reconciled) only needs posts.json to follow.
    if (mutation.value == ReviewError::nothingToUndo &&
        LedgerFile::read(m_options.stateRoot).state == LedgerFile::Loaded::State::unreadable) {
        setError(key, QStringLiteral("The review ledger (reels.json) can't be read, so the change was not saved."));
        return false;
    }
    if (mutation.outcome.kind == LedgerFile::Outcome::Kind::written)
        ledgerWritten();
    const SocialPost::Status status =
        kind == Review::undo ? SocialPost::Status::Proposed : SocialPost::Status::Rejected;
    const PostsStore::Updated updated = PostsStore::update(stem, post.id, m_options.workspace,
                                                           [status](SocialPost &stored) { stored.status = status; });
    if (!updated) {
        setError(key, saveFailure(updated));
        return false;
    }
    Q_EMIT changed(stem);
    return true;
}

bool PostActions::toggle(const QString &stem, const SocialPost &post, const QString &channel)
{
    const QString key = PostKey::make(stem, post.id);
    if (inBuffer(key)) {
        setError(key, inBufferMessage);
        return false;
    }
    const QStringList list = PostCardRules::toggled(post, targets(post), channel);
    const PostsStore::Updated updated =
        PostsStore::update(stem, post.id, m_options.workspace, [&list](SocialPost &stored) { stored.channels = list; });
    if (!updated) {
        setError(key, saveFailure(updated));
        return false;
    }
    if (post.status == SocialPost::Status::Approved) {
        const auto mutation = LedgerFile::mutate(m_options.stateRoot, [&](ReelLedger &ledger) {
            const auto it = ledger.reels.find(key);
            if (it != ledger.reels.end())
                it->channels = list;
        });
        if (const std::optional<QString> refusal = ledgerRefusal(mutation.outcome))
            setError(key, *refusal);
        else if (mutation.outcome.kind == LedgerFile::Outcome::Kind::written)
            ledgerWritten();
    }
    Q_EMIT changed(stem);
    return true;
}

bool PostActions::removeImage(const QString &stem, const SocialPost &post)
{
    const QString key = PostKey::make(stem, post.id);
    if (inBuffer(key)) {
        setError(key, inBufferMessage);
        return false;
    }
    const PostsStore::Updated updated = PostsStore::update(stem, post.id, m_options.workspace, [](SocialPost &stored) {
        stored.image.reset();
        stored.imageTemplate.reset();
    });
    if (!updated) {
        setError(key, saveFailure(updated));
        return false;
    }
    Q_EMIT changed(stem);
    return true;
}

void PostActions::applyRewrite(SocialPost &post, const AIClient::PostRewrite &reply)
{
    post.hook = reply.hook;
    post.body = reply.body;
    post.cta = reply.cta;
    if (reply.xVariant)
        post.xVariant = reply.xVariant;
}

void PostActions::rewrite(const QString &stem, const SocialPost &post, const QString &mode)
{
    const QString key = PostKey::make(stem, post.id);
    if (!busy(key).isEmpty())
        return;
    setBusy(key, QStringLiteral("rewrite"));
    setError(key, std::nullopt);
    QPointer<PostActions> self(this);
    const QString id = post.id;
    Rewrite work = m_options.rewrite;
    // The result comes back by a queued call; `self` guards a context gone
    // in the meantime (the application quitting).
    (void)QtConcurrent::run([self, work, post, mode, stem, id] {
        const AIResult<AIClient::PostRewrite> result = work(post, mode);
        if (self)
            QMetaObject::invokeMethod(
                self, [self, stem, id, result] { self->finishRewrite(stem, id, result); }, Qt::QueuedConnection);
    });
}

void PostActions::finishRewrite(const QString &stem, const QString &id, const AIResult<AIClient::PostRewrite> &result)
{
    const QString key = PostKey::make(stem, id);
    if (const auto *failure = std::get_if<AIError>(&result)) {
        setError(key, failure->errorDescription(AIError::Use::PostRewrite));
    } else if (inBuffer(key)) {
        setError(key, inBufferMessage);
    } else {
        const auto &reply = std::get<AIClient::PostRewrite>(result);
        const PostsStore::Updated updated = PostsStore::update(
            stem, id, m_options.workspace, [&reply](SocialPost &stored) { applyRewrite(stored, reply); });
        if (!updated)
            setError(key, saveFailure(updated));
    }
    setBusy(key, QString());
    Q_EMIT changed(stem);
}

void PostActions::render(const QString &stem, const SocialPost &post, const QString &templateName, bool audioOnly)
{
    const QString key = PostKey::make(stem, post.id);
    if (!busy(key).isEmpty())
        return;
    if (inBuffer(key)) {
        setError(key, inBufferMessage);
        return;
    }
    setBusy(key, QStringLiteral("image"));
    setError(key, std::nullopt);
    const QString size = post.imageSize.value_or(ImagePostSettings::load(m_options.workspace).size);
    QPointer<PostActions> self(this);
    const auto finish = [self, stem, key](const std::optional<QString> &failure) {
        if (!self)
            return;
        if (failure)
            self->setError(key, QStringLiteral("Couldn't render the image: ") + *failure);
        self->setBusy(key, QString());
        Q_EMIT self->changed(stem);
    };
    const auto started = PostsStore::renderImage(
        stem, post.id, templateName, size, audioOnly,
        [finish](const PostImageQueue::Outcome &outcome) {
            if (const auto *failure = std::get_if<PipelineRunner::Failure>(&outcome))
                finish(failure->message);
            else if (std::holds_alternative<PostImageQueue::Cancelled>(outcome))
                finish(QStringLiteral("the render was cancelled"));
            else
                finish(std::nullopt);
        },
        m_options.workspace);
    if (const auto *refused = std::get_if<PipelineRunner::Failure>(&started))
        finish(refused->message);
}
