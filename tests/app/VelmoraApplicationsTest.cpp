// Velmora in the applications people use, as Debian ships them: browsers,
// LibreOffice Writer, text editors and a terminal, on the X11 test desktop
// with the known-answer model. One table of cases: each row selects a text
// as a person does (keys, a drag, a double or triple click), presses a
// shortcut and says what must follow — the translation in the popup, the
// replaced text in the document or the message of an expected failure, the
// route the selection was read by, and where the popup opened. Every row
// also checks that the user's clipboard is kept and that the application
// keeps the keyboard. Each application starts once for its rows.
#include "tests/app/VelmoraProgram.h"
#include "tests/desktop/DesktopTest.h"
#include "tools/test-desktop/AccessibleTree.h"
#include "tools/test-desktop/OtherXClient.h"
#include "tools/test-desktop/TargetApplication.h"
#include "tools/test-desktop/ToolOutput.h"
#include "tools/test-desktop/VelmoraWindows.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <csignal>
#include <iostream>
#include <map>
#include <memory>

namespace {

const QString english = QStringLiteral("Sounds good");
const QString englishTranslation = QStringLiteral("Звучит хорошо");
const QString russian = QStringLiteral("Давай перенесём встречу на завтра.");
const QString russianTranslation = QStringLiteral("Let's move the meeting to tomorrow.");
// Static text of a page, which takes no paste.
const QString staticRussian = QStringLiteral("Я пока не готов принять решение.");
const QString notEditable = QStringLiteral("В этом месте текст нельзя заменить. Перевод можно скопировать.");
// A word a terminal's double click selects.
const QString word = QStringLiteral("bank");
const QString wordTranslation = QStringLiteral("банк");

// Where the pointer waits while keys select, far from any text: a popup
// there opened at the pointer, not beside the selection.
const QPoint parkedPointer(1150, 950);

enum class Shortcut { read, replace };
enum class Anchor { beside, pointer };

// How the user selects `text`: keys typed in order, a drag across it, or a
// double or triple click on it.
struct Selecting {
    enum class Way { keys, drag, doubleClick, tripleClick };
    Way way;
    QStringList keys;
    QString text;
};

Selecting keys(QStringList combinations, const QString &text)
{
    return {Selecting::Way::keys, std::move(combinations), text};
}
Selecting drag(const QString &text)
{
    return {Selecting::Way::drag, {}, text};
}
Selecting doubleClick(const QString &text)
{
    return {Selecting::Way::doubleClick, {}, text};
}
Selecting tripleClick(const QString &text)
{
    return {Selecting::Way::tripleClick, {}, text};
}

const Selecting firstLine = keys({QStringLiteral("ctrl+home"), QStringLiteral("shift+end")}, english);
const Selecting lastLine = keys({QStringLiteral("ctrl+end"), QStringLiteral("shift+home")}, russian);

struct Row {
    const char *application;
    const char *what;
    Selecting selecting;
    Shortcut shortcut;
    // Read: the translation in the popup. Replace: the text the document
    // shows afterwards. Failure: the message in the popup.
    QString expected;
    bool fails;
    // How the selection was read: primary, accessibility, keyboard or menu;
    // alternatives joined by "|".
    QString route;
    Anchor anchor;
};

// The table. LibreOffice's replacing and more anchors join as they work.
const Row rows[] = {
    {"gedit", "read", firstLine, Shortcut::read, englishTranslation, false, "primary", Anchor::beside},
    {"gedit", "replace", lastLine, Shortcut::replace, russianTranslation, false, "primary", Anchor::beside},
    {"mousepad", "read a drag", drag(english), Shortcut::read, englishTranslation, false, "primary", Anchor::beside},
    {"mousepad", "replace", lastLine, Shortcut::replace, russianTranslation, false, "primary", Anchor::beside},
    // GTK 4.8 gives accessibility no text view's text or bounds.
    {"gnome-text-editor", "read", firstLine, Shortcut::read, englishTranslation, false, "primary", Anchor::pointer},
    {"gnome-text-editor", "replace", lastLine, Shortcut::replace, russianTranslation, false, "primary",
     Anchor::pointer},
    // Kate takes the primary selection only for selections of the pointer,
    // and its focused accessible is a container that takes no input. Its
    // menus are large: on a loaded machine the search for Copy can run out
    // of time, and the keys copy.
    {"kate", "read", firstLine, Shortcut::read, englishTranslation, false, "menu|keyboard", Anchor::pointer},
    {"kate", "replace", lastLine, Shortcut::replace, notEditable, true, "menu|keyboard", Anchor::pointer},
    // Firefox takes the primary selection a while after some selections of
    // the pointer; the copy reads then.
    {"firefox", "read a drag across static text", drag(english), Shortcut::read, englishTranslation, false,
     "primary|keyboard", Anchor::pointer},
    {"firefox", "replace in a field selected by a triple click", tripleClick(russian), Shortcut::replace,
     russianTranslation, false, "primary|keyboard", Anchor::beside},
    {"firefox", "replace static text", drag(staticRussian), Shortcut::replace, notEditable, true, "primary",
     Anchor::pointer},
    {"chromium", "read a drag across static text", drag(english), Shortcut::read, englishTranslation, false,
     "primary", Anchor::pointer},
    {"chromium", "replace in a field selected by a triple click", tripleClick(russian), Shortcut::replace,
     russianTranslation, false, "primary", Anchor::beside},
    {"chromium", "replace static text", drag(staticRussian), Shortcut::replace, notEditable, true, "primary",
     Anchor::pointer},
    {"libreoffice", "read", firstLine, Shortcut::read, englishTranslation, false, "primary", Anchor::beside},
    // A terminal: the running command must survive every shortcut.
    {"xterm", "read a double click while a command runs", doubleClick(word), Shortcut::read, wordTranslation, false,
     "primary", Anchor::pointer},
    {"xterm", "replace", doubleClick(word), Shortcut::replace, notEditable, true, "primary", Anchor::pointer},
};

// The user's clipboard in two formats, owned by another application.
const ClipboardItem usersClipboard{
    {QStringLiteral("text/plain"), QByteArrayLiteral("mine")},
    {QStringLiteral("text/html"), QByteArrayLiteral("<b>mine</b>")},
};

// Whether `process` is `ancestor` or was started by it.
bool descendsFrom(qint64 process, qint64 ancestor)
{
    for (int step = 0; step < 64 && process > 1; ++step) {
        if (process == ancestor)
            return true;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(process));
        if (!stat.open(QIODevice::ReadOnly))
            return false;
        // "pid (name) state ppid …": the name may hold spaces and brackets.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() < 2)
            return false;
        process = fields[1].toLongLong();
    }
    return false;
}

