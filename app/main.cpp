/*
 * Turns the raw arguments into strings and hands them to each startup mode in turn: command-line
 * answers, the self-check, the trigger command, and finally the desktop application.
 */
#include "app/CommandLine.h"
#include "app/DesktopApplication.h"
#include "app/SelfCheckDispatch.h"
#include "app/TriggerCommand.h"

int main(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));

    // The first mode that returns a status ends the program, so later modes are never tried for
    // those arguments.
    if (std::optional<int> status = CommandLine::answer(arguments))
        return *status;
    if (std::optional<SelfCheck> check = selfCheckFor(arguments))
        return runSelfCheck(argc, argv, std::move(*check));
    if (std::optional<int> status = TriggerCommand::run(argc, argv, arguments))
        return *status;
    return runDesktopApplication(argc, argv, arguments);
}
