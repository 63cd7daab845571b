#include "Publishing/Litterbox.h"
#include "Publishing/URLSessionPublisherTransport.h"

#include "ClientProbe.h"
#include "MemorySecretBackend.h"
#include "Net/QtHttpClient.h"
#include "QtPrinters.h"
#include "TemporaryHostFake.h"
#include "TestFiles.h"
#include "UploadServiceFake.h"

#include <QCryptographicHash>
#include <QDir>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

QByteArray randomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char(QRandomGenerator::global()->bounded(256));
    return bytes;
}

// The multipart body the temporary host must receive for `video`.
QByteArray framing(const QByteArray &boundary, const QByteArray &fileName, const QByteArray &video)
{
    return "--" + boundary + "\r\nContent-Disposition: form-data; name=\"reqtype\"\r\n\r\nfileupload\r\n--" + boundary +
           "\r\nContent-Disposition: form-data; name=\"time\"\r\n\r\n72h\r\n--" + boundary +
           "\r\nContent-Disposition: form-data; name=\"fileToUpload\"; filename=\"" + fileName +
           "\"\r\nContent-Type: video/mp4\r\n\r\n" + video + "\r\n--" + boundary + "--\r\n";
}

QByteArray fileNameIn(const QByteArray &body)
{
    static const QRegularExpression name(QStringLiteral("filename=\"([^\"]*)\""));
    return name.match(QString::fromLatin1(body)).captured(1).toLatin1();
}

QStringList scratchFiles(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("*.multipart")}, QDir::Files | QDir::Hidden);
}

class UploadService : public testing::Test
{
protected:
    UploadService()
    {
        vault.set(QStringLiteral("account-token-91c2"), QStringLiteral("account.accessToken"));
        writeFile(videoPath, videoBytes);
        writeFile(imagePath, QByteArrayLiteral("\x89PNG-bytes"));
    }

    URLSessionPublisherTransport transport(const QString &apiURL)
    {
        AppConfig config;
        config.apiURL = apiURL;
        return URLSessionPublisherTransport(probe, vault, config);
    }
    URLSessionPublisherTransport transport() { return transport(service.apiURL()); }

    UploadServiceFake service;
    QtHttpClient client{service.server().clientConfiguration()};
    ClientProbe probe{client};
    MemorySecretBackend backend;
    Keychain vault{backend};
    QTemporaryDir dir;
    const QString videoPath = dir.filePath(QStringLiteral("reel.mp4"));
    const QString imagePath = dir.filePath(QStringLiteral("post.png"));
    const QByteArray videoBytes = randomBytes(70000);
};

} // namespace

TEST_F(UploadService, PutsTheFileWithExactlyTheTicketsHeaders)
{
    service.setTicketHeaders(QJsonObject{{QStringLiteral("Content-Length"), QStringLiteral("3")},
                                         {QStringLiteral("X-Upload-Signature"), QStringLiteral("sig-1")}});
    const auto hosted = transport().upload(videoPath);
    ASSERT_TRUE(hosted.ok());
    EXPECT_EQ(*hosted, UploadServiceFake::publicURL(1));
    const auto ticket = service.tickets().value(0);
    EXPECT_EQ(QJsonDocument::fromJson(ticket.body).object(),
              QJsonObject({{QStringLiteral("accessToken"), QStringLiteral("account-token-91c2")},
                           {QStringLiteral("size"), videoBytes.size()}}));
    const auto put = service.puts().value(0);
    EXPECT_EQ(put.body, videoBytes);
    EXPECT_EQ(put.headers.value("x-upload-signature"), QByteArray("sig-1"));
    EXPECT_EQ(put.headers.value("content-length"), QByteArray::number(videoBytes.size()));
    EXPECT_EQ(probe.timeouts(), (QList<double>{20, 900}));
}

TEST_F(UploadService, ImagesDeclarePngAndWaitLessForThePut)
{
    service.setTicketHeaders(QJsonObject{{QStringLiteral("a"), QStringLiteral("1")}, {QStringLiteral("b"), 2}});
    ASSERT_TRUE(transport().uploadImage(imagePath).ok());
    EXPECT_EQ(QJsonDocument::fromJson(service.tickets().value(0).body).object().value(u"contentType"),
              QStringLiteral("image/png"));
    EXPECT_EQ(probe.timeouts(), (QList<double>{20, 300}));
}

