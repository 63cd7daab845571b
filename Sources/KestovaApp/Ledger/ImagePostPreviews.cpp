#include "Ledger/ImagePostPreviews.h"

#include "Ledger/ImagePostSettings.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPointer>
#include <QTimer>

namespace {

QPointer<ImagePostPreviews> sharedInstance;

} // namespace

std::optional<QString> ImagePostPreviews::key(const QString &templateName, const QString &size,
                                              const QString &workspace)
{
    // Both become part of a file name: only what the pipeline draws.
    if (!ImageTemplates::fromRaw(templateName) || !ImagePostSettings::sizes().contains(size))
        return std::nullopt;
    QFile brand(workspace + QStringLiteral("/brand.json"));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (brand.open(QIODevice::ReadOnly))
        hash.addData(brand.readAll());
    hash.addData(versionText.toUtf8());
    return QStringLiteral("post-%1-%2-%3").arg(templateName, size, QString::fromLatin1(hash.result().left(6).toHex()));
}

ImagePostPreviews::ImagePostPreviews() : ImagePostPreviews(Options{}) {}

ImagePostPreviews::ImagePostPreviews(Options options, QObject *parent) : QObject(parent), m_options(options)
{
    if (!sharedInstance)
        sharedInstance = this;
}

ImagePostPreviews::~ImagePostPreviews() = default;

ImagePostPreviews *ImagePostPreviews::shared()
{
    return sharedInstance;
}

std::optional<QString> ImagePostPreviews::sample(const QString &templateName, const QString &size)
{
    const std::optional<QString> found = key(templateName, size, m_options.workspace);
    if (!found)
        return std::nullopt;
    if (m_loaded.contains(*found))
        return found;
    const QString out = folder() + u'/' + *found + QStringLiteral(".png");
    if (decodes(*found, out))
        return found;
    // Waiting or rendering counts as asked: a grid rebuilt while a sample
    // renders must not queue it a second time.
    if (m_failed.contains(*found) || m_queued.contains(*found))
        return std::nullopt;
    m_queued.insert(*found);
    m_queue.append({.key = *found, .templateName = templateName, .size = size, .out = out});
    QTimer::singleShot(0, this, &ImagePostPreviews::pump);
    return std::nullopt;
}

bool ImagePostPreviews::decodes(const QString &key, const QString &path)
{
    if (!QFileInfo(path).isFile() || QImageReader(path).read().isNull())
        return false;
    m_loaded.insert(key);
    return true;
}

void ImagePostPreviews::pump()
{
    if (m_running || m_queue.isEmpty())
        return;
    m_running = true;
    next();
}

void ImagePostPreviews::next()
{
    if (m_queue.isEmpty()) {
        m_running = false;
        return;
    }
    const Entry entry = m_queue.takeFirst();
    const QString root = m_options.workspace;
    QDir().mkpath(folder());
    const QStringList arguments = {QStringLiteral("-n"),
                                   QStringLiteral("15"),
                                   root + QStringLiteral("/pipeline/venv/bin/python"),
                                   root + QStringLiteral("/pipeline/post_image.py"),
                                   QStringLiteral("--preview"),
                                   QStringLiteral("--template"),
                                   entry.templateName,
                                   QStringLiteral("--size"),
                                   entry.size,
                                   QStringLiteral("--brand"),
                                   root + QStringLiteral("/brand.json"),
                                   QStringLiteral("--out"),
                                   entry.out};
    Q_EMIT renderStarted(entry.key);
    QPointer<ImagePostPreviews> self(this);
    m_options.queue->enqueue(
        [arguments, root]() -> std::optional<PipelineRunner::Failure> {
            const auto result = PipelineRunner::exec(QStringLiteral("/usr/bin/nice"), arguments, root);
            if (const auto *failure = std::get_if<PipelineRunner::Failure>(&result))
                return *failure;
            return std::nullopt;
        },
        [self, entry](const PostImageQueue::Outcome &outcome) {
            if (self)
                self->finish(entry, std::holds_alternative<std::monostate>(outcome));
        });
}

void ImagePostPreviews::finish(const Entry &entry, bool ran)
{
    m_queued.remove(entry.key);
    m_loaded.remove(entry.key);
    // A script that reports success without a picture has failed too:
    // asking again at every redraw would render it for ever.
    if (ran && decodes(entry.key, entry.out)) {
        ++m_version;
        Q_EMIT versionChanged();
    } else {
        m_failed.insert(entry.key);
    }
    next();
}
