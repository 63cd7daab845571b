#pragma once

#include "Transcription/AIClient.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The writing-style card: the style that every post follows, edited as
// free text, saved to the workspace's writing-style.md only by Save, and
// rewritten by the AI service from the text and optional example posts
// (which are never stored). A card's state lives as long as the card; a
// new card reads the file again. Main thread.
class WritingStyleCardModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QString examples READ examples WRITE setExamples NOTIFY examplesChanged)
    Q_PROPERTY(bool showExamples READ showExamples WRITE setShowExamples NOTIFY showExamplesChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
    Q_PROPERTY(bool canRewrite READ canRewrite NOTIFY canRewriteChanged)

public:
    static inline const QString savedStatus = QStringLiteral("Saved.");
    static inline const QString rewrittenStatus = QStringLiteral("Rewritten. Check it, then Save.");

    struct Services
    {
        QString workspace{};    // Workspace::root() when empty
        AIClient::Options ai{}; // the live AI client when empty
    };

    // The live card, as a view makes it.
    explicit WritingStyleCardModel(QObject *parent = nullptr);
    explicit WritingStyleCardModel(Services services, QObject *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    QString examples() const { return m_examples; }
    void setExamples(const QString &examples);
    bool showExamples() const { return m_showExamples; }
    void setShowExamples(bool show);
    bool busy() const { return m_busy; }
    // The outcome of the last save or rewrite; empty for none.
    QString status() const { return m_status; }
    // Not while busy, nor with blank text and no examples at all (examples
    // of blanks count).
    bool canRewrite() const;

    // Writes the text as it stands: "Saved." or "Couldn't save: <why>".
    Q_INVOKABLE void save();
    // Sends the text and the examples to the AI service off the main
    // thread; its answer replaces the text (not saved), or its failure
    // becomes the status.
    Q_INVOKABLE void rewrite();

Q_SIGNALS:
    void textChanged();
    void examplesChanged();
    void showExamplesChanged();
    void busyChanged();
    void statusChanged();
    void canRewriteChanged();

private:
    void setBusy(bool busy);
    void setStatus(const QString &status);
    void finishRewrite(const AIResult<QString> &result);

    Services m_services;
    QString m_text;
    QString m_examples;
    bool m_showExamples = false;
    bool m_busy = false;
    QString m_status;
};
