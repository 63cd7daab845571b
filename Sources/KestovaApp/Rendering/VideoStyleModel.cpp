#include "Rendering/VideoStyleModel.h"

#include "Utf8File.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>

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
    m_style = style;
    saveStyle();
    Q_EMIT styleChanged();
}

void VideoStyleModel::setRules(const QString &rules)
{
    if (rules == m_rules)
        return;
    m_rules = rules;
    Q_EMIT rulesChanged();
}

void VideoStyleModel::saveStyle()
{
    m_style.preset = VideoStyle::presetName(m_style.matchingPreset());
    QJsonObject keys = m_style.encode();
    // The pool belongs to the template library.
    keys.remove(QStringLiteral("pool"));

    const QString prefix = QStringLiteral("Couldn't save editing.json: ");
    const QString root = Workspace::root();
    if (!QDir().mkpath(root)) {
        setError(prefix + QStringLiteral("the folder ") + root + QStringLiteral(" can't be created."));
        return;
    }
    const auto failure = Workspace::updateEditing([&keys](QJsonObject &editing) {
        for (auto it = keys.begin(); it != keys.end(); ++it)
            editing.insert(it.key(), it.value());
    });
    setError(failure ? prefix + failure->message : QString());
}

void VideoStyleModel::saveRules()
{
    QSaveFile file(Workspace::root() + QStringLiteral("/editing.md"));
    const QByteArray bytes = m_rules.toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        setError(QStringLiteral("Couldn't save editing.md: ") + file.errorString());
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
