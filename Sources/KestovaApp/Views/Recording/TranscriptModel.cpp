#include "Views/Recording/TranscriptModel.h"

#include "Library/RecordingStore.h"
#include "Views/Recording/DetailPaths.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLocale>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

namespace {

const QString notYetTitle = QStringLiteral("No transcript *yet.*");
const QString notYetNote = QStringLiteral(
    "Transcribe this call on this computer to search what was said and jump straight to it. The recording and audio "
    "never leave this computer.");

// Spaces and tabs at both ends; line breaks stay.
QString trimmedQuery(const QString &query)
{
    qsizetype begin = 0;
    qsizetype end = query.size();
    auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (begin < end && blank(query[begin]))
        ++begin;
    while (end > begin && blank(query[end - 1]))
        --end;
    return query.mid(begin, end - begin);
}

} // namespace

TranscriptModel::Card TranscriptModel::card(const Transcriber::State &queue, Recording::Status::Kind status,
                                            const std::optional<QString> &readError)
{
    using Kind = Transcriber::State::Kind;
    Card card{.title = notYetTitle, .note = notYetNote};
    switch (queue.kind) {
    case Kind::Queued:
        card.spinner = QStringLiteral("Queued — waiting for another transcription to finish…");
        return card;
    case Kind::Running:
        card.spinner = queue.text;
        return card;
    case Kind::Failed:
        card.failure = queue.text;
        card.retry = true;
        return card;
    case Kind::Idle:
        break;
    }
    if (readError) {
        // The file is there but could not be read: that is not "no speech".
        card.failure = QStringLiteral("The transcript can't be read: ") + *readError;
        card.button = QStringLiteral("Transcribe again");
        card.buttonEnabled = !Recording::Status{status}.callUnderWay();
        return card;
    }
    switch (status) {
    case Recording::Status::Kind::Transcribed:
        card.title = QStringLiteral("No *speech* found.");
        card.note = QStringLiteral(
            "The transcription ran, but this recording has no audible speech — for example only silence, or a "
            "recording that stopped early. Check its length and the microphone the recorder used (tray menu).");
        card.button = QStringLiteral("Transcribe again");
        break;
    case Recording::Status::Kind::Recording:
    case Recording::Status::Kind::Paused:
        card.button = QStringLiteral("Transcribe");
        card.buttonEnabled = false;
        card.below = QStringLiteral("Available once the recording ends.");
        break;
    case Recording::Status::Kind::New:
    case Recording::Status::Kind::Rendered:
        card.button = QStringLiteral("Transcribe");
        break;
    }
    return card;
}

TranscriptModel::TranscriptModel(Transcriber &transcriber, RecordingStore *store, QString workspace, QObject *parent,
                                 std::chrono::milliseconds copiedResetAfter, Reader reader)
    : QAbstractListModel(parent), m_transcriber(transcriber), m_store(store), m_workspace(std::move(workspace)),
      m_copiedReset(copiedResetAfter), m_reader(reader ? std::move(reader) : Reader(&TranscriptLine::read))
{
    connect(&m_transcriber, &Transcriber::statesChanged, this, &TranscriptModel::cardChanged);
}

int TranscriptModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_shown.size());
}

QVariant TranscriptModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const TranscriptLine &line = m_lines[m_shown[index.row()]];
    switch (role) {
    case LineIdRole:
        return line.id;
    case StampRole:
        return line.stamp;
    case Qt::DisplayRole:
    case TextRole:
        return line.text;
    case SecondsRole:
        return line.seconds;
    case CurrentRole:
        return m_currentId == line.id;
    default:
        return {};
    }
}

QHash<int, QByteArray> TranscriptModel::roleNames() const
{
    return {{LineIdRole, "lineId"},
            {StampRole, "stamp"},
            {TextRole, "text"},
            {SecondsRole, "seconds"},
            {CurrentRole, "current"}};
}

void TranscriptModel::setRecording(const Recording &recording)
{
    const bool statusChanged = recording.stem != m_recording.stem || !(recording.status == m_recording.status);
    m_recording = recording;
    if (statusChanged)
        Q_EMIT cardChanged();
    if (statusChanged && m_visible)
        load();
}

void TranscriptModel::setVisible(bool visible)
{
    m_visible = visible;
    if (visible)
        load();
}

QString TranscriptModel::loadKey() const
{
    return m_recording.stem + u'|' + QString::number(int(m_recording.status.kind)) + u':' +
           QString::number(m_recording.status.reelCount);
}

