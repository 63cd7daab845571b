#pragma once

// The table of template, style and colour cases in Tests/Data/look-cases.json,
// which the pipeline's reader is checked against too, so both read looks alike.

#include "TestFiles.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

inline QJsonArray lookCases(const char *section)
{
    const QByteArray bytes = readFile(QStringLiteral(KESTOVA_TEST_DATA "/look-cases.json"));
    EXPECT_FALSE(bytes.isEmpty()) << "no look-cases.json";
    return QJsonDocument::fromJson(bytes).object().value(QString::fromUtf8(section)).toArray();
}

// Whether `actual` holds every key of `expected` with the same value, at
// every depth; numbers by value, lists whole.
inline testing::AssertionResult holds(const QJsonValue &expected, const QJsonValue &actual, const QString &at = {})
{
    if (expected.isObject() && actual.isObject()) {
        const QJsonObject e = expected.toObject();
        const QJsonObject a = actual.toObject();
        for (auto it = e.begin(); it != e.end(); ++it) {
            if (!a.contains(it.key()))
                return testing::AssertionFailure() << "missing " << (at + u'.' + it.key()).toStdString();
            if (auto r = holds(it.value(), a.value(it.key()), at + u'.' + it.key()); !r)
                return r;
        }
        return testing::AssertionSuccess();
    }
    if (expected.isDouble() && actual.isDouble() ? expected.toDouble() == actual.toDouble() : expected == actual)
        return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << at.toStdString() << ": expected "
           << QJsonDocument(QJsonArray{expected}).toJson(QJsonDocument::Compact).toStdString() << ", got "
           << QJsonDocument(QJsonArray{actual}).toJson(QJsonDocument::Compact).toStdString();
}

// The bundle in the sources (the tests' executables have none beside them).
inline QString sourceBundle()
{
    return QFileInfo(QStringLiteral(KESTOVA_WORKSPACE_TEMPLATE)).path();
}