// A process that `parent` started and that runs `program`; 0 when none does.
qint64 childRunning(qint64 parent, const QString &program)
{
    for (const QFileInfo &entry : QDir(QStringLiteral("/proc")).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 process = entry.fileName().toLongLong(&number);
        if (!number)
            continue;
        QFile stat(entry.filePath() + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const QByteArray name = line.mid(line.indexOf('(') + 1, line.lastIndexOf(')') - line.indexOf('(') - 1);
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() >= 2 && fields[1].toLongLong() == parent && name == program.toUtf8())
            return process;
    }
    return 0;
}

QString documentsText()
{
    return english + u'\n' + russian;
}

// A page with the same texts: static paragraphs and a text field.
QString page()
{
    return QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Velmora</title>"
                          "<style>body{font:20px sans-serif;margin:40px}</style></head><body>"
                          "<p>%1</p><p><input size=\"40\" value=\"%2\"></p><p>%3</p></body></html>")
        .arg(english, russian, staticRussian);
}

// The two lines as a flat OpenDocument text, which Writer opens without
// asking how.
QString flatDocument()
{
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
               "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" office:version=\"1.3\" "
               "office:mimetype=\"application/vnd.oasis.opendocument.text\">"
               "<office:body><office:text><text:p>%1</text:p><text:p>%2</text:p></office:text></office:body>"
               "</office:document>\n")
        .arg(english, russian);
}

void writeFile(const QString &path, const QString &text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(text.toUtf8());
}

// What an application needs to start as a new user's would, with its own
// profile in `folder` and nothing that reaches beyond this machine.
struct Launch {
    QString program;
    QStringList arguments;
    std::map<QString, QString> variables = {};
    // Where the document is saved to, for an application whose accessibility
    // does not give its text.
    QString savedFile = {};
};

