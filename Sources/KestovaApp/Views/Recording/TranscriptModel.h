#pragma once

#include "Recording.h"
#include "Transcription/Transcriber.h"
#include "Transcription/TranscriptLine.h"

#include <QAbstractListModel>
#include <QList>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <optional>

class RecordingStore;

// The transcript panel of a recording's source call: the lines of
// jobs/<stem>/call_ts.txt, read off the main thread, the search over them,
// the first 40 rows or all of them, the line the player is at, the copy of
// the whole transcript and, while there are no lines, the card that follows
// the transcription queue. The rows are the lines listed. Main thread.
class TranscriptModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the recording's detail pane")
    Q_PROPERTY(int lineCount READ lineCount NOTIFY linesChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(bool showAll READ showAll WRITE setShowAll NOTIFY listChanged)
    Q_PROPERTY(int matchCount READ matchCount NOTIFY listChanged)
    Q_PROPERTY(int moreCount READ moreCount NOTIFY listChanged)
    Q_PROPERTY(bool showLess READ showLess NOTIFY listChanged)
    Q_PROPERTY(bool copied READ copied NOTIFY copiedChanged)
    Q_PROPERTY(double currentTime READ currentTime WRITE setCurrentTime NOTIFY currentChanged)
    Q_PROPERTY(int currentId READ currentId NOTIFY currentChanged)
    Q_PROPERTY(QString cardTitle READ cardTitle NOTIFY cardChanged)
    Q_PROPERTY(QString cardNote READ cardNote NOTIFY cardChanged)
    Q_PROPERTY(QString cardButton READ cardButton NOTIFY cardChanged)
    Q_PROPERTY(bool cardButtonEnabled READ cardButtonEnabled NOTIFY cardChanged)
    Q_PROPERTY(QString cardBelow READ cardBelow NOTIFY cardChanged)
    Q_PROPERTY(QString cardSpinner READ cardSpinner NOTIFY cardChanged)
    Q_PROPERTY(QString cardFailure READ cardFailure NOTIFY cardChanged)
    Q_PROPERTY(bool cardRetry READ cardRetry NOTIFY cardChanged)

public:
    enum Role { LineIdRole = Qt::UserRole + 1, StampRole, TextRole, SecondsRole, CurrentRole };

    static constexpr int firstRows = 40;
    static constexpr std::chrono::milliseconds copiedReset{2000};

    // The empty-state card for the queue's state of the recording and its
    // status; a read error of the file shows in the failure box.
    struct Card
    {
        QString title{};
        QString note{};
        QString button{}; // "Transcribe", "Transcribe again" or none
        bool buttonEnabled = true;
        QString below{};    // the note under a disabled button
        QString spinner{};  // the spinner row's text
        QString failure{};  // the failure box's text
        bool retry = false; // "Try again" and "Dismiss"

        bool operator==(const Card &) const = default;
    };
    static Card card(const Transcriber::State &queue, Recording::Status::Kind status,
                     const std::optional<QString> &readError);

    // Reads the file off the main thread; `TranscriptLine::read` unless a
    // test gives its own.
    using Reader = std::function<TranscriptLine::Read(const QString &path)>;

    // `store` is asked to rescan after a transcription started here ends.
    TranscriptModel(Transcriber &transcriber, RecordingStore *store, QString workspace, QObject *parent = nullptr,
                    std::chrono::milliseconds copiedResetAfter = copiedReset, Reader reader = {});

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The recording shown; a new status loads again while the panel shows.
    void setRecording(const Recording &recording);
    void setVisible(bool visible);

    // Reads the file when the load key (stem and status) changed. Only the
    // newest of overlapping reads is applied.
    void load();
    QString loadKey() const;

    const QList<TranscriptLine> &lines() const { return m_lines; }
    int lineCount() const { return int(m_lines.size()); }
    QString query() const { return m_query; }
    void setQuery(const QString &query);
    bool showAll() const { return m_showAll; }
    void setShowAll(bool showAll);
    int matchCount() const { return int(m_filtered.size()); }
    int moreCount() const { return int(m_filtered.size() - m_shown.size()); }
    bool showLess() const;
    bool copied() const { return m_copied; }
    double currentTime() const { return m_currentTime; }
    void setCurrentTime(double seconds);
    int currentId() const { return m_currentId.value_or(-1); }
    std::optional<QString> readError() const { return m_readError; }

    // The text copied: "[stamp] text" per loaded line, joined by line feeds.
    QString copyText() const;

    QString cardTitle() const { return currentCard().title; }
    QString cardNote() const { return currentCard().note; }
    QString cardButton() const { return currentCard().button; }
    bool cardButtonEnabled() const { return currentCard().buttonEnabled; }
    QString cardBelow() const { return currentCard().below; }
    QString cardSpinner() const { return currentCard().spinner; }
    QString cardFailure() const { return currentCard().failure; }
    bool cardRetry() const { return currentCard().retry; }

    Q_INVOKABLE void copyTranscript();
    // Plays the call from the listed row's line.
    Q_INVOKABLE void play(int row);
    // "Transcribe", "Transcribe again", "Try again".
    Q_INVOKABLE void start();
    Q_INVOKABLE void dismiss();
    Q_INVOKABLE void clearQuery() { setQuery(QString()); }

Q_SIGNALS:
    void linesChanged();
    void queryChanged();
    void listChanged();
    void copiedChanged();
    void currentChanged();
    void cardChanged();
    // The player is to play from `seconds` on, without a stop time.
    void playFrom(double seconds);

private:
    Card currentCard() const;
    void apply(quint64 generation, const TranscriptLine::Read &read);
    void rebuild();
    void updateCurrent();

    Transcriber &m_transcriber;
    QPointer<RecordingStore> m_store;
    const QString m_workspace;
    const std::chrono::milliseconds m_copiedReset;
    const Reader m_reader;
    Recording m_recording;
    bool m_visible = false;

    QList<TranscriptLine> m_lines;
    std::optional<QString> m_readError;
    QString m_query;
    QString m_loadedFor;
    quint64 m_generation = 0;
    bool m_showAll = false;
    bool m_copied = false;
    double m_currentTime = 0;
    std::optional<int> m_currentId;
    QList<int> m_filtered; // positions in m_lines
    QList<int> m_shown;
};
