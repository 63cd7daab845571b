#include "Views/Setup/BufferStepModel.h"

#include "Net/Keychain.h"
#include "Views/Setup/Onboarding.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThreadPool>

namespace {

QString normalised(const QString &service)
{
    const QString lower = service.toLower();
    return lower == QLatin1String("twitter") ? QStringLiteral("x") : lower;
}

QJsonObject readSettings(const QString &workspaceRoot)
{
    QFile file(workspaceRoot + QStringLiteral("/settings.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object(); // not an object: empty
}

} // namespace

BufferStepModel::BufferStepModel(Services services, bool inSettings, QObject *parent)
    : QObject(parent), m_services(std::move(services)), m_inSettings(inSettings),
      m_key(m_services.keychain->get(keyName()).value_or(QString()))
{
}

void BufferStepModel::setKey(const QString &key)
{
    if (key == m_key)
        return;
    m_key = key;
    Q_EMIT changed();
}

QVariantList BufferStepModel::channelRows() const
{
    QVariantList rows;
    for (const BufferAPI::Channel &channel : m_channels) {
        QString detail = channel.service.left(1).toUpper() + channel.service.mid(1);
        if (channel.isDisconnected)
            detail += QStringLiteral(" \u00b7 disconnected");
        rows.append(QVariantMap{{QStringLiteral("id"), channel.id},
                                {QStringLiteral("name"), channel.name},
                                {QStringLiteral("detail"), detail},
                                {QStringLiteral("symbol"), symbol(channel.service)},
                                {QStringLiteral("checked"), m_selected.contains(channel.id)}});
    }
    return rows;
}

QString BufferStepModel::savedText() const
{
    return m_saved ? QStringLiteral("Saved %1 channel(s).").arg(m_selected.size()) : QString();
}

QString BufferStepModel::connectLabel() const
{
    return m_channels.isEmpty() ? QStringLiteral("Connect") : QStringLiteral("Reconnect");
}

QSet<QString> BufferStepModel::savedIds() const
{
    QSet<QString> ids;
    for (const PublishChannel &channel : m_services.state.loadChannels())
        ids.insert(channel.id);
    return ids;
}

void BufferStepModel::appear()
{
    m_saved = !savedIds().isEmpty();
    m_ready = m_saved;
    Q_EMIT changed();
}

void BufferStepModel::connect()
{
    const QString key = m_key.trimmed();
    if (m_busy || key.isEmpty())
        return;
    m_busy = true;
    m_error.clear();
    Q_EMIT changed();
    const QPointer<BufferStepModel> self(this);
    HttpClient *client = m_services.client;
    const PublishingEndpoints endpoints = m_services.endpoints;
    QThreadPool::globalInstance()->start([self, client, endpoints, key] {
        const Fetched outcome = BufferAPI::channels(key, *client, endpoints);
        // The page may be gone by the time Buffer answers.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, key, outcome] {
                if (self)
                    self->fetched(key, outcome);
            },
            Qt::QueuedConnection);
    });
}

void BufferStepModel::fetched(const QString &key, const Fetched &outcome)
{
    m_busy = false;
    if (!outcome.ok()) {
        m_error = outcome.error().message;
        Q_EMIT changed();
        return;
    }
    // A locked keyring keeps nothing: every later Buffer call would go out
    // without a key while the page looked connected.
    const bool kept = m_services.keychain->set(key, keyName());
    m_channels = outcome.value();
    const QSet<QString> stored = savedIds();
    m_selected = preselection(m_channels, stored, readSettings(m_services.workspaceRoot));
    // Saved only when what is ticked now is what channels.json holds: a new
    // preselection has to be saved before the step counts as done.
    m_saved = !stored.isEmpty() && m_selected == stored;
    m_ready = m_saved && kept;
    if (!kept)
        m_error = keyNotKeptText();
    else if (m_channels.isEmpty())
        m_error = noChannelsText();
    Q_EMIT changed();
}

void BufferStepModel::setChecked(const QString &id, bool checked)
{
    if (checked)
        m_selected.insert(id);
    else
        m_selected.remove(id);
    m_saved = false;
    m_ready = false;
    Q_EMIT changed();
}

void BufferStepModel::save()
{
    QList<BufferAPI::Channel> chosen;
    for (const BufferAPI::Channel &channel : m_channels) {
        if (m_selected.contains(channel.id))
            chosen.append(channel);
    }
    if (const auto failure = BufferAPI::saveSelection(chosen, m_services.state)) {
        m_error = QStringLiteral("Couldn't save the channel selection: ") + failure->message;
    } else {
        m_saved = true;
        m_ready = true;
        m_error.clear();
    }
    Q_EMIT changed();
}

void BufferStepModel::skip()
{
    if (!m_inSettings && m_services.onboarding)
        m_services.onboarding->advance();
}

QSet<QString> BufferStepModel::preselection(const QList<BufferAPI::Channel> &fetched, const QSet<QString> &savedIds,
                                            const QJsonObject &settings)
{
    QSet<QString> result;
    if (!savedIds.isEmpty()) {
        for (const BufferAPI::Channel &channel : fetched) {
            if (savedIds.contains(channel.id))
                result.insert(channel.id);
        }
        return result;
    }
    QSet<QString> enabled;
    const QJsonObject platforms = settings.value(QStringLiteral("platforms")).toObject();
    for (auto it = platforms.constBegin(); it != platforms.constEnd(); ++it) {
        const QJsonValue on = it.value().toObject().value(QStringLiteral("enabled"));
        if (!(on.isBool() && !on.toBool()))
            enabled.insert(normalised(it.key()));
    }
    for (const BufferAPI::Channel &channel : fetched) {
        if (!channel.isDisconnected && (enabled.isEmpty() || enabled.contains(normalised(channel.service))))
            result.insert(channel.id);
    }
    return result;
}

QString BufferStepModel::symbol(const QString &service)
{
    static const QHash<QString, QString> symbols = {
        {QStringLiteral("linkedin"), QStringLiteral("briefcase.fill")},
        {QStringLiteral("tiktok"), QStringLiteral("music.note")},
        {QStringLiteral("instagram"), QStringLiteral("camera.fill")},
        {QStringLiteral("youtube"), QStringLiteral("play.rectangle.fill")},
        {QStringLiteral("facebook"), QStringLiteral("person.2.fill")},
        {QStringLiteral("x"), QStringLiteral("at")},
        {QStringLiteral("threads"), QStringLiteral("at")},
    };
    return symbols.value(normalised(service), QStringLiteral("globe"));
}
