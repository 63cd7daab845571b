#include "Rendering/VideoStyleModel.h"

#include "SaveFile.h"
#include "Utf8File.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

namespace {

VideoStyle readStyle()
{
    QFile file(Workspace::root() + QStringLiteral("/editing.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    return VideoStyle::decode(document.object()).value_or(VideoStyle());
}

} // namespace

VideoStyleModel::VideoStyleModel(std::optional<QString> bundle, QObject *parent) : QObject(parent), m_style(readStyle())
{
    m_rules =
        KVSupport::Utf8File::read(Workspace::root() + QStringLiteral("/editing.md")).value_or(defaultRules(bundle));
    m_savedRules = m_rules;
}

QString VideoStyleModel::defaultRules(const std::optional<QString> &bundle)
{
    if (bundle) {
        if (auto text = KVSupport::Utf8File::read(*bundle + QStringLiteral("/workspace-template/editing.md")))
            return *text;
    }
    return QStringLiteral("# Editing rules\n");
}

void VideoStyleModel::setStyle(const VideoStyle &style)
{
    if (style == m_style)
        return;
    const VideoStyle before = m_style;
    m_style = style;
    saveStyle(&before);
    Q_EMIT styleChanged();
}

void VideoStyleModel::resetStyle()
{
    m_style = VideoStyle();
    saveStyle(nullptr);
    Q_EMIT styleChanged();
}

void VideoStyleModel::setRules(const QString &rules)
{
    if (rules == m_rules)
        return;
    m_rules = rules;
    Q_EMIT rulesChanged();
}

void VideoStyleModel::saveStyle(const VideoStyle *before)
{
    m_style.preset = VideoStyle::presetName(m_style.matchingPreset());
    QJsonObject keys = m_style.encode();
    // The pool belongs to the template library.
    keys.remove(QStringLiteral("pool"));
    // Only what changed: another screen's change of another key (or of
    // another field of the same object) stays as it wrote it.
    const QJsonObject old = before ? before->encode() : QJsonObject();

    const QString prefix = QStringLiteral("Couldn't save editing.json: ");
    const QString root = Workspace::root();
    if (!QDir().mkpath(root)) {
        setError(prefix + QStringLiteral("the folder ") + root + QStringLiteral(" can't be created."));
        return;
    }
    const auto failure = Workspace::updateEditing([&keys, &old, before](QJsonObject &editing) {
        for (auto it = keys.begin(); it != keys.end(); ++it) {
            const QJsonValue stored = editing.value(it.key());
            const QJsonValue was = old.value(it.key());
            // Unchanged here: kept as stored. A key the file lacks is written
            // whole, so the pipeline always reads the style the screen shows.
            if (before && !stored.isUndefined() && was == it.value())
                continue;
            if (!before || !stored.isObject() || !was.isObject() || !it.value().isObject()) {
                editing.insert(it.key(), it.value());
                continue;
            }
            QJsonObject merged = stored.toObject();
            const QJsonObject now = it.value().toObject();
            const QJsonObject then = was.toObject();
            for (auto field = now.begin(); field != now.end(); ++field) {
                if (then.value(field.key()) != field.value() || !merged.contains(field.key()))
                    merged.insert(field.key(), field.value());
            }
            editing.insert(it.key(), merged);
        }
    });
    setError(failure ? prefix + failure->message : QString());
}

void VideoStyleModel::saveRules()
{
    if (const auto failure =
            KVSupport::SaveFile::write(Workspace::root() + QStringLiteral("/editing.md"), m_rules.toUtf8())) {
        setError(QStringLiteral("Couldn't save editing.md: ") + failure->message);
        return;
    }
    setError({});
    if (m_savedRules != m_rules) {
        m_savedRules = m_rules;
        Q_EMIT savedRulesChanged();
    }
}

void VideoStyleModel::setError(const QString &error)
{
    if (error == m_error)
        return;
    m_error = error;
    Q_EMIT errorChanged();
}
