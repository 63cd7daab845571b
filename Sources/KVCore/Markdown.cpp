#include "Markdown.h"

#include "Blanks.h"

namespace Markdown {

QStringList splitRow(const QString &row)
{
    QString text = KVSupport::Blanks::trimmed(row);
    if (text.startsWith(QLatin1Char('|')))
        text.remove(0, 1);
    if (text.endsWith(QLatin1Char('|')) && !text.endsWith(QStringLiteral("\\|")))
        text.chop(1);

    QStringList cells;
    QString cell;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\\') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('|')) {
            cell += QLatin1Char('|');
            ++i;
        } else if (c == QLatin1Char('|')) {
            cells << KVSupport::Blanks::trimmed(cell);
            cell.clear();
        } else {
            cell += c;
        }
    }
    cells << KVSupport::Blanks::trimmed(cell);
    return cells;
}

} // namespace Markdown
