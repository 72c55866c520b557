// Velmora run the way a person runs it all day: the velmora program on the
// test desktop with the known-answer model, driven through a few hundred
// workflows in a GTK 3 and a Qt 6 window (see DesktopUser), while another
// application's rich clipboard must survive every copy and paste, and
// velmora's end too, handed to the desktop's clipboard manager (the test
// desktop's stands in). Every N
// workflows it samples velmora's resident memory, open files, threads and X
// connections; at the end it prints their growth per 100 workflows and ends
// velmora. A tool run by hand, not a test:
//   tools/test-desktop/with-test-desktop build/test/tools/velmora-soak/velmora-soak
//       [--workflows 300] [--sample-every 25] [--log velmora.log] [--only 0..4]
// VELMORA_TEST_DATA names the folder of the real tokenizer (scripts/fetch-test-data).
// Exit status 0 when every workflow went as it should and velmora ended
// cleanly, 1 otherwise, 2 when the run could not start.
#include "DesktopUser.h"
#include "ProcessSample.h"
#include "platform/linux/LinuxPlatform.h"
#include "tools/test-desktop/TargetApplication.h"
#include "tools/test-desktop/TestDesktop.h"
#include "tools/test-desktop/VelmoraHome.h"
#include "tools/test-desktop/WaitUntil.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <cstdio>
#include <vector>

