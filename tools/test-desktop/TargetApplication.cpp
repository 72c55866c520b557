/*
 * Runs a target application as a child process and talks to it line by line: each command is one
 * compact JSON object written to its standard input, and each answer is one JSON line on its
 * standard output. readAnswer gathers output in m_output and runs a local event loop until a whole
 * line is there, the process ends or the deadline passes, and it keeps any later lines for the
 * next answer. request turns an empty answer, or one with an "error" key, into std::runtime_error.
 * The constructor needs a first answer with "ready" true and keeps the "pid" it reports.
 */
#include "tools/test-desktop/TargetApplication.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>

#include <stdexcept>

TargetApplication::TargetApplication(Toolkit toolkit)
{
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    switch (toolkit) {
    case Toolkit::gtk:
        // The GTK targets are scripts run by /usr/bin/python3; the Qt target is run directly.
        m_process.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(VELMORA_GTK_TARGET)});
        break;
    case Toolkit::gtk4:
        m_process.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(VELMORA_GTK4_TARGET)});
        break;
    case Toolkit::qt:
        m_process.start(QStringLiteral(VELMORA_QT_TARGET), {});
        break;
    }
    if (!m_process.waitForStarted(5000))
        throw std::runtime_error(std::string("cannot start the ") + name(toolkit) + " target");
    const QJsonObject ready = readAnswer(15000);
    if (!ready.value("ready").toBool())
        throw std::runtime_error(std::string("the ") + name(toolkit) + " target did not show its window");
    // The process id is taken from the ready answer, not from QProcess.
    m_processId = ready.value("pid").toInteger();
}

TargetApplication::~TargetApplication()
{
    // A target that has already ended needs no shutdown.
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(3000)) {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
}

QJsonObject TargetApplication::readAnswer(int timeoutMs)
{
    // One deadline covers every pass of the loop, so partial reads together wait no more than
    // timeoutMs.
    const QDeadlineTimer deadline(timeoutMs);
    QEventLoop loop;
    // The loop wakes on new output, on the process's exit or when the timer fires.
    QObject::connect(&m_process, &QProcess::readyReadStandardOutput, &loop, &QEventLoop::quit);
    QObject::connect(&m_process, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    for (;;) {
        m_output += m_process.readAllStandardOutput();
        const qsizetype end = m_output.indexOf('\n');
        if (end >= 0) {
            // A line that is not a JSON object becomes an empty object, which request treats as a
            // failure; either way the line and its newline are consumed.
            const QJsonObject answer = QJsonDocument::fromJson(m_output.left(end)).object();
            m_output.remove(0, end + 1);
            return answer;
        }
        // Returns an empty object when the time runs out or the process has ended without a whole
        // line.
        if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning)
            return {};
        // At least 1 ms, so the timer is never started with zero or a negative time left.
        timer.start(int(std::max<qint64>(1, deadline.remainingTime())));
        loop.exec();
    }
}

QJsonObject TargetApplication::request(const QJsonObject &command)
{
    m_process.write(QJsonDocument(command).toJson(QJsonDocument::Compact) + '\n');
    const QJsonObject answer = readAnswer(10000);
    if (answer.isEmpty() || answer.contains("error"))
        throw std::runtime_error("the target failed " + QJsonDocument(command).toJson().toStdString() + ": " +
                                 answer.value("error").toString().toStdString());
    return answer;
}

void TargetApplication::show(const QString &widget, const QString &text, const QString &selected)
{
    QJsonObject command{{"do", "show"}, {"widget", widget}, {"text", text}};
    // An empty `selected` sends no "select" key.
    if (!selected.isEmpty())
        command["select"] = selected;
    request(command);
}

QString TargetApplication::value(const QString &widget)
{
    return request({{"do", "value"}, {"widget", widget}}).value("value").toString();
}

QStringList TargetApplication::receivedKeys()
{
    QStringList keys;
    for (const QJsonValue &key : request({{"do", "keys"}}).value("keys").toArray())
        keys.append(key.toString());
    return keys;
}

TargetApplication::Focus TargetApplication::focus()
{
    const QJsonObject answer = request({{"do", "focus"}});
    return Focus{answer.value("widget").toString(), answer.value("active").toBool()};
}

void TargetApplication::setEditMenuEnabled(bool enabled)
{
    request({{"do", "editMenu"}, {"enabled", enabled}});
}

void TargetApplication::limitLength(int characters)
{
    request({{"do", "limit"}, {"length", characters}});
}

ClipboardItem TargetApplication::clipboard()
{
    ClipboardItem formats;
    const QJsonObject answer = request({{"do", "clipboard"}}).value("formats").toObject();
    for (auto it = answer.begin(); it != answer.end(); ++it)
        formats[it.key()] = QByteArray::fromBase64(it.value().toString().toLatin1());
    return formats;
}

void TargetApplication::setClipboard(const ClipboardItem &formats)
{
    QJsonObject encoded;
    for (const auto &[format, bytes] : formats)
        encoded[format] = QString::fromLatin1(bytes.toBase64());
    request({{"do", "setClipboard"}, {"formats", encoded}});
}
