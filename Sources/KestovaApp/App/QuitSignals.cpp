#include "App/QuitSignals.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace {

Q_LOGGING_CATEGORY(lcQuitSignals, "kestova.shell")

constexpr int quitSignals[] = {SIGTERM, SIGINT, SIGHUP};

volatile sig_atomic_t writeEnd = -1;

void onSignal(int number)
{
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    [[maybe_unused]] const ssize_t written = ::write(writeEnd, &byte, 1);
    errno = saved;
}

} // namespace

QuitSignals::QuitSignals(std::function<void()> onQuit, QObject *parent) : QObject(parent), m_onQuit(std::move(onQuit))
{
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, ends) != 0) {
        qCWarning(lcQuitSignals) << "quit signals are not handled:" << std::strerror(errno);
        return;
    }
    m_read = ends[0];
    writeEnd = ends[1];
    m_notifier = new QSocketNotifier(m_read, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &QuitSignals::received);

    struct sigaction action
    {
    };
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : quitSignals)
        ::sigaction(number, &action, nullptr);
}

QuitSignals::~QuitSignals()
{
    if (m_read < 0)
        return;
    for (const int number : quitSignals)
        ::signal(number, SIG_DFL);
    m_notifier->setEnabled(false);
    ::close(writeEnd);
    writeEnd = -1;
    ::close(m_read);
}

void QuitSignals::received()
{
    unsigned char number = 0;
    while (::read(m_read, &number, 1) == 1)
        qCInfo(lcQuitSignals).noquote()
            << QStringLiteral("quitting on SIG%1").arg(QString::fromLatin1(sigabbrev_np(number)));
    m_onQuit();
}