void prepareFirefoxProfile(const QString &profile)
{
    const QStringList preferences{
        "browser.shell.checkDefaultBrowser\", false",
        "browser.aboutwelcome.enabled\", false",
        "browser.startup.homepage_override.mstone\", \"ignore\"",
        "startup.homepage_welcome_url\", \"\"",
        "datareporting.policy.dataSubmissionEnabled\", false",
        "datareporting.policy.dataSubmissionPolicyBypassNotification\", true",
        "toolkit.telemetry.reportingpolicy.firstRun\", false",
        "app.normandy.enabled\", false",
        "app.update.auto\", false",
        "browser.safebrowsing.malware.enabled\", false",
        "browser.safebrowsing.phishing.enabled\", false",
        "extensions.update.enabled\", false",
        "network.captive-portal-service.enabled\", false",
        "network.connectivity-service.enabled\", false",
        "browser.newtabpage.enabled\", false",
        "browser.tabs.warnOnClose\", false",
    };
    QString userJs;
    for (const QString &preference : preferences)
        userJs += QStringLiteral("user_pref(\"%1);\n").arg(preference);
    writeFile(profile + QStringLiteral("/user.js"), userJs);
}

void prepareLibreOfficeProfile(const QString &profile)
{
    writeFile(profile + QStringLiteral("/user/registrymodifications.xcu"),
              QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" "
                             "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
                             "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
                             "<item oor:path=\"/org.openoffice.Office.Common/Misc\">"
                             "<prop oor:name=\"ShowTipOfTheDay\" oor:op=\"fuse\"><value>false</value></prop></item>\n"
                             "<item oor:path=\"/org.openoffice.Office.Common/Misc\">"
                             "<prop oor:name=\"FirstRun\" oor:op=\"fuse\"><value>false</value></prop></item>\n"
                             "</oor:items>\n"));
}

// Starts the application with the texts of the table in a document or page
// of its own under `folder`.
std::optional<Launch> launchOf(const QString &application, const QString &folder)
{
    const QString text = folder + QStringLiteral("/doc.txt");
    writeFile(text, documentsText());
    if (application == QStringLiteral("gedit"))
        return Launch{QStringLiteral("gedit"), {QStringLiteral("--new-window"), text}, {}};
    if (application == QStringLiteral("mousepad"))
        return Launch{QStringLiteral("mousepad"), {text}, {}};
    if (application == QStringLiteral("gnome-text-editor"))
        // GTK 4.8 gives no text view's text to accessibility.
        return Launch{QStringLiteral("gnome-text-editor"), {QStringLiteral("--standalone"), text}, {}, text};
    if (application == QStringLiteral("kate"))
        return Launch{QStringLiteral("kate"), {QStringLiteral("--new"), text}, {}};
    const QString html = folder + QStringLiteral("/page.html");
    writeFile(html, page());
    const QString url = QUrl::fromLocalFile(html).toString();
    if (application == QStringLiteral("firefox")) {
        const QString profile = folder + QStringLiteral("/firefox");
        prepareFirefoxProfile(profile);
        return Launch{QStringLiteral("firefox-esr"),
                      {QStringLiteral("--no-remote"), QStringLiteral("--profile"), profile, url},
                      {{QStringLiteral("MOZ_ENABLE_WAYLAND"), QStringLiteral("0")}}};
    }
    if (application == QStringLiteral("chromium"))
        // As root Chromium runs only without its sandbox; the rest keeps it
        // from reaching beyond this machine.
        return Launch{QStringLiteral("chromium"),
                      {QStringLiteral("--no-sandbox"), QStringLiteral("--disable-gpu"), QStringLiteral("--no-first-run"),
                       QStringLiteral("--disable-background-networking"), QStringLiteral("--disable-component-update"),
                       QStringLiteral("--disable-sync"), QStringLiteral("--disable-quic"),
                       QStringLiteral("--no-default-browser-check"), QStringLiteral("--password-store=basic"),
                       // Chromium builds a page's accessibility only when a
                       // screen reader's desktop asks; the test finds the
                       // texts through it.
                       QStringLiteral("--force-renderer-accessibility"),
                       QStringLiteral("--user-data-dir=") + folder + QStringLiteral("/chromium"), url},
                      {}};
    if (application == QStringLiteral("libreoffice")) {
        const QString profile = folder + QStringLiteral("/libreoffice");
        prepareLibreOfficeProfile(profile);
        const QString document = folder + QStringLiteral("/doc.fodt");
        writeFile(document, flatDocument());
        return Launch{QStringLiteral("soffice"),
                      {QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile).toString(),
                       QStringLiteral("--norestore"), QStringLiteral("--nologo"), QStringLiteral("--writer"), document},
                      {{QStringLiteral("SAL_USE_VCLPLUGIN"), QStringLiteral("gtk3")}}};
    }
    if (application == QStringLiteral("xterm"))
        // The command keeps running while Velmora reads and refuses to paste.
        return Launch{QStringLiteral("xterm"),
                      {QStringLiteral("-geometry"), QStringLiteral("60x10+40+40"), QStringLiteral("-e"),
                       QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                       QStringLiteral("echo %1; exec sleep 300").arg(word)},
                      {}};
    return std::nullopt;
}

