#include "Rendering/RenderQueueRunner.h"

#include "ClipID.h"
#include "Clips/Shortlist.h"
#include "DamagedFile.h"
#include "State/AppState.h"
#include "State/Workspace.h"

#include <QCoreApplication>
#include <QFile>
#include <QLoggingCategory>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QUuid>

Q_LOGGING_CATEGORY(lcRenderQueue, "kestova.render")

RenderQueueRunner::RenderQueueRunner(const QString &file, const QString &workspace, BuildStep build, Clock clock,
                                     QObject *parent)
    : QObject(parent), m_file(file), m_workspace(workspace),
      m_build(build ? std::move(build) : BuildStep(&RenderQueueRunner::render)),
      m_clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTimeUtc(); }))
{
    m_worker.setMaxThreadCount(1);
    load();
}

RenderQueueRunner::~RenderQueueRunner()
{
    m_worker.waitForDone();
}

RenderQueueRunner &RenderQueueRunner::shared()
{
    static RenderQueueRunner *const runner =
        new RenderQueueRunner(AppState::shared().root + QStringLiteral("/renderqueue.json"), Workspace::root());
    return *runner;
}

void RenderQueueRunner::load()
{
    QFile file(m_file);
    if (!file.exists())
        return;
    std::optional<RenderQueueState> decoded;
    if (file.open(QIODevice::ReadOnly))
        decoded = RenderQueueState::decode(file.readAll());
    if (decoded) {
        m_state = *decoded;
        return;
    }
    // Start empty, but keep the file for a person to look at: it is moved
    // aside before the first save would replace it.
    qCWarning(lcRenderQueue).noquote() << QStringLiteral("%1 can't be read; starting with an empty queue").arg(m_file);
    m_setAsideBeforeSave = true;
}

void RenderQueueRunner::setState(const RenderQueueState &state)
{
    if (state == m_state)
        return;
    m_state = state;
    Q_EMIT stateChanged();
}

void RenderQueueRunner::save()
{
    if (m_setAsideBeforeSave) {
        const auto aside = KVSupport::DamagedFile::setAside(m_file, now());
        if (aside.error && QFile::exists(m_file))
            return; // never written over: the queue stays in memory for this process
        m_setAsideBeforeSave = false;
    }
    if (const auto error = AppState::writePrivate(m_state.encode(), m_file))
        qCWarning(lcRenderQueue).noquote() << QStringLiteral("Couldn't save the render queue: %1").arg(error->message);
}

QString RenderQueueRunner::newBatch() const
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

QStringList RenderQueueRunner::enqueue(const QString &stem, const QStringList &ids, RenderSpec::Kind kind,
                                       Completion completion)
{
    const QSet<QString> pendingBefore = m_state.pendingIDs(stem);
    const QStringList added = m_state.enqueue(stem, ids, kind, now(), newBatch());
    QStringList taken;
    for (const QString &raw : ids) {
        const QString id = ClipID::normalized(raw);
        if (!taken.contains(id) && (added.contains(id) || pendingBefore.contains(id)))
            taken.append(id);
    }
    if (completion && !ids.isEmpty()) {
        // The same normal form as the queue's, or " b" would be told at once
        // that reel B is already queued.
        const QString id = ClipID::normalized(ids.front());
        if (!added.contains(id) && !m_state.pendingIDs(stem).contains(id))
            completion(QStringLiteral("Reel %1 is already queued.").arg(id));
        else
            m_completions[stem + u'/' + id].append(std::move(completion));
    }
    Q_EMIT stateChanged();
    save();
    pump();
    return taken;
}

void RenderQueueRunner::start(const Chats &chats, ChatsRead read)
{
    if (m_started)
        return;
    m_started = true;

    // A reel file that is no whole video (a build cut short by an older
    // version) is no reason to drop its job.
    const QString workspace = m_workspace;
    m_state.recover([&workspace](const QString &stem) { return wholeReelIDs(stem, workspace); });

    if (m_state.importedChats != true) {
        for (auto it = chats.cbegin(); it != chats.cend(); ++it) {
            const QString &stem = it.key();
            QSet<QString> shortlistIDs;
            if (const auto shortlist = Shortlist::load(stem, m_workspace)) {
                for (const Shortlist::Clip &clip : shortlist->clips)
                    shortlistIDs.insert(clip.id);
            }
            const QStringList ids = RenderCatchUp::pending(
                it.value(), shortlistIDs, Shortlist::renderedIDs(stem, m_workspace), now(), catchUpMaxAgeSeconds);
            if (!ids.isEmpty())
                m_state.enqueue(stem, ids, RenderSpec::Kind::Render, now(), newBatch());
        }
        // A caller that could not read every chat gets another go next time.
        if (read == ChatsRead::All)
            m_state.importedChats = true;
    }
    Q_EMIT stateChanged();
    save();
    pump();
}

