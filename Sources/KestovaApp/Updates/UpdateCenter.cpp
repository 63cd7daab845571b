#include "Updates/UpdateCenter.h"

#include "Updates/UpdateEngine.h"

#include <QCoreApplication>
#include <QFuture>
#include <QLoggingCategory>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace {

Q_LOGGING_CATEGORY(lcCentre, "kestova.update")

using AppUpdate::Failure;
using AppUpdate::Release;
using Outcome = Updates::CheckResult::Outcome;

} // namespace

UpdateCenter::UpdateCenter(Services services, QObject *parent) : QObject(parent), m_services(std::move(services))
{
    Q_ASSERT(m_services.engine);
    m_checkTimer.setInterval(m_services.timing.checkInterval);
    connect(&m_checkTimer, &QTimer::timeout, this, [this] { check(false); });
    m_waitTimer.setInterval(m_services.timing.retryInterval);
    connect(&m_waitTimer, &QTimer::timeout, this, &UpdateCenter::retryAfterJob);
    m_quitTimer.setSingleShot(true);
    m_quitTimer.setInterval(m_services.timing.quitDeadline);
    connect(&m_quitTimer, &QTimer::timeout, this, [this] {
        if (m_phase == Phase::Relaunching && m_release)
            fail(*m_release, didNotQuitText());
    });
}

UpdateCenter::~UpdateCenter() = default;

QString UpdateCenter::blockedText(const QString &folder)
{
    return QStringLiteral("This copy is in ") + folder +
           QStringLiteral(", which you can't change. Update it the way you installed it (for example with your "
                          "package manager).");
}

QString UpdateCenter::blockedText() const
{
    if (!m_release || m_services.engine->canReplaceProgram())
        return {};
    return blockedText(m_services.engine->programFolder());
}

template <typename Work, typename Done> void UpdateCenter::offMainThread(Work work, Done done)
{
    // The continuation is dropped when the centre is gone by then.
    QtConcurrent::run(std::move(work)).then(this, std::move(done));
}

void UpdateCenter::setPhase(Phase phase, std::optional<Release> release, double fraction, const QString &message)
{
    if (m_phase == phase && m_release == release && m_fraction == fraction && m_message == message)
        return;
    m_phase = phase;
    m_release = std::move(release);
    m_fraction = fraction;
    m_message = message;
    Q_EMIT phaseChanged();
}

void UpdateCenter::fail(const Release &release, const QString &message)
{
    m_attempt = false;
    m_quitTimer.stop();
    qCInfo(lcCentre) << "update to" << release.version << "failed:" << message;
    setPhase(Phase::Failed, release, 0, message);
}

void UpdateCenter::setDismissed(std::optional<QString> version)
{
    if (m_dismissed == version)
        return;
    m_dismissed = std::move(version);
    Q_EMIT dismissedVersionChanged();
}

bool UpdateCenter::busy() const
{
    const QDateTime now = m_services.now ? m_services.now() : QDateTime::currentDateTimeUtc();
    const QStringList dirs = m_services.recordingDirs ? m_services.recordingDirs() : AppUpdate::defaultRecordingDirs();
    return AppUpdate::recordingInProgress(dirs, now) || jobsRunning();
}

bool UpdateCenter::underWay() const
{
    return m_attempt || m_phase == Phase::WaitingForJob || m_phase == Phase::Downloading ||
           m_phase == Phase::Preparing || m_phase == Phase::Relaunching;
}

void UpdateCenter::start()
{
    if (m_checkTimer.isActive())
        return;
    std::shared_ptr<UpdateEngine> engine = m_services.engine;
    (void)QtConcurrent::run([engine] { engine->removeLeftovers(); });
    check(false);
    m_checkTimer.start();
}

