#include "QmlView.h"

#include <QCoreApplication>
#include <QDir>
#include <QMutex>
#include <QQmlComponent>
#include <QQuickItem>
#include <QSGRendererInterface>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

QMutex warningsLock;
QStringList collected;
QtMessageHandler previousHandler = nullptr;
int views = 0;

QmlView::EngineSetup &engineSetup()
{
    static QmlView::EngineSetup setup;
    return setup;
}

void collect(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg) {
        QMutexLocker lock(&warningsLock);
        collected << message;
    }
    if (previousHandler)
        previousHandler(type, context, message);
}

} // namespace

QmlView::QmlView()
{
    // Once per process: the scene graph keeps its first backend.
    static const bool software = [] {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        return true;
    }();
    Q_UNUSED(software);
    {
        QMutexLocker lock(&warningsLock);
        if (views++ == 0) {
            collected.clear();
            previousHandler = qInstallMessageHandler(collect);
        }
    }
    m_engine = std::make_unique<QQmlEngine>();
    if (engineSetup())
        engineSetup()(*m_engine);
    m_window = std::make_unique<QQuickWindow>();
    m_window->setColor(QColor(0x1c, 0x1a, 0x17));
}

QmlView::~QmlView()
{
    delete m_item;
    m_window.reset();
    m_engine.reset();
    QMutexLocker lock(&warningsLock);
    if (--views == 0)
        qInstallMessageHandler(previousHandler);
}

void QmlView::setEngineSetup(EngineSetup setup)
{
    engineSetup() = std::move(setup);
}

QQuickItem *QmlView::load(const QString &module, const QString &type, const QVariantMap &properties, int width)
{
    return loadData(QStringLiteral("import %1\n%2 {}\n").arg(module, type).toUtf8(), properties, width);
}

QQuickItem *QmlView::loadData(const QByteArray &qml, const QVariantMap &properties, int width)
{
    QQmlComponent component(m_engine.get());
    component.setData(qml, QUrl());
    // Qt 6.4 crashes creating from a component that has errors.
    QObject *object = component.isReady() ? component.createWithInitialProperties(properties) : nullptr;
    m_item = qobject_cast<QQuickItem *>(object);
    if (!m_item) {
        ADD_FAILURE() << "cannot create " << qml.toStdString() << ": " << component.errorString().toStdString();
        delete object;
        return nullptr;
    }
    m_item->setParentItem(m_window->contentItem());
    m_item->setWidth(width);
    const auto fit = [this] {
        m_item->setHeight(m_item->implicitHeight());
        m_window->resize(int(m_item->width()), qMax(1, int(std::ceil(m_item->height()))));
    };
    QObject::connect(m_item, &QQuickItem::implicitHeightChanged, m_item, fit);
    fit();
    return m_item;
}

namespace {

// Depth first over the visual tree, which also holds the items a Repeater
// made (they are not QObject children of the view).
QQuickItem *findItem(QQuickItem *item, const QString &objectName)
{
    for (QQuickItem *child : item->childItems()) {
        if (child->objectName() == objectName)
            return child;
        if (QQuickItem *found = findItem(child, objectName))
            return found;
    }
    return nullptr;
}

} // namespace

QList<QQuickItem *> QmlView::findAll(const QString &objectName) const
{
    return findAllIn(m_window->contentItem(), objectName);
}

QQuickItem *QmlView::find(const QString &objectName) const
{
    return findIn(m_item, objectName);
}

QQuickItem *QmlView::findIn(QQuickItem *root, const QString &objectName)
{
    if (!root)
        return nullptr;
    if (QQuickItem *found = root->findChild<QQuickItem *>(objectName))
        return found;
    return findItem(root, objectName);
}

QList<QQuickItem *> QmlView::findAllIn(QQuickItem *root, const QString &objectName)
{
    QList<QQuickItem *> found;
    for (QQuickItem *child : root->childItems()) {
        if (child->objectName() == objectName)
            found.append(child);
        found += findAllIn(child, objectName);
    }
    return found;
}

void QmlView::wheel(const QQuickItem *item, QPoint delta, Qt::KeyboardModifiers modifiers)
{
    const QPointF at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QWheelEvent event(at, m_window->mapToGlobal(at), QPoint(), delta, Qt::NoButton, modifiers, Qt::NoScrollPhase,
                      false);
    // Each step later than the last, as a real wheel's: the window takes
    // steps of the same time for one.
    static ulong time = 0;
    time += 100;
    event.setTimestamp(time);
    QCoreApplication::sendEvent(m_window.get(), &event);
}

namespace {

void collectOutside(const QQuickItem *item, const QRectF &frame, QStringList &outside)
{
    for (const QQuickItem *child : item->childItems()) {
        if (!child->isVisible() || child->opacity() <= 0 || child->width() <= 0 || child->height() <= 0)
            continue;
        const QRectF rect = child->mapRectToScene(child->boundingRect());
        if (!frame.adjusted(-0.5, -0.5, 0.5, 0.5).contains(rect)) {
            const QString name =
                child->objectName().isEmpty() ? QString::fromUtf8(child->metaObject()->className()) : child->objectName();
            outside.append(QStringLiteral("%1 (%2, %3, %4 x %5)")
                               .arg(name)
                               .arg(rect.x())
                               .arg(rect.y())
                               .arg(rect.width())
                               .arg(rect.height()));
        }
        if (!child->clip())
            collectOutside(child, frame, outside);
    }
}

} // namespace

QStringList QmlView::outsideFrame(const QObject *popup)
{
    const auto *frame = popup->property("background").value<QQuickItem *>();
    const auto *content = popup->property("contentItem").value<QQuickItem *>();
    if (!frame || !content)
        return {QStringLiteral("no frame or content")};
    QStringList outside;
    collectOutside(content->parentItem() ? content->parentItem() : content,
                   frame->mapRectToScene(frame->boundingRect()), outside);
    return outside;
}

QImage QmlView::grab()
{
    QCoreApplication::processEvents();
    return m_window->grabWindow();
}

QString QmlView::savePng(const QString &name)
{
    QString folder = qEnvironmentVariable("KESTOVA_TEST_OUTPUT");
    if (folder.isEmpty())
        folder = QDir::tempPath();
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(name + QStringLiteral(".png"));
    EXPECT_TRUE(grab().save(path, "PNG")) << path.toStdString();
    return path;
}

QStringList QmlView::warnings() const
{
    QMutexLocker lock(&warningsLock);
    return collected;
}

void QmlView::expectNoWarnings(const QStringList &expected) const
{
    QStringList logged = warnings();
    logged.removeIf([&](const QString &warning) {
        return std::any_of(expected.cbegin(), expected.cend(),
                           [&](const QString &prefix) { return warning.startsWith(prefix); });
    });
    EXPECT_TRUE(logged.isEmpty()) << logged.join(QLatin1Char('\n')).toStdString();
}