TEST_F(UploadService, FailuresMapToCodes)
{
    QTemporaryDir empty;
    writeFile(empty.filePath(QStringLiteral("empty.mp4")), {});
    EXPECT_EQ(transport().upload(empty.filePath(QStringLiteral("empty.mp4"))).error(), PublishErrorCode::uploadFailed);
    EXPECT_EQ(transport().upload(dir.filePath(QStringLiteral("missing.mp4"))).error(), PublishErrorCode::uploadFailed);
    EXPECT_TRUE(service.server().requests().isEmpty());

    const QList<std::pair<HttpsTestServer::Reply, PublishErrorCode>> tickets{
        {HttpsTestServer::reply(
             200, R"({"uploadURL":"http://store.kestova.test/put","url":"https://media.kestova.test/1.mp4"})"),
         PublishErrorCode::uploadFailed},
        {HttpsTestServer::reply(200, R"({"uploadURL":"https://store.kestova.test/put"})"),
         PublishErrorCode::uploadFailed},
        {HttpsTestServer::reply(401), PublishErrorCode::notConnected},
        {HttpsTestServer::reply(404), PublishErrorCode::uploadFailed},
        {HttpsTestServer::reply(500), PublishErrorCode::uploadFailed},
    };
    for (const auto &[ticket, code] : tickets) {
        service.scriptTicket(ticket);
        EXPECT_EQ(transport().upload(videoPath).error(), code) << ticket.status;
    }
    EXPECT_TRUE(service.puts().isEmpty());

    EXPECT_EQ(transport(unreachableURL().toString()).upload(videoPath).error(), PublishErrorCode::network);
    EXPECT_EQ(transport(u"http://api.kestova.test"_qs).upload(videoPath).error(), PublishErrorCode::network);

    service.setPutStatus(201);
    EXPECT_EQ(transport().upload(videoPath).error(), PublishErrorCode::uploadFailed);
    EXPECT_EQ(transport().uploadImage(imagePath).error(), PublishErrorCode::uploadFailed);
    EXPECT_TRUE(service.releases().isEmpty());
}

TEST_F(UploadService, WithoutATokenTheServiceSaysNotConnected)
{
    UploadServiceFake anonymous(std::nullopt);
    QtHttpClient anonymousClient{anonymous.server().clientConfiguration()};
    vault.remove(QStringLiteral("account.accessToken"));
    AppConfig config;
    config.apiURL = anonymous.apiURL();
    URLSessionPublisherTransport live(anonymousClient, vault, config);
    EXPECT_EQ(live.upload(videoPath).error(), PublishErrorCode::notConnected);
    EXPECT_EQ(live.uploadImage(imagePath).error(), PublishErrorCode::notConnected);
    EXPECT_FALSE(live.releaseVideo(UploadServiceFake::publicURL(1)));
}

TEST_F(UploadService, ReleaseAnswersWhetherTheVideoMayGo)
{
    for (const auto &[status, released] :
         QList<std::pair<int, bool>>{{200, true}, {400, true}, {404, true}, {500, false}}) {
        service.setReleaseStatus(status);
        EXPECT_EQ(transport().releaseVideo(UploadServiceFake::publicURL(1)), released) << status;
    }
    EXPECT_EQ(QJsonDocument::fromJson(service.releases().value(0).body).object().value(u"url"),
              UploadServiceFake::publicURL(1));
    EXPECT_FALSE(transport(unreachableURL().toString()).releaseVideo(UploadServiceFake::publicURL(1)));
}

TEST_F(UploadService, TemporaryHostingTakesNoImagesAndReleasesAtOnce)
{
    URLSessionPublisherTransport temporary = transport(QString());
    EXPECT_TRUE(temporary.isTemporaryHosting());
    EXPECT_EQ(temporary.uploadImage(imagePath).error(), PublishErrorCode::hostingNotSetUp);
    EXPECT_TRUE(temporary.releaseVideo(u"https://litter.catbox.moe/a.mp4"_qs));
    EXPECT_TRUE(service.server().requests().isEmpty());
    EXPECT_TRUE(probe.timeouts().isEmpty());
}

namespace {

class TemporaryHost : public testing::Test
{
protected:
    TemporaryHost() { writeFile(videoPath, videoBytes); }

    Published<QString> upload() { return Litterbox::upload(videoPath, probe, endpoints()); }
    Published<QString> uploadThroughTransport()
    {
        AppConfig config; // no API address: the temporary host
        return URLSessionPublisherTransport(probe, vault, config, endpoints()).upload(videoPath);
    }
    PublishingEndpoints endpoints() const
    {
        PublishingEndpoints endpoints;
        endpoints.temporaryHost = host.endpoint();
        return endpoints;
    }

    TemporaryHostFake host;
    QtHttpClient client{host.server().clientConfiguration()};
    ClientProbe probe{client};
    MemorySecretBackend backend;
    Keychain vault{backend};
    QTemporaryDir dir;
    const QString videoPath = dir.filePath(QStringLiteral("my secret call.mp4"));
    const QByteArray videoBytes = randomBytes(50000);
};

} // namespace

TEST_F(TemporaryHost, WritesTheMultipartBodyOnDisk)
{
    const QString scratch = dir.filePath(QStringLiteral("body.multipart"));
    ASSERT_EQ(Litterbox::writeBody(videoPath, u"kv-B"_qs, scratch), std::nullopt);
    const QByteArray body = readFile(scratch);
    const QByteArray name = fileNameIn(body);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{16}\\.mp4$")).match(QString::fromLatin1(name)).hasMatch());
    EXPECT_EQ(body, framing("kv-B", name, videoBytes));
    struct stat info
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(scratch).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // Created exclusively: an existing file is never written through.
    EXPECT_NE(Litterbox::writeBody(videoPath, u"kv-B"_qs, scratch), std::nullopt);
    EXPECT_NE(Litterbox::writeBody(dir.filePath(u"missing.mp4"_qs), u"kv-B"_qs, dir.filePath(u"x.multipart"_qs)),
              std::nullopt);
}

TEST_F(TemporaryHost, UploadsTheFramedVideoAndLeavesNoScratch)
{
    const auto hosted = uploadThroughTransport();
    ASSERT_TRUE(hosted.ok());
    EXPECT_TRUE(Litterbox::isHostedURL(*hosted));
    const HttpsTestServer::Request request = host.uploads().value(0);
    const QByteArray boundary = TemporaryHostFake::boundary(request);
    EXPECT_EQ(boundary.size(), 39);
    EXPECT_EQ(request.body, framing(boundary, fileNameIn(request.body), videoBytes));
    EXPECT_FALSE(request.body.contains("secret"));
    EXPECT_EQ(probe.timeouts(), QList<double>{900});
    EXPECT_TRUE(scratchFiles(dir.path()).isEmpty());
}

TEST_F(TemporaryHost, RefusalsAndSilenceLeaveNoScratch)
{
    host.setReply(HttpsTestServer::reply(500, "https://litter.catbox.moe/abc.mp4"));
    EXPECT_EQ(upload().error(), PublishErrorCode::uploadFailed);
    host.setReply(HttpsTestServer::reply(200, "https://example.com/abc.mp4"));
    EXPECT_EQ(uploadThroughTransport().error(), PublishErrorCode::uploadFailed);
    EXPECT_TRUE(scratchFiles(dir.path()).isEmpty());

    HttpsTestServer::Reply silent;
    silent.noAnswer = true;
    host.setReply(silent);
    probe.capTimeouts(2);
    EXPECT_EQ(upload().error(), PublishErrorCode::network);
    EXPECT_TRUE(scratchFiles(dir.path()).isEmpty());

    // A body that can't be written: the video is gone.
    QFile::remove(videoPath);
    EXPECT_EQ(upload().error(), PublishErrorCode::uploadFailed);
    EXPECT_TRUE(scratchFiles(dir.path()).isEmpty());

    // A body file the client can't open is a failure without a request.
    const int before = int(host.uploads().size());
    HttpClient::Request request = Litterbox::request(u"kv-B"_qs, endpoints());
    request.bodyFile = videoPath;
    const HttpClient::Response response = client.send(request);
    EXPECT_EQ(response.status, 0);
    EXPECT_TRUE(response.transportError.has_value());
    EXPECT_EQ(host.uploads().size(), before);
}

TEST(LitterboxReply, AcceptsOnlyHostedMp4Addresses)
{
    const QByteArray longPath = "https://litter.catbox.moe/" + QByteArray(200 - 30, 'a') + ".mp4";
    ASSERT_EQ(longPath.size(), 200);
    const QList<std::pair<QByteArray, std::optional<QString>>> rows{
        {"https://litter.catbox.moe/x1y2z3.mp4\n", u"https://litter.catbox.moe/x1y2z3.mp4"_qs},
        {" \thttps://litter.catbox.moe/x1.MP4\r\n", u"https://litter.catbox.moe/x1.MP4"_qs},
        {"https://catbox.moe/x1.mp4", u"https://catbox.moe/x1.mp4"_qs},
        {longPath, QString::fromLatin1(longPath)},
        {longPath.left(26) + 'a' + longPath.mid(26), std::nullopt}, // 201 characters
        {"https://litter.catbox.moe/x1.mov", std::nullopt},
        {"https://example.com/x1.mp4", std::nullopt},
        {"https://notcatbox.moe/x1.mp4", std::nullopt},
        {"http://litter.catbox.moe/x1.mp4", std::nullopt},
        {"https://litter.catbox.moe/x1.mp4?dl=1.mov", u"https://litter.catbox.moe/x1.mp4?dl=1.mov"_qs},
        {"\xff\xfe", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &[bytes, address] : rows)
        EXPECT_EQ(Litterbox::parse(bytes), address) << bytes.toStdString();
}

TEST(LitterboxAddress, TellsTheHostsAddressesFromOthers)
{
    EXPECT_TRUE(Litterbox::isHostedURL(u"https://files.CATBOX.moe/a.mp4"_qs));
    EXPECT_TRUE(Litterbox::isHostedURL(u" https://catbox.moe/"_qs));
    EXPECT_FALSE(Litterbox::isHostedURL(u"https://catbox.moe.evil.test/a.mp4"_qs));
    EXPECT_FALSE(Litterbox::isHostedURL(u"https://xcatbox.moe/a.mp4"_qs));
    EXPECT_FALSE(Litterbox::isHostedURL(u"http://litter.catbox.moe/a.mp4"_qs));
    EXPECT_FALSE(Litterbox::isHostedURL(u"https://media.kestova.test/a.mp4"_qs));
}
