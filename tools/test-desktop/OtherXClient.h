#pragma once

#include <QPoint>
#include <QProcess>
#include <QString>

// Another X client on the test desktop (targets/XClient.c). Combinations are
// written like "alt+shift+t".
class OtherXClient {
public:
    // Presses and releases the combination through XTest, as a user would.
    static void type(const QString &combination);
    // The same with the key held down for a while, so the server repeats it.
    static void hold(const QString &combination, int milliseconds);
    // Moves the pointer to the point of the screen and clicks, through XTest.
    static void click(QPoint point, Qt::MouseButton button = Qt::LeftButton);
    // The same, returning only once the server has handled the click, without
    // running this process's event loop, so the events stay queued here.
    static void clickUnseen(QPoint point);
    // Clicks the left button `count` times in quick succession, as a double
    // or triple click.
    static void clicks(QPoint point, int count);
    // Presses the left button at `from`, moves to `to` in steps and lets go.
    static void drag(QPoint from, QPoint to);
    static void move(QPoint point);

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
