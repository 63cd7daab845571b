#include "Views/Chat/ChatInputModel.h"

#include <QKeyEvent>
#include <QQuickItem>

ChatInputModel::ChatInputModel(QObject *parent) : QObject(parent) {}

void ChatInputModel::setDraft(const QString &draft)
{
    if (m_draft == draft)
        return;
    m_draft = draft;
    Q_EMIT draftChanged();
}

void ChatInputModel::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    Q_EMIT busyChanged();
}

bool ChatInputModel::submit()
{
    if (m_busy || m_draft.trimmed().isEmpty())
        return false;
    const QString text = m_draft;
    Q_EMIT send(text);
    setDraft(QString());
    return true;
}

void ChatInputModel::watchKeys(QQuickItem *field)
{
    if (m_field)
        m_field->removeEventFilter(this);
    m_field = field;
    if (field)
        field->installEventFilter(this);
}

bool ChatInputModel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_field || event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    if (key->modifiers() & Qt::ShiftModifier)
        return false; // the field breaks the line
    submit();
    return true; // sent or not, Return never breaks the line
}
