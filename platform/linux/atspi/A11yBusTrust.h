#pragma once

#include "platform/AccessibilityTrust.h"

#include <QObject>

class Keyboard;
class QDBusMessage;

// Trust on a Linux desktop: the session's accessibility bus answers, it is
// switched on (org.a11y.Status.IsEnabled), and synthetic input is possible
// where the session reaches other applications with it.
//
// The session bus is shared with every process of the user, and a flood or
// a huge message on it delays every answer: apart from the first answer at
// start, the main thread never waits for the bus. isTrusted() gives the last
// answer and asks again in the background.
class A11yBusTrust final : public QObject, public AccessibilityTrust {
public:
    // No keyboard: other applications are read and edited through
    // accessibility alone.
    explicit A11yBusTrust(const Keyboard *syntheticInput);

    bool isTrusted() const override;
    // Switches accessibility on in the background; answers as isTrusted(),
    // and the switch shows in the answers that follow.
    bool requestTrust() override;
    void openSettings() override;

private:
    // Asks the bus again unless a question is out; `again` asks once more
    // after the one that is out.
    void ask(bool again = false) const;
    void askWhetherTheBusAnswers() const;
    // A reply that came too late says nothing about the desktop: the last
    // answer stands.
    void conclude(const QDBusMessage &reply, bool trusted) const;

    const Keyboard *m_syntheticInput;
    mutable bool m_busTrusted = false;
    mutable bool m_asking = false;
    mutable bool m_askAgain = false;
};
