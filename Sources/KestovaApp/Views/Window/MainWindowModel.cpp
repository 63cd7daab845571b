#include "Views/Window/MainWindowModel.h"

#include "Account/ReferralCenter.h"
#include "Library/RecordingStore.h"
#include "Views/Setup/Onboarding.h"
#include "Views/Window/WindowGeometry.h"

#include <QDir>
#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(lcMainWindow, "kestova.mainwindow")

} // namespace

MainWindowModel::MainWindowModel(Sources sources, QObject *parent) : QObject(parent), m_sources(std::move(sources))
{
    // Any change of the list may leave the selection without its recording.
    connect(m_sources.store, &RecordingStore::recordingsChanged, this, [this] {
        if (m_sources.model.reconcileSelection)
            m_sources.model.reconcileSelection();
        selectionChanged();
    });
    m_detailStem = detailStem();
    makeDetail();
}

void MainWindowModel::makeDetail()
{
    m_detail = nullptr;
    if (!m_detailStem.isEmpty() && m_sources.makeDetail) {
        m_detail = m_sources.makeDetail(m_detailStem);
        m_detail->setParent(this);
        // The pane's "Delete…" opens the window's delete sheet.
        connect(m_detail, &RecordingDetailModel::deleteRequested, this,
                [this] { requestDelete(m_detail ? m_detail->url() : QString()); });
    }
}

QDateTime MainWindowModel::now() const
{
    return m_sources.now ? m_sources.now() : QDateTime::currentDateTimeUtc();
}

std::optional<Recording> MainWindowModel::selectedRecording() const
{
    const std::optional<QString> selected = m_sources.model.selected ? m_sources.model.selected() : std::nullopt;
    if (!selected)
        return std::nullopt;
    for (const Recording &recording : m_sources.store->recordings()) {
        if (recording.url == *selected)
            return recording;
    }
    return std::nullopt;
}

QString MainWindowModel::detailStem() const
{
    const std::optional<Recording> recording = selectedRecording();
    return recording ? recording->stem : QString();
}

QString MainWindowModel::detailUrl() const
{
    const std::optional<Recording> recording = selectedRecording();
    return recording ? recording->url : QString();
}

QString MainWindowModel::recordingsFolder() const
{
    const QString folder = QDir::cleanPath(m_sources.store->recordingsDir());
    const QString home = QDir::cleanPath(QDir::homePath());
    if (folder == home)
        return QStringLiteral("~");
    if (folder.startsWith(home + QLatin1Char('/')))
        return QStringLiteral("~") + folder.mid(home.size());
    return folder;
}

void MainWindowModel::selectionChanged()
{
    const QString stem = detailStem();
    // A field of the selected recording changing keeps its pane.
    if (stem == m_detailStem)
        return;
    m_detailStem = stem;
    const QPointer<RecordingDetailModel> old = m_detail;
    makeDetail();
    Q_EMIT detailChanged();
    // The old pane's view goes first (its destruction tells its model it was
    // hidden), so the old model is deleted on a later turn.
    if (old)
        old->deleteLater();
}

void MainWindowModel::shown()
{
    qCInfo(lcMainWindow) << "main content shown";
    // Held weakly: the long-lived centre must not keep the wizard state alive.
    const QPointer<Onboarding> onboarding(m_sources.onboarding);
    m_sources.referrals->setIsOnboarded(
        [onboarding] { return onboarding && onboarding->onboardingComplete() && !onboarding->reopened(); });
    if (m_sources.model.startPipeline)
        m_sources.model.startPipeline();
}

void MainWindowModel::requestDelete(const QString &url)
{
    std::optional<Recording> target;
    for (const Recording &recording : m_sources.store->recordings()) {
        if (recording.url == url)
            target = recording;
    }
    if (!target)
        return;
    RecordingStore *store = m_sources.store;
    auto *model = new DeleteRecordingModel(
        *target, store->workspace(),
        [store](const Recording &recording, RecordingTrash::Scope scope) { return store->trash(recording, scope); },
        [this] { closeDelete(); }, [this, url] { deleted(url); }, now(), this);
    setDeleting(model);
}

void MainWindowModel::deleteSelected()
{
    if (const std::optional<Recording> recording = selectedRecording())
        requestDelete(recording->url);
}

void MainWindowModel::closeDelete()
{
    setDeleting(nullptr);
}

void MainWindowModel::setDeleting(DeleteRecordingModel *model)
{
    if (model == m_deleting)
        return;
    if (m_deleting)
        m_deleting->deleteLater();
    m_deleting = model;
    Q_EMIT deletingChanged();
}

void MainWindowModel::deleted(const QString &url)
{
    // The store already dropped the recording, so the newest remaining one
    // is selected at once and no pane is built for a file in the Trash.
    if (m_sources.model.selected && m_sources.model.selected() == url) {
        if (m_sources.model.select)
            m_sources.model.select(std::nullopt);
        if (m_sources.model.reconcileSelection)
            m_sources.model.reconcileSelection();
    }
    selectionChanged();
}

QVariantMap MainWindowModel::restoreGeometry(const QRect &available, bool canPlace, qreal pixelRatio) const
{
    const WindowGeometry geometry =
        WindowGeometry::restore(WindowGeometry::fromJson(m_sources.defaults.value(WindowGeometry::key)), available,
                                QSize(1440, 900), canPlace, pixelRatio);
    return {{QStringLiteral("x"), geometry.frame.x()},         {QStringLiteral("y"), geometry.frame.y()},
            {QStringLiteral("width"), geometry.frame.width()}, {QStringLiteral("height"), geometry.frame.height()},
            {QStringLiteral("maximized"), geometry.maximized}, {QStringLiteral("hasPosition"), geometry.hasPosition}};
}

QSize MainWindowModel::leastSize(const QRect &available, QSize wanted) const
{
    return WindowGeometry::minimumOn(available, wanted);
}

void MainWindowModel::saveGeometry(const QRect &frame, bool maximized)
{
    if (frame.isEmpty())
        return;
    // A maximised window keeps the size it had before, to come back to.
    QRect normal = frame;
    if (maximized) {
        if (const std::optional<WindowGeometry> before =
                WindowGeometry::fromJson(m_sources.defaults.value(WindowGeometry::key)))
            normal = before->frame;
    }
    m_sources.defaults.setValue(WindowGeometry::key,
                                WindowGeometry{.frame = normal, .maximized = maximized, .hasPosition = true}.toJson());
}
