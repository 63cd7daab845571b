#include "Views/Setup/UpdatesStepModel.h"

using Phase = UpdateCenter::Phase;

UpdatesStepModel::UpdatesStepModel(UpdateCenter *center, QString currentVersion, QObject *parent)
    : QObject(parent), m_center(center), m_version(std::move(currentVersion)),
      m_phase(center ? center->phase() : Phase::Idle)
{
    if (center)
        connect(center, &UpdateCenter::phaseChanged, this, &UpdatesStepModel::phaseChanged);
}

QString UpdatesStepModel::card(Phase phase)
{
    switch (phase) {
    case Phase::Idle:
    case Phase::Checking:
        return QStringLiteral("checking");
    case Phase::UpToDate:
        return QStringLiteral("upToDate");
    case Phase::NoInfo:
        return QStringLiteral("noInfo");
    case Phase::CheckFailed:
        return QStringLiteral("checkFailed");
    case Phase::Available:
    case Phase::Failed:
        return QStringLiteral("offer");
    case Phase::WaitingForJob:
        return QStringLiteral("waiting");
    case Phase::Downloading:
        return QStringLiteral("downloading");
    case Phase::Preparing:
    case Phase::Relaunching:
        return QStringLiteral("installing");
    }
    return QStringLiteral("checking");
}

QString UpdatesStepModel::card() const
{
    return card(m_phase);
}

QString UpdatesStepModel::statusText() const
{
    switch (m_phase) {
    case Phase::Idle:
    case Phase::Checking:
        return QStringLiteral("Checking for updates…");
    case Phase::UpToDate:
        return QStringLiteral("You're up to date.");
    case Phase::NoInfo:
        return QStringLiteral("No newer version has been published. You're on %1.").arg(m_version);
    case Phase::CheckFailed:
        return QStringLiteral("Couldn't check for updates. You can continue and check later.");
    case Phase::WaitingForJob:
        return QStringLiteral("Will update after the current job (or recording) finishes.");
    case Phase::Preparing:
    case Phase::Relaunching:
        return QStringLiteral("Installing, the app will reopen…");
    default:
        return {};
    }
}

QString UpdatesStepModel::title() const
{
    const QString version = m_center ? m_center->version() : QString();
    switch (m_phase) {
    case Phase::Available:
    case Phase::Failed:
        return QStringLiteral("Version %1 is available").arg(version);
    case Phase::WaitingForJob:
        return QStringLiteral("Version ") + version;
    case Phase::Downloading:
        return QStringLiteral("Downloading version ") + version;
    default:
        return {};
    }
}

QString UpdatesStepModel::notes() const
{
    const bool offer = m_phase == Phase::Available || m_phase == Phase::Failed;
    return offer && m_center ? m_center->notes().trimmed() : QString();
}

QString UpdatesStepModel::failure() const
{
    return m_phase == Phase::Failed && m_center ? m_center->message() : QString();
}

double UpdatesStepModel::fraction() const
{
    return m_center ? m_center->fraction() : 0;
}

QString UpdatesStepModel::blockedText() const
{
    return m_center ? m_center->blockedText() : QString();
}

QString UpdatesStepModel::subtitle() const
{
    return QStringLiteral("Making sure you have the latest version. You're on %1.").arg(m_version);
}

void UpdatesStepModel::phaseChanged()
{
    if (!m_center)
        return;
    const Phase phase = m_center->phase();
    if (phase != m_phase) {
        m_phase = phase;
        m_ready = phase != Phase::Idle && phase != Phase::Checking;
    }
    Q_EMIT changed(); // the release's texts may change within a phase
}

void UpdatesStepModel::appear()
{
    check();
}

void UpdatesStepModel::check()
{
    if (m_center)
        m_center->check(true);
}

void UpdatesStepModel::installNow()
{
    if (m_center)
        m_center->installNow();
}

void UpdatesStepModel::skip()
{
    if (m_center)
        m_center->later();
    m_ready = true;
    Q_EMIT changed();
}

void UpdatesStepModel::cancelWaiting()
{
    if (m_center)
        m_center->cancelWaiting();
}
