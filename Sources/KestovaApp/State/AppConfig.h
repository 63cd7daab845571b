#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The fixed configuration of the process, read from config.json in the
// resource bundle. Every problem with the file falls back to the defaults.
struct AppConfig
{
    static const QString defaultUpdateURL;

    QString updateURL = defaultUpdateURL;
    QString apiURL;

    // True when apiURL, trimmed of spaces and tabs only, is empty: videos are
    // then hosted on the temporary file host.
    bool usesTemporaryHosting() const;

    // Lenient decoding: a top level that is not an object is a failure; a key
    // that is missing, null or not a string keeps its default. Values are
    // kept as written.
    static std::optional<AppConfig> decode(const QByteArray &json);

    // config.json of the resource bundle, or the defaults.
    static AppConfig load();
    static AppConfig load(const std::optional<QString> &bundle);

    // load() once per process, thread-safely.
    static const AppConfig &shared();
};
