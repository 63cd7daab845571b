#pragma once

#include "AIRequest.h"
#include "ChatLine.h"
#include "Transcription/AIClient.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

// The brand interview: a conversation with the maker's AI service that
// asks about the user, their audience and how they talk, and ends in the
// brand profile files (BrandProfile). It keeps the turns as sent
// (`history`, saved as brand-interview.json in the state folder, so the
// interview survives a restart) and the bubbles on screen (`lines`, never
// saved). One per process, owned by the composition root, so that every
// view of the interview shows one conversation and a turn is never sent
// twice. Main thread.
class BrandInterview : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the application's one brand interview")
    Q_PROPERTY(QVariantList lines READ linesForViews NOTIFY linesChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(bool complete READ complete NOTIFY completeChanged)
    Q_PROPERTY(bool hasService READ hasService CONSTANT)
    Q_PROPERTY(bool failing READ failing NOTIFY failingChanged)

public:
    // The hidden user turns that open an interview; sent, never shown.
    static inline const QString opener = QStringLiteral("START_BRAND_INTERVIEW");
    static inline const QString redoOpener = QStringLiteral(
        "START_BRAND_INTERVIEW \u2014 the user wants to redo the interview. Show current answers as defaults.");

    struct Turn
    {
        QString role{}; // "user" or "assistant"
        QString content{};

        bool operator==(const Turn &) const = default;
    };

    struct Options
    {
        AIClient::Options ai{};                          // the AI client's seams; the live ones when empty
        std::optional<QString> bundle{};                 // the resource bundle, for the template's brand.md
        std::function<void()> reportSuccess{};           // a turn was answered: the AI service is reachable
        std::function<void(const QString &)> openFile{}; // with the default application; DesktopOpener when empty
    };

    explicit BrandInterview(Options options, QObject *parent = nullptr);
    ~BrandInterview() override;

    const QList<ChatLine> &lines() const { return m_lines; }
    QVariantList linesForViews() const { return ChatLine::toList(m_lines); }
    bool busy() const { return m_busy; }
    bool complete() const { return m_complete; }
    // This copy has an address for the service that holds the interview.
    // Without one nothing is sent: the step says so and may be passed, and
    // the profile stays as it is until the interview is held here later.
    bool hasService() const { return m_hasService; }
    // The service's last answer to the interview was a failure, and none
    // has succeeded since: as without an address, the step may be passed
    // and the interview waits in the settings.
    bool failing() const { return m_failing; }
    const QList<Turn> &history() const { return m_history; }

    // A view of the interview came on screen. With no request running it
    // starts afresh from the history file (bubbles emptied, file read
    // again, `begin`); while one runs the bubbles stay as they are.
    Q_INVOKABLE void appear();
    // Starts or resumes the interview: nothing without a service, while
    // bubbles show, while a request runs or once the profile is complete; the opener on an empty
    // history; else the bubbles of the history (the opener left out), and
    // the unanswered last user turn is sent again.
    Q_INVOKABLE void begin();
    // Adds a user turn (shown as a bubble with `show`) and asks for the
    // answer. Ignored while busy and for text that is blank once spaces and
    // tabs are trimmed (line breaks count). A shown turn on an empty
    // history goes after the hidden opener, so the service always sees an
    // interview that was opened.
    Q_INVOKABLE void send(const QString &text, bool show = true);
    // "Start over": history and bubbles emptied and saved, then the redo
    // opener sent. Nothing while busy.
    Q_INVOKABLE void startOver();
    // "Edit brand.md": the workspace's brand.md opened in the user's
    // default application; nothing when there is none yet.
    Q_INVOKABLE void editProfile();

Q_SIGNALS:
    void linesChanged();
    void busyChanged();
    void completeChanged();
    void failingChanged();

private:
    QString historyPath() const;
    void loadHistory();
    void saveHistory();
    void resend();
    void finish(const AIResult<AIRequest::BrandReply> &result);
    void appendLine(bool fromUser, const QString &text);
    void setBusy(bool busy);
    void setFailing(bool failing);
    void updateComplete();

    Options m_options;
    QList<ChatLine> m_lines;
    QList<Turn> m_history;
    bool m_busy = false;
    bool m_complete = false;
    bool m_hasService = false;
    bool m_failing = false;
    // The history file is there but did not read: it is set aside before
    // the first save replaces it.
    bool m_setAsideBeforeSave = false;
};
