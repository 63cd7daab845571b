#include "Tray/AppDelegate.h"

#include "Capture/CaptureEngine.h"
#include "DateProvider.h"
#include "Model/PermissionsModel.h"
#include "Model/Settings.h"
#include "Platform/AppInfo.h"
#include "Platform/DiagnosticLog.h"
#include "Platform/MicrophoneUsers.h"
#include "Platform/SingleInstance.h"
#include "Platform/UserNotifications.h"
#include "RecordingsFolder.h"

#include <QCoreApplication>
#include <QPointer>

namespace {

std::unique_ptr<AppModel> liveModel(const std::shared_ptr<const DateProvider> &clock)
{
    return std::make_unique<AppModel>(RecordingsFolder{.root = RecordingsFolder::defaultRoot()}, nullptr, clock,
                                      AppModel::Services{});
}

} // namespace

AppDelegate::AppDelegate() : AppDelegate(std::make_shared<const SystemDateProvider>()) {}

AppDelegate::AppDelegate(const std::shared_ptr<const DateProvider> &clock) : AppDelegate(liveModel(clock), clock) {}

AppDelegate::AppDelegate(std::unique_ptr<AppModel> model, std::shared_ptr<const DateProvider> clock)
    : m_clock(std::move(clock)), m_model(std::move(model)), m_firstRunWindow(m_model->permissions())
{
}

AppDelegate::~AppDelegate() = default;

bool AppDelegate::anotherInstanceRuns(SingleInstance &instance)
{
    const QString ownId = QString::fromUtf16(AppInfo::recorderId);
    return instance.claim(ownId, AppInfo::sameAppBundleIdentifiers(ownId)) == SingleInstance::Claim::alreadyRunning;
}

void AppDelegate::applicationDidFinishLaunching()
{
    m_firstRunWindow.showOnce(m_model->settings());

    m_model->startPolling();
    m_model->notifier().requestAuthorization();
    m_repairRunning = true;
    const QPointer<AppDelegate> self(this);
    m_model->repairInterruptedRecordings([self] {
        if (!self)
            return;
        self->m_repairRunning = false;
        if (self->m_quitting)
            self->exitWhenFinished();
        else
            self->m_model->permissions().requestCameraAndMicrophone();
    });
}

void AppDelegate::requestQuit(const QString &reason)
{
    if (m_quitting)
        return;
    m_quitting = true;
    DiagnosticLog::shared().log(QStringLiteral("quit requested: ") + reason);
    const QPointer<AppDelegate> self(this);
    m_model->finishBeforeQuit(reason, [self] {
        if (!self)
            return;
        self->m_recordingFinished = true;
        self->exitWhenFinished();
    });
}

void AppDelegate::exitWhenFinished()
{
    if (m_recordingFinished && !m_repairRunning)
        QCoreApplication::exit(0);
}

void AppDelegate::applicationWillTerminate()
{
    m_model->stopPolling();
    DiagnosticLog::shared().log(QStringLiteral("recorder quit"));
}