void RenderQueueRunner::pump()
{
    if (!m_started || m_running || m_waiting || m_stopping)
        return;
    const std::optional<RenderQueueState::Job> job = m_state.next();
    if (!job)
        return;
    m_running = true;
    m_state.start(*job);
    Q_EMIT stateChanged();
    save();
    // The other process that held this reel may have finished it meanwhile:
    // a first render then needs no second build.
    if (m_waitedOn.remove(job->stem + u'/' + job->id) && job->kind == RenderSpec::Kind::Render &&
        wholeReelIDs(job->stem, m_workspace).contains(job->id)) {
        qCInfo(lcRenderQueue).noquote()
            << QStringLiteral("Reel %1 of %2 was rendered by another process.").arg(job->id, job->stem);
        complete(*job, BuildOutcome());
        return;
    }

    const QPointer<RenderQueueRunner> guard(this);
    const BuildStep build = m_build;
    const QString workspace = m_workspace;
    const RenderQueueState::Job copy = *job;
    m_worker.start([guard, build, workspace, copy] {
        QThread::currentThread()->setPriority(QThread::LowPriority);
        const BuildOutcome outcome = build(copy, workspace);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, copy, outcome] {
                if (guard)
                    guard->complete(copy, outcome);
            },
            Qt::QueuedConnection);
    });
}

void RenderQueueRunner::stop(std::chrono::milliseconds timeout)
{
    if (m_stopping)
        return;
    m_stopping = true;
    for (const RenderQueueState::Job &job : std::as_const(m_state.jobs)) {
        if (job.status == RenderQueueState::Status::Rendering)
            qCInfo(lcRenderQueue).noquote()
                << QStringLiteral("Stopped the render of reel %1 of %2: Kestova is quitting. It is rendered again at "
                                  "the next start.")
                       .arg(job.id, job.stem);
    }
    m_worker.waitForDone(int(timeout.count()));
}

void RenderQueueRunner::waitForOtherBuild(const RenderQueueState::Job &job)
{
    m_state.requeue(job);
    Q_EMIT stateChanged();
    save();
    m_running = false;
    m_waitedOn.insert(job.stem + u'/' + job.id);
    m_waiting = true;
    qCInfo(lcRenderQueue).noquote() << QStringLiteral(
                                           "Reel %1 of %2 is being built by another process; trying again in %3 s.")
                                           .arg(job.id, job.stem)
                                           .arg(std::chrono::duration<double>(m_busyRetryDelay).count());
    QTimer::singleShot(m_busyRetryDelay, this, [this] {
        m_waiting = false;
        pump();
    });
}

void RenderQueueRunner::complete(const RenderQueueState::Job &job, const BuildOutcome &outcome)
{
    if (m_stopping)
        return; // saved as rendering: queued again at the next start
    if (outcome.busy) {
        waitForOtherBuild(job);
        return;
    }
    const std::optional<QString> &failure = outcome.failure;
    if (!failure)
        m_state.noteFinished(job);
    m_state.finish(job, failure);
    Q_EMIT stateChanged();
    save();
    m_running = false;

    if (m_state.pendingIDs(job.stem).isEmpty() && m_hooks.finishRerenders)
        m_hooks.finishRerenders(job.stem);
    if (m_hooks.applyReplacements)
        m_hooks.applyReplacements(job.stem);
    if (m_hooks.runSoon)
        m_hooks.runSoon(schedulerDelaySeconds);
    if (m_hooks.recordingsChanged)
        m_hooks.recordingsChanged();

    const QList<Completion> callbacks = m_completions.take(job.stem + u'/' + job.id);
    for (const Completion &callback : callbacks)
        callback(failure);

    pump();
}
