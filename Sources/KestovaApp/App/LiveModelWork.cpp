#include "App/LiveModelWork.h"

#include "Clips/AutoFindManager.h"
#include "Library/RecordingStore.h"
#include "Publishing/PublishQueue.h"
#include "Publishing/URLSessionPublisherTransport.h"
#include "Rendering/RenderQueueRunner.h"
#include "State/Workspace.h"
#include "Transcription/Transcriber.h"

#include <QPointer>

LiveModelWork::LiveModelWork(RecordingStore &store, UserDefaults defaults, Options options, QObject *parent)
    : QObject(parent), m_store(store), m_options(std::move(options)), m_defaults(std::move(defaults))
{
    if (!m_options.transcriber)
        m_options.transcriber = &Transcriber::shared();
    if (!m_options.renders)
        m_options.renders = &RenderQueueRunner::shared();
    if (!m_options.transport)
        m_options.transport = [] { return std::make_unique<URLSessionPublisherTransport>(); };
    if (!m_options.places)
        m_options.places = &PublishQueue::livePlaces;
    // Searches of different recordings may run at the same time.
    m_workers.setMaxThreadCount(4);
}

LiveModelWork::~LiveModelWork()
{
    m_workers.waitForDone();
}

QString LiveModelWork::workspace() const
{
    return Workspace::root();
}

void LiveModelWork::search(const QString &stem, const QStringList &exclude, const std::optional<QString> &instruction,
                           AIRequest::Mode mode, FastFind::StageCallback onStage, SearchDone done)
{
    m_workers.start([self = QPointer(this), stem, exclude, instruction, mode, onStage = std::move(onStage),
                     done = std::move(done), options = m_options.search] {
        const FastFind::Result result = FastFind::run(stem, exclude, instruction, mode, onStage, options);
        if (self)
            QMetaObject::invokeMethod(
                self, [done, result] { done(result); }, Qt::QueuedConnection);
    });
}

void LiveModelWork::transcribe(const Recording &recording, std::function<void()> done)
{
    m_options.transcriber->transcribe(recording, Workspace::root(), std::move(done));
}

std::optional<QString> LiveModelWork::transcriptionFailure(const QString &stem) const
{
    const Transcriber::State state = m_options.transcriber->state(stem);
    if (state.kind == Transcriber::State::Kind::Failed)
        return state.text;
    return std::nullopt;
}

void LiveModelWork::recordingsChanged()
{
    Q_EMIT m_store.recordingsChanged();
}

QStringList LiveModelWork::enqueueRender(const QString &stem, const QStringList &ids, RenderSpec::Kind kind,
                                         RenderDone done)
{
    return m_options.renders->enqueue(stem, ids, kind, std::move(done));
}

void LiveModelWork::processPublishQueue(std::function<void(const QStringList &lines)> done)
{
    const PublishQueue::Places places = m_options.places();
    std::shared_ptr<PublisherTransport> transport = m_options.transport();
    m_workers.start([self = QPointer(this), places, transport, done = std::move(done)] {
        const QStringList lines = PublishQueue::process(*transport, places);
        if (self)
            QMetaObject::invokeMethod(
                self, [done, lines] { done(lines); }, Qt::QueuedConnection);
    });
}

void LiveModelWork::successMoment()
{
    if (m_options.successMoment)
        m_options.successMoment();
}

bool LiveModelWork::autoFindEnabled() const
{
    return m_options.autoFind && AutoFindManager::isEnabled(m_defaults);
}

void LiveModelWork::adoptForAutoFind(const QString &stem)
{
    if (m_options.autoFind)
        m_options.autoFind->adopt(stem);
}
