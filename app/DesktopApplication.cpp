#include "DesktopApplication.h"

#include "app/AppDelegate.h"
#include "app/ApplicationId.h"
#include "app/DesktopUserInterface.h"
#include "app/SingleInstance.h"
#include "app/TriggerReceiver.h"
#include "engine/TranslationEngine.h"
#include "platform/TerminationSignals.h"
#include "platform/linux/LinuxPlatform.h"
#include "ui/Branding.h"

#include <QApplication>
#include <QSessionManager>
#include <QTimer>

#include <cstdio>

int runDesktopApplication(int &argc, char **argv, const QStringList &arguments)
{
    // The desktop bridge speaks X11; under Wayland that is XWayland.
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fputs("velmora: no X11 display (DISPLAY is not set); start Velmora inside an X11 desktop session\n",
                   stderr);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");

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

    LinuxPlatform desktop;
    const Platform platform = desktop.platform();
    DesktopUserInterface ui(platform);
    const std::unique_ptr<QSettings> defaults = Preferences::standardDefaults();
    AppDelegate controller(platform, std::make_unique<TranslationEngine>(), *defaults, ui);

    QObject::connect(&instance, &SingleInstance::reopenRequested, &controller,
                     &AppDelegate::applicationShouldHandleReopen);
    // `velmora --trigger …`: the workflows of the hot keys, for desktops that
    // bind commands instead of granting global shortcuts.
    TriggerReceiver trigger;
    trigger.publish();
    QObject::connect(&trigger, &TriggerReceiver::readRequested, &controller,
                     [&controller] { controller.translateSelection(false); });
    QObject::connect(&trigger, &TriggerReceiver::replaceRequested, &controller,
                     [&controller] { controller.translateSelection(true); });
    QObject::connect(&trigger, &TriggerReceiver::proofreadRequested, &controller, &AppDelegate::proofreadSelection);
    TerminationSignals terminationSignals;
    QObject::connect(&terminationSignals, &TerminationSignals::requested, &controller, [&controller] { controller.requestQuit(); });
    // The session is ending: the same bounded quit as the menu's.
    QObject::connect(&application, &QGuiApplication::commitDataRequest, &controller,
                     [&controller](QSessionManager &) { controller.requestQuit(); });
    QObject::connect(&controller, &AppDelegate::terminationApproved, &application, &QCoreApplication::quit,
                     Qt::QueuedConnection);

    QTimer::singleShot(0, &controller, [&controller, arguments] { controller.applicationDidFinishLaunching(arguments); });
    const int status = application.exec();
    controller.applicationWillTerminate();
    return status;
}