void TranscriptModel::load()
{
    const QString key = loadKey();
    if (key == m_loadedFor)
        return;
    m_loadedFor = key;
    const quint64 generation = ++m_generation;
    const std::optional<QString> path =
        DetailPaths::jobFile(m_workspace, m_recording.stem, QStringLiteral("call_ts.txt"));
    if (!path) {
        apply(generation, {});
        return;
    }
    QPointer<TranscriptModel> self(this);
    (void)QtConcurrent::run([self, generation, reader = m_reader, file = *path] {
        TranscriptLine::Read read = reader(file);
        QMetaObject::invokeMethod(
            qApp,
            [self, generation, read = std::move(read)] {
                if (self)
                    self->apply(generation, read);
            },
            Qt::QueuedConnection);
    });
}

void TranscriptModel::apply(quint64 generation, const TranscriptLine::Read &read)
{
    if (generation != m_generation)
        return; // a newer load was started after this one
    m_lines = read.lines;
    m_readError = read.error;
    rebuild();
    Q_EMIT linesChanged();
    Q_EMIT cardChanged();
}

void TranscriptModel::setQuery(const QString &query)
{
    if (query == m_query)
        return;
    m_query = query;
    Q_EMIT queryChanged();
    rebuild();
}

void TranscriptModel::setShowAll(bool showAll)
{
    if (showAll == m_showAll)
        return;
    m_showAll = showAll;
    rebuild();
}

bool TranscriptModel::showLess() const
{
    return m_shown.size() == m_filtered.size() && m_showAll && m_query.isEmpty() && m_lines.size() > firstRows;
}

void TranscriptModel::rebuild()
{
    beginResetModel();
    m_filtered.clear();
    const QString search = trimmedQuery(m_query);
    const QLocale locale = QLocale::system();
    const QString needle = locale.toLower(search);
    for (int i = 0; i < m_lines.size(); ++i) {
        if (search.isEmpty() || locale.toLower(m_lines[i].text).contains(needle))
            m_filtered.append(i);
    }
    m_shown = m_filtered;
    if (!m_showAll && m_query.isEmpty() && m_shown.size() > firstRows)
        m_shown.resize(firstRows);
    endResetModel();
    updateCurrent();
    Q_EMIT listChanged();
}

void TranscriptModel::setCurrentTime(double seconds)
{
    if (seconds == m_currentTime)
        return;
    m_currentTime = seconds;
    updateCurrent();
}

void TranscriptModel::updateCurrent()
{
    std::optional<int> current;
    for (qsizetype i = m_lines.size() - 1; i >= 0; --i) {
        if (m_lines[i].seconds <= m_currentTime + 0.05) {
            current = m_lines[i].id;
            break;
        }
    }
    const std::optional<int> old = m_currentId;
    m_currentId = current;
    if (old == current)
        return;
    for (int row = 0; row < m_shown.size(); ++row) {
        const int id = m_lines[m_shown[row]].id;
        if (id == old || id == current)
            Q_EMIT dataChanged(index(row), index(row), {CurrentRole});
    }
    Q_EMIT currentChanged();
}

QString TranscriptModel::copyText() const
{
    QStringList out;
    for (const TranscriptLine &line : m_lines)
        out.append(u'[' + line.stamp + QStringLiteral("] ") + line.text);
    return out.join(u'\n');
}

void TranscriptModel::copyTranscript()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(copyText());
    m_copied = true;
    Q_EMIT copiedChanged();
    // Each copy schedules its own reset; a later copy doesn't postpone it.
    QTimer::singleShot(m_copiedReset, this, [this] {
        if (!m_copied)
            return;
        m_copied = false;
        Q_EMIT copiedChanged();
    });
}

void TranscriptModel::play(int row)
{
    if (row < 0 || row >= m_shown.size())
        return;
    const double seconds = m_lines[m_shown[row]].seconds;
    Q_EMIT playFrom(seconds);
    setCurrentTime(seconds); // the highlight moves at once
}

void TranscriptModel::start()
{
    QPointer<TranscriptModel> self(this);
    m_transcriber.transcribe(m_recording, m_workspace, [self] {
        if (!self)
            return;
        self->m_loadedFor.clear();
        if (self->m_store)
            self->m_store->refresh();
        self->load();
    });
}

void TranscriptModel::dismiss()
{
    m_transcriber.clearError(m_recording.stem);
}

TranscriptModel::Card TranscriptModel::currentCard() const
{
    return card(m_transcriber.state(m_recording.stem), m_recording.status.kind, m_readError);
}
