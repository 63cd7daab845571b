#include "Clips/JobFile.h"

#include "Recording.h"
#include "SaveFile.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcClipChoices, "kestova.clips")

namespace JobFile {

std::optional<QJsonObject> readObject(const QString &stem, const QString &path, const char *what)
{
    if (!Recording::isSafeStem(stem) || !QFileInfo(QFileInfo(path).absolutePath()).isDir())
        return std::nullopt;
    QFile file(path);
    if (!file.exists())
        return QJsonObject();
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcClipChoices) << "not saving the" << what << "of" << stem << ": cannot read" << path
                                 << file.errorString();
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    if (bytes.trimmed().isEmpty())
        return QJsonObject();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        qCWarning(lcClipChoices) << "not saving the" << what << "of" << stem << ":" << path
                                 << "is not a JSON object and is left as it is";
        return std::nullopt;
    }
    return document.object();
}

void write(const QString &path, const QByteArray &bytes)
{
    if (const auto failure = KVSupport::SaveFile::write(path, bytes))
        qCWarning(lcClipChoices) << "cannot write" << path << failure->message;
}

} // namespace JobFile
