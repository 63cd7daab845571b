#include "Transcription/TranscriptLine.h"

#include "DetailFacts.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringConverter>

#include <optional>

namespace {

bool isBlank(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QString cutBlanks(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin).toString();
}

// A whole decimal number: optional sign, fraction and exponent, no blanks.
std::optional<double> decimalNumber(QStringView text)
{
    static const QRegularExpression pattern(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

std::optional<TranscriptLine> parseLine(QStringView line, int number)
{
    if (!line.startsWith(u'['))
        return std::nullopt;
    const qsizetype close = line.indexOf(u']');
    if (close < 0)
        return std::nullopt;
    QStringView inside = line.sliced(1, close - 1);
    while (inside.startsWith(u'|'))
        inside = inside.sliced(1);
    const qsizetype bar = inside.indexOf(u'|');
    if (bar < 0)
        return std::nullopt;
    const QStringView first = inside.first(bar);
    const QStringView second = inside.sliced(bar + 1);
    if (second.isEmpty())
        return std::nullopt;
    const std::optional<double> seconds = decimalNumber(second);
    if (!seconds)
        return std::nullopt;
    QString text = cutBlanks(line.sliced(close + 1));
    if (text.isEmpty())
        return std::nullopt;
    const qsizetype dot = first.indexOf(u'.');
    return TranscriptLine{
        .id = number,
        .seconds = *seconds,
        .stamp = (dot < 0 ? first : first.first(dot)).toString(),
        .text = std::move(text),
    };
}

} // namespace

QList<TranscriptLine> TranscriptLine::load(const QString &path)
{
    return read(path).lines;
}

TranscriptLine::Read TranscriptLine::read(const QString &path)
{
    const TranscriptFile probed = TranscriptFile::probe(path);
    if (probed.state == TranscriptFile::State::Missing || probed.state == TranscriptFile::State::Empty)
        return {};
    if (probed.state == TranscriptFile::State::Unreadable)
        return {{}, probed.error};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {{}, file.errorString()};
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return {{}, file.errorString()};
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return {{}, QStringLiteral("not UTF-8 text")};
    return {parse(text), std::nullopt};
}

QList<TranscriptLine> TranscriptLine::parse(const QString &text)
{
    QList<TranscriptLine> lines;
    int number = 0;
    for (QStringView line : QStringView(text).split(u'\n')) {
        if (std::optional<TranscriptLine> parsed = parseLine(line, number))
            lines.append(std::move(*parsed));
        ++number;
    }
    return lines;
}
