#include "Rendering/TemplateLibrary.h"

#include "JsonWriter.h"
#include "LegacyLooks.h"
#include "NoReplaceFile.h"
#include "Rendering/JsonField.h"
#include "SaveFile.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QRegularExpression>
#include <QVariantMap>

#include <algorithm>
#include <cerrno>

namespace {

QString templatesFolder(const QString &workspace = Workspace::root())
{
    return workspace + QStringLiteral("/templates");
}

std::optional<VideoTemplate> readTemplate(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return VideoTemplate::decode(file.readAll());
}

// What load finds in editing.json. `readable` is false for a file that
// exists but is not a JSON object we could read: then nothing is written
// over it on load.
struct StoredEditing
{
    bool readable = true;
    std::optional<QJsonObject> object;
};

StoredEditing readEditing()
{
    QFile file(Workspace::root() + QStringLiteral("/editing.json"));
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        return {.readable = false, .object = std::nullopt};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isObject())
        return {.readable = false, .object = std::nullopt};
    return {.readable = true, .object = document.object()};
}

// The pool an editing.json object holds as rendering reads it: its stored
// ids (older ids mapped) that name a look, else one seeded from an older
// "look", else the default pool's looks. `stored` is the stored list.
struct PoolFound
{
    QStringList pool;
    std::optional<QStringList> stored;
};

PoolFound poolIn(const std::optional<QJsonObject> &editing, const QStringList &known)
{
    PoolFound found;
    found.stored = editing ? JsonField::textList(editing->value(QStringLiteral("pool"))) : std::nullopt;
    for (const QString &id : found.stored.value_or(QStringList())) {
        const QString mapped = LegacyLooks::templateFor(id).value_or(id);
        if (known.contains(mapped))
            found.pool.append(mapped);
    }
    if (found.pool.isEmpty() && !found.stored && editing) {
        const QJsonValue look = editing->value(QStringLiteral("look"));
        if (look.isString()) {
            if (const auto seed = LegacyLooks::templateFor(look.toString())) {
                found.pool = {*seed};
                for (const QString &id : TemplateLibrary::defaultPool()) {
                    if (id != *seed)
                        found.pool.append(id);
                }
            }
        }
    }
    if (found.pool.isEmpty()) {
        for (const QString &id : TemplateLibrary::defaultPool()) {
            if (known.contains(id))
                found.pool.append(id);
        }
    }
    return found;
}

// `pool` with `id` switched: removed when in it, else appended; none when
// only looks of `unreadable` (files that don't read) would stay.
std::optional<QStringList> switched(QStringList pool, const QString &id, const QStringList &unreadable)
{
    if (!pool.contains(id)) {
        pool.append(id);
        return pool;
    }
    pool.removeAll(id);
    if (std::all_of(pool.cbegin(), pool.cend(),
                    [&unreadable](const QString &left) { return unreadable.contains(left); }))
        return std::nullopt;
    return pool;
}

const QString poolErrorPrefix = QStringLiteral("Couldn't save the template selection: ");

} // namespace

struct TemplateLibrary::Custom
{
    QList<VideoTemplate> templates;
    QStringList unreadable; // paths
};

const QStringList &TemplateLibrary::builtinOrder()
{
    static const QStringList ids = {
        QStringLiteral("boxed"),      QStringLiteral("editorial"),   QStringLiteral("cinematic"),
        QStringLiteral("magazine"),   QStringLiteral("founder"),     QStringLiteral("glass"),
        QStringLiteral("keynote"),    QStringLiteral("documentary"), QStringLiteral("poster"),
        QStringLiteral("mono"),       QStringLiteral("karaoke"),     QStringLiteral("bigtype"),
        QStringLiteral("lowerthird"), QStringLiteral("splitcard"),   QStringLiteral("minimal"),
        QStringLiteral("pop"),        QStringLiteral("quote"),       QStringLiteral("marker"),
    };
    return ids;
}

const QStringList &TemplateLibrary::defaultPool()
{
    static const QStringList ids = {QStringLiteral("boxed"), QStringLiteral("editorial"), QStringLiteral("cinematic")};
    return ids;
}

bool TemplateLibrary::isCustomID(const QString &id)
{
    static const QRegularExpression pattern(QStringLiteral("\\Acustom-[0-9]+\\z"));
    return pattern.match(id).hasMatch();
}

