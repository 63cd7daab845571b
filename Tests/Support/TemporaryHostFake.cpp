#include "TemporaryHostFake.h"

#include <QMutexLocker>
#include <QRegularExpression>
#include <QUuid>

#include <gtest/gtest.h>

TemporaryHostFake::TemporaryHostFake()
{
    m_server.setKeptBodyBytes(1024 * 1024);
    m_server.setHandler([this](const HttpsTestServer::Request &request) {
        static const QRegularExpression form(QStringLiteral(
            "^multipart/form-data; boundary=kv-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
        if (request.method != "POST" || request.path() != "/resources/internals/api.php" ||
            !form.match(QString::fromUtf8(request.headers.value("content-type"))).hasMatch()) {
            ADD_FAILURE() << "Temporary host fake: bad request " << request.method.toStdString() << ' '
                          << request.target.toStdString() << ' ' << request.headers.value("content-type").toStdString();
            return HttpsTestServer::reply(400);
        }
        QMutexLocker lock(&m_mutex);
        if (m_reply)
            return *m_reply;
        return HttpsTestServer::reply(200, "https://litter.catbox.moe/" +
                                               QUuid::createUuid().toString(QUuid::Id128).left(6).toUtf8() + ".mp4\n");
    });
}

void TemporaryHostFake::setReply(const HttpsTestServer::Reply &reply)
{
    QMutexLocker lock(&m_mutex);
    m_reply = reply;
}

QByteArray TemporaryHostFake::boundary(const HttpsTestServer::Request &request)
{
    const QByteArray type = request.headers.value("content-type");
    return type.mid(type.indexOf("boundary=") + 9);
}