void UpdateCenter::check(bool manual)
{
    if (underWay())
        return;
    if (manual)
        setDismissed(std::nullopt);
    if (m_phase == Phase::Checking)
        return;
    const Phase previous = m_phase;
    const std::optional<Release> offered = m_release;
    if (manual || !offered)
        setPhase(Phase::Checking);

    std::shared_ptr<UpdateEngine> engine = m_services.engine;
    offMainThread([engine] { return engine->check(); },
                  [this, manual, previous, offered](const Updates::CheckResult &result) {
                      // An installation started meanwhile keeps its phase.
                      if (underWay())
                          return;
                      switch (result.outcome) {
                      case Outcome::Release:
                          setPhase(Phase::Available, result.release);
                          break;
                      case Outcome::NoUpdate:
                          setPhase(Phase::UpToDate);
                          break;
                      case Outcome::NoInfo:
                          setPhase(Phase::NoInfo);
                          break;
                      case Outcome::Failed:
                          // A background check never takes an offer away.
                          if (!manual && previous == Phase::Available && offered)
                              setPhase(Phase::Available, offered);
                          else
                              setPhase(Phase::CheckFailed);
                          break;
                      }
                  });
}

void UpdateCenter::installNow()
{
    if (!m_release || underWay() || !blockedText().isEmpty())
        return;
    const Release release = *m_release;
    if (!busy()) {
        run(release);
        return;
    }
    setPhase(Phase::WaitingForJob, release);
    m_waitTimer.start();
}

void UpdateCenter::retryAfterJob()
{
    if (m_phase != Phase::WaitingForJob || !m_release) {
        m_waitTimer.stop();
        return;
    }
    if (busy())
        return;
    m_waitTimer.stop();
    run(*m_release);
}

void UpdateCenter::later()
{
    if (!m_release || (m_phase != Phase::Available && m_phase != Phase::Failed))
        return;
    const Release release = *m_release;
    setDismissed(release.version);
    setPhase(Phase::Available, release);
}

void UpdateCenter::cancelWaiting()
{
    m_waitTimer.stop();
    if (m_phase == Phase::WaitingForJob && m_release)
        setPhase(Phase::Available, m_release);
}

void UpdateCenter::run(const Release &release)
{
    const std::optional<QUrl> from = AppUpdate::installableURL(release, m_services.engine->hosts());
    if (!from) {
        fail(release, Failure::untrustedURL(release.url).description());
        return;
    }
    if (!release.validSHA256()) {
        fail(release, Failure::of(Failure::Kind::MissingChecksum).description());
        return;
    }
    m_attempt = true;
    setPhase(Phase::Downloading, release, 0);

    std::shared_ptr<UpdateEngine> engine = m_services.engine;
    const QPointer<UpdateCenter> self(this);
    const auto report = [self, release](double fraction) {
        // From the download's thread: the centre is only touched here.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, release, fraction] {
                if (self)
                    self->progress(release, fraction);
            },
            Qt::QueuedConnection);
    };
    offMainThread(
        [engine, release, from, report]() -> std::variant<QString, Failure> {
            if (std::optional<Failure> failure = engine->checkRunningCopy())
                return *failure;
            return engine->prepare(release, *from, report);
        },
        [this, release](const std::variant<QString, Failure> &result) {
            if (const Failure *failure = std::get_if<Failure>(&result))
                fail(release, failure->description());
            else
                prepared(release, std::get<QString>(result));
        });
}

void UpdateCenter::prepared(const Release &release, const QString &staged)
{
    std::shared_ptr<UpdateEngine> engine = m_services.engine;
    if (busy()) {
        // Work or a recording started meanwhile: the staged copy goes, and a
        // later retry fetches the release again.
        offMainThread([engine, staged] { engine->discard(staged); },
                      [this, release] {
                          m_attempt = false;
                          setPhase(Phase::Available, release);
                          installNow();
                      });
        return;
    }
    setPhase(Phase::Relaunching, release);
    offMainThread([engine, staged] { return engine->launchHelper(staged); },
                  [this, release](const std::optional<Failure> &failure) {
                      if (failure) {
                          fail(release, failure->description());
                          return;
                      }
                      m_quitTimer.start();
                      if (m_services.quit)
                          m_services.quit();
                  });
}

void UpdateCenter::progress(const Release &release, double fraction)
{
    if (m_phase != Phase::Downloading || m_release != release)
        return;
    if (fraction >= 1)
        setPhase(Phase::Preparing, release);
    else
        setPhase(Phase::Downloading, release, fraction);
}
