#include "State/WritingStyle.h"

#include "SaveFile.h"
#include "State/Workspace.h"

#include <QFile>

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
    if (const auto failure =
            KVSupport::SaveFile::write(workspaceRoot + QStringLiteral("/writing-style.md"), text.toUtf8()))
        return failure->message;
    return std::nullopt;
}

} // namespace WritingStyle