namespace {

// The user's own clipboard, owned by another application: rich text and a
// private format.
const ClipboardItem usersClipboard{
    {QStringLiteral("text/html"), QByteArrayLiteral("<p>the user's <i>own</i> words</p>")},
    {QStringLiteral("application/x-velmora-soak"), QByteArray("\x00\x01private\xFF", 10)},
    {QStringLiteral("text/plain;charset=utf-8"), QByteArrayLiteral("the user's own words")},
};

// Three workflows in a row that fail mean Velmora no longer answers.
constexpr int failuresInARowToStop = 3;

void print(const QString &line)
{
    std::fputs(qPrintable(line + u'\n'), stdout);
    std::fflush(stdout);
}

// What differs from the user's clipboard as the application sees it; none
// when nothing does.
std::optional<QString> clipboardDifference(TargetApplication &application)
{
    const ClipboardItem seen = application.clipboard();
    QStringList differences;
    for (const auto &[format, bytes] : usersClipboard) {
        const auto found = seen.find(format);
        if (found == seen.end())
            differences.append(format + QStringLiteral(" missing"));
        else if (found->second != bytes)
            differences.append(format + QStringLiteral(" holds \"") + QString::fromUtf8(found->second) + u'"');
    }
    if (differences.isEmpty())
        return std::nullopt;
    return differences.join(QStringLiteral(", "));
}

QString sampleLine(int workflows, const ProcessSample &sample)
{
    return QStringLiteral("%1 %2 %3 %4 %5")
        .arg(workflows, 9)
        .arg(sample.residentMiB, 8, 'f', 1)
        .arg(sample.openFiles, 6)
        .arg(sample.threads, 7)
        .arg(sample.xClients, 9);
}

void printGrowth(const std::vector<std::pair<int, ProcessSample>> &samples)
{
    // The first sample comes after the model has loaded and every workflow
    // has run once, so first-use allocations are not counted as growth.
    if (samples.size() < 2) {
        print(QStringLiteral("too few samples for a growth figure"));
        return;
    }
    const auto &[firstCount, first] = samples.front();
    const auto &[lastCount, last] = samples.back();
    const double per100 = 100.0 / (lastCount - firstCount);
    print(QStringLiteral("growth per 100 workflows (from workflow %1 to %2): resident %3 MiB, files %4, threads %5, "
                         "X connections %6")
              .arg(firstCount)
              .arg(lastCount)
              .arg((last.residentMiB - first.residentMiB) * per100, 0, 'f', 2)
              .arg((last.openFiles - first.openFiles) * per100, 0, 'f', 2)
              .arg((last.threads - first.threads) * per100, 0, 'f', 2)
              .arg((last.xClients - first.xClients) * per100, 0, 'f', 2));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QCommandLineParser options;
    options.addHelpOption();
    const QCommandLineOption workflowsOption(QStringLiteral("workflows"), QStringLiteral("How many workflows to run."),
                                             QStringLiteral("count"), QStringLiteral("300"));
    const QCommandLineOption sampleOption(QStringLiteral("sample-every"),
                                          QStringLiteral("Sample velmora after this many workflows."),
                                          QStringLiteral("count"), QStringLiteral("25"));
    const QCommandLineOption logOption(QStringLiteral("log"), QStringLiteral("Keep velmora's log in this file."),
                                       QStringLiteral("file"));
    const QCommandLineOption onlyOption(
        QStringLiteral("only"), QStringLiteral("Run only this workflow (0 to 4), to find which one grows velmora."),
        QStringLiteral("workflow"));
    options.addOptions({workflowsOption, sampleOption, logOption, onlyOption});
    options.process(application);
    const int workflowCount = options.value(workflowsOption).toInt();
    const int sampleEvery = options.value(sampleOption).toInt();
    const int only = options.isSet(onlyOption) ? options.value(onlyOption).toInt() : -1;
    const bool onlyIsValid = !options.isSet(onlyOption) || (only >= 0 && only < DesktopUser::workflows);
    if (workflowCount <= 0 || sampleEvery <= 0 || !onlyIsValid) {
        print(QStringLiteral("--workflows and --sample-every take a positive count, --only a workflow from 0 to 4"));
        return 2;
    }

    if (const auto reason = missingTestDesktop()) {
        print(*reason);
        return 2;
    }
    QTemporaryDir home;
    if (const auto failure = VelmoraHome::install(home.path())) {
        print(*failure);
        return 2;
    }
    LinuxPlatform backEnd;
    Platform platform = backEnd.platform();
    QProcess clipboardManager;
    clipboardManager.start(QStringLiteral(VELMORA_CLIPBOARD_MANAGER), {});
    if (!clipboardManager.waitForReadyRead(5000)) {
        print(QStringLiteral("the test desktop's clipboard manager did not start"));
        return 2;
    }
    TargetApplication clipboardOwner(TargetApplication::Toolkit::qt);
    clipboardOwner.setClipboard(usersClipboard);
    TargetApplication gtkWindow(TargetApplication::Toolkit::gtk);
    TargetApplication qtWindow(TargetApplication::Toolkit::qt);

    QFile logFile(options.value(logOption));
    if (options.isSet(logOption) && !logFile.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        print(QStringLiteral("cannot write ") + logFile.fileName());
        return 2;
    }
    QByteArray log;
    // Velmora waits for other applications as long as it does on a user's
    // desktop, not as long as the test desktop's launcher lets it.
    QProcessEnvironment velmoraEnvironment = VelmoraHome::environment(home.path());
    velmoraEnvironment.remove(QStringLiteral("VELMORA_ACCESSIBILITY_TIMEOUT_MS"));
    QProcess velmora;
    velmora.setProcessEnvironment(velmoraEnvironment);
    QObject::connect(&velmora, &QProcess::readyReadStandardError, [&] {
        const QByteArray bytes = velmora.readAllStandardError();
        log += bytes;
        if (logFile.isOpen())
            logFile.write(bytes);
    });
    velmora.start(QStringLiteral(VELMORA_EXECUTABLE), {});
    if (!velmora.waitForStarted(10000) || !waitUntil([&] { return log.contains("application_started"); }, 60000)) {
        print(QStringLiteral("velmora did not launch:\n") + QString::fromUtf8(log));
        return 2;
    }

    DesktopUser user(platform.workspace, velmora.processId(), velmoraEnvironment, home.path());
    print(QStringLiteral("velmora %1 runs %2 workflows; a sample every %3")
              .arg(velmora.processId())
              .arg(workflowCount)
              .arg(sampleEvery));
    print(QStringLiteral("workflows resident_MiB files threads X_clients"));
    std::vector<std::pair<int, ProcessSample>> samples;
    int failures = 0;
    int failuresInARow = 0;
    int clipboardLosses = 0;
    int run = 0;
    while (run < workflowCount && velmora.state() == QProcess::Running && failuresInARow < failuresInARowToStop) {
        const auto workflow = DesktopUser::Workflow(only >= 0 ? only : run % DesktopUser::workflows);
        TargetApplication &window = (run / DesktopUser::workflows) % 2 ? qtWindow : gtkWindow;
        const std::optional<QString> failure = user.run(workflow, window);
        ++run;
        if (failure) {
            ++failures;
            ++failuresInARow;
            print(QStringLiteral("workflow %1 (%2 in %3): %4")
                      .arg(run)
                      .arg(int(workflow))
                      .arg(TargetApplication::name(&window == &qtWindow ? TargetApplication::Toolkit::qt
                                                                        : TargetApplication::Toolkit::gtk))
                      .arg(*failure));
        } else {
            failuresInARow = 0;
        }
        if (run % sampleEvery == 0) {
            const std::optional<ProcessSample> sample = ProcessSample::of(velmora.processId());
            if (!sample)
                break;
            samples.emplace_back(run, *sample);
            print(sampleLine(run, *sample));
            // The field may show the new text a moment before Velmora's paste
            // has seen it and put the user's clipboard back.
            std::optional<QString> difference;
            waitUntil([&] { return !(difference = clipboardDifference(clipboardOwner)); }, 5000);
            if (difference) {
                ++clipboardLosses;
                print(QStringLiteral("the user's clipboard is not what they had put there: ") + *difference);
            }
        }
    }
    printGrowth(samples);

    bool endedCleanly = false;
    if (velmora.state() == QProcess::Running) {
        ::kill(pid_t(velmora.processId()), SIGTERM);
        endedCleanly = velmora.waitForFinished(10000) && velmora.exitStatus() == QProcess::NormalExit &&
                       velmora.exitCode() == 0;
    }
    if (const std::optional<QString> difference = clipboardDifference(clipboardOwner)) {
        ++clipboardLosses;
        print(QStringLiteral("after velmora ended the user's clipboard is not what they had put there: ") + *difference);
    }
    clipboardManager.closeWriteChannel();
    clipboardManager.waitForFinished(5000);
    if (failuresInARow >= failuresInARowToStop)
        print(QStringLiteral("velmora stopped answering after workflow %1").arg(run - failuresInARow));
    print(QStringLiteral("%1 workflows, %2 failed, the clipboard lost %3 times; velmora %4")
              .arg(run)
              .arg(failures)
              .arg(clipboardLosses)
              .arg(endedCleanly ? QStringLiteral("ended cleanly") : QStringLiteral("did not end cleanly")));
    if (!endedCleanly || failures || clipboardLosses || run < workflowCount) {
        const QList<QByteArray> lines = log.split('\n');
        print(QStringLiteral("velmora's last log lines:"));
        for (qsizetype i = std::max<qsizetype>(0, lines.size() - 20); i < lines.size(); ++i)
            print(QString::fromUtf8(lines[i]));
        return 1;
    }
    return 0;
}
