#pragma once

#include <QLoggingCategory>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>

// Every logging category on and every line kept ("<category> <message>"),
// for the life of one test: for tests that no secret reaches a log line.
class CapturedLog
{
public:
    CapturedLog()
    {
        QMutexLocker lock(&mutex());
        lines().clear();
        QLoggingCategory::setFilterRules(QStringLiteral("*=true"));
        m_previous = qInstallMessageHandler(capture);
    }
    ~CapturedLog()
    {
        qInstallMessageHandler(m_previous);
        QLoggingCategory::setFilterRules(QString());
    }
    CapturedLog(const CapturedLog &) = delete;
    CapturedLog &operator=(const CapturedLog &) = delete;

    QStringList captured() const
    {
        QMutexLocker lock(&mutex());
        return lines();
    }

private:
    static QMutex &mutex()
    {
        static QMutex lock;
        return lock;
    }
    static QStringList &lines()
    {
        static QStringList kept;
        return kept;
    }
    static void capture(QtMsgType, const QMessageLogContext &context, const QString &message)
    {
        QMutexLocker lock(&mutex());
        lines().append(QString::fromUtf8(context.category ? context.category : "") + u' ' + message);
    }

    QtMessageHandler m_previous = nullptr;
};
