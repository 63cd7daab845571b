// kestova-release: makes a signed release of an installed program folder
// and prints its manifest (the update address's JSON) on standard output.

#include "JsonWriter.h"
#include "ReleaseBuilder.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Signs an installed Kestova folder and packs it as a release archive; prints the release manifest."));
    parser.addHelpOption();
    const QCommandLineOption folder(QStringLiteral("folder"), QStringLiteral("The installed program folder."),
                                    QStringLiteral("path"));
    const QCommandLineOption version(QStringLiteral("version"), QStringLiteral("The release's version."),
                                     QStringLiteral("version"));
    const QCommandLineOption key(QStringLiteral("key"), QStringLiteral("The Ed25519 private key (PEM)."),
                                 QStringLiteral("file"));
    const QCommandLineOption output(QStringLiteral("output"), QStringLiteral("Where the archive is written."),
                                    QStringLiteral("folder"));
    const QCommandLineOption baseURL(QStringLiteral("base-url"),
                                     QStringLiteral("The address the archive will be published under."),
                                     QStringLiteral("url"));
    const QCommandLineOption notes(QStringLiteral("notes"), QStringLiteral("Release notes for the manifest."),
                                   QStringLiteral("text"));
    const QCommandLineOption xz(QStringLiteral("xz"), QStringLiteral("Compress with xz instead of zstd."));
    parser.addOptions({folder, version, key, output, baseURL, notes, xz});
    parser.process(application);

    for (const QCommandLineOption *required : {&folder, &version, &key, &output, &baseURL}) {
        if (!parser.isSet(*required)) {
            std::fprintf(stderr, "kestova-release: --%s is required\n", qPrintable(required->names().first()));
            return 2;
        }
    }
    QFile keyFile(parser.value(key));
    if (!keyFile.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "kestova-release: %s: %s\n", qPrintable(keyFile.fileName()),
                     qPrintable(keyFile.errorString()));
        return 1;
    }
    ReleaseBuilder::Options options{
        .folder = parser.value(folder),
        .version = parser.value(version),
        .privateKeyPem = keyFile.readAll(),
        .outputFolder = parser.value(output),
        .baseURL = parser.value(baseURL),
        .notes = parser.isSet(notes) ? std::optional(parser.value(notes)) : std::nullopt,
        .compression = parser.isSet(xz) ? ReleaseArchive::Compression::Xz : ReleaseArchive::Compression::Zstd,
    };
    const std::variant<AppUpdate::Release, QString> made = ReleaseBuilder::build(options);
    if (const QString *error = std::get_if<QString>(&made)) {
        std::fprintf(stderr, "kestova-release: %s\n", qPrintable(*error));
        return 1;
    }
    KVSupport::JsonWriter::Options layout = KVSupport::JsonWriter::prettySorted();
    layout.keyOrder = {QStringLiteral("version"), QStringLiteral("url"), QStringLiteral("notes"),
                       QStringLiteral("sha256"), QStringLiteral("size")};
    const QByteArray manifest = KVSupport::JsonWriter::write(std::get<AppUpdate::Release>(made).toJson(), layout);
    std::fwrite(manifest.constData(), 1, static_cast<size_t>(manifest.size()), stdout);
    std::fputc('\n', stdout);
    return 0;
}
