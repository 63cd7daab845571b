#include "Tray/AppDelegate.h"

#include "Capture/CaptureEngine.h"
#include "DateProvider.h"
#include "Model/PermissionsModel.h"
#include "Model/Settings.h"
#include "Platform/AppInfo.h"
#include "Platform/MicrophoneUsers.h"
#include "Platform/SingleInstance.h"
#include "Platform/UserNotifications.h"
#include "RecordingsFolder.h"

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
    const QPointer<AppModel> model(m_model.get());
    m_model->repairInterruptedRecordings([model] {
        if (model)
            model->permissions().requestCameraAndMicrophone();
    });
}

void AppDelegate::applicationWillTerminate()
{
    m_model->stopPolling();
}
