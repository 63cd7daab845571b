#include "Views/ViewSlots.h"

#include <QFile>
#include <QQuickItem>
#include <QRegularExpression>

ViewSlots::ViewSlots(QObject *parent) : QObject(parent) {}

ViewSlots *ViewSlots::create(QQmlEngine *, QJSEngine *)
{
    return new ViewSlots; // owned by the engine
}

QUrl ViewSlots::source(const QString &view)
{
    // A view is a type name: it can name no other folder or file.
    static const QRegularExpression typeName(QStringLiteral("^[A-Z][A-Za-z0-9]*$"));
    if (!typeName.match(view).hasMatch())
        return {};
    const QString path = QStringLiteral("/qt-project.org/imports/Kestova/qml/%1.qml").arg(view);
    if (!QFile::exists(QLatin1Char(':') + path))
        return {};
    return QUrl(QStringLiteral("qrc:") + path);
}

bool ViewSlots::isItem(QObject *object)
{
    return qobject_cast<QQuickItem *>(object) != nullptr;
}