class VelmoraInApplications : public DesktopTest, protected VelmoraProgram {
protected:
    void SetUp() override
    {
        DesktopTest::SetUp();
        if (IsSkipped())
            return;
        installModel();
    }

    // The frontmost application's process when it is `application`'s or one
    // it started; none otherwise.
    std::optional<qint64> frontmostOf(const QProcess &application)
    {
        const std::optional<RunningApplication> front = platform().workspace.frontmostApplication();
        if (front && descendsFrom(front->processId, application.processId()))
            return front->processId;
        return std::nullopt;
    }

    // Starts the application and waits until its window is in front and
    // shows the texts; their accessibility must be up too, or nothing could
    // say where the texts are.
    bool start(QProcess &process, const Launch &launch, const QString &home, qint64 &windowProcess)
    {
        // A new user's: settings, sessions and caches of earlier runs stay
        // out, settings through GSettings included.
        QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
        variables.insert(QStringLiteral("HOME"), home);
        variables.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        variables.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
        variables.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
        variables.insert(QStringLiteral("XDG_STATE_HOME"), home + QStringLiteral("/.local/state"));
        variables.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
        QDir().mkpath(home);
        for (const auto &[name, value] : launch.variables)
            variables.insert(name, value);
        process.setProcessEnvironment(variables);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.setStandardOutputFile(QProcess::nullDevice());
        process.start(launch.program, launch.arguments);
        if (!process.waitForStarted(30000))
            return false;
        // Slow on a loaded machine: a browser or an office suite starting
        // from nothing takes a while.
        return waitUntil(
            [&] {
                const std::optional<qint64> front = frontmostOf(process);
                if (front)
                    windowProcess = *front;
                return front.has_value();
            },
            120000);
    }

    // Makes the selection as the user would and tells where the selected
    // text is (when accessibility or the terminal's layout says) and where
    // the pointer was left; false when the text cannot be found on screen.
    bool select(const Selecting &selecting, qint64 application, QRect &selected, QPoint &pointer)
    {
        std::optional<QRect> where;
        if (application == m_terminal)
            // A terminal shows its text to nobody but the eye: the first
            // line, in the top-left corner of the window.
            where = terminalFirstWord();
        else
            waitUntil([&] { return (where = AccessibleTree::textExtents(application, selecting.text)).has_value(); },
                      selecting.way == Selecting::Way::keys ? 5000 : 30000);
        if (where)
            selected = *where;
        if (selecting.way == Selecting::Way::keys) {
            pointer = parkedPointer;
            OtherXClient::move(pointer);
            for (const QString &combination : selecting.keys)
                OtherXClient::type(combination);
        } else {
            if (!where)
                return false;
            const int middle = where->center().y();
            pointer = selecting.way == Selecting::Way::drag ? QPoint(where->right() + 12, middle) : where->center();
            if (selecting.way == Selecting::Way::drag)
                OtherXClient::drag(QPoint(where->left() + 1, middle), pointer);
            else
                OtherXClient::clicks(pointer, selecting.way == Selecting::Way::doubleClick ? 2 : 3);
        }
        // A person takes a moment before the shortcut; some applications
        // publish their selection only then.
        waitUntil([] { return false; }, 300);
        return true;
    }

