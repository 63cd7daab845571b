#include "Ledger/AutoScheduleSettings.h"

#include "DamagedFile.h"
#include "JsonFieldReader.h"
#include "JsonWriter.h"
#include "State/AppState.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

QString filePath(const QString &root)
{
    return root + QStringLiteral("/autoschedule.json");
}

} // namespace

AutoScheduleSettings::Decoded AutoScheduleSettings::decode(const QByteArray &bytes)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return {.settings = std::nullopt, .error = QStringLiteral("not JSON: ") + parseError.errorString()};
    QString error;
    JsonFieldReader read(
        document.isObject() ? QJsonValue(document.object()) : QJsonValue(),
        [] { return QStringLiteral("autoschedule.json"); }, error);
    AutoScheduleSettings settings{
        .enabled = read.boolean(u"enabled"),
        .queueLimit = read.integer(u"queueLimit"),
        .horizonDays = read.integer(u"horizonDays"),
        .postsPerDay = read.optionalInteger(u"postsPerDay"),
        .textPostsPerDay = read.optionalInteger(u"textPostsPerDay"),
    };
    if (read.failed())
        return {.settings = std::nullopt, .error = error};
    return {.settings = settings, .error = {}};
}

QByteArray AutoScheduleSettings::encode() const
{
    QJsonObject object{
        {QStringLiteral("enabled"), enabled},
        {QStringLiteral("queueLimit"), QJsonValue(queueLimit)},
        {QStringLiteral("horizonDays"), QJsonValue(horizonDays)},
    };
    if (postsPerDay)
        object.insert(QStringLiteral("postsPerDay"), QJsonValue(*postsPerDay));
    if (textPostsPerDay)
        object.insert(QStringLiteral("textPostsPerDay"), QJsonValue(*textPostsPerDay));
    KVSupport::JsonWriter::Options options = KVSupport::JsonWriter::compact();
    options.keyOrder = {QStringLiteral("enabled"), QStringLiteral("queueLimit"), QStringLiteral("horizonDays"),
                        QStringLiteral("postsPerDay"), QStringLiteral("textPostsPerDay")};
    return KVSupport::JsonWriter::write(object, options);
}

AutoScheduleSettings AutoScheduleSettings::load(const QString &root)
{
    return read(root).settings;
}

AutoScheduleSettings::Read AutoScheduleSettings::read(const QString &root)
{
    QFile file(filePath(root));
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        return {.settings = {}, .unreadable = true, .error = file.errorString()};
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return {.settings = {}, .unreadable = true, .error = file.errorString()};
    const Decoded decoded = decode(bytes);
    if (!decoded.settings)
        return {.settings = {}, .unreadable = true, .error = decoded.error};
    return {.settings = *decoded.settings, .unreadable = false, .error = {}};
}

std::optional<KVSupport::PrivateFile::Error> AutoScheduleSettings::save(const QString &root) const
{
    return AppState::writePrivate(encode(), filePath(root));
}

AutoScheduleSettings::Replaced AutoScheduleSettings::saveSettingAside(const QString &root, const QDateTime &now) const
{
    QString asidePath;
    if (QFileInfo(filePath(root)).isFile() && read(root).unreadable) {
        const KVSupport::DamagedFile::SetAside aside = KVSupport::DamagedFile::setAside(filePath(root), now);
        if (aside.error)
            return {.error = aside.error, .setAsidePath = {}};
        asidePath = aside.path;
    }
    return {.error = save(root), .setAsidePath = asidePath};
}
