#include "Views/Brand/KeyboardInput.h"

#include <QCoreApplication>
#include <QEvent>
#include <QJSEngine>
#include <QPointer>

#include <optional>

KeyboardInput::KeyboardInput(QObject *parent) : QObject(parent)
{
    QCoreApplication::instance()->installEventFilter(this);
}

KeyboardInput *KeyboardInput::create(QQmlEngine *, QJSEngine *)
{
    static QPointer<KeyboardInput> instance;
    if (!instance)
        instance = new KeyboardInput(QCoreApplication::instance());
    // Shared by every engine: none of them deletes it.
    QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
    return instance;
}

bool KeyboardInput::eventFilter(QObject *watched, QEvent *event)
{
    std::optional<bool> keys;
    switch (event->type()) {
    case QEvent::KeyPress:
        keys = true;
        break;
    // A press, not a move: the pointer passing over the window leaves the
    // ring where the keys are.
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
        keys = false;
        break;
    default:
        break;
    }
    if (keys && *keys != m_inUse) {
        m_inUse = *keys;
        Q_EMIT inUseChanged();
    }
    return QObject::eventFilter(watched, event);
}
