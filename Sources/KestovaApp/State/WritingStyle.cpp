#include "State/WritingStyle.h"

#include "SaveFile.h"
#include "State/Workspace.h"

#include <QFile>
#include <QSaveFile>

namespace WritingStyle {

std::optional<QString> load()
{
    return load(Workspace::root());
}

std::optional<QString> load(const QString &workspaceRoot)
{
    QFile file(workspaceRoot + QStringLiteral("/writing-style.md"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    const QString text = QString::fromUtf8(bytes).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

std::optional<QString> save(const QString &text)
{
    return save(text, Workspace::root());
}

std::optional<QString> save(const QString &text, const QString &workspaceRoot)
{
    QSaveFile file(workspaceRoot + QStringLiteral("/writing-style.md"));
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    file.write(text.toUtf8());
    if (!KVSupport::SaveFile::commit(file))
        return file.errorString();
    return std::nullopt;
}

} // namespace WritingStyle
