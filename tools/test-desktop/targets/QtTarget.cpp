// A Qt 6 widgets window that desktop tests read from and paste into. It takes
// one JSON command per line on standard input and answers one JSON line on
// standard output, like the GTK target. Widgets: "entry", "password", "text"
// (multi-line), "readonly" (multi-line, read-only).
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QMimeData>
#include <QSocketNotifier>
#include <QTextEdit>
#include <QVBoxLayout>

#include "XEventBarrier.h"


#include <unistd.h>

#include <cstdio>
#include <map>
#include <memory>

namespace {

// Left out of the clipboard answer: the selection's own bookkeeping targets and a Qt-internal
// image format, so only content formats are compared.
const QStringList skippedFormats{"TARGETS", "TIMESTAMP", "MULTIPLE", "SAVE_TARGETS", "application/x-qt-image"};

// The test window: builds the widgets and an edit menu, then reads commands from stdin through a
// socket notifier and answers each on stdout.
class Target : public QMainWindow {
public:
    Target()
    {
        setWindowTitle("Qt target");
        resize(640, 480);
        auto *edit = menuBar()->addMenu("&Edit");
        // Copy and Paste call the slot of that name on whichever widget has focus, so the
        // shortcuts reach line and text edits alike.
        QAction *copy = edit->addAction("&Copy", this, [this] { invokeOnFocus("copy"); });
        copy->setShortcut(QKeySequence::Copy);
        QAction *paste = edit->addAction("&Paste", this, [this] { invokeOnFocus("paste"); });
        paste->setShortcut(QKeySequence::Paste);
        // Kept so the editMenu command can switch both actions together.
        m_editActions = {copy, paste};

        auto *central = new QWidget(this);
        auto *layout = new QVBoxLayout(central);
        auto *entry = new QLineEdit(central);
        auto *password = new QLineEdit(central);
        password->setEchoMode(QLineEdit::Password);
        auto *text = new QTextEdit(central);
        text->setAcceptRichText(false);
        auto *readOnly = new QTextEdit(central);
        readOnly->setReadOnly(true);
        // Tests address the widgets by these keys, which also become their object names.
        m_widgets = {{"entry", entry}, {"password", password}, {"text", text}, {"readonly", readOnly}};
        for (const auto &[name, widget] : m_widgets) {
            widget->setObjectName(name);
            layout->addWidget(widget);
        }
        setCentralWidget(central);

        // winId creates the native window the barrier watches; off X the barrier is null and the
        // clipboard command goes without it.
        m_eventBarrier = XEventBarrier::onWindow(xcb_window_t(winId()));
        m_input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
        connect(m_input, &QSocketNotifier::activated, this, &Target::readCommand);
    }

protected:
    void showEvent(QShowEvent *event) override
    {
        QMainWindow::showEvent(event);
        // The first line a test sees, sent once the window is shown, with this process's id.
        reply({{"ready", true}, {"pid", qint64(getpid())}});
    }

private:
    void invokeOnFocus(const char *method)
    {
        // Does nothing when no widget has focus.
        if (QWidget *focused = QApplication::focusWidget())
            QMetaObject::invokeMethod(focused, method);
    }

