#pragma once

#include <QByteArray>

// The systemd journal, where Velmora's log lines go on Linux.
namespace JournalLog {

// Whether the session has a journal to write to.
bool isAvailable();

// One line with its syslog priority and its category as a field of its own.
void send(const char *category, int priority, const QByteArray &message);

} // namespace JournalLog
