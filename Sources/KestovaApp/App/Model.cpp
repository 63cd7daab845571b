#include "App/Model.h"

#include "Library/RecordingStore.h"
#include "ModelRules.h"
#include "State/WorkspaceSetupRunner.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>

QString Model::recoveryNote()
{
    return ModelRules::warningPrefix() +
           QStringLiteral("The app was closed before the search finished. Click Discover content to run it again.");
}

Model::Model(RecordingStore &store, ChatStore chatStore, const TranscriptionQueue &transcription,
             WorkspaceSetupRunner &setup, Clock clock, QObject *parent)
    : DiscoveryHost(parent), m_store(store), m_chatStore(std::move(chatStore)), m_transcription(transcription),
      m_setup(setup), m_clock(std::move(clock))
{
    m_chats = m_chatStore.loadAll(&m_allChatsRead);
    const QStringList stems = m_chats.keys();
    for (const QString &stem : stems) {
        if (m_chats.value(stem).inFlight)
            recover(stem);
    }
}

Q_LOGGING_CATEGORY(lcSelection, "kestova.selection")

void Model::setSelected(const std::optional<QString> &url)
{
    if (m_selected == url)
        return;
    m_selected = url;
    qCInfo(lcSelection).noquote() << (url ? QStringLiteral("selected ") + stem(*url)
                                          : QStringLiteral("nothing selected"));
    Q_EMIT selectedChanged();
}

void Model::setSelectedUrl(const QString &url)
{
    setSelected(url.isEmpty() ? std::nullopt : std::optional(url));
}

std::optional<Recording> Model::selectedRecording() const
{
    if (!m_selected)
        return std::nullopt;
    for (const Recording &recording : m_store.recordings()) {
        if (recording.url == *m_selected)
            return recording;
    }
    return std::nullopt;
}

QString Model::stem(const QString &url)
{
    return QFileInfo(url).completeBaseName();
}

void Model::refresh(std::function<void()> done)
{
    m_store.refresh([self = QPointer(this), done = std::move(done)] {
        if (!self)
            return;
        self->reconcileSelection();
        if (done)
            done();
    });
}

void Model::reconcileSelection()
{
    QStringList urls;
    for (const Recording &recording : m_store.recordings())
        urls.append(recording.url);
    setSelected(ModelRules::reconcileSelection(m_selected, urls));
}

const ChatRecord *Model::chat(const QString &stem) const
{
    const auto it = m_chats.constFind(stem);
    return it == m_chats.cend() ? nullptr : &*it;
}

bool Model::isRunning(const QString &url) const
{
    const QString key = stem(url);
    return m_runs.contains(key) || m_transcription.isActive(key);
}

std::optional<QString> Model::blockReason(const QString &url) const
{
    const QString key = stem(url);
    const auto run = m_runs.constFind(key);
    return ModelRules::blockReason(run == m_runs.cend() ? nullptr : &*run, chat(key), m_transcription.isActive(key));
}

std::optional<QString> Model::lastReply(const QString &url) const
{
    return ModelRules::lastReply(chat(stem(url)));
}

std::optional<QString> Model::lastWarning(const QString &url) const
{
    return ModelRules::lastWarning(chat(stem(url)));
}

void Model::backgroundSetUp(std::function<void()> done)
{
    refresh();
    // Through the one runner, so that a system check started meanwhile joins
    // this set-up instead of working on the same files at the same time.
    m_setup.request(this, {},
                    [this, done = std::move(done)](const std::optional<Workspace::SetupError> &) { refresh(done); });
}

void Model::append(const QString &stem, bool user, const QString &text, const std::optional<AIError> &failure)
{
    ChatRecord record = m_chats.value(stem);
    record.messages.append({.role = user ? QStringLiteral("user") : QStringLiteral("assistant"),
                            .text = text,
                            .date = m_clock(),
                            .failure = failure});
    m_chats.insert(stem, record);
    Q_EMIT chatChanged(stem);
    m_chatStore.save(record, stem);
}

void Model::recover(const QString &stem)
{
    // The mark goes with the note's one save.
    m_chats[stem].inFlight.reset();
    append(stem, false, recoveryNote());
}
