#pragma once

#include "platform/Clipboard.h"

#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>
#include <ostream>

// A real application on the test desktop (the GTK 3, GTK 4 or Qt 6 target
// window), driven through its standard input: it fills and focuses its
// widgets and reports what it shows and what it sees on the clipboard.
// Widgets: "entry", "password", "text" (multi-line), "readonly". The GTK 4
// one only shows, limits and reports its widgets' text.
class TargetApplication {
public:
    enum class Toolkit { gtk, gtk4, qt };

    // Starts the application and waits until its window is shown; a failure
    // to start throws std::runtime_error.
    explicit TargetApplication(Toolkit toolkit);
    ~TargetApplication();

    static const char *name(Toolkit toolkit)
    {
        switch (toolkit) {
        case Toolkit::gtk:
            return "GTK";
        case Toolkit::gtk4:
            return "GTK4";
        case Toolkit::qt:
            return "Qt";
        }
        return "";
    }

    qint64 processId() const { return m_processId; }
    // Fills the widget, focuses it and selects the first occurrence of
    // `selected` (none: the caret at the end).
    void show(const QString &widget, const QString &text, const QString &selected = {});
    QString value(const QString &widget);
    // The keys the window received since the last call (GTK names, "Escape");
    // the GTK target only, as is focus().
    QStringList receivedKeys();
    // The widget with the keyboard focus, and whether the window is active.
    struct Focus {
        QString widget;
        bool active = false;
    };
    Focus focus();
    // Enables or disables the Copy and Paste items of the Edit menu.
    void setEditMenuEnabled(bool enabled);
    // The entry takes at most this many characters from now on, as fields
    // for codes or names do; a longer edit is cut short.
    void limitLength(int characters);
    // The clipboard as this other client receives it, format by format.
    ClipboardItem clipboard();
    // Makes this application the clipboard's owner with these formats.
    void setClipboard(const ClipboardItem &formats);

private:
    // Sends one command and runs the event loop until its answer arrives, so
    // this process can serve clipboard requests meanwhile.
    QJsonObject request(const QJsonObject &command);
    QJsonObject readAnswer(int timeoutMs);

    QProcess m_process;
    QByteArray m_output;
    qint64 m_processId = 0;
};

// Test names and messages show the toolkit's name.
inline void PrintTo(TargetApplication::Toolkit toolkit, std::ostream *out)
{
    *out << TargetApplication::name(toolkit);
}