TemplateLibrary::TemplateLibrary(std::optional<QString> bundle, QObject *parent)
    : QObject(parent), m_bundle(std::move(bundle))
{
    load();
}

QList<VideoTemplate> TemplateLibrary::loadBuiltins() const
{
    QList<VideoTemplate> builtins;
    if (!m_bundle)
        return builtins;
    const QString folder = *m_bundle + QStringLiteral("/workspace-template/pipeline/templates");
    for (const QString &id : builtinOrder()) {
        std::optional<VideoTemplate> t = readTemplate(folder + u'/' + id + QStringLiteral(".json"));
        if (!t)
            continue;
        t->id = id;
        t->builtin = true;
        builtins.append(*t);
    }
    return builtins;
}

TemplateLibrary::Custom TemplateLibrary::loadCustom(const QString &workspace)
{
    Custom found;
    QList<VideoTemplate> &custom = found.templates;
    const QFileInfoList entries =
        QDir(templatesFolder(workspace)).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QFileInfo &entry : entries) {
        if (entry.suffix() != QStringLiteral("json") || !entry.fileName().startsWith(QStringLiteral("custom-")))
            continue;
        std::optional<VideoTemplate> t = readTemplate(entry.filePath());
        if (!t) {
            found.unreadable.append(entry.filePath());
            continue;
        }
        t->id = entry.completeBaseName();
        t->builtin = false;
        custom.append(*t);
    }
    // Finder order: digits compare by value, so "Look 2" comes before "Look 10".
    // The C locale's collator compares code units only, so it stands in for
    // no locale with US English.
    QLocale locale;
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English, QLocale::UnitedStates);
    QCollator collator(locale);
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(custom.begin(), custom.end(), [&collator](const VideoTemplate &a, const VideoTemplate &b) {
        return collator.compare(a.name, b.name) < 0;
    });
    return found;
}

QStringList TemplateLibrary::unreadableLooks(const QString &workspace)
{
    return loadCustom(workspace).unreadable;
}

QStringList TemplateLibrary::knownIDs() const
{
    QStringList ids;
    for (const VideoTemplate &t : m_templates)
        ids.append(t.id);
    return ids;
}

void TemplateLibrary::load()
{
    const Custom custom = loadCustom(Workspace::root());
    m_templates = loadBuiltins() + custom.templates;
    m_unreadable.clear();
    for (const QString &path : custom.unreadable)
        m_unreadable.append(QFileInfo(path).completeBaseName());
    Q_EMIT templatesChanged();

    const StoredEditing editing = readEditing();
    const PoolFound found = poolIn(editing.object, poolIDs());
    setPool(found.pool);

    // A file that exists but is no JSON object we could read keeps the
    // user's text: opening a screen must not replace it with a pool. Nor
    // does a library that knows no looks (its bundle is missing) empty it.
    if (editing.readable && !m_pool.isEmpty() && (!found.stored || *found.stored != m_pool))
        editPool([](const QStringList &current) { return current; });
}

void TemplateLibrary::save(const VideoTemplate &t)
{
    if (t.builtin)
        return;
    VideoTemplate copy = t;
    copy.clamp();
    const QString prefix = QStringLiteral("Couldn't save the template: ");
    // The id becomes a file name: only the library's own ids may be written.
    if (!isCustomID(copy.id)) {
        setError(prefix + QStringLiteral("the template id isn't valid."));
        load();
        return;
    }
    const QString folder = templatesFolder();
    if (!QDir().mkpath(folder)) {
        setError(prefix + QStringLiteral("the folder ") + folder + QStringLiteral(" can't be created."));
        load();
        return;
    }
    const auto encoded = [](const VideoTemplate &look) {
        return KVSupport::JsonWriter::write(look.encode(), KVSupport::JsonWriter::prettySorted(true));
    };
    if (!knownIDs().contains(copy.id)) {
        // A fresh copy never replaces a file: another screen may have saved
        // its own copy under this id since, so it takes the next free one.
        const QStringList known = knownIDs();
        for (qint64 n = copy.id.mid(7).toLongLong();; ++n) {
            copy.id = QStringLiteral("custom-") + QString::number(n);
            if (known.contains(copy.id))
                continue;
            const auto failure =
                KVSupport::PrivateFile::writeNew(encoded(copy), folder + u'/' + copy.id + QStringLiteral(".json"));
            if (failure && failure->code == EEXIST)
                continue;
            setError(failure ? prefix + failure->message : QString());
            break;
        }
        load();
        return;
    }
    if (const auto failure =
            KVSupport::SaveFile::write(folder + u'/' + copy.id + QStringLiteral(".json"), encoded(copy)))
        setError(prefix + failure->message);
    else
        setError({});
    load();
}