    std::optional<QRect> terminalFirstWord()
    {
        const QString active = toolOutput(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_ACTIVE_WINDOW")})
                                   .section(QStringLiteral("# "), 1)
                                   .trimmed();
        const QString info = toolOutput(QStringLiteral("xwininfo"), {QStringLiteral("-id"), active});
        static const QRegularExpression corner(QStringLiteral("Absolute upper-left X:\\s+(-?\\d+)[\\s\\S]*Absolute "
                                                              "upper-left Y:\\s+(-?\\d+)"));
        const QRegularExpressionMatch match = corner.match(info);
        if (!match.hasMatch())
            return std::nullopt;
        // xterm's default font draws 6 × 13 cells inside a border of 2.
        return QRect(match.captured(1).toInt() + 2, match.captured(2).toInt() + 2, 6 * int(word.size()), 13);
    }

    // Whether the document shows `text`: through accessibility, or else in
    // the file it is saved to, as the user saves it.
    bool documentShows(const QString &text, const QString &savedFile)
    {
        if (savedFile.isEmpty())
            return waitUntil([&] { return AccessibleTree::showsText(m_application, text); }, 20000);
        OtherXClient::type(QStringLiteral("ctrl+s"));
        return waitUntil(
            [&] {
                QFile file(savedFile);
                return file.open(QIODevice::ReadOnly) && QString::fromUtf8(file.readAll()).contains(text);
            },
            20000);
    }

    // Velmora's popup: its largest window on screen.
    std::optional<QRect> popupGeometry()
    {
        std::optional<QRect> largest;
        for (const VelmoraWindow &window : velmoraWindows()) {
            const QString state = toolOutput(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window.id});
            if (!state.contains(QStringLiteral("IsViewable")))
                continue;
            if (!largest || window.geometry.width() * window.geometry.height() > largest->width() * largest->height())
                largest = window.geometry;
        }
        return largest;
    }

    // The route of the first read in the log since `from`.
    QString routeSince(qsizetype from) const
    {
        static const QRegularExpression route(QStringLiteral("selection_(?:read|copied) route=(\\w+)"));
        const QRegularExpressionMatch match = route.match(QString::fromUtf8(velmoraLog.mid(from)));
        return match.hasMatch() ? match.captured(1) : QString();
    }

    qint64 m_terminal = 0;
    qint64 m_application = 0;
};

// Where the popup opened: beside the selection, its top-left corner 10 right
// of the selection's left edge and a little below its bottom edge (16, more
// where the application reports a taller line); anywhere else is the
// pointer's place (10 right, 6 below, moved into the screen).
Anchor anchorOf(QRect popup, QRect selected)
{
    if (!selected.isNull() && std::abs(popup.left() - (selected.left() + 10)) <= 16 &&
        popup.top() > selected.bottom() && popup.top() <= selected.bottom() + 60)
        return Anchor::beside;
    return Anchor::pointer;
}

const char *nameOf(Anchor anchor)
{
    return anchor == Anchor::beside ? "beside the selection" : "at the pointer";
}

