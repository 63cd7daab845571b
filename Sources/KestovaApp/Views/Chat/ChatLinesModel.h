#pragma once

#include "ChatLine.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QQmlParserStatus>
#include <QTimer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>

// The bubbles of a chat transcript and its working line: the lines as
// given (a change keeps the rows that stayed), the working line's text and
// its elapsed time, ticking once a second from `since` on an injected
// clock. It tells the view when to scroll to the end: when the number of
// lines changes and when `busy` turns true, never for what the view is
// first shown with. Main thread.
class ChatLinesModel : public QAbstractListModel, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QVariantList lines READ linesForViews WRITE setLinesFromViews NOTIFY linesChanged)
    Q_PROPERTY(bool busy READ busy WRITE setBusy NOTIFY busyChanged)
    Q_PROPERTY(QString status READ status WRITE setStatus NOTIFY statusChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY statusChanged)
    Q_PROPERTY(QDateTime since READ since WRITE setSince NOTIFY sinceChanged)
    Q_PROPERTY(QString elapsed READ elapsed NOTIFY elapsedChanged)

public:
    enum Role { IdRole = Qt::UserRole + 1, FromUserRole, TextRole, NoteRole, AccessibleNameRole };

    static constexpr std::chrono::milliseconds tick{1000};
    static inline const QString defaultStatus = QStringLiteral("Working\u2026");
    using Clock = std::function<QDateTime()>;

    explicit ChatLinesModel(QObject *parent = nullptr);
    ChatLinesModel(Clock clock, std::chrono::milliseconds tick, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<ChatLine> &lines() const { return m_lines; }
    void setLines(const QList<ChatLine> &lines);
    QVariantList linesForViews() const { return ChatLine::toList(m_lines); }
    void setLinesFromViews(const QVariantList &lines) { setLines(ChatLine::fromList(lines)); }

    bool busy() const { return m_busy; }
    void setBusy(bool busy);
    // Empty: none given.
    QString status() const { return m_status; }
    void setStatus(const QString &status);
    // The working line's text: `status`, or "Working…" without one.
    QString statusText() const { return m_status.isEmpty() ? defaultStatus : m_status; }
    // Invalid: no start time, and no elapsed time shown.
    QDateTime since() const { return m_since; }
    void setSince(const QDateTime &since);
    // "m:ss" or "h:mm:ss" since `since` (0:00 before it); empty without it.
    QString elapsed() const;

    static QString elapsedText(const QDateTime &since, const QDateTime &now);

    void classBegin() override;
    void componentComplete() override;

Q_SIGNALS:
    void linesChanged();
    void busyChanged();
    void statusChanged();
    void sinceChanged();
    void elapsedChanged();
    // Scroll, without animation, so that the end shows at the bottom: the
    // working line when `toWorkingLine`, else the last line.
    void scrollToEnd(bool toWorkingLine);

private:
    void updateTicker();
    bool mayScroll() const { return m_filled && !m_creating; }

    Clock m_clock;
    std::chrono::milliseconds m_tick;
    QList<ChatLine> m_lines;
    bool m_busy = false;
    QString m_status;
    QDateTime m_since;
    QTimer m_ticker;
    bool m_creating = false; // made by QML, its first values still coming
    bool m_filled = false;   // the first lines were given
};
