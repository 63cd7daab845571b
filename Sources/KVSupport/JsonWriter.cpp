#include "JsonWriter.h"

#include "DoubleText.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <cstdio>

namespace KVSupport::JsonWriter {

namespace {

void appendIndent(QByteArray &out, int depth)
{
    out.append(QByteArray(depth * 2, ' '));
}

QStringList orderedKeys(const QJsonObject &object, const QStringList &keyOrder)
{
    QStringList keys = object.keys();
    std::stable_sort(keys.begin(), keys.end(), [&keyOrder](const QString &a, const QString &b) {
        const qsizetype ra = keyOrder.indexOf(a);
        const qsizetype rb = keyOrder.indexOf(b);
        if (ra >= 0 || rb >= 0) {
            if (ra < 0)
                return false;
            if (rb < 0)
                return true;
            return ra < rb;
        }
        return a < b;
    });
    return keys;
}

void writeValue(QByteArray &out, const QJsonValue &value, const Options &options, int depth);

void writeArray(QByteArray &out, const QJsonArray &array, const Options &options, int depth)
{
    const bool pretty = options.layout == Layout::Pretty;
    if (array.isEmpty()) {
        out.append("[]");
        return;
    }
    out.append('[');
    bool first = true;
    for (const QJsonValue &element : array) {
        if (!first)
            out.append(',');
        first = false;
        if (pretty) {
            out.append('\n');
            appendIndent(out, depth + 1);
        }
        writeValue(out, element, options, depth + 1);
    }
    if (pretty) {
        out.append('\n');
        appendIndent(out, depth);
    }
    out.append(']');
}

void writeObject(QByteArray &out, const QJsonObject &object, const Options &options, int depth)
{
    const bool pretty = options.layout == Layout::Pretty;
    if (object.isEmpty()) {
        out.append("{}");
        return;
    }
    out.append('{');
    bool first = true;
    for (const QString &key : orderedKeys(object, options.keyOrder)) {
        if (!first)
            out.append(',');
        first = false;
        if (pretty) {
            out.append('\n');
            appendIndent(out, depth + 1);
        }
        out.append(quote(key, options.escapeSlashes));
        out.append(pretty ? " : " : ":");
        writeValue(out, object.value(key), options, depth + 1);
    }
    if (pretty) {
        out.append('\n');
        appendIndent(out, depth);
    }
    out.append('}');
}

void writeValue(QByteArray &out, const QJsonValue &value, const Options &options, int depth)
{
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        out.append("null");
        break;
    case QJsonValue::Bool:
        out.append(value.toBool() ? "true" : "false");
        break;
    case QJsonValue::Double:
        out.append(DoubleText::json(value.toDouble()).toUtf8());
        break;
    case QJsonValue::String:
        out.append(quote(value.toString(), options.escapeSlashes));
        break;
    case QJsonValue::Array:
        writeArray(out, value.toArray(), options, depth);
        break;
    case QJsonValue::Object:
        writeObject(out, value.toObject(), options, depth);
        break;
    }
}

} // namespace

Options prettySorted(bool escapeSlashes)
{
    return Options{.layout = Layout::Pretty, .keyOrder = {}, .escapeSlashes = escapeSlashes};
}

Options compact()
{
    return Options{.layout = Layout::Compact, .keyOrder = {}, .escapeSlashes = false};
}

QByteArray quote(const QString &text, bool escapeSlashes)
{
    QByteArray out;
    out.reserve(text.size() + 2);
    appendQuoted(out, text, escapeSlashes);
    return out;
}

void appendQuoted(QByteArray &out, QStringView text, bool escapeSlashes)
{
    out.append('"');
    // Plain ASCII, the usual case, straight from the UTF-16 units.
    const qsizetype start = out.size();
    out.resize(start + text.size());
    char *const ascii = out.data() + start;
    qsizetype done = 0;
    for (; done < text.size(); ++done) {
        const char16_t unit = text[done].unicode();
        if (unit >= 0x80 || unit < 0x20 || unit == u'"' || unit == u'\\' || (unit == u'/' && escapeSlashes))
            break;
        ascii[done] = char(unit);
    }
    out.resize(start + done);
    if (done == text.size()) {
        out.append('"');
        return;
    }
    const QByteArray utf8 = text.mid(done).toUtf8();
    const char *const bytes = utf8.constData();
    qsizetype plain = 0; // start of the bytes not yet copied
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte >= 0x20 && byte != '"' && byte != '\\' && (byte != '/' || !escapeSlashes))
            continue;
        out.append(bytes + plain, i - plain);
        plain = i + 1;
        switch (byte) {
        case '"':
            out.append("\\\"");
            break;
        case '\\':
            out.append("\\\\");
            break;
        case '/':
            out.append("\\/");
            break;
        case '\n':
            out.append("\\n");
            break;
        case '\r':
            out.append("\\r");
            break;
        case '\t':
            out.append("\\t");
            break;
        case '\b':
            out.append("\\b");
            break;
        case '\f':
            out.append("\\f");
            break;
        default: {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out.append(escaped);
        }
        }
    }
    out.append(bytes + plain, utf8.size() - plain);
    out.append('"');
}

QByteArray write(const QJsonValue &value, const Options &options)
{
    QByteArray out;
    writeValue(out, value, options, 0);
    return out;
}

} // namespace KVSupport::JsonWriter
