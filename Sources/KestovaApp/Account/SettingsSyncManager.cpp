#include "Account/SettingsSyncManager.h"

#include "DamagedFile.h"
#include "JsonWriter.h"
#include "Ledger/AutoScheduleSettings.h"
#include "SaveFile.h"
#include "State/AppState.h"
#include "State/Workspace.h"
#include "Utf8File.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(lcSync, "kestova.settingssync")

const QStringList settingsPath{QStringLiteral("v1"), QStringLiteral("settings")};

QString diskPath(const QString &syncPath)
{
    if (syncPath == SettingsSync::autoscheduleKey)
        return AppState::shared().root + QStringLiteral("/autoschedule.json");
    return Workspace::root() + u'/' + syncPath;
}

// The custom templates' file names in the workspace's templates folder.
QStringList customTemplates()
{
    QStringList names;
    const QDir folder(Workspace::root() + QStringLiteral("/templates"));
    for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden, QDir::Unsorted)) {
        if (SettingsSync::isSyncable(SettingsSync::templatesPrefix + name))
            names.append(name);
    }
    return names;
}

std::optional<QString> fromTime(const std::optional<QJsonObject> &reply)
{
    if (!reply || !reply->value(u"updatedAt").isString())
        return std::nullopt;
    return reply->value(u"updatedAt").toString();
}

// Writes `text` over `path` atomically; the reason when it could not.
std::optional<QString> writeText(const QString &path, const QByteArray &bytes)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return QStringLiteral("couldn't create its folder");
    if (const auto failure = KVSupport::SaveFile::write(path, bytes))
        return failure->message;
    return std::nullopt;
}

// A pulled JSON file over the local one: secrets kept only here survive,
// and a local file that is not JSON is first moved aside.
std::optional<QString> writeJson(const QString &path, const QJsonValue &remote, const QDateTime &now)
{
    QJsonValue local;
    if (QFileInfo::exists(path)) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return file.errorString();
        const QByteArray bytes = file.readAll();
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
        if (error.error == QJsonParseError::NoError) {
            local = document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
        } else if (!bytes.trimmed().isEmpty()) {
            const KVSupport::DamagedFile::SetAside aside = KVSupport::DamagedFile::setAside(path, now);
            if (aside.error)
                return aside.error->message;
        }
    }
    return writeText(path, KVSupport::JsonWriter::write(SettingsSync::restoreSecrets(local, remote),
                                                        KVSupport::JsonWriter::prettySorted(true)));
}

std::optional<QJsonValue> parseJson(const QString &text)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    return document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
}

// One pulled file onto the disk; the reason when it could not be written.
std::optional<QString> writeFile(const QString &syncPath, const QString &text, const QDateTime &now)
{
    const QString path = diskPath(syncPath);
    if (syncPath == SettingsSync::autoscheduleKey) {
        const AutoScheduleSettings::Decoded decoded = AutoScheduleSettings::decode(text.toUtf8());
        if (!decoded.settings)
            return decoded.error;
        if (!QDir().mkpath(AppState::shared().root))
            return QStringLiteral("couldn't create its folder");
        if (const auto error = decoded.settings->saveSettingAside(AppState::shared().root, now).error)
            return error->message;
        return std::nullopt;
    }
    if (!syncPath.endsWith(u".json"))
        return writeText(path, text.toUtf8());
    const std::optional<QJsonValue> remote = parseJson(text);
    if (!remote) // sanitised texts are JSON; a fragment has no members to keep
        return writeText(path, text.toUtf8());
    // The two files other parts of the program edit go through their lock.
    if (remote->isObject() && (syncPath == u"settings.json" || syncPath == u"editing.json")) {
        if (!QDir().mkpath(Workspace::root()))
            return QStringLiteral("couldn't create its folder");
        const Workspace::Change change = [&](QJsonObject &object) {
            object = SettingsSync::restoreSecrets(object, *remote).toObject();
        };
        const auto error =
            syncPath == u"settings.json" ? Workspace::updateSettings(change) : Workspace::updateEditing(change);
        if (error)
            return error->message;
        return std::nullopt;
    }
    return writeJson(path, *remote, now);
}

} // namespace

