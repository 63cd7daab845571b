#pragma once

// Readable GoogleTest output for Qt values: include in every suite that
// compares them.

#include <QByteArray>
#include <QDateTime>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <ostream>

inline void PrintTo(const QString &value, std::ostream *os) { *os << '"' << value.toStdString() << '"'; }
inline void PrintTo(const QByteArray &value, std::ostream *os) { *os << '"' << value.toStdString() << '"'; }
inline void PrintTo(const QStringList &value, std::ostream *os)
{
    *os << '[' << value.join(QStringLiteral(", ")).toStdString() << ']';
}
inline void PrintTo(const QDateTime &value, std::ostream *os) { *os << value.toString(Qt::ISODateWithMs).toStdString(); }
inline void PrintTo(const QUrl &value, std::ostream *os) { *os << value.toString().toStdString(); }
