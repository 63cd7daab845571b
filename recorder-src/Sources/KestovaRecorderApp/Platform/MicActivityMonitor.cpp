#include "Platform/MicActivityMonitor.h"

#include "CallCatalog.h"

#include <pulse/introspect.h>
#include <pulse/proplist.h>

#include <unistd.h>

namespace {

QString streamProperty(const pa_proplist *properties, const char *key)
{
    const char *value = pa_proplist_gets(properties, key);
    return value ? QString::fromUtf8(value) : QString();
}

} // namespace

MicActivityMonitor::MicActivityMonitor(QByteArray displayName, QObject *parent)
    : QObject(parent), ownPID(qint32(::getpid())), m_pulse(QByteArrayLiteral("Kestova Recorder microphone monitor")),
      m_windows(std::move(displayName))
{
}

MicActivityMonitor::~MicActivityMonitor()
{
    stop();
}

std::optional<QList<MicActivityMonitor::Stream>> MicActivityMonitor::recordStreams()
{
    struct Collect
    {
        PulseMainLoop *loop;
        QList<Stream> streams;
    } collect{&m_pulse, {}};
    const auto onInfo = [](pa_context *, const pa_source_output_info *info, int eol, void *data) {
        auto *c = static_cast<Collect *>(data);
        if (eol) {
            c->loop->signal();
            return;
        }
        if (!info || info->corked)
            return;
        bool ok = false;
        const qint32 pid = streamProperty(info->proplist, PA_PROP_APPLICATION_PROCESS_ID).toInt(&ok);
        QString id = streamProperty(info->proplist, "application.flatpak.id");
        if (id.isEmpty())
            id = streamProperty(info->proplist, "pipewire.access.portal.app_id");
        c->streams.append(Stream{.pid = ok && pid > 0 ? pid : -1, .applicationId = id});
    };
    const PulseMainLoop::Outcome outcome = m_pulse.run(
        [&](pa_context *context) { return pa_context_get_source_output_info_list(context, onInfo, &collect); });
    if (outcome != PulseMainLoop::Outcome::done) {
        m_noAnswer = m_noAnswer || outcome == PulseMainLoop::Outcome::timedOut;
        return std::nullopt;
    }
    return collect.streams;
}

std::optional<QList<MicUser>> MicActivityMonitor::processSnapshot()
{
    const std::optional<QList<Stream>> streams = recordStreams();
    if (!streams)
        return std::nullopt;
    QList<MicUser> users;
    for (const Stream &stream : *streams) {
        if (stream.pid == ownPID && stream.pid != -1)
            continue;
        QString id = stream.applicationId;
        if (id.isEmpty() || !CallCatalog::family(id)) {
            if (const std::optional<QString> resolved = m_resolver.resolve(stream.pid))
                id = *resolved;
        }
        users.append(MicUser{.bundleID = id, .pid = stream.pid, .windowTitles = std::nullopt});
    }
    return users;
}

bool MicActivityMonitor::defaultSourceRunning()
{
    struct Query
    {
        PulseMainLoop *loop;
        QByteArray defaultSource;
        bool running = false;
    } query{&m_pulse, {}, false};
    const PulseMainLoop::Outcome named = m_pulse.run([&](pa_context *context) {
        return pa_context_get_server_info(
            context,
            [](pa_context *, const pa_server_info *info, void *data) {
                auto *q = static_cast<Query *>(data);
                if (info && info->default_source_name)
                    q->defaultSource = info->default_source_name;
                q->loop->signal();
            },
            &query);
    });
    m_noAnswer = m_noAnswer || named == PulseMainLoop::Outcome::timedOut;
    if (named != PulseMainLoop::Outcome::done || query.defaultSource.isEmpty())
        return false;
    const PulseMainLoop::Outcome found = m_pulse.run([&](pa_context *context) {
        return pa_context_get_source_info_by_name(
            context, query.defaultSource.constData(),
            [](pa_context *, const pa_source_info *info, int eol, void *data) {
                auto *q = static_cast<Query *>(data);
                if (eol) {
                    q->loop->signal();
                    return;
                }
                if (info && info->state == PA_SOURCE_RUNNING)
                    q->running = true;
            },
            &query);
    });
    m_noAnswer = m_noAnswer || found == PulseMainLoop::Outcome::timedOut;
    return found == PulseMainLoop::Outcome::done && query.running;
}

QList<MicUser> MicActivityMonitor::snapshot()
{
    return answeredSnapshot().value_or(QList<MicUser>());
}

std::optional<QList<MicUser>> MicActivityMonitor::answeredSnapshot()
{
    m_noAnswer = false;
    if (std::optional<QList<MicUser>> users = processSnapshot())
        return users;
    if (m_noAnswer)
        return std::nullopt;
    const bool running = defaultSourceRunning();
    if (m_noAnswer)
        return std::nullopt;
    if (!running || isOwnCaptureRunning())
        return QList<MicUser>();
    return QList<MicUser>{MicUser{.bundleID = QString(), .pid = -1, .windowTitles = std::nullopt}};
}

void MicActivityMonitor::start()
{
    if (m_started)
        return;
    m_started = true;
    // Runs on the loop thread: only hands the news to the main thread.
    m_pulse.subscribe(pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SOURCE_OUTPUT | PA_SUBSCRIPTION_MASK_SOURCE |
                                             PA_SUBSCRIPTION_MASK_SERVER),
                      [this](pa_subscription_event_type_t, uint32_t) {
                          if (m_changeQueued.exchange(true))
                              return;
                          QMetaObject::invokeMethod(this, &MicActivityMonitor::deliverChange, Qt::QueuedConnection);
                      });
}

void MicActivityMonitor::stop()
{
    if (!m_started)
        return;
    m_started = false;
    m_pulse.unsubscribe();
}

void MicActivityMonitor::deliverChange()
{
    m_changeQueued = false;
    if (m_started && onChange)
        onChange();
}

std::optional<QStringList> MicActivityMonitor::windowTitles(const QString &bundleID)
{
    if (!m_windows.isAvailable())
        return std::nullopt;
    const std::optional<CallAppFamily> family = CallCatalog::family(bundleID);
    if (!family)
        return std::nullopt;
    const std::optional<QList<X11WindowList::Window>> windows = m_windows.windows();
    if (!windows)
        return std::nullopt;
    QStringList titles;
    for (const X11WindowList::Window &window : *windows) {
        if (window.title.isEmpty())
            continue;
        const std::optional<QString> id = m_windowResolver.resolve(window.pid);
        if (id && family->matches(*id))
            titles.append(window.title);
    }
    return titles;
}
