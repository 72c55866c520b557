#include "AppWindows.h"

#include "platform/Log.h"
#include "ui/SettingsView.h"
#include "ui/VocabularyView.h"

namespace {

bool visible(const VelmoraAuxiliaryWindow *window)
{
    return window && window->isVisible();
}

void bringToFront(VelmoraAuxiliaryWindow *window)
{
    if (!window)
        return;
    window->show();
    if (window->isMinimized())
        window->showNormal();
    window->raise();
    window->activateWindow();
}

} // namespace

AppWindows::AppWindows(VelmoraAuxiliaryWindow::MenuCommands commands) : m_commands(std::move(commands)) {}

AppWindows::~AppWindows() = default;

VelmoraAuxiliaryWindow &AppWindows::createSettingsWindow(SettingsView *view)
{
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
    m_dictionary->resize(dictionarySize);
    return *m_dictionary;
}

void AppWindows::showHome()
{
    if (m_dictionary)
        m_dictionary->hide();
    bringToFront(m_home.get());
    VelmoraLog::write(LogCategory::navigation, LogLevel::standard,
                      QStringLiteral("screen=home home_visible=%1 dictionary_visible=%2")
                          .arg(VelmoraLog::boolean(visible(m_home.get())), VelmoraLog::boolean(visible(m_dictionary.get()))));
}

void AppWindows::showDictionary()
{
    if (m_home)
        m_home->hide();
    bringToFront(m_dictionary.get());
    VelmoraLog::write(LogCategory::navigation, LogLevel::standard,
                      QStringLiteral("screen=dictionary home_visible=%1 dictionary_visible=%2")
                          .arg(VelmoraLog::boolean(visible(m_home.get())), VelmoraLog::boolean(visible(m_dictionary.get()))));
}

void AppWindows::closeDictionary()
{
    if (m_dictionary)
        m_dictionary->close();
    VelmoraLog::write(LogCategory::navigation, LogLevel::standard,
                      QStringLiteral("screen=closed dictionary_visible=%1").arg(VelmoraLog::boolean(visible(m_dictionary.get()))));
}
