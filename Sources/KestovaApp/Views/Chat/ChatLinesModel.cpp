#include "Views/Chat/ChatLinesModel.h"

#include "Format.h"

ChatLinesModel::ChatLinesModel(QObject *parent) : ChatLinesModel({}, tick, parent) {}

ChatLinesModel::ChatLinesModel(Clock clock, std::chrono::milliseconds tick, QObject *parent)
    : QAbstractListModel(parent),
      m_clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTimeUtc(); })), m_tick(tick)
{
    connect(&m_ticker, &QTimer::timeout, this, [this] {
        // The first tick lands on a whole second after `since`; every later
        // one a tick after it.
        m_ticker.setInterval(m_tick);
        Q_EMIT elapsedChanged();
    });
}

int ChatLinesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_lines.size());
}

QVariant ChatLinesModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ChatLine &line = m_lines.at(index.row());
    switch (role) {
    case IdRole:
        return line.id;
    case FromUserRole:
        return line.fromUser;
    case TextRole:
        return line.text;
    case NoteRole:
        // A label above an assistant's text only.
        return line.note && !line.fromUser ? line.note->toUpper() : QString();
    case AccessibleNameRole:
        return (line.fromUser ? QStringLiteral("You: ") : QStringLiteral("Assistant: ")) + line.text;
    default:
        return {};
    }
}

QHash<int, QByteArray> ChatLinesModel::roleNames() const
{
    return {{IdRole, "lineId"},
            {FromUserRole, "fromUser"},
            {TextRole, "text"},
            {NoteRole, "note"},
            {AccessibleNameRole, "accessibleName"}};
}

void ChatLinesModel::setLines(const QList<ChatLine> &lines)
{
    const qsizetype before = m_lines.size();
    const qsizetype common = std::min(before, lines.size());
    bool sameRows = true;
    for (qsizetype i = 0; i < common && sameRows; ++i)
        sameRows = m_lines.at(i).id == lines.at(i).id;

    if (!sameRows) {
        beginResetModel();
        m_lines = lines;
        endResetModel();
    } else {
        // The rows that stay keep their delegates: a long transcript that
        // gets one more line builds one more bubble.
        if (lines.size() < before) {
            beginRemoveRows({}, int(lines.size()), int(before - 1));
            m_lines.resize(lines.size());
            endRemoveRows();
        }
        for (qsizetype i = 0; i < common; ++i) {
            if (m_lines.at(i) != lines.at(i)) {
                m_lines[i] = lines.at(i);
                Q_EMIT dataChanged(index(int(i)), index(int(i)));
            }
        }
        if (lines.size() > before) {
            beginInsertRows({}, int(before), int(lines.size() - 1));
            m_lines.append(lines.mid(before));
            endInsertRows();
        }
    }
    Q_EMIT linesChanged();
    if (mayScroll() && lines.size() != before && !lines.isEmpty())
        Q_EMIT scrollToEnd(false);
    if (!m_creating)
        m_filled = true;
}

void ChatLinesModel::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    updateTicker();
    Q_EMIT busyChanged();
    if (busy && mayScroll())
        Q_EMIT scrollToEnd(true);
}

void ChatLinesModel::setStatus(const QString &status)
{
    if (m_status == status)
        return;
    m_status = status;
    Q_EMIT statusChanged();
}

void ChatLinesModel::setSince(const QDateTime &since)
{
    if (m_since == since && m_since.isValid() == since.isValid())
        return;
    m_since = since;
    updateTicker();
    Q_EMIT sinceChanged();
    Q_EMIT elapsedChanged();
}

QString ChatLinesModel::elapsed() const
{
    return m_since.isValid() ? elapsedText(m_since, m_clock()) : QString();
}

QString ChatLinesModel::elapsedText(const QDateTime &since, const QDateTime &now)
{
    return Format::clock(std::max<qint64>(0, since.msecsTo(now)) / 1000.0);
}

void ChatLinesModel::updateTicker()
{
    if (!m_busy || !m_since.isValid()) {
        m_ticker.stop();
        return;
    }
    const qint64 tickMs = m_tick.count();
    const qint64 into = std::max<qint64>(0, m_since.msecsTo(m_clock())) % tickMs;
    m_ticker.start(int(tickMs - into));
}

void ChatLinesModel::classBegin()
{
    m_creating = true;
}

void ChatLinesModel::componentComplete()
{
    m_creating = false;
    m_filled = true;
}