SettingsSyncManager::SettingsSyncManager(AccountService service, std::chrono::milliseconds interval, QObject *parent)
    : QObject(parent), m_service(std::move(service)), m_defaults(m_service.defaults())
{
    m_timer.setInterval(interval);
    connect(&m_timer, &QTimer::timeout, this, &SettingsSyncManager::tick);
}

void SettingsSyncManager::start()
{
    if (m_timer.isActive())
        return;
    m_timer.start();
    QTimer::singleShot(0, this, &SettingsSyncManager::syncNow);
}

std::optional<QDateTime> SettingsSyncManager::lastSyncedAt() const
{
    return SettingsSync::parseDate(m_defaults.stringValue(lastSyncedAtKey));
}

void SettingsSyncManager::setLastSyncedAt(const std::optional<QDateTime> &date)
{
    if (date)
        m_defaults.setValue(lastSyncedAtKey, SettingsSync::formatDate(*date));
    else
        m_defaults.remove(lastSyncedAtKey);
}

SettingsSyncManager::Local SettingsSyncManager::readLocal()
{
    QStringList candidates = SettingsSync::workspaceFiles;
    candidates.append(SettingsSync::autoscheduleKey);
    for (const QString &name : customTemplates())
        candidates.append(SettingsSync::templatesPrefix + name);

    Local local;
    for (const QString &syncPath : candidates) {
        const QString path = diskPath(syncPath);
        const std::optional<QString> text = KVSupport::Utf8File::read(path);
        if (!text || (syncPath.endsWith(u".json") && !SettingsSync::scrubJson(*text)) ||
            (syncPath == SettingsSync::autoscheduleKey && !AutoScheduleSettings::decode(text->toUtf8()).settings)) {
            if (QFileInfo(path).isFile())
                local.unreadable.append(syncPath);
            continue;
        }
        local.files.insert(syncPath, *text);
        const QDateTime modified = QFileInfo(path).lastModified().toUTC();
        if (modified.isValid() && (!local.modified || modified > *local.modified))
            local.modified = modified;
    }
    local.files = SettingsSync::sanitize(local.files);
    return local;
}

void SettingsSyncManager::tick()
{
    if (!m_service.configured() || m_syncing || !m_hasSetup || !m_hasSetup())
        return;
    const QString hash = SettingsSync::fingerprint(readLocal().files);
    if (m_defaults.stringValue(lastHashKey) == hash) {
        m_pendingHash.reset();
        return;
    }
    if (m_pendingHash != hash) {
        m_pendingHash = hash; // still changing: wait for it to settle
        return;
    }
    m_pendingHash.reset();
    QTimer::singleShot(0, this, &SettingsSyncManager::push);
}

void SettingsSyncManager::syncNow()
{
    if (!m_service.configured() || m_syncing)
        return;
    m_syncing = true;
    m_service.sendLater(this, "GET", settingsPath, std::nullopt,
                        [this](const AccountService::Reply &reply) { fetched(reply); });
}

void SettingsSyncManager::fetched(const AccountService::Reply &reply)
{
    const Local local = readLocal();
    const QString localHash = SettingsSync::fingerprint(local.files);
    std::optional<SettingsSync::Files> remote;
    std::optional<QDateTime> remoteAt;
    if (reply.status == 200) {
        remote = reply.object ? SettingsSync::files(reply.object->value(u"data")) : std::nullopt;
        if (!remote) {
            // Only a 404 says the server holds no copy: pushing now could
            // put these files over a newer copy we failed to read.
            qCWarning(lcSync).noquote() << QStringLiteral("SettingsSync: pull failed (unreadable answer)");
            finish();
            return;
        }
        remoteAt = SettingsSync::parseDate(fromTime(reply.object));
        if (SettingsSync::fingerprint(*remote) == localHash) {
            m_defaults.setValue(lastHashKey, localHash);
            setLastSyncedAt(remoteAt);
            finish();
            return;
        }
    } else if (reply.status != 404) {
        qCWarning(lcSync).noquote() << QStringLiteral("SettingsSync: pull failed (%1)").arg(reply.status);
        finish();
        return;
    }

    const bool changed = m_defaults.stringValue(lastHashKey) != localHash;
    const bool setup = m_hasSetup && m_hasSetup();
    switch (SettingsSync::decide(remote ? remoteAt : std::nullopt, setup, lastSyncedAt(), changed, local.modified)) {
    case SettingsSync::Action::None:
        finish();
        break;
    case SettingsSync::Action::Push:
        m_syncing = false;
        push();
        break;
    case SettingsSync::Action::Pull:
        apply(*remote, remoteAt);
        finish();
        break;
    }
}

