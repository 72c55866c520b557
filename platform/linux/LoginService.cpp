/*
 * Turns launch at login on and off through a desktop entry in the user's autostart folder.
 * isEnabled counts the entry as off when it is missing, cannot be opened, or says Hidden=true in
 * its [Desktop Entry] group. setEnabled removes the file, or creates the folder and writes
 * desktopEntry's text atomically, and reports each failure as an Error. desktopEntry passes the
 * executable path through execArgument, so the path survives as one Exec argument.
 */
#include "platform/LoginService.h"

#include "platform/AtomicWrite.h"
#include "platform/FileError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTextStream>

#include <cstring>

namespace LoginService {

namespace {

// One argument of an Exec key: always quoted, with the characters that stay
// special inside quotes escaped and "%" doubled so no field code can appear.
// The key's value is a string, whose own escaping doubles each backslash
// again.
QString execArgument(const QString &argument)
{
    // Two passes: first quoting for the Exec argument, then the key-value escaping on top. For
    // a"b%c the first pass gives "a\"b%%c" and the second gives "a\\"b%%c".
    QString quoted = QStringLiteral("\"");
    for (QChar character : argument) {
        if (character == u'"' || character == u'`' || character == u'$' || character == u'\\')
            quoted.append(QLatin1Char('\\'));
        if (character == u'%')
            quoted.append(QLatin1Char('%'));
        quoted.append(character);
    }
    quoted.append(QLatin1Char('"'));

    QString value;
    for (QChar character : quoted) {
        switch (character.unicode()) {
        // Newline, tab and carriage return become escape sequences, so the value stays on one line
        // of the entry.
        case u'\\': value.append(QLatin1String("\\\\")); break;
        case u'\n': value.append(QLatin1String("\\n")); break;
        case u'\t': value.append(QLatin1String("\\t")); break;
        case u'\r': value.append(QLatin1String("\\r")); break;
        default: value.append(character);
        }
    }
    return value;
}

// Returns at the first Hidden=true in the [Desktop Entry] group. Keys in other groups and comment
// lines are ignored, a line whose "=" is at position 0 has no key, and only the exact lower-case
// "true" counts.
bool saysHidden(QFile &file)
{
    QTextStream in(&file);
    bool inMainGroup = false;
    QString line;
    while (in.readLineInto(&line)) {
        line = line.trimmed();
        // Every group header resets the flag, so a later group ends the main one.
        if (line.startsWith(QLatin1Char('[')))
            inMainGroup = line == QLatin1String("[Desktop Entry]");
        else if (inMainGroup && !line.startsWith(QLatin1Char('#'))) {
            const qsizetype equals = line.indexOf(QLatin1Char('='));
            if (equals > 0 && line.left(equals).trimmed() == QLatin1String("Hidden")
                && line.mid(equals + 1).trimmed() == QLatin1String("true"))
                return true;
        }
    }
    return false;
}

} // namespace

QString entryPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/autostart/velmora.desktop");
}

bool isEnabled()
{
    QFile file(entryPath());
    // A missing path, a path that is not a file, or a file that cannot be opened all read as off.
    if (!QFileInfo(file).isFile() || !file.open(QIODevice::ReadOnly))
        return false;
    return !saysHidden(file);
}

void setEnabled(bool enabled)
{
    // Nothing happens when the state already matches. So disabling leaves a Hidden entry in place,
    // and enabling over one writes a fresh entry.
    if (enabled == isEnabled())
        return;
    const QString path = entryPath();
    if (!enabled) {
        QFile file(path);
        // A failed removal reports the path and Qt's error text.
        if (!file.remove())
            throw Error(QStringLiteral("cannot remove %1: %2").arg(path, file.errorString()).toStdString());
        return;
    }
    const QString executable = QCoreApplication::applicationFilePath();
    if (executable.isEmpty())
        throw Error("the application's executable is unknown");
    const QString folder = QFileInfo(path).absolutePath();
    // mkpath also creates missing parents, and succeeds when the folder already exists.
    if (!QDir().mkpath(folder))
        throw Error(QStringLiteral("cannot create %1").arg(folder).toStdString());
    try {
        // writeAtomically reports failure as a FileError; its errno is turned into text for the
        // Error.
        writeAtomically(path, desktopEntry(executable).toUtf8());
    } catch (const FileError &error) {
        throw Error(QStringLiteral("cannot write %1: %2")
                        .arg(path, QString::fromLocal8Bit(std::strerror(error.errorNumber())))
                        .toStdString());
    }
}

QString desktopEntry(const QString &executable)
{
    // arg substitutes the escaped argument once and does not rescan it, so the path's doubled "%"
    // signs stay as written.
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Velmora\n"
                          "Exec=%1\n"
                          "Icon=local.dovrin.velmora\n"
                          "Terminal=false\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(execArgument(executable));
}

} // namespace LoginService
