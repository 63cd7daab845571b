#include "Views/Shared/ViewSlots.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickWindow>
#include <QQuickItem>
#include <QRegularExpression>

namespace {

Q_LOGGING_CATEGORY(lcSlots, "kestova.views")

} // namespace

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
    // Views stand in qml/ (the entry) and in the screens' folders of qml/
    // (qml/Sheets/InviteSheet.qml); the design system's pieces (qml/Brand/)
    // are not views.
    static const QString module = QStringLiteral("/qt-project.org/imports/Kestova/qml");
    QStringList folders = QDir(QLatin1Char(':') + module).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    folders.removeAll(QStringLiteral("Brand"));
    folders.prepend(QString());
    for (const QString &folder : folders) {
        const QString path = folder.isEmpty() ? QStringLiteral("%1/%2.qml").arg(module, view)
                                              : QStringLiteral("%1/%2/%3.qml").arg(module, folder, view);
        if (QFile::exists(QLatin1Char(':') + path))
            return QUrl(QStringLiteral("qrc:") + path);
    }
    return {};
}

bool ViewSlots::isItem(QObject *object)
{
    return qobject_cast<QQuickItem *>(object) != nullptr;
}

QObject *ViewSlots::make(const QUrl &source, QQuickItem *slot, const QVariantMap &properties)
{
    QQmlContext *context = slot ? qmlContext(slot) : nullptr;
    if (!context || source.isEmpty())
        return nullptr;
    QQmlComponent component(context->engine(), source, QQmlComponent::PreferSynchronous);
    QObject *view = component.isReady() ? component.beginCreate(context) : nullptr;
    if (!view) {
        qCWarning(lcSlots).noquote() << component.errorString();
        return nullptr;
    }
    // Only what the view has: a slot may offer more than a view takes.
    QVariantMap known;
    for (auto it = properties.cbegin(); it != properties.cend(); ++it) {
        if (view->metaObject()->indexOfProperty(it.key().toUtf8().constData()) >= 0)
            known.insert(it.key(), it.value());
    }
    view->setParent(slot);
    if (auto *item = qobject_cast<QQuickItem *>(view))
        item->setParentItem(slot);
    else if (view->metaObject()->indexOfProperty("parent") >= 0) {
        // A popup (a sheet, a menu) is placed over the whole window, as one
        // declared in a view is, not inside the slot, which may be empty;
        // again when the slot reaches a window only after it was made.
        const auto place = [view, slot] {
            QQuickItem *over = slot->window() ? slot->window()->contentItem() : slot;
            QQmlProperty::write(view, QStringLiteral("parent"), QVariant::fromValue(over));
        };
        place();
        QObject::connect(slot, &QQuickItem::windowChanged, view, place);
    }
    component.setInitialProperties(view, known);
    component.completeCreate();
    return view;
}

void ViewSlots::unmake(QObject *view)
{
    if (view)
        view->deleteLater();
}
