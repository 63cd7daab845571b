#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The message field of a chat: what is typed (`draft`) and the one way a
// message leaves it. Return and Ctrl+Return send, Shift+Return breaks the
// line; while `busy` nothing is sent and the text stays. Main thread.
class ChatInputModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString draft READ draft WRITE setDraft NOTIFY draftChanged)
    Q_PROPERTY(bool busy READ busy WRITE setBusy NOTIFY busyChanged)

public:
    explicit ChatInputModel(QObject *parent = nullptr);

    QString draft() const { return m_draft; }
    void setDraft(const QString &draft);
    bool busy() const { return m_busy; }
    void setBusy(bool busy);

    // Sends `draft` as typed (untrimmed) and empties it; refused while busy
    // and for text of only white space and line breaks, which stays.
    // Whether it was sent.
    Q_INVOKABLE bool submit();
    // The field whose Return keys submit (before the field sees them).
    Q_INVOKABLE void watchKeys(QQuickItem *field);

Q_SIGNALS:
    void draftChanged();
    void busyChanged();
    void send(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString m_draft;
    bool m_busy = false;
    QPointer<QQuickItem> m_field;
};
