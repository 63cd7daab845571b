#include "Publishing/URLSessionPublisherTransport.h"

#include "MemorySecretBackend.h"
#include "Net/QtHttpClient.h"
#include "QtPrinters.h"
#include "ResidentMemory.h"
#include "TemporaryHostFake.h"
#include "UploadServiceFake.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

constexpr qint64 videoBytes = 200 * 1024 * 1024;
constexpr qint64 allowedGrowth = 64 * 1024 * 1024;

// A kilobyte figure of /proc/self/status ("VmRSS", "VmHWM").
qint64 statusBytes(const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

// Starts a new peak: the high-water mark drops to the present size.
void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    ASSERT_TRUE(clear.open(QIODevice::WriteOnly));
    clear.write("5");
}

// Writes a video of `videoBytes` random bytes in 1 MiB chunks; its SHA-256.
QByteArray writeLargeVideo(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray chunk(1024 * 1024, Qt::Uninitialized);
    for (qint64 written = 0; written < videoBytes; written += chunk.size()) {
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(chunk.data()), chunk.size() / 4);
        file.write(chunk);
        hash.addData(chunk);
    }
    return hash.result();
}

} // namespace

// Neither hosting path holds the video or the multipart body in memory.
TEST(LargeUpload, StreamsByteExactWithoutHoldingTheVideo)
{
    QTemporaryDir dir;
    const QString video = dir.filePath(QStringLiteral("large.mp4"));
    QCryptographicHash framed(QCryptographicHash::Sha256);
    const QByteArray videoHash = writeLargeVideo(video);

    UploadServiceFake service;
    TemporaryHostFake host;
    QSslConfiguration trust = service.server().clientConfiguration();
    QtHttpClient client(trust);
    MemorySecretBackend backend;
    Keychain vault(backend);
    vault.set(QStringLiteral("account-token-91c2"), QStringLiteral("account.accessToken"));
    AppConfig withService;
    withService.apiURL = service.apiURL();
    PublishingEndpoints endpoints;
    endpoints.temporaryHost = host.endpoint();

    resetPeak();
    const qint64 before = statusBytes("VmRSS");
    const auto hosted = URLSessionPublisherTransport(client, vault, withService).upload(video);
    const auto temporary = URLSessionPublisherTransport(client, vault, AppConfig(), endpoints).upload(video);
    const qint64 peak = statusBytes("VmHWM");

    ASSERT_TRUE(hosted.ok());
    ASSERT_TRUE(temporary.ok());
    if (residentMemoryIsMeasurable()) {
        EXPECT_LT(peak - before, allowedGrowth) << "peak " << peak << " from " << before;
    }

    const HttpsTestServer::Request put = service.puts().value(0);
    EXPECT_EQ(put.bodySize, videoBytes);
    EXPECT_EQ(put.bodySha256, videoHash);

    const HttpsTestServer::Request upload = host.uploads().value(0);
    const QByteArray boundary = TemporaryHostFake::boundary(upload);
    const QByteArray name = QRegularExpression(QStringLiteral("filename=\"([^\"]*)\""))
                                .match(QString::fromLatin1(upload.body.left(1024)))
                                .captured(1)
                                .toLatin1();
    const QByteArray head = "--" + boundary +
                            "\r\nContent-Disposition: form-data; name=\"reqtype\"\r\n\r\nfileupload\r\n--" + boundary +
                            "\r\nContent-Disposition: form-data; name=\"time\"\r\n\r\n72h\r\n--" + boundary +
                            "\r\nContent-Disposition: form-data; name=\"fileToUpload\"; filename=\"" + name +
                            "\"\r\nContent-Type: video/mp4\r\n\r\n";
    const QByteArray tail = "\r\n--" + boundary + "--\r\n";
    framed.addData(head);
    QFile source(video);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    while (!source.atEnd())
        framed.addData(source.read(1024 * 1024));
    framed.addData(tail);
    EXPECT_EQ(upload.bodySize, head.size() + videoBytes + tail.size());
    EXPECT_EQ(upload.bodySha256, framed.result());
}
