#pragma once

#include <QProcess>
#include <QString>

// Another X client on the test desktop (targets/XClient.c). Combinations are
// written like "alt+shift+t".
class OtherXClient {
public:
    // Presses and releases the combination through XTest, as a user would.
    static void type(const QString &combination);

    // Holds a grab of the combination, as an application owning that global
    // shortcut does, until destroyed.
    explicit OtherXClient(const QString &grabbedCombination);
    ~OtherXClient();
    // Whether the server gave this client the grab.
    bool holdsGrab() const { return m_holdsGrab; }

private:
    QProcess m_process;
    bool m_holdsGrab = false;
};
