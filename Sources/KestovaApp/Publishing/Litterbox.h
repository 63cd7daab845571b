#pragma once

#include "Net/HttpClient.h"
#include "Publishing/PublishErrorCode.h"
#include "Publishing/PublishingEndpoints.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The temporary public file host: one multipart upload per video, kept by
// the host for 72 hours. The multipart body is assembled on disk beside the
// video and streamed from there, so no video is ever held in memory.
namespace Litterbox {

// The public address of the uploaded video. The scratch body
// "<UUID>.multipart" beside the video is removed on every path.
Published<QString> upload(const QString &file, HttpClient &client = HttpClient::shared(),
                          const PublishingEndpoints &endpoints = {});

// The upload POST without its body: 900-second time-out and the multipart
// Content-Type with `boundary`.
HttpClient::Request request(const QString &boundary, const PublishingEndpoints &endpoints = {});

// Writes the multipart body of `file` to a new file `scratch` (mode 0600,
// created exclusively), copying the video in 1 MiB chunks; the file part is
// named by a fresh random name, never the local one. Nothing on success,
// else what went wrong (for the log).
std::optional<QString> writeBody(const QString &file, const QString &boundary, const QString &scratch);

// True when `text` is an https address whose host is the temporary host's
// domain or a subdomain of it.
bool isHostedURL(const QString &text, const QString &domain = PublishingEndpoints{}.temporaryHostDomain);

// The host's reply: a hosted https address of at most 200 characters whose
// path ends in ".mp4" in any letter case, with white space around it
// trimmed; nothing otherwise.
std::optional<QString> parse(const QByteArray &reply,
                             const QString &domain = PublishingEndpoints{}.temporaryHostDomain);

} // namespace Litterbox
