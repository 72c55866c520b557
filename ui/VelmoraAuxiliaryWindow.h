#pragma once

#include <QWidget>

#include <functional>

// An ordinary top-level window around one view. Escape, when no control of
// the view takes it, closes the window exactly like its close button; closing
// only hides it, so the window and the view's state survive. The first show
// centres it on the screen, later shows keep the place the user left it at.
class VelmoraAuxiliaryWindow : public QWidget {
    Q_OBJECT

public:
    // The commands of the application menu, reachable by their shortcuts
    // (Ctrl+D, Ctrl+, and Ctrl+Q) while the window has the focus.
    struct MenuCommands {
        std::function<void()> showVocabulary;
        std::function<void()> showSettings;
        std::function<void()> quit;
    };

    enum class Sizing {
        fixedToContent, // exactly as large as the content needs, not resizable
        resizable,      // starts at the content's preferred size
    };

    // Takes ownership of `content`.
    VelmoraAuxiliaryWindow(QWidget *content, const QString &title, Sizing sizing, const MenuCommands &commands);

    QWidget *content() const { return m_content; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void addMenuShortcuts(const MenuCommands &commands);

    QWidget *m_content;
    bool m_placed = false;
};
