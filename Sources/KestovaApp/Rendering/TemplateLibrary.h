#pragma once

#include "Rendering/VideoTemplate.h"
#include "State/Workspace.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <optional>

// The looks that exist and the active pool that reels mix between. The
// built-ins come from the resource bundle, customised copies from
// <workspace>/templates/custom-<n>.json, the pool from "pool" of editing.json.
// Main thread; file work is synchronous. Each screen keeps its own instance.
class TemplateLibrary : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QList<VideoTemplate> templates READ templates NOTIFY templatesChanged)
    Q_PROPERTY(QStringList pool READ pool NOTIFY poolChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(QStringList unreadable READ unreadable NOTIFY templatesChanged)

public:
    enum class ToggleResult { Ok, LastActive };
    Q_ENUM(ToggleResult)

    static const QStringList &builtinOrder();
    static const QStringList &defaultPool();
    // Whether `id` names a file the library may write: "custom-" and digits.
    static bool isCustomID(const QString &id);
    // The paths of the custom looks in <workspace>/templates that exist but
    // don't read, by name.
    static QStringList unreadableLooks(const QString &workspace);

    // Loads at once. `bundle` is the resource bundle folder (none: no
    // built-ins).
    explicit TemplateLibrary(std::optional<QString> bundle = Workspace::resourceBundle(), QObject *parent = nullptr);

    const QList<VideoTemplate> &templates() const { return m_templates; }
    // May hold custom looks that exist but don't read: they keep their
    // place, and every pick of a look passes over them (they are not among
    // `templates`) until the file reads again.
    const QStringList &pool() const { return m_pool; }
    const QStringList &effectivePool() const { return m_pool; }
    // The ids of those custom looks, by name.
    const QStringList &unreadable() const { return m_unreadable; }
    // The pool in order as {"id", "name"} rows for a look menu; an id with
    // no template shows as itself.
    QVariantList poolRows() const;
    // The last failed save, delete or pool write; empty when none.
    const QString &error() const { return m_error; }

    Q_INVOKABLE void load();
    // Writes a custom template (clamped) and reloads; nothing for a built-in.
    void save(const VideoTemplate &t);
    // Deletes a custom template's file, repairs the pool and reloads.
    Q_INVOKABLE void remove(const QString &id);
    Q_INVOKABLE ToggleResult toggle(const QString &id);
    // An unsaved copy named "<name> (mine)" under the first free custom-<n>.
    std::optional<VideoTemplate> makeCustom(const QString &fromID) const;
    Q_INVOKABLE void resetPool();

Q_SIGNALS:
    void templatesChanged();
    void poolChanged();
    void errorChanged();

private:
    QList<VideoTemplate> loadBuiltins() const;
    struct Custom;
    static Custom loadCustom(const QString &workspace);
    QStringList knownIDs() const;
    // The ids a pool may hold: the loaded looks and those that don't read.
    QStringList poolIDs() const { return knownIDs() + m_unreadable; }
    void setPool(const QStringList &pool);
    void setError(const QString &error);
    // Changes the pool editing.json holds now, under its lock: `change`
    // gets it as rendering reads it and gives the pool to store, or none
    // to store nothing. The library then shows the file's pool. Another
    // screen's switch in between is kept, not undone.
    using PoolChange = std::function<std::optional<QStringList>(const QStringList &current)>;
    void editPool(const PoolChange &change);

    std::optional<QString> m_bundle;
    QList<VideoTemplate> m_templates;
    QStringList m_pool;
    QStringList m_unreadable;
    QString m_error;
};
