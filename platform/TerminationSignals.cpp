#include "TerminationSignals.h"

#include <QtGlobal>

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Logging out, `kill`, Ctrl+C, and the terminal or session that started
// the process going away.
constexpr int endingSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The handler may only do async-signal-safe work: it writes the signal's
// number into a pipe that the main thread's event loop watches.
int signalPipe[2] = {-1, -1};

void onSignal(int signal)
{
    const int savedErrno = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &number, 1);
    errno = savedErrno;
}

void handle(int signal, void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // After the first signal the default action is back: a second one ends
    // the process even when the orderly end hangs.
    action.sa_flags = SA_RESTART | (handler == SIG_DFL ? 0 : SA_RESETHAND);
    ::sigaction(signal, &action, nullptr);
}

} // namespace

TerminationSignals::TerminationSignals(QObject *parent) : QObject(parent)
{
    Q_ASSERT(signalPipe[0] < 0);
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        qFatal("cannot create the signal pipe");
    m_notifier = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &TerminationSignals::readSignal);
    for (const int signal : endingSignals)
        handle(signal, onSignal);
}

TerminationSignals::~TerminationSignals()
{
    for (const int signal : endingSignals)
        handle(signal, SIG_DFL);
    m_notifier.reset();
    ::close(signalPipe[0]);
    ::close(signalPipe[1]);
    signalPipe[0] = signalPipe[1] = -1;
}

void TerminationSignals::endProcess() const
{
    const int signal = m_received != 0 ? m_received : SIGTERM;
    handle(signal, SIG_DFL);
    ::raise(signal);
    std::_Exit(128 + signal);
}

void TerminationSignals::readSignal()
{
    unsigned char number = 0;
    while (::read(signalPipe[0], &number, 1) == 1) {
        if (m_received != 0)
            continue;
        m_received = number;
        for (const int signal : endingSignals)
            handle(signal, SIG_DFL);
        m_stop.request_stop();
        emit requested(number);
    }
}
