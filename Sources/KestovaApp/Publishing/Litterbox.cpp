#include "Publishing/Litterbox.h"

#include "Net/HttpClient.h"

#include "Graphemes.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QUuid>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace Litterbox {

namespace {

constexpr qint64 chunkBytes = 1048576;

QString upperUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// Writes all of `data`, repeating partial writes.
bool writeAll(int fd, const char *data, qint64 size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(size));
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 1)
            return false;
        data += written;
        size -= written;
    }
    return true;
}

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

HttpClient::Request request(const QString &boundary, const PublishingEndpoints &endpoints)
{
    return HttpClient::Request{
        .method = "POST",
        .url = endpoints.temporaryHost,
        .headers = {{"Content-Type", "multipart/form-data; boundary=" + boundary.toUtf8()}},
        .body = {},
        .timeoutSeconds = 900,
    };
}

std::optional<QString> writeBody(const QString &file, const QString &boundary, const QString &scratch)
{
    const int fd =
        ::open(QFile::encodeName(scratch).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return QStringLiteral("the scratch body could not be created: ") + systemError();
    QFile video(file);
    if (!video.open(QIODevice::ReadOnly)) {
        ::close(fd);
        return QStringLiteral("the video could not be opened: ") + video.errorString();
    }

    const QByteArray delimiter = "--" + boundary.toUtf8();
    const QByteArray name =
        QUuid::createUuid().toString(QUuid::Id128).toLower().left(16).toUtf8() + QByteArrayLiteral(".mp4");
    const QByteArray head = delimiter + "\r\nContent-Disposition: form-data; name=\"reqtype\"\r\n\r\nfileupload\r\n" +
                            delimiter + "\r\nContent-Disposition: form-data; name=\"time\"\r\n\r\n72h\r\n" + delimiter +
                            "\r\nContent-Disposition: form-data; name=\"fileToUpload\"; filename=\"" + name +
                            "\"\r\nContent-Type: video/mp4\r\n\r\n";
    std::optional<QString> failure;
    if (!writeAll(fd, head.constData(), head.size()))
        failure = QStringLiteral("writing the body failed: ") + systemError();
    QByteArray chunk(chunkBytes, Qt::Uninitialized);
    while (!failure) {
        const qint64 read = video.read(chunk.data(), chunkBytes);
        if (read < 0)
            failure = QStringLiteral("reading the video failed: ") + video.errorString();
        else if (read == 0)
            break;
        else if (!writeAll(fd, chunk.constData(), read))
            failure = QStringLiteral("writing the body failed: ") + systemError();
    }
    const QByteArray tail = "\r\n" + delimiter + "--\r\n";
    if (!failure && !writeAll(fd, tail.constData(), tail.size()))
        failure = QStringLiteral("writing the body failed: ") + systemError();
    ::close(fd);
    return failure;
}

Published<QString> upload(const QString &file, HttpClient &client, const PublishingEndpoints &endpoints)
{
    const QString boundary = QStringLiteral("kv-") + upperUuid();
    const QString scratch = QFileInfo(file).absolutePath() + u'/' + upperUuid() + QStringLiteral(".multipart");
    if (const std::optional<QString> failure = writeBody(file, boundary, scratch)) {
        QFile::remove(scratch);
        qCWarning(lcPublishing) << "Temporary host: the upload body was not written:" << *failure;
        return PublishErrorCode::uploadFailed;
    }
    HttpClient::Request post = request(boundary, endpoints);
    post.bodyFile = scratch;
    const HttpClient::Response response = client.send(post);
    QFile::remove(scratch);

    if (response.status == 0) {
        qCInfo(lcPublishing) << "Temporary host: no reply";
        return PublishErrorCode::network;
    }
    const std::optional<QString> address =
        response.status == 200 ? parse(response.body, endpoints.temporaryHostDomain) : std::nullopt;
    if (!address) {
        qCInfo(lcPublishing) << "Temporary host: the upload was refused, HTTP" << response.status;
        return PublishErrorCode::uploadFailed;
    }
    return *address;
}

bool isHostedURL(const QString &text, const QString &domain)
{
    const std::optional<QUrl> url = HttpClient::httpsURL(text);
    if (!url)
        return false;
    const QString host = url->host().toLower();
    const QString lowerDomain = domain.toLower();
    return host == lowerDomain || host.endsWith(u'.' + lowerDomain);
}

std::optional<QString> parse(const QByteArray &reply, const QString &domain)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder(reply);
    if (decoder.hasError())
        return std::nullopt;
    const QString text = decoded.trimmed();
    if (KVSupport::Graphemes::count(text) > 200 || !isHostedURL(text, domain))
        return std::nullopt;
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || !url.path().toLower().endsWith(u".mp4"))
        return std::nullopt;
    return text;
}

} // namespace Litterbox
