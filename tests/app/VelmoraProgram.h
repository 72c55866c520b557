#pragma once

#include "tools/test-desktop/VelmoraHome.h"

#include <QJsonArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <string>

// The velmora program as the desktop tests run it, on X11 and on Wayland: a
// home of its own with the known-answer model and a returning user's
// settings, and what its windows show, read through the accessibility bus.
// A base of the test fixtures beside their desktop's own.
class VelmoraProgram {
protected:
    ~VelmoraProgram();

    // Installs the model into the home; skips the test when the real
    // tokenizer is missing (the caller checks IsSkipped()).
    void installModel();
    // The same in a Wayland session; skips the test without a Wayland test
    // desktop too.
    void installModelOnWayland();
    // Starts velmora with these variables, as a rule environment(), and
    // waits until its log (shown here too) says it has launched.
    void launch(const QProcessEnvironment &variables);

    QString dataHome() const { return VelmoraHome::dataHome(home.path()); }
    QProcessEnvironment environment() const;

    bool popupShows(const QString &text, int timeoutMs = 60000) const;
    // Presses the control named `name` in one of velmora's windows.
    bool press(const QString &name) const;
    QJsonArray savedEntries() const;
    // The text of every object on velmora's screens, for failure messages.
    std::string screen() const;

    QTemporaryDir home;
    QProcess velmora;
    QByteArray velmoraLog;
};
