#pragma once

#include "ui/VelmoraAuxiliaryWindow.h"

#include <memory>

class SettingsView;
class VocabularyView;

// The two ordinary windows, the home window and the dictionary window: each
// is created once, on its first request, and then only shown and hidden. At
// most one of them is shown at a time; every change is logged (category
// "Navigation"). Main thread only.
class AppWindows {
public:
    static constexpr QSize dictionarySize{760, 500};
    static constexpr QSize dictionaryMinimumSize{640, 430};

    explicit AppWindows(VelmoraAuxiliaryWindow::MenuCommands commands = {});
    ~AppWindows();

    // Absent until created.
    VelmoraAuxiliaryWindow *settingsWindow() const { return m_home.get(); }
    VelmoraAuxiliaryWindow *vocabularyWindow() const { return m_dictionary.get(); }

    // Create the window around its view (taking ownership); each only once.
    VelmoraAuxiliaryWindow &createSettingsWindow(SettingsView *view);
    VelmoraAuxiliaryWindow &createVocabularyWindow(VocabularyView *view);

    void showHome();
    void showDictionary();
    void closeDictionary();

private:
    VelmoraAuxiliaryWindow::MenuCommands m_commands;
    std::unique_ptr<VelmoraAuxiliaryWindow> m_home;
    std::unique_ptr<VelmoraAuxiliaryWindow> m_dictionary;
};
