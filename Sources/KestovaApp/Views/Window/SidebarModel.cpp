#include "Views/Window/SidebarModel.h"

#include "Clips/AutoFindManager.h"
#include "ImportPlan.h"
#include "LocalPath.h"
#include "Transcription/AutoTranscribeManager.h"
#include "Views/Setup/Onboarding.h"
#include "Views/Shared/SaveProblem.h"
#include "Views/Window/RecordingListModel.h"

#include <QLoggingCategory>
#include <QVariantMap>

namespace {

Q_LOGGING_CATEGORY(lcSidebar, "kestova.sidebar")

} // namespace

SidebarModel::SidebarModel(Sources sources, QObject *parent) : QObject(parent), m_sources(std::move(sources)) {}

bool SidebarModel::autoTranscribe() const
{
    return AutoTranscribeManager::isEnabled(m_sources.defaults);
}

void SidebarModel::setAutoTranscribe(bool on)
{
    setSwitch(AutoTranscribeManager::enabledKey, on, autoTranscribe());
}

bool SidebarModel::autoFindReels() const
{
    return AutoFindManager::isEnabled(m_sources.defaults);
}

void SidebarModel::setAutoFindReels(bool on)
{
    setSwitch(AutoFindManager::enabledKey, on, autoFindReels());
}

void SidebarModel::setSwitch(const QString &key, bool on, bool before)
{
    const std::optional<UserDefaults::Failure> failure = m_sources.defaults.setValue(key, on);
    const QString problem = SaveProblem::of(failure);
    if (on == before && problem == m_switchProblem)
        return;
    m_switchProblem = problem;
    Q_EMIT switchesChanged();
}

void SidebarModel::setShowVideoStyle(bool show)
{
    if (show == m_showVideoStyle)
        return;
    m_showVideoStyle = show;
    Q_EMIT sheetsChanged();
}

void SidebarModel::setShowSchedule(bool show)
{
    if (show == m_showSchedule)
        return;
    m_showSchedule = show;
    Q_EMIT sheetsChanged();
}

QVariantList SidebarModel::setupSteps() const
{
    QVariantList steps;
    for (const Onboarding::Step &step : Onboarding::steps())
        steps.append(QVariantMap{{QStringLiteral("step"), step.id}, {QStringLiteral("title"), step.title}});
    return steps;
}

void SidebarModel::refresh()
{
    qCInfo(lcSidebar) << "refreshing the recordings";
    if (m_sources.model.refresh)
        m_sources.model.refresh([] { qCInfo(lcSidebar) << "the recordings are refreshed"; });
}

void SidebarModel::select(const QString &url)
{
    if (m_sources.model.select && !url.isEmpty())
        m_sources.model.select(url);
}

void SidebarModel::move(Move move)
{
    const int count = m_sources.recordings->rowCount();
    if (count == 0)
        return;
    const int current = m_sources.recordings->selectedRow();
    int row = 0;
    switch (move) {
    case Move::Up:
        row = current < 0 ? count - 1 : qMax(0, current - 1);
        break;
    case Move::Down:
        row = current < 0 ? 0 : qMin(count - 1, current + 1);
        break;
    case Move::Home:
        row = 0;
        break;
    case Move::End:
        row = count - 1;
        break;
    }
    if (row != current)
        select(m_sources.recordings->urlAt(row));
}

void SidebarModel::openImport(const QStringList &files)
{
    if (m_importSheet)
        m_importSheet->deleteLater();
    m_importFiles = files;
    m_importSheet = m_sources.makeImportSheet ? m_sources.makeImportSheet(files) : nullptr;
    if (m_importSheet)
        m_importSheet->setParent(this);
    m_importing = true;
    qCInfo(lcSidebar) << "import sheet opened with" << files.size() << "files";
    Q_EMIT sheetsChanged();
}

void SidebarModel::addMedia()
{
    openImport({});
}

void SidebarModel::drop(const QList<QUrl> &urls)
{
    QStringList files;
    for (const QUrl &url : urls) {
        const QString path = KVSupport::LocalPath::fromUrl(url);
        if (!path.isEmpty() && ImportPlan::isAllowed(path))
            files.append(path);
    }
    if (!files.isEmpty())
        openImport(files);
}

void SidebarModel::closeImport()
{
    if (!m_importing)
        return;
    m_importing = false;
    m_importFiles.clear();
    // An adding under way goes on without its sheet.
    if (m_importSheet)
        m_importSheet->deleteLater();
    m_importSheet = nullptr;
    Q_EMIT sheetsChanged();
}

void SidebarModel::openOffload(const QStringList &urls, bool bulk)
{
    if (m_offloadSheet)
        m_offloadSheet->deleteLater();
    m_bulkOffload = bulk;
    m_offloadTargets = urls;
    m_offloadSheet = m_sources.makeOffloadSheet ? m_sources.makeOffloadSheet(urls, bulk) : nullptr;
    if (m_offloadSheet)
        m_offloadSheet->setParent(this);
    m_offloading = true;
    qCInfo(lcSidebar) << "offload sheet opened for" << urls.size() << "calls";
    Q_EMIT sheetsChanged();
}

void SidebarModel::offloadAllHandled()
{
    openOffload(m_sources.fullyHandled ? m_sources.fullyHandled() : QStringList(), true);
}

void SidebarModel::offloadOne(const QString &url)
{
    openOffload({url}, false);
}

void SidebarModel::closeOffload()
{
    if (!m_offloading)
        return;
    // The bulk flag keeps its value until the next opening sets it; a run
    // under way goes on without its sheet.
    m_offloading = false;
    m_offloadTargets.clear();
    if (m_offloadSheet)
        m_offloadSheet->deleteLater();
    m_offloadSheet = nullptr;
    Q_EMIT sheetsChanged();
}

void SidebarModel::reopenStep(const QString &step)
{
    if (Onboarding::position(step) == 0)
        return;
    m_sources.onboarding->jump(step);
    m_sources.onboarding->setReopened(true);
}
