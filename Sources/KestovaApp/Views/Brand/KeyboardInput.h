#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// Whether the user's last input was the keyboard (`KeyboardInput.inUse`),
// for every window of the program: the focus ring shows only then. A click
// leaves no ring on what it pressed (a control that takes the keys on a
// click, or one they come back to as the menu it opened closes), so that
// only the control under the pointer looks touched; the first key shows
// again where the keys are. True until the first click: the keys are
// where the program put them.
class KeyboardInput : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool inUse READ inUse NOTIFY inUseChanged)

public:
    // Watches the application's input from now on. No default constructor:
    // the engine (Qt 6.4) would make its singleton with it, past create().
    explicit KeyboardInput(QObject *parent);
    // The process's one, whichever engine asks.
    static KeyboardInput *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

    bool inUse() const { return m_inUse; }

Q_SIGNALS:
    void inUseChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool m_inUse = true;
};