TEST_F(VelmoraInApplications, ReadAndReplaceInEachApplication)
{
    TargetApplication owner(TargetApplication::Toolkit::qt);
    owner.setClipboard(usersClipboard);
    ASSERT_NO_FATAL_FAILURE(launch(environment()));

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());

    QString current;
    std::unique_ptr<QProcess> application;
    qint64 windowProcess = 0;
    bool started = false;
    qint64 sleeping = 0;
    QString savedFile;
    std::vector<std::string> matrix;
    for (const Row &row : rows) {
        const std::string name = std::string(row.application) + ": " + row.what;
        SCOPED_TRACE(name);
        if (current != QLatin1String(row.application)) {
            if (application) {
                application->terminate();
                if (!application->waitForFinished(10000))
                    application->kill();
                application->waitForFinished(5000);
            }
            current = QLatin1String(row.application);
            const std::optional<Launch> launch = launchOf(current, folder.filePath(current));
            ASSERT_TRUE(launch) << name;
            if (QStandardPaths::findExecutable(launch->program).isEmpty()) {
                ADD_FAILURE() << launch->program.toStdString() << " is not installed (scripts/install-deps)";
                application.reset();
                started = false;
                continue;
            }
            savedFile = launch->savedFile;
            application = std::make_unique<QProcess>();
            QElapsedTimer starting;
            starting.start();
            started = start(*application, *launch, folder.filePath(current + QStringLiteral("/home")), windowProcess);
            EXPECT_TRUE(started) << name << ": its window never came to the front";
            m_application = windowProcess;
            m_terminal = current == QStringLiteral("xterm") ? windowProcess : 0;
            sleeping = m_terminal ? childRunning(m_terminal, QStringLiteral("sleep")) : 0;
            if (m_terminal) {
                EXPECT_NE(sleeping, 0) << name << ": the command in the terminal is not running";
            }
            std::cerr << row.application << " started in " << starting.elapsed() << " ms" << std::endl;
            // The texts are drawn and their accessibility is up.
            if (started && !m_terminal && savedFile.isEmpty()) {
                EXPECT_TRUE(waitUntil([&] { return AccessibleTree::showsText(windowProcess, english); }, 60000))
                    << name << ": the texts never showed";
            } else if (started) {
                waitUntil([] { return false; }, 3000); // nothing tells when they are drawn
            }
        }
        if (!started)
            continue;

        QRect selected;
        QPoint pointer;
        if (!waitUntilFrontmost(windowProcess) || !select(row.selecting, windowProcess, selected, pointer)) {
            ADD_FAILURE() << name << ": the application is not in front or the text is not on screen";
            continue;
        }
        const qsizetype logFrom = velmoraLog.size();
        QElapsedTimer pressed;
        pressed.start();
        OtherXClient::type(row.shortcut == Shortcut::read ? QStringLiteral("alt+t") : QStringLiteral("alt+shift+t"));

        // The row's end as Velmora logs it, then what the user sees.
        const QStringList ends = row.shortcut == Shortcut::read
                                     ? QStringList{QStringLiteral("selection_read characters="),
                                                   QStringLiteral("workflow_failed")}
                                     : QStringList{QStringLiteral("replacement_completed"),
                                                   QStringLiteral("replacement_failed"), QStringLiteral("workflow_failed")};
        EXPECT_TRUE(waitUntil(
            [&] {
                const QString logged = QString::fromUtf8(velmoraLog.mid(logFrom));
                return std::any_of(ends.begin(), ends.end(), [&](const QString &end) { return logged.contains(end); });
            },
            90000))
            << name << ": Velmora never finished";
        if (row.fails || row.shortcut == Shortcut::read) {
            EXPECT_TRUE(popupShows(row.expected, 60000)) << name << "\n" << screen();
        } else {
            EXPECT_TRUE(documentShows(row.expected, savedFile))
                << name << ": the document does not show " << row.expected.toStdString();
        }
        const qint64 done = pressed.elapsed();

        const QString route = routeSince(logFrom);
        EXPECT_TRUE(row.route.split(u'|').contains(route))
            << name << ": read by " << route.toStdString() << ", not " << row.route.toStdString();
        if (row.shortcut == Shortcut::read || row.fails) {
            const std::optional<QRect> popup = popupGeometry();
            EXPECT_TRUE(popup) << name << ": no popup on screen";
            if (popup) {
                EXPECT_EQ(nameOf(anchorOf(*popup, selected)), std::string(nameOf(row.anchor)))
                    << name << ": popup at " << popup->x() << "," << popup->y() << ", selection at " << selected.x()
                    << "," << selected.y() << "+" << selected.height() << ", pointer at " << pointer.x() << ","
                    << pointer.y();
            }
        }
        EXPECT_TRUE(waitUntil([&] {
            const ClipboardItem now = owner.clipboard();
            return std::all_of(usersClipboard.begin(), usersClipboard.end(), [&](const auto &format) {
                return now.contains(format.first) && now.at(format.first) == format.second;
            });
        })) << name << ": the user's clipboard is not back in both formats";
        EXPECT_TRUE(frontmostOf(*application)) << name << ": the application lost the keyboard";
        if (row.shortcut == Shortcut::replace && !row.fails) {
            // The next key the user types reaches the document.
            OtherXClient::type(QStringLiteral("shift+1"));
            EXPECT_TRUE(documentShows(row.expected + QStringLiteral("!"), savedFile))
                << name << ": a key typed after the replacement went elsewhere";
        }
        // No key that signals reached the command running in the terminal.
        if (sleeping) {
            EXPECT_EQ(::kill(pid_t(sleeping), 0), 0) << name << ": the command in the terminal was stopped";
        }
        matrix.push_back(name + " | " + route.toStdString() + " | " + std::to_string(done) + " ms");
        OtherXClient::type(QStringLiteral("escape"));
        waitUntil([&] { return !popupGeometry(); }, 5000);
    }
    if (application) {
        application->terminate();
        if (!application->waitForFinished(10000))
            application->kill();
        application->waitForFinished(5000);
    }
    for (const std::string &line : matrix)
        std::cerr << "matrix: " << line << std::endl;
    EXPECT_EQ(velmora.state(), QProcess::Running) << "Velmora ended on the way";
}

} // namespace
