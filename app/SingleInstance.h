#pragma once

#include <QObject>

// One Velmora per desktop session: the first instance owns the session-bus
// name local.dovrin.velmora; a later launch asks it to re-open instead of
// starting a second copy.
class SingleInstance : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "local.dovrin.velmora")

public:
    using QObject::QObject;

    // Takes the name. False when another instance holds it; that one was
    // asked to re-open. Without a session bus there is nobody to ask, and
    // the launch goes on.
    bool claim();

public slots:
    // Called over the bus by a second launch.
    Q_SCRIPTABLE void Reopen();

signals:
    void reopenRequested();
};
