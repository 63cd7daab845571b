#include "Views/Setup/SystemCheck.h"

#include "State/WorkspaceSetupRunner.h"

#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(lcCheck, "kestova.systemcheck")

constexpr SystemCheck::Item items[] = {SystemCheck::Item::python, SystemCheck::Item::video, SystemCheck::Item::speech};

QString stateName(SystemCheck::State state)
{
    switch (state) {
    case SystemCheck::State::pending:
        return QStringLiteral("pending");
    case SystemCheck::State::running:
        return QStringLiteral("running");
    case SystemCheck::State::done:
        return QStringLiteral("done");
    case SystemCheck::State::failed:
        return QStringLiteral("failed");
    }
    return {};
}

} // namespace

QString SystemCheck::restoredLine()
{
    return QStringLiteral("Everything was ready last time. Run the check again if something stopped working.");
}

QString SystemCheck::offlineLine()
{
    return QStringLiteral("Couldn't reach the internet to download the video tools and the speech model. Connect, "
                          "then press Retry.");
}

QString SystemCheck::stoppedLine()
{
    return QStringLiteral("The set-up stopped before everything was installed. What it said is below.");
}

QString SystemCheck::installingSubtitle()
{
    return QStringLiteral("Installing the video tools and the speech model. The first run takes a few minutes — "
                          "nothing for you to configure.");
}

QString SystemCheck::installedSubtitle()
{
    return QStringLiteral("The video tools and the speech model are installed — nothing for you to configure.");
}

QString SystemCheck::failedSubtitle()
{
    return QStringLiteral("Not everything is installed yet — what stopped the set-up is below.");
}

QString SystemCheck::subtitle() const
{
    if (m_error)
        return failedSubtitle();
    return allDone() ? installedSubtitle() : installingSubtitle();
}

QString SystemCheck::errorLead() const
{
    if (!m_error)
        return {};
    return isNetworkFailure(*m_error) ? offlineLine() : stoppedLine();
}

bool SystemCheck::isNetworkFailure(const QString &failure)
{
    static const QLatin1StringView signs[] = {
        // The resolver (glibc's and Rust's words) and the clients' wrappers.
        QLatin1StringView("Temporary failure in name resolution"),
        QLatin1StringView("Name or service not known"),
        QLatin1StringView("No address associated with hostname"),
        QLatin1StringView("failed to lookup address information"),
        QLatin1StringView("Could not resolve host"),
        QLatin1StringView("NameResolutionError"),
        QLatin1StringView("dns error"),
        // Connections that could not be made.
        QLatin1StringView("Failed to establish a new connection"),
        QLatin1StringView("NewConnectionError"),
        QLatin1StringView("Network is unreachable"),
        QLatin1StringView("No route to host"),
        QLatin1StringView("Connection refused"),
        QLatin1StringView("Connection timed out"),
        QLatin1StringView("client error (Connect)"),
        QLatin1StringView("couldn't connect to"),
    };
    for (const QLatin1StringView sign : signs) {
        if (failure.contains(sign, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

SystemCheck::SystemCheck(WorkspaceSetupRunner &runner, UserDefaults defaults, QString currentVersion, QObject *parent)
    : QAbstractListModel(parent), m_runner(runner), m_defaults(std::move(defaults)),
      m_currentVersion(std::move(currentVersion))
{
}

int SystemCheck::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(std::size(items));
}

QVariant SystemCheck::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Item item = items[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return name(item);
    case StateRole:
        return stateName(state(item));
    case StatusRole:
        return statusWord(state(item));
    default:
        return {};
    }
}

QHash<int, QByteArray> SystemCheck::roleNames() const
{
    return {{NameRole, "name"}, {StateRole, "state"}, {StatusRole, "status"}};
}

QString SystemCheck::name(Item item)
{
    switch (item) {
    case Item::python:
        return QStringLiteral("Python");
    case Item::video:
        return QStringLiteral("Video tools");
    case Item::speech:
        return QStringLiteral("Speech model");
    }
    return {};
}

QString SystemCheck::statusWord(State state)
{
    switch (state) {
    case State::pending:
        return QStringLiteral("WAITING");
    case State::running:
        return QStringLiteral("INSTALLING");
    case State::done:
        return QStringLiteral("READY");
    case State::failed:
        return QStringLiteral("FAILED");
    }
    return {};
}

bool SystemCheck::passedThisVersion() const
{
    const std::optional<QString> stored = m_defaults.stringValue(passedVersionKey());
    return stored && *stored == m_currentVersion;
}

void SystemCheck::appear()
{
    if (!restore())
        run();
}

bool SystemCheck::restore()
{
    if (m_running || !passedThisVersion())
        return false;
    for (const Item item : items)
        setState(item, State::done);
    m_log = {restoredLine()};
    m_ready = true;
    Q_EMIT changed();
    return true;
}

void SystemCheck::run()
{
    if (m_running)
        return;
    m_running = true;
    m_ready = false;
    m_error.reset();
    m_log.clear();
    for (const Item item : items)
        setState(item, State::pending);
    setState(Item::python, State::running);
    Q_EMIT changed();

    // A set-up already running (the start-up's, or the other check's) is
    // joined: its lines so far arrive before this returns, the later ones
    // and the result in order after them.
    m_runner.request(
        this, [this](const QString &line) { progress(line); },
        [this](const std::optional<Workspace::SetupError> &result) {
            finish(result ? std::optional(result->message) : std::nullopt);
        });
}

void SystemCheck::progress(const QString &line)
{
    m_log.append(line);
    if (line.startsWith(QStringLiteral("Installing video tools"))) {
        setState(Item::python, State::done);
        setState(Item::video, State::running);
    } else if (line.startsWith(QStringLiteral("Downloading the speech model"))) {
        setState(Item::video, State::done);
        setState(Item::speech, State::running);
    }
    Q_EMIT changed();
}

void SystemCheck::finish(const std::optional<QString> &failure)
{
    if (failure) {
        m_defaults.remove(passedVersionKey());
        for (const Item item : items) {
            if (state(item) == State::running) {
                setState(item, State::failed);
                break;
            }
        }
        m_error = failure;
        qCInfo(lcCheck).noquote() << "the system check failed:" << *failure;
    } else {
        for (const Item item : items)
            setState(item, State::done);
        m_log.append(QStringLiteral("Everything is ready."));
        m_defaults.setValue(passedVersionKey(), m_currentVersion);
    }
    m_running = false;
    m_ready = allDone();
    Q_EMIT changed();
}

void SystemCheck::setState(Item item, State state)
{
    if (this->state(item) == state && m_states.contains(item))
        return;
    m_states.insert(item, state);
    const int row = int(std::find(std::begin(items), std::end(items), item) - std::begin(items));
    Q_EMIT dataChanged(index(row), index(row), {StateRole, StatusRole});
}

bool SystemCheck::allDone() const
{
    return std::all_of(std::begin(items), std::end(items), [this](Item item) { return state(item) == State::done; });
}
