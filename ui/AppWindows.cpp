/*
 * Owns the home and dictionary windows, each built once around its view, and switches between
 * them. Showing one first hides the other, then shows, restores, raises and activates the chosen
 * one; closeDictionary only closes the dictionary. Each show or close writes a navigation log line
 * with which windows are visible afterwards. A show before the chosen window exists only hides the
 * other and still logs.
 */
#include "AppWindows.h"

#include "platform/Log.h"
#include "ui/SettingsView.h"
#include "ui/VocabularyView.h"

namespace {

// A window not yet created counts as not visible, so the log can report on it too.
bool visible(const VelmoraAuxiliaryWindow *window)
{
    return window && window->isVisible();
}

// Hides `other`, then brings `front` to the front with the keyboard focus;
// either may not exist yet.
void showOnly(VelmoraAuxiliaryWindow *front, VelmoraAuxiliaryWindow *other)
{
    if (other)
        other->hide();
    if (!front)
        return;
    front->show();
    // show() leaves a minimized window minimized; showNormal() restores it.
    if (front->isMinimized())
        front->showNormal();
    // Raising and activating give it the front place and the keyboard focus, not just visibility.
    front->raise();
    front->activateWindow();
}

} // namespace

AppWindows::AppWindows(VelmoraAuxiliaryWindow::MenuCommands commands) : m_commands(std::move(commands)) {}

AppWindows::~AppWindows() = default;

VelmoraAuxiliaryWindow &AppWindows::createSettingsWindow(SettingsView *view)
{
    // The once-only rule is checked only by this assertion, in debug builds.
    Q_ASSERT(!m_home);
    m_home = std::make_unique<VelmoraAuxiliaryWindow>(view, QStringLiteral("Velmora"),
                                                      VelmoraAuxiliaryWindow::Sizing::fixedToContent, m_commands);
    return *m_home;
}

VelmoraAuxiliaryWindow &AppWindows::createVocabularyWindow(VocabularyView *view)
{
    Q_ASSERT(!m_dictionary);
    m_dictionary = std::make_unique<VelmoraAuxiliaryWindow>(view, QStringLiteral("Velmora — словарь"),
                                                            VelmoraAuxiliaryWindow::Sizing::resizable, m_commands);
    // Only the dictionary gets an initial size; the home window is sized to its content.
    m_dictionary->resize(dictionarySize);
    return *m_dictionary;
}

void AppWindows::showHome()
{
    showOnly(m_home.get(), m_dictionary.get());
    VelmoraLog::write(LogCategory::navigation, LogLevel::standard,
                      QStringLiteral("screen=home home_visible=%1 dictionary_visible=%2")
                          .arg(VelmoraLog::boolean(visible(m_home.get())), VelmoraLog::boolean(visible(m_dictionary.get()))));
}

void AppWindows::showDictionary()
{
    showOnly(m_dictionary.get(), m_home.get());
    VelmoraLog::write(LogCategory::navigation, LogLevel::standard,
                      QStringLiteral("screen=dictionary home_visible=%1 dictionary_visible=%2")
                          .arg(VelmoraLog::boolean(visible(m_home.get())), VelmoraLog::boolean(visible(m_dictionary.get()))));
}

void AppWindows::closeDictionary()
{
    // The window object stays owned here after the close; the log records its visibility once the
    // close has run.
    if (m_dictionary)
        m_dictionary->close();
    VelmoraLog::write(LogCategory::navigation, LogLevel::standard,
                      QStringLiteral("screen=closed dictionary_visible=%1").arg(VelmoraLog::boolean(visible(m_dictionary.get()))));
}
