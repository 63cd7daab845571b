#include "Views/Sheets/ImportSheetModel.h"

#include "ImportPlan.h"
#include "LocalPath.h"
#include "RecordingsFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>
#include <QVariantMap>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>

namespace {

Q_LOGGING_CATEGORY(lcImport, "kestova.import")

QStringList importable(const QStringList &paths)
{
    QStringList kept;
    for (const QString &path : paths) {
        if (ImportPlan::isAllowed(path))
            kept.append(path);
    }
    return kept;
}

} // namespace

// One adding: it outlives the sheet, which only hears about it while open.
struct ImportSheetModel::Run
{
    Services services;
    QStringList files;
    QPointer<ImportSheetModel> sheet;
    QString lastUrl{};
};

ImportSheetModel::ImportSheetModel(Services services, const QStringList &files, QObject *parent)
    : QObject(parent), m_services(std::move(services)), m_paths(importable(files))
{
}

QVariantList ImportSheetModel::files() const
{
    QVariantList rows;
    for (const QString &path : m_paths)
        rows.append(QVariantMap{{QStringLiteral("name"), KVSupport::LocalPath::shown(QFileInfo(path).fileName())},
                                {QStringLiteral("audio"), ImportPlan::isAudio(path)}});
    return rows;
}

void ImportSheetModel::setConsent(bool consent)
{
    if (consent == m_consent)
        return;
    m_consent = consent;
    Q_EMIT changed();
}

QString ImportSheetModel::addTitle() const
{
    return m_busy ? QStringLiteral("Adding…") : QStringLiteral("Add");
}

bool ImportSheetModel::addEnabled() const
{
    return m_consent && !m_paths.isEmpty() && !m_busy;
}

QStringList ImportSheetModel::nameFilters()
{
    return {QStringLiteral("Video or audio (%1)").arg(RecordingImporter::nameFilterPatterns().join(u' '))};
}

QUrl ImportSheetModel::startFolder()
{
    const QString videos = KVSupport::RecordingsFolder::videosFolder();
    return QUrl::fromLocalFile(QFileInfo(videos).isDir() ? videos : QDir::homePath());
}

void ImportSheetModel::choose(const QList<QUrl> &urls)
{
    if (m_busy)
        return;
    QStringList paths;
    for (const QUrl &url : urls) {
        if (url.isLocalFile())
            paths.append(KVSupport::LocalPath::fromUrl(url));
    }
    m_paths = importable(paths);
    qCInfo(lcImport) << "chose" << m_paths.size() << "of" << paths.size() << "files";
    Q_EMIT changed();
}

void ImportSheetModel::add()
{
    if (!addEnabled())
        return;
    m_busy = true;
    m_error.clear();
    Q_EMIT changed();
    importNext(std::make_shared<Run>(Run{.services = m_services, .files = m_paths, .sheet = this}));
}

void ImportSheetModel::importNext(const std::shared_ptr<Run> &run)
{
    if (run->files.isEmpty()) {
        const std::function<void(const QString &)> select = run->services.select;
        const QString url = run->lastUrl;
        if (run->services.refresh)
            run->services.refresh([select, url] {
                if (select)
                    select(url);
            });
        if (run->sheet) {
            run->sheet->m_busy = false;
            Q_EMIT run->sheet->changed();
            Q_EMIT run->sheet->finished();
        }
        return;
    }
    const QString source = run->files.first();
    const QDateTime now = run->services.now ? run->services.now() : QDateTime::currentDateTime();
    (void)QtConcurrent::run([run, source, now] {
        std::variant<QString, RecordingImporter::Failure> result =
            RecordingImporter::importFile(source, run->services.recordingsDir, now, run->services.hooks);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [run, source, result = std::move(result)] {
                if (const auto *failure = std::get_if<RecordingImporter::Failure>(&result)) {
                    qCInfo(lcImport).noquote()
                        << "not imported:" << KVSupport::LocalPath::shown(source) << failure->message;
                    if (run->sheet)
                        run->sheet->failed(failure->message);
                    return;
                }
                const QString name = std::get<QString>(result) + u'.' + QFileInfo(source).suffix().toLower();
                qCInfo(lcImport).noquote() << "imported" << KVSupport::LocalPath::shown(source) << "as" << name;
                run->lastUrl = QDir(run->services.recordingsDir).absoluteFilePath(name);
                run->files.removeFirst();
                if (run->sheet)
                    run->sheet->imported(source);
                importNext(run);
            },
            Qt::QueuedConnection);
    });
}

void ImportSheetModel::imported(const QString &path)
{
    m_paths.removeOne(path);
    Q_EMIT changed();
}

void ImportSheetModel::failed(const QString &message)
{
    m_error = message;
    m_busy = false;
    Q_EMIT changed();
}
