#include "Brand/BrandProfile.h"

#include "JsonWriter.h"
#include "SaveFile.h"
#include "State/Workspace.h"
#include "Utf8File.h"

#include <QFile>
#include <QJsonDocument>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcBrand, "kestova.brand")

namespace BrandProfile {

namespace {

QString filePath(const QString &name)
{
    return Workspace::root() + u'/' + name;
}

// settings.json as an object; empty when missing, unreadable or no object.
QJsonObject settings()
{
    QFile file(filePath(QStringLiteral("settings.json")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

void write(const QString &name, const QByteArray &bytes)
{
    if (const auto failure = KVSupport::SaveFile::write(filePath(name), bytes))
        qCWarning(lcBrand).noquote() << QStringLiteral("Couldn't write %1: %2").arg(name, failure->message);
}

} // namespace

bool isComplete(const std::optional<QString> &bundle)
{
    if (settings().value(QStringLiteral("interviewComplete")) != QJsonValue(true))
        return false;
    const std::optional<QString> profile = KVSupport::Utf8File::read(filePath(QStringLiteral("brand.md")));
    if (!profile)
        return false;
    const QString text = profile->trimmed();
    if (text.isEmpty() || text.contains(QStringLiteral("[e.g.")))
        return false;
    if (!bundle)
        return true;
    const std::optional<QString> blank =
        KVSupport::Utf8File::read(*bundle + QStringLiteral("/workspace-template/brand.md"));
    return !blank || blank->trimmed() != text;
}

QJsonObject currentFiles()
{
    QJsonObject current = settings();
    current.remove(QStringLiteral("channels"));
    return {
        {QStringLiteral("brandMd"),
         KVSupport::Utf8File::read(filePath(QStringLiteral("brand.md"))).value_or(QString())},
        {QStringLiteral("brandJson"),
         KVSupport::Utf8File::read(filePath(QStringLiteral("brand.json"))).value_or(QString())},
        {QStringLiteral("settingsJson"),
         QString::fromUtf8(KVSupport::JsonWriter::write(current, KVSupport::JsonWriter::compact()))},
    };
}

void save(const AIRequest::BrandReply &reply)
{
    if (!reply.brandMd.trimmed().isEmpty())
        write(QStringLiteral("brand.md"), reply.brandMd.toUtf8());

    const QJsonDocument brand = QJsonDocument::fromJson(reply.brandJson.toUtf8());
    if (brand.isObject())
        write(QStringLiteral("brand.json"),
              KVSupport::JsonWriter::write(brand.object(), KVSupport::JsonWriter::prettySorted(true)));

    const QJsonObject interview = QJsonDocument::fromJson(reply.settingsJson.toUtf8()).object();
    if (const auto error = Workspace::updateSettings(
            [&interview](QJsonObject &current) { current = AIRequest::mergeSettings(current, interview); }))
        qCWarning(lcBrand).noquote()
            << QStringLiteral("Couldn't save the interview's settings: %1").arg(error->message);
}

} // namespace BrandProfile
