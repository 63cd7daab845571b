#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// The summary of an idea heading for the views (`IdeaSummary.text(reel,
// posts)`): "Reel + 2 posts", "1 post", "Reel".
class IdeaSummary : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit IdeaSummary(QObject *parent = nullptr);
    static IdeaSummary *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

    Q_INVOKABLE QString text(bool reel, int posts) const;
};
