// The detail pane's more-actions menu: which entries are on and what each
// one does.

#include "Views/Window/RecordingDetailModel.h"

#include "App/Model.h"
#include "Ledger/ReviewStore.h"
#include "Views/Review/RenderedReels.h"

QStringList RecordingDetailModel::rerenderable() const
{
    if (m_recording.offload || m_recording.videoMissing || !m_services.review || !m_services.review->ledgerRead())
        return {};
    return RenderedReels::rerenderable(m_reels, m_services.review->ledger());
}

bool RecordingDetailModel::publishEnabled() const
{
    return m_services.model && !m_services.model->busy();
}

bool RecordingDetailModel::offloadEnabled() const
{
    return !m_services.offloadBlock || !m_services.offloadBlock(m_recording);
}

void RecordingDetailModel::revealRecording()
{
    if (!m_recording.videoMissing)
        m_services.reveal({m_recording.url});
}

void RecordingDetailModel::revealReels()
{
    if (!m_reels.isEmpty())
        m_services.reveal(m_reels);
}

void RecordingDetailModel::openMedia()
{
    if (!m_recording.videoMissing)
        m_services.open(m_recording.url);
}

void RecordingDetailModel::openOutputFolder()
{
    m_services.open(workspace() + QStringLiteral("/output"));
}

void RecordingDetailModel::editBrand()
{
    m_services.open(workspace() + QStringLiteral("/brand.md"));
}

void RecordingDetailModel::rerenderAll()
{
    if (!m_services.review || running())
        return;
    Model *model = m_services.model;
    const QString url = m_recording.url;
    RenderedReels::sendRerender(rerenderable(), *m_services.review, [model, url](const QStringList &ids) {
        return model ? model->rerender(ids, url) : QStringList();
    });
}

void RecordingDetailModel::publishQueued()
{
    if (publishEnabled())
        m_services.model->publishQueuedNow();
}

void RecordingDetailModel::requestDelete()
{
    if (deleteEnabled())
        Q_EMIT deleteRequested(m_stem);
}
