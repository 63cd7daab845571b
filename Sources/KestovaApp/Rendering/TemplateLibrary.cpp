#include "Rendering/TemplateLibrary.h"

#include "JsonWriter.h"
#include "Rendering/JsonField.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QRegularExpression>
#include <QSaveFile>
#include <QVariantMap>

#include <algorithm>

namespace {

QString templatesFolder()
{
    return Workspace::root() + QStringLiteral("/templates");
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

} // namespace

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

std::optional<QString> TemplateLibrary::legacyTemplate(const QString &id)
{
    static const QHash<QString, QString> table = {
        {QStringLiteral("ink"), QStringLiteral("boxed")},       {QStringLiteral("classic"), QStringLiteral("boxed")},
        {QStringLiteral("beige"), QStringLiteral("editorial")}, {QStringLiteral("dim"), QStringLiteral("cinematic")},
        {QStringLiteral("teal"), QStringLiteral("lowerthird")},
    };
    const auto found = table.constFind(id);
    if (found == table.constEnd())
        return std::nullopt;
    return *found;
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

QList<VideoTemplate> TemplateLibrary::loadCustom()
{
    QList<VideoTemplate> custom;
    const QFileInfoList entries = QDir(templatesFolder()).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QFileInfo &entry : entries) {
        if (entry.suffix() != QStringLiteral("json") || !entry.fileName().startsWith(QStringLiteral("custom-")))
            continue;
        std::optional<VideoTemplate> t = readTemplate(entry.filePath());
        if (!t)
            continue;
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
    return custom;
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
    m_templates = loadBuiltins() + loadCustom();
    Q_EMIT templatesChanged();
    const QStringList known = knownIDs();

    const StoredEditing editing = readEditing();
    const std::optional<QStringList> stored =
        editing.object ? JsonField::textList(editing.object->value(QStringLiteral("pool"))) : std::nullopt;

    QStringList candidate;
    for (const QString &id : stored.value_or(QStringList())) {
        const QString mapped = legacyTemplate(id).value_or(id);
        if (known.contains(mapped))
            candidate.append(mapped);
    }
    if (candidate.isEmpty() && !stored && editing.object) {
        const QJsonValue look = editing.object->value(QStringLiteral("look"));
        if (look.isString()) {
            if (const auto seed = legacyTemplate(look.toString())) {
                candidate = {*seed};
                for (const QString &id : defaultPool()) {
                    if (id != *seed)
                        candidate.append(id);
                }
            }
        }
    }
    if (candidate.isEmpty()) {
        for (const QString &id : defaultPool()) {
            if (known.contains(id))
                candidate.append(id);
        }
    }
    setPool(candidate);

    // A file that exists but is no JSON object we could read keeps the
    // user's text: opening a screen must not replace it with a pool.
    if (editing.readable && (!stored || *stored != m_pool))
        writePool();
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
    QSaveFile file(folder + u'/' + copy.id + QStringLiteral(".json"));
    const QByteArray bytes = KVSupport::JsonWriter::write(copy.encode(), KVSupport::JsonWriter::prettySorted(true));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        setError(prefix + file.errorString());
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
    QStringList pool = m_pool;
    pool.removeAll(id);
    if (pool.isEmpty()) {
        QStringList remaining = knownIDs();
        remaining.removeAll(id);
        const auto first = std::find_if(defaultPool().cbegin(), defaultPool().cend(),
                                        [&remaining](const QString &d) { return remaining.contains(d); });
        pool = {first != defaultPool().cend() ? *first : defaultPool().first()};
    }
    setPool(pool);
    writePool();
    load();
}

TemplateLibrary::ToggleResult TemplateLibrary::toggle(const QString &id)
{
    QStringList pool = m_pool;
    if (pool.contains(id)) {
        pool.removeAll(id);
        if (pool.isEmpty())
            return ToggleResult::LastActive;
    } else {
        pool.append(id);
    }
    setPool(pool);
    writePool();
    return ToggleResult::Ok;
}

std::optional<VideoTemplate> TemplateLibrary::makeCustom(const QString &fromID) const
{
    const auto found = std::find_if(m_templates.cbegin(), m_templates.cend(),
                                    [&fromID](const VideoTemplate &t) { return t.id == fromID; });
    if (found == m_templates.cend())
        return std::nullopt;
    const QStringList known = knownIDs();
    int n = 1;
    while (known.contains(QStringLiteral("custom-") + QString::number(n)))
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
    setPool(pool);
    writePool();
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

void TemplateLibrary::writePool()
{
    const QJsonArray pool = QJsonArray::fromStringList(m_pool);
    const auto failure =
        Workspace::updateEditing([&pool](QJsonObject &editing) { editing.insert(QStringLiteral("pool"), pool); });
    setError(failure ? QStringLiteral("Couldn't save the template selection: ") + failure->message : QString());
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