void TemplateLibrary::remove(const QString &id)
{
    const auto found =
        std::find_if(m_templates.cbegin(), m_templates.cend(), [&id](const VideoTemplate &t) { return t.id == id; });
    if (found == m_templates.cend() || found->builtin)
        return;
    QFile file(templatesFolder() + u'/' + id + QStringLiteral(".json"));
    if (!file.remove()) {
        setError(QStringLiteral("Couldn't delete the template: ") + file.errorString());
        return;
    }
    setError({});
    QStringList remaining = knownIDs();
    remaining.removeAll(id);
    editPool([&id, &remaining](const QStringList &current) {
        QStringList pool = current;
        pool.removeAll(id);
        if (pool.isEmpty()) {
            const auto first = std::find_if(defaultPool().cbegin(), defaultPool().cend(),
                                            [&remaining](const QString &d) { return remaining.contains(d); });
            pool = {first != defaultPool().cend() ? *first : defaultPool().first()};
        }
        return pool;
    });
    load();
}

TemplateLibrary::ToggleResult TemplateLibrary::toggle(const QString &id)
{
    bool lastActive = false;
    editPool([this, &id, &lastActive](const QStringList &current) {
        const std::optional<QStringList> next = switched(current, id, m_unreadable);
        lastActive = !next;
        return next;
    });
    return lastActive ? ToggleResult::LastActive : ToggleResult::Ok;
}

std::optional<VideoTemplate> TemplateLibrary::makeCustom(const QString &fromID) const
{
    const auto found = std::find_if(m_templates.cbegin(), m_templates.cend(),
                                    [&fromID](const VideoTemplate &t) { return t.id == fromID; });
    if (found == m_templates.cend())
        return std::nullopt;
    const QStringList taken = poolIDs();
    int n = 1;
    while (taken.contains(QStringLiteral("custom-") + QString::number(n)))
        ++n;
    VideoTemplate copy = *found;
    copy.id = QStringLiteral("custom-") + QString::number(n);
    copy.name = found->name + QStringLiteral(" (mine)");
    copy.builtin = false;
    return copy;
}

void TemplateLibrary::resetPool()
{
    const QStringList known = knownIDs();
    QStringList pool;
    for (const QString &id : defaultPool()) {
        if (known.contains(id))
            pool.append(id);
    }
    editPool([&pool](const QStringList &) { return pool; });
}

void TemplateLibrary::setPool(const QStringList &pool)
{
    if (pool == m_pool)
        return;
    m_pool = pool;
    Q_EMIT poolChanged();
}

void TemplateLibrary::setError(const QString &error)
{
    if (error == m_error)
        return;
    m_error = error;
    Q_EMIT errorChanged();
}

void TemplateLibrary::editPool(const PoolChange &change)
{
    const QStringList known = poolIDs();
    QStringList pool = m_pool;
    bool changed = false;
    bool read = false;
    const auto failure = Workspace::updateEditing([&](QJsonObject &editing) {
        read = true;
        pool = poolIn(editing, known).pool;
        if (const std::optional<QStringList> next = change(pool)) {
            pool = *next;
            changed = true;
            editing.insert(QStringLiteral("pool"), QJsonArray::fromStringList(pool));
        }
    });
    if (!read) {
        // editing.json can't be read: the change acts on what this library shows.
        if (const std::optional<QStringList> next = change(m_pool)) {
            pool = *next;
            changed = true;
        }
    }
    if (changed)
        setError(failure ? poolErrorPrefix + failure->message : QString());
    setPool(pool);
}

QVariantList TemplateLibrary::poolRows() const
{
    QVariantList rows;
    for (const QString &id : m_pool) {
        QString name = id;
        for (const VideoTemplate &t : m_templates) {
            if (t.id == id) {
                name = t.name;
                break;
            }
        }
        rows.append(QVariantMap{{QStringLiteral("id"), id}, {QStringLiteral("name"), name}});
    }
    return rows;
}
