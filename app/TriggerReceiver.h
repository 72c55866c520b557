#pragma once

#include "state/Command.h"

#include <QDBusContext>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <optional>
#include <vector>

// The running Velmora's side of `velmora --trigger`: a call on the session
// bus that starts a workflow the way its hot key does. Desktops that grant no
// global hot keys (Wayland) bind the command in their keyboard settings.
// Any process of the user can call it, so it takes only its three words, and
// a flood of calls starts few workflows and leaves the event loop free for
// the hot keys.
class TriggerReceiver : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "local.dovrin.velmora.Trigger")

public:
    // This object's place on the running instance's bus name.
    static const QString objectPath;
    static const QString interfaceName;
    // Triggers closer together than this run as one: the latest.
    static constexpr int spacingMs = 100;
    // The most triggers held while Velmora starts; older ones are dropped.
    static constexpr qsizetype mostHeld = 3;

    explicit TriggerReceiver(QObject *parent = nullptr);

    // Puts this object on the session bus; false without one.
    bool publish();

    // Runs the triggers held so far, in order, and each later one as it
    // comes. Until then they are held: the workflows need the launched
    // controller, and a press made while Velmora starts should still count.
    void open();

public slots:
    // "read", "replace" or "proofread"; anything else is answered with an
    // InvalidArgs error and ignored.
    Q_SCRIPTABLE void Trigger(const QString &action);

signals:
    // read, replace or proofread.
    void commandRequested(Command command);

private:
    void runWaiting();

    bool m_open = false;
    std::vector<Command> m_held;
    // The latest trigger that came while the last one was less than
    // spacingMs ago.
    std::optional<Command> m_waiting;
    QTimer m_spacing;
};
