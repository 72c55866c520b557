#pragma once

#include "app/MenuLayout.h"

#include <QRectF>

#include <functional>
#include <optional>
#include <vector>

class LocalModelStatus;
class PopupState;
class Preferences;
class VocabularyStore;
struct VocabularyEntry;

// The windows and menus the controller drives: the popup, the home and the
// dictionary windows with their switching, the tray icon and the main menu.
// The desktop build shows real windows; the workflow tests record what was
// asked. Main thread only.
class UserInterface {
public:
    struct PopupCallbacks {
        std::function<void()> onExamples;
        std::function<void()> onCopy;
        std::function<void()> onSettings;
        std::function<void()> onRetry;
        std::function<void()> onMeaning;
        std::function<void()> onSave;
        std::function<void()> onApply;
        // The user closed the popup (Escape, a click outside, its close button).
        std::function<void()> onDismiss;
    };
    struct HomeCallbacks {
        std::function<void()> onPrepare;
        std::function<void()> onPermission;
        std::function<void()> onShortcuts;
        std::function<void()> onVocabulary;
    };
    struct DictionaryCallbacks {
        std::function<void(const VocabularyEntry &)> onOpen;
        std::function<void()> onBack;
        std::function<void()> onClose;
    };

    virtual ~UserInterface() = default;

    // The popup, created once.
    virtual void createPopup(PopupState &state, PopupCallbacks callbacks) = 0;
    // No anchor and not centred: at the mouse pointer. `loading` gives a
    // hidden popup its small loading height.
    virtual void showPopup(std::optional<QRectF> anchor, bool centered, bool loading) = 0;
    // Hides the popup; with `cancel` its onDismiss runs afterwards.
    virtual void dismissPopup(bool cancel) = 0;
    virtual bool isPopupVisible() const = 0;

    // The home window (settings) and the dictionary window, each created on
    // first use and only hidden afterwards.
    virtual bool hasHomeWindow() const = 0;
    virtual void createHomeWindow(Preferences &preferences, LocalModelStatus &status, HomeCallbacks callbacks) = 0;
    virtual bool hasDictionaryWindow() const = 0;
    virtual void createDictionaryWindow(VocabularyStore &vocabulary, DictionaryCallbacks callbacks) = 0;
    // Hide a window if it exists.
    virtual void hideHomeWindow() = 0;
    virtual void hideDictionaryWindow() = 0;
    // Window switching: one of the two windows in front with the focus taken
    // from the frontmost application, the other hidden.
    virtual void showHome() = 0;
    virtual void showDictionary() = 0;
    virtual void closeDictionary() = 0;

    // The tray icon (created on the first call) with this menu.
    virtual void installStatusMenu(const std::vector<MenuRow> &rows, std::function<void(Command)> run) = 0;
    // The application's main menu; its key sequences also work in both windows.
    virtual void installMainMenu(const std::vector<MenuSection> &sections, std::function<void(Command)> run) = 0;
};
