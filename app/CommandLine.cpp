/*
 * Decides, before the application starts, whether the command line is answered straight away.
 * `--help` and `--version` print to standard output and return 0. Any dash-prefixed word that is
 * neither one of Velmora's own options nor a Qt option name prints one line to standard error and
 * returns 2. Every other command line returns nothing so that startup continues. The checks run in
 * that order, so `velmora --bogus --help` still prints the help.
 */
#include "app/CommandLine.h"

#include <QSet>

#include <cstdio>

namespace CommandLine {

namespace {

// Velmora's own options; `--trigger` takes the word after it.
const QSet<QString> ownOptions = {
    QStringLiteral("--help"),
    QStringLiteral("-h"),
    QStringLiteral("--version"),
    QStringLiteral("--preview"),
    QStringLiteral("--expanded"),
    QStringLiteral("--home"),
    QStringLiteral("--trigger"),
    QStringLiteral("--quality-test"),
    QStringLiteral("--engine-smoke-test"),
    QStringLiteral("--examples-smoke-test"),
    QStringLiteral("--learning-smoke-test"),
    QStringLiteral("--context-smoke-test"),
    QStringLiteral("--download-smoke-test"),
    QStringLiteral("--download-interruption-smoke-test"),
};

// Options that Qt's application objects take themselves, with one dash or
// two, the value after them or after "=" (the session manager restarts a
// program with `-session <id>`).
const QSet<QString> qtOptions = {
    QStringLiteral("platform"),  QStringLiteral("platformpluginpath"), QStringLiteral("platformtheme"),
    QStringLiteral("plugin"),    QStringLiteral("qwindowgeometry"),    QStringLiteral("qwindowicon"),
    QStringLiteral("qwindowtitle"), QStringLiteral("session"),         QStringLiteral("style"),
    QStringLiteral("stylesheet"), QStringLiteral("display"),           QStringLiteral("geometry"),
    QStringLiteral("name"),      QStringLiteral("title"),              QStringLiteral("visual"),
    QStringLiteral("reverse"),   QStringLiteral("widgetcount"),        QStringLiteral("nograb"),
    QStringLiteral("dograb"),    QStringLiteral("sync"),               QStringLiteral("qmljsdebugger"),
};

bool isQtOption(const QString &argument)
{
    // Strips two leading dashes when present, otherwise one, then drops everything from the first
    // "=". Examples: "--style=fusion" becomes "style" and "-session" becomes "session", and both
    // match.
    QString name = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
    name = name.section(QLatin1Char('='), 0, 0);
    return qtOptions.contains(name);
}

void print(std::FILE *stream, const QString &text)
{
    // Writes the UTF-8 bytes with no newline added, so every caller ends its text with "\n".
    std::fputs(text.toUtf8().constData(), stream);
}

} // namespace

QString usage()
{
    return QStringLiteral(
        "Usage: velmora [--home | --preview [--expanded]]\n"
        "       velmora --trigger read|replace|proofread\n"
        "       velmora SELF-CHECK\n"
        "\n"
        "Translates the text selected in any application with a language model that runs on\n"
        "this computer. Select text and press Alt+T (or Ctrl+Alt+T, by the scheme chosen in the\n"
        "home window) for a translation beside it, Alt+Shift+T to replace the selection with its\n"
        "translation, Alt+P to proofread English. Esc closes the popup. On its first start\n"
        "Velmora downloads the model (about 2.3 GB) once; no text leaves the machine.\n"
        "Starting Velmora while it runs opens its home window.\n"
        "\n"
        "Options:\n"
        "  --preview             show a built-in sample translation instead of the home window\n"
        "  --expanded            with --preview: show the sample with its examples open\n"
        "  --home                open the home window (the applications menu starts Velmora so)\n"
        "  --trigger WORKFLOW    ask the running Velmora to read, replace or proofread the\n"
        "                        selection (for desktops that bind commands to keys)\n"
        "  -h, --help            print this text and exit\n"
        "  --version             print the version and exit\n"
        "\n"
        "Self-checks (one check without a window, a report on standard output, exit status 0\n"
        "when it passed and 1 when it did not):\n"
        "  --quality-test                    translate a fixed table of phrases\n"
        "  --engine-smoke-test               translate samples through the engine\n"
        "  --examples-smoke-test             the same, with their usage examples\n"
        "  --learning-smoke-test             translate, explain and proofread samples\n"
        "  --context-smoke-test              translate learning samples with their context\n"
        "  --download-smoke-test             download the model's tokenizer into a fresh folder\n"
        "  --download-interruption-smoke-test  the same, interrupted and resumed\n"
        "\n"
        "Environment:\n"
        "  VELMORA_HUB_URL          the model hub's address, ending with \"/\"\n"
        "  VELMORA_MODEL_MANIFEST   a model manifest (JSON) to use instead of the built-in one\n"
        "  XDG_DATA_HOME, XDG_CONFIG_HOME  move the files below\n"
        "\n"
        "Files:\n"
        "  ~/.local/share/Velmora/Models/                 the downloaded model\n"
        "  ~/.local/share/Velmora/Dictionary/words.json   the personal dictionary\n"
        "  ~/.config/Velmora/Velmora.conf                 the settings\n"
        "  ~/.config/autostart/velmora.desktop            present while Velmora starts at login\n"
        "\n"
        "Log: journalctl --user -t velmora\n");
}

std::optional<int> answer(const QStringList &arguments)
{
    // Drops index 0, the program path, so only the user's words are checked.
    const QStringList options = arguments.mid(1);
    // Help is tested before version, so when both are given only the usage text is printed.
    if (options.contains(QLatin1String("--help")) || options.contains(QLatin1String("-h"))) {
        print(stdout, usage());
        return 0;
    }
    if (options.contains(QLatin1String("--version"))) {
        print(stdout, QStringLiteral("velmora %1\n").arg(QStringLiteral(VELMORA_VERSION)));
        return 0;
    }
    // Words without a leading dash pass, such as the workflow name after `--trigger` or a session
    // id after `-session`. A lone "-" passes as well. Own options must match exactly, so a joined
    // form like "--trigger=read" does not pass, while Qt option names also match with "=value".
    for (const QString &option : options) {
        if (!option.startsWith(QLatin1Char('-')) || option == QLatin1String("-") || ownOptions.contains(option) ||
            isQtOption(option))
            continue;
        // Stops at the first unknown option, so only that one is reported.
        print(stderr, QStringLiteral("velmora: unknown option %1 (velmora --help lists the options)\n").arg(option));
        return 2;
    }
    // Reached when no option ends the program, which includes an empty argument list.
    return std::nullopt;
}

} // namespace CommandLine
