#include "DesktopApplication.h"

#include "app/ApplicationId.h"
#include "app/Controller.h"
#include "app/DesktopUserInterface.h"
#include "app/SingleInstance.h"
#include "app/StartNotification.h"
#include "app/TriggerReceiver.h"
#include "engine/TranslationEngine.h"
#include "platform/Log.h"
#include "platform/TerminationSignals.h"
#include "platform/linux/LinuxPlatform.h"
#include "ui/Branding.h"

#include <QApplication>
#include <QSessionManager>
#include <QSystemTrayIcon>
#include <QTimer>

#include <cstdio>

int runDesktopApplication(int &argc, char **argv, const QStringList &arguments)
{
    const DesktopSession session = detectDesktopSession();
    if (session == DesktopSession::none) {
        std::fputs("velmora: no desktop session (neither WAYLAND_DISPLAY nor DISPLAY leads to a display server); "
                   "start Velmora inside a desktop session\n",
                   stderr);
        return 2;
    }
    // Velmora's windows go through X11 wherever there is an X server, XWayland
    // included: there the popup stays on top without taking the focus, which
    // no Wayland compositor lets a client do.
    qputenv("QT_QPA_PLATFORM", session == DesktopSession::wayland ? "wayland" : "xcb");

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    QApplication::setApplicationVersion(QStringLiteral(VELMORA_VERSION));
    QGuiApplication::setDesktopFileName(applicationId);
    QApplication::setWindowIcon(Branding::icon());
    // Velmora lives in the tray: closing its windows does not end it.
    QApplication::setQuitOnLastWindowClosed(false);

    SingleInstance instance;
    if (!instance.claim())
        return 0;

    LinuxPlatform desktop(session);
    const Platform platform = desktop.platform();
    DesktopUserInterface ui(platform);
    const std::unique_ptr<QSettings> defaults = Preferences::standardDefaults();
    Controller controller(platform, std::make_unique<TranslationEngine>(), *defaults, ui);

    QObject::connect(&instance, &SingleInstance::reopenRequested, &controller, &Controller::reopen);
    // `velmora --trigger …`: the workflows of the hot keys, for desktops that
    // bind commands instead of granting global shortcuts.
    TriggerReceiver trigger;
    trigger.publish();
    QObject::connect(&trigger, &TriggerReceiver::commandRequested, &controller,
                     [&controller](Command command) { controller.run(command); });
    TerminationSignals terminationSignals;
    QObject::connect(&terminationSignals, &TerminationSignals::requested, &controller, [&controller] { controller.requestQuit(); });
    // The session is ending: the same bounded quit as the menu's.
    QObject::connect(&application, &QGuiApplication::commitDataRequest, &controller,
                     [&controller](QSessionManager &) { controller.requestQuit(); });
    QObject::connect(&controller, &Controller::quitApproved, &application, &QCoreApplication::quit,
                     Qt::QueuedConnection);

    // Without a tray nothing would show that Velmora runs.
    StartNotification notification([&controller] { controller.reopen(); });

    QTimer::singleShot(0, &controller, [&controller, &trigger, &notification, arguments] {
        controller.launch(arguments);
        trigger.open();
        // The applications menu starts Velmora with --home: the user asked
        // for its window, not only for the tray.
        if (arguments.contains(QStringLiteral("--home")))
            controller.reopen();
        if (!QSystemTrayIcon::isSystemTrayAvailable()) {
            VelmoraLog::write(LogCategory::workflow, LogLevel::standard, QStringLiteral("tray_missing"));
            const Preferences &preferences = controller.preferences();
            notification.send(preferences.sessionOffersShortcuts() ? std::optional(preferences.shortcutStyle())
                                                                   : std::nullopt);
        }
    });
    const int status = application.exec();
    controller.aboutToQuit();
    return status;
}
