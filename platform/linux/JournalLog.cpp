/*
 * Sends log lines straight to the systemd journal, with the priority, a fixed identifier and the
 * caller's category as separate fields, once a one-time check finds the journal's socket.
 */
#include "platform/linux/JournalLog.h"

#include <QFileInfo>

#include <systemd/sd-journal.h>

namespace JournalLog {

bool isAvailable()
{
    // Checked once per process: the static keeps the first answer even if the journal appears
    // later.
    static const bool available = QFileInfo::exists(QStringLiteral("/run/systemd/journal/socket"));
    return available;
}

void send(const char *category, int priority, const QByteArray &message)
{
    sd_journal_send("MESSAGE=%s", message.constData(), "PRIORITY=%i", priority, "SYSLOG_IDENTIFIER=velmora",
                    "VELMORA_SUBSYSTEM=local.dovrin.velmora", "VELMORA_CATEGORY=%s", category, nullptr);
}

} // namespace JournalLog
