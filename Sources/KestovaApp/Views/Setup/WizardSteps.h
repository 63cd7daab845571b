#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// What a step's header shows of the wizard's steps (`Onboarding::steps`):
// its eyebrow and its headline markup, and the last step's subtitle.
class WizardSteps : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit WizardSteps(QObject *parent = nullptr);
    static WizardSteps *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

    // "Step 2 of 8 · System check" in the wizard; the title alone in the
    // settings window. Empty for an id that names no step.
    Q_INVOKABLE QString eyebrow(const QString &step, bool inSettings) const;
    // The headline markup ("Everything, *installed for you*"); empty for an
    // id that names no step.
    Q_INVOKABLE QString headline(const QString &step) const;
    // The last step's subtitle: what the program now does with a call, which
    // depends on whether this copy has an address for the Kestova service
    // and whether content is made automatically after each call.
    Q_INVOKABLE QString completeSubtitle(bool hasService, bool autoContent) const;
};
