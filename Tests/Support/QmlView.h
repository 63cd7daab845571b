#pragma once

#include <QImage>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>

class QQuickItem;

// One QML view loaded offscreen for a test: the software renderer, a
// window of a given width whose height follows the item, and every warning
// logged while the view lives collected, so that a test fails on any QML
// warning (`ExpectNoWarnings` does that at the end of the test).
class QmlView
{
public:
    QmlView();
    ~QmlView();
    QmlView(const QmlView &) = delete;
    QmlView &operator=(const QmlView &) = delete;

    QQmlEngine &engine() { return *m_engine; }

    // What every new view's engine gets before anything loads (the
    // program's image providers); a suite sets it once.
    using EngineSetup = std::function<void(QQmlEngine &)>;
    static void setEngineSetup(EngineSetup setup);

    // Creates `type` of `module` (for example "Kestova", "AIProblemBanner")
    // with the initial properties, `width` wide, at its implicit height, in
    // the window. Null (and a test failure) when it cannot be created.
    QQuickItem *load(const QString &module, const QString &type, const QVariantMap &properties, int width);
    // The same for a QML document given as text (a host for a sheet or menu).
    QQuickItem *loadData(const QByteArray &qml, const QVariantMap &properties, int width);

    QQuickWindow &window() { return *m_window; }

    QQuickItem *item() const { return m_item; }
    // The item's first descendant of that objectName, or null.
    QQuickItem *find(const QString &objectName) const;
    // Every item of the window with that objectName, depth first: also
    // those of popups (sheets, menus), which are not the item's descendants.
    QList<QQuickItem *> findAll(const QString &objectName) const;
    // The same below `root`, through both the QObject and the visual tree
    // (which also holds the items of repeaters and loaders).
    static QQuickItem *findIn(QQuickItem *root, const QString &objectName);
    // Every item of the visual tree below `root` of that objectName, in
    // tree order.
    static QList<QQuickItem *> findAllIn(QQuickItem *root, const QString &objectName);

    // A wheel step of `delta` (vertical, or sideways) over the middle of
    // `item`, sent to the window as the pointer's would be.
    void wheel(const QQuickItem *item, QPoint delta, Qt::KeyboardModifiers modifiers = {});

    // The visible items of `popup` (a sheet, a menu) that reach outside its
    // frame, the popup's background, each as its object name (or type) and
    // scene rectangle; an item inside a clipping one is judged by that one.
    static QStringList outsideFrame(const QObject *popup);

    // The window rendered to a picture after the pending layout.
    QImage grab();
    // Saves `grab()` as PNG under the test's output folder
    // ($KESTOVA_TEST_OUTPUT, else the temporary folder); the path.
    QString savePng(const QString &name);

    QStringList warnings() const;
    // Fails the current test when any warning was logged but those that
    // start with one of `expected`: what the system around the view says
    // where the test does not give it what it needs, each named by the test.
    void expectNoWarnings(const QStringList &expected = {}) const;

private:
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    QQuickItem *m_item = nullptr;
};
