#include "Views/Sheets/OffloadSheetModel.h"

#include "Clips/Shortlist.h"
#include "Format.h"
#include "Ledger/LedgerFile.h"
#include "PublishChannel.h"
#include "State/AppState.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QPointer>
#include <QVariantMap>

#include <memory>

namespace {

Q_LOGGING_CATEGORY(lcOffload, "kestova.offload")

// The workspace's settings.json as an object; anything else reads as empty.
QJsonObject settingsObject(const QString &workspace)
{
    QFile file(workspace + QStringLiteral("/settings.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

} // namespace

// One run over the listed calls: it outlives the sheet, which only hears
// about it while open.
struct OffloadSheetModel::Run
{
    Offload::Services services;
    QList<std::pair<Recording, QString>> calls; // each with its title, in list order
    QPointer<OffloadSheetModel> sheet;
    QStringList failures{};
};

OffloadSheetModel::OffloadSheetModel(const QList<Recording> &recordings, bool bulk, Offload::Services services,
                                     QObject *parent)
    : QObject(parent), m_services(std::move(services)), m_bulk(bulk)
{
    for (const Recording &recording : recordings) {
        OffloadPreview preview = OffloadPreview::make(recording, m_services);
        // A call with nothing left to move is neither listed nor counted.
        if (!preview.targets.isEmpty())
            m_previews.append(std::move(preview));
    }
}

QList<Recording> OffloadSheetModel::handledCalls(const Offload::Services &services, const QString &stateRoot,
                                                 const QString &workspace)
{
    const ReelLedger ledger = LedgerFile::load(stateRoot);
    QStringList channels;
    for (const PublishChannel &channel :
         PublishChannel::targetChannels(AppState{stateRoot}.loadChannels(), settingsObject(workspace)))
        channels.append(channel.id);
    return Offload::fullyHandled(services, ledger, channels);
}

Offload::Clips OffloadSheetModel::searchedClips(const QString &stem, const QString &workspace)
{
    Offload::Clips clips{.proposed = {}, .rendered = Shortlist::renderedIDs(stem, workspace)};
    if (const std::optional<Shortlist> shortlist = Shortlist::load(stem, workspace)) {
        for (const Shortlist::Clip &clip : shortlist->clips)
            clips.proposed.append({.id = clip.id, .title = clip.title});
    }
    return clips;
}

QString OffloadSheetModel::titleOf(const Recording &recording) const
{
    return recording.title(m_services.now ? m_services.now() : QDateTime::currentDateTime());
}

QString OffloadSheetModel::titleMarkup() const
{
    return m_bulk ? QStringLiteral("Offload *handled calls?*") : QStringLiteral("Offload this *call's source?*");
}

QString OffloadSheetModel::emptyNote() const
{
    return m_bulk ? QStringLiteral("No call is fully handled yet: every reel must be scheduled, posted or rejected, "
                                   "with nothing left to render.")
                  : QStringLiteral("Nothing to offload.");
}

qint64 OffloadSheetModel::total() const
{
    qint64 bytes = 0;
    for (const OffloadPreview &preview : m_previews)
        bytes += preview.bytes;
    return bytes;
}

QString OffloadSheetModel::summary() const
{
    return QStringLiteral("Frees %1. The call video%2, audio and cut files move to the Trash — you can put them back "
                          "from there until you empty it. The transcript, reels and chat stay.")
        .arg(Format::fileSize(total()), m_previews.size() > 1 ? QStringLiteral("s") : QString());
}

QVariantList OffloadSheetModel::calls() const
{
    QVariantList rows;
    for (const OffloadPreview &preview : m_previews)
        rows.append(QVariantMap{{QStringLiteral("stem"), preview.id()},
                                {QStringLiteral("title"), titleOf(preview.recording)},
                                {QStringLiteral("size"), Format::fileSize(preview.bytes)}});
    return rows;
}

QString OffloadSheetModel::warning() const
{
    return QStringLiteral("You can't re-transcribe, re-analyse or render new reels from %1 afterwards.")
        .arg(m_previews.size() > 1 ? QStringLiteral("these calls") : QStringLiteral("this call"));
}

QStringList OffloadSheetModel::lostLines() const
{
    QStringList lines;
    for (const OffloadPreview &preview : m_previews) {
        const QString call = m_bulk ? titleOf(preview.recording) + QStringLiteral(": ") : QString();
        for (const QString &entry : preview.unrendered)
            lines.append(QStringLiteral("• ") + call + entry);
    }
    return lines;
}

QString OffloadSheetModel::confirmTitle() const
{
    return m_working ? QStringLiteral("Offloading…") : QStringLiteral("Move to Trash");
}

void OffloadSheetModel::confirm()
{
    if (!confirmEnabled())
        return;
    m_working = true;
    Q_EMIT changed();
    auto run = std::make_shared<Run>(Run{.services = m_services, .calls = {}, .sheet = this});
    // The calls offloaded by an earlier press are done: they would only
    // come back as "Already offloaded.".
    for (const OffloadPreview &preview : std::as_const(m_previews)) {
        if (!m_offloaded.contains(preview.id()))
            run->calls.append({preview.recording, titleOf(preview.recording)});
    }
    offloadNext(run);
}

void OffloadSheetModel::offloadNext(const std::shared_ptr<Run> &run)
{
    if (run->calls.isEmpty()) {
        if (!run->sheet)
            return;
        OffloadSheetModel &sheet = *run->sheet;
        sheet.m_working = false;
        if (run->failures.isEmpty()) {
            Q_EMIT sheet.changed();
            Q_EMIT sheet.finished();
            return;
        }
        sheet.m_error = run->failures.join(u'\n');
        Q_EMIT sheet.changed();
        return;
    }
    const std::pair<Recording, QString> next = run->calls.takeFirst();
    Offload::offload(
        next.first, run->services,
        [run, stem = next.first.stem, title = next.second](const std::optional<RecordingStore::TrashError> &error) {
            if (error) {
                qCInfo(lcOffload).noquote() << "not offloaded:" << stem << error->message;
                run->failures.append(title + QStringLiteral(": ") + error->message);
            } else {
                qCInfo(lcOffload).noquote() << "offloaded" << stem;
                if (run->sheet)
                    run->sheet->m_offloaded.insert(stem);
            }
            offloadNext(run);
        });
}
