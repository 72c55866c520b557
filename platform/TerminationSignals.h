#pragma once

#include <QObject>
#include <QSocketNotifier>

#include <memory>
#include <stop_token>

// SIGTERM, SIGINT and SIGHUP (logging out, `kill`, Ctrl+C, a closed terminal)
// turned into a stop request on the main thread, so that running work — a
// model transfer, the user's clipboard — ends the orderly way before the
// process does. The first signal requests the stop; a second one ends the
// process at once, as without this object.
// One instance at a time; its destruction restores the default handling.
class TerminationSignals : public QObject {
    Q_OBJECT

public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

    std::stop_token stopToken() const { return m_stop.get_token(); }
    // The signal that requested the stop; 0 while none has.
    int received() const { return m_received; }
    // Ends the process the way the received signal would have by default,
    // so the parent sees it terminated by that signal.
    [[noreturn]] void endProcess() const;

signals:
    void requested(int signal);

private:
    void readSignal();

    std::unique_ptr<QSocketNotifier> m_notifier;
    std::stop_source m_stop;
    int m_received = 0;
};