    static void reply(const QJsonObject &answer)
    {
        // Compact JSON followed by one newline keeps each answer on a single line.
        std::fputs(QJsonDocument(answer).toJson(QJsonDocument::Compact).constData(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }

    void readCommand()
    {
        char buffer[65536];
        const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
        // End of stdin or a read error quits the application.
        if (count <= 0) {
            m_input->setEnabled(false);
            QApplication::quit();
            return;
        }
        // Commands may arrive split or several per read, so bytes are buffered and only complete
        // lines are handled; a partial line waits for the next read.
        m_pending.append(buffer, count);
        qsizetype end;
        while ((end = m_pending.indexOf('\n')) >= 0) {
            // A line that is not a JSON object gives an empty object, which perform answers as an
            // unknown command.
            const QJsonObject command = QJsonDocument::fromJson(m_pending.left(end)).object();
            m_pending.remove(0, end + 1);
            reply(perform(command));
        }
    }

    QJsonObject perform(const QJsonObject &command)
    {
        const QString action = command["do"].toString();
        // A missing or unknown widget name gives null, so show and value then fall through to the
        // unknown-command answer.
        QWidget *widget = m_widgets.count(command["widget"].toString()) ? m_widgets.at(command["widget"].toString()) : nullptr;
        if (action == "show" && widget) {
            const QString text = command["text"].toString();
            const QString selected = command["select"].toString();
            // Without a selection the cursor goes to the end; with text "hello world" and select
            // "world", start is 6 and five characters are selected.
            const qsizetype start = selected.isEmpty() ? text.size() : text.indexOf(selected);
            // Activating and raising first lets the focus set next land in the active window.
            activateWindow();
            raise();
            widget->setFocus(Qt::OtherFocusReason);
            if (auto *line = qobject_cast<QLineEdit *>(widget)) {
                line->setText(text);
                line->setSelection(int(start), int(selected.size()));
            } else if (auto *edit = qobject_cast<QTextEdit *>(widget)) {
                edit->setPlainText(text);
                QTextCursor cursor = edit->textCursor();
                cursor.setPosition(int(start));
                cursor.setPosition(int(start + selected.size()), QTextCursor::KeepAnchor);
                edit->setTextCursor(cursor);
            }
            return {{"ok", true}};
        }
        if (action == "editMenu") {
            // Disabled actions leave Ctrl+C and Ctrl+V to the widgets' own bindings.
            for (QAction *edit : m_editActions)
                edit->setEnabled(command["enabled"].toBool());
            return {{"ok", true}};
        }
        if (action == "limit") {
            // Only the single-line entry takes a length limit.
            qobject_cast<QLineEdit *>(m_widgets.at("entry"))->setMaxLength(command["length"].toInt());
            return {{"ok", true}};
        }
        if (action == "value" && widget) {
            if (auto *line = qobject_cast<QLineEdit *>(widget))
                return {{"value", line->text()}};
            // Every widget that is not a line edit is one of the text edits.
            return {{"value", qobject_cast<QTextEdit *>(widget)->toPlainText()}};
        }
        if (action == "clipboard") {
            // The question may arrive before the X server's word of the
            // latest owner; Qt would then answer from the old owner's formats.
            if (m_eventBarrier && !m_eventBarrier->pass())
                return {{"error", "the X server's events did not come through"}};
            QJsonObject formats;
            if (const QMimeData *data = QApplication::clipboard()->mimeData()) {
                // Each format's bytes are sent base64-encoded, keyed by MIME type.
                for (const QString &format : data->formats()) {
                    if (!skippedFormats.contains(format))
                        formats[format] = QString::fromLatin1(data->data(format).toBase64());
                }
            }
            return {{"formats", formats}};
        }
        if (action == "setClipboard") {
            auto *data = new QMimeData;
            const QJsonObject formats = command["formats"].toObject();
            for (auto it = formats.begin(); it != formats.end(); ++it)
                data->setData(it.key(), QByteArray::fromBase64(it.value().toString().toLatin1()));
            // The clipboard takes ownership of the mime data.
            QApplication::clipboard()->setMimeData(data);
            return {{"ok", true}};
        }
        if (action == "quit") {
            // Queued, so the answer to quit is written before the event loop ends.
            QMetaObject::invokeMethod(qApp, &QApplication::quit, Qt::QueuedConnection);
            return {{"ok", true}};
        }
        // Also the answer for show or value naming an unknown widget.
        return {{"error", "unknown command " + action}};
    }

    QList<QAction *> m_editActions;
    std::map<QString, QWidget *> m_widgets;
    std::unique_ptr<XEventBarrier> m_eventBarrier;
    QSocketNotifier *m_input = nullptr;
    QByteArray m_pending;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    Target target;
    target.show();
    return app.exec();
}