void SettingsSyncManager::push()
{
    if (!m_service.configured() || m_syncing)
        return;
    const Local local = readLocal();
    if (!local.unreadable.isEmpty()) {
        if (m_heldBack != local.unreadable)
            qCWarning(lcSync).noquote()
                << QStringLiteral("SettingsSync: not pushing while %1 doesn't read").arg(local.unreadable.join(u", "));
        m_heldBack = local.unreadable;
        finish();
        return;
    }
    m_heldBack.clear();
    m_syncing = true;
    const SettingsSync::Files files = local.files;
    const QDateTime sentAt = m_service.now();
    const QJsonObject body{{QStringLiteral("data"), SettingsSync::payload(files)},
                           {QStringLiteral("updatedAt"), SettingsSync::formatDate(sentAt)}};
    m_service.sendLater(this, "PUT", settingsPath, body,
                        [this, files, sentAt](const AccountService::Reply &reply) { pushed(reply, files, sentAt); });
}

void SettingsSyncManager::pushed(const AccountService::Reply &reply, const SettingsSync::Files &sent,
                                 const QDateTime &sentAt)
{
    if (reply.status == 200) {
        m_defaults.setValue(lastHashKey, SettingsSync::fingerprint(sent));
        setLastSyncedAt(SettingsSync::parseDate(fromTime(reply.object)).value_or(sentAt));
    } else if (reply.status == 409) {
        // The server kept its own copy and sent it back: take it.
        if (const std::optional<SettingsSync::Files> remote =
                reply.object ? SettingsSync::files(reply.object->value(u"data")) : std::nullopt)
            apply(*remote, SettingsSync::parseDate(fromTime(reply.object)));
    } else {
        qCWarning(lcSync).noquote() << QStringLiteral("SettingsSync: push failed (%1)").arg(reply.status);
    }
    finish();
}

void SettingsSyncManager::apply(const SettingsSync::Files &files, const std::optional<QDateTime> &at)
{
    const QDateTime now = m_service.now();
    for (auto it = files.begin(); it != files.end(); ++it) {
        if (!SettingsSync::isSyncable(it.key()))
            continue;
        if (const std::optional<QString> error = writeFile(it.key(), it.value(), now))
            qCWarning(lcSync).noquote() << QStringLiteral("SettingsSync: couldn't write %1: %2").arg(it.key(), *error);
    }
    // Custom templates the server copy lacks go to the Trash, not away.
    for (const QString &name : customTemplates()) {
        if (files.contains(SettingsSync::templatesPrefix + name))
            continue;
        const QString path = diskPath(SettingsSync::templatesPrefix + name);
        if (QFile::moveToTrash(path))
            qCInfo(lcSync).noquote() << QStringLiteral("SettingsSync: moved templates/%1 to the Trash").arg(name);
        else
            qCWarning(lcSync).noquote()
                << QStringLiteral("SettingsSync: couldn't move templates/%1 to the Trash").arg(name);
    }
    m_defaults.setValue(lastHashKey, SettingsSync::fingerprint(readLocal().files));
    setLastSyncedAt(at.value_or(now));
    Q_EMIT settingsPulled();
    qCInfo(lcSync).noquote()
        << QStringLiteral("SettingsSync: pulled settings from the server (%1 files)").arg(files.size());
}

void SettingsSyncManager::finish()
{
    m_syncing = false;
    Q_EMIT idle();
}
