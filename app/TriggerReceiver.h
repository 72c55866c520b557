#pragma once

#include "state/Command.h"

#include <QObject>
#include <QString>
#include <QStringList>

// The running Velmora's side of `velmora --trigger`: a call on the session
// bus that starts a workflow the way its hot key does. Desktops that grant no
// global hot keys (Wayland) bind the command in their keyboard settings.
class TriggerReceiver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "local.dovrin.velmora.Trigger")

public:
    // This object's place on the running instance's bus name.
    static const QString objectPath;
    static const QString interfaceName;

    using QObject::QObject;

    // Puts this object on the session bus; false without one.
    bool publish();

    // Runs the triggers held so far, in order, and each later one as it
    // comes. Until then they are held: the workflows need the launched
    // controller, and a press made while Velmora starts should still count.
    void open();

public slots:
    // "read", "replace" or "proofread"; anything else is ignored.
    Q_SCRIPTABLE void Trigger(const QString &action);

signals:
    // read, replace or proofread.
    void commandRequested(Command command);

private:
    void run(const QString &action);

    bool m_open = false;
    QStringList m_held;
};
