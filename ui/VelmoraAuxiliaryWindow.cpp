/*
 * Wraps one view in a top-level window that only hides when closed and binds the application's
 * menu commands to shortcuts. The constructor lays the content edge to edge and chooses fixed or
 * resizable sizing. showEvent centres the window on a screen once, and m_placed keeps later shows
 * where the user left the window.
 */
#include "VelmoraAuxiliaryWindow.h"

#include "ui/Branding.h"

#include <QAction>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QVBoxLayout>

VelmoraAuxiliaryWindow::VelmoraAuxiliaryWindow(QWidget *content, const QString &title, Sizing sizing,
                                               const MenuCommands &commands)
    : QWidget(nullptr, Qt::Window), m_content(content)
{
    setWindowTitle(title);
    setWindowIcon(Branding::icon());
    // Closing hides; the application lives on in the tray.
    setAttribute(Qt::WA_QuitOnClose, false);
    setAttribute(Qt::WA_DeleteOnClose, false);

    // The maximize button is offered only to resizable windows.
    Qt::WindowFlags flags = Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                            | Qt::WindowCloseButtonHint;
    if (sizing == Sizing::resizable)
        flags |= Qt::WindowMaximizeButtonHint;
    setWindowFlags(flags);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(content);
    // SetFixedSize pins the window to the content's size hint. Otherwise the window only starts at
    // that size, and never below the minimum hint.
    if (sizing == Sizing::fixedToContent)
        layout->setSizeConstraint(QLayout::SetFixedSize);
    else
        resize(content->sizeHint().expandedTo(content->minimumSizeHint()));

    addMenuShortcuts(commands);
}

void VelmoraAuxiliaryWindow::addMenuShortcuts(const MenuCommands &commands)
{
    const auto add = [this](const QString &text, const QKeySequence &keys, const std::function<void()> &command) {
        auto *action = new QAction(text, this);
        action->setShortcut(keys);
        // Fires only while this window is the active one.
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, [command] {
            // Commands may be empty std::function objects; the check turns such a shortcut into a
            // no-op instead of a bad_function_call.
            if (command)
                command();
        });
        addAction(action);
    };
    add(QStringLiteral("Словарь"), QKeySequence(Qt::CTRL | Qt::Key_D), commands.showVocabulary);
    add(QStringLiteral("Настройки…"), QKeySequence(Qt::CTRL | Qt::Key_Comma), commands.showSettings);
    add(QStringLiteral("Завершить Velmora"), QKeySequence(Qt::CTRL | Qt::Key_Q), commands.quit);
}

void VelmoraAuxiliaryWindow::keyPressEvent(QKeyEvent *event)
{
    // Only a bare Escape closes. Escape with modifiers, like any other key the content did not
    // take, goes on to the base handler.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void VelmoraAuxiliaryWindow::showEvent(QShowEvent *event)
{
    if (!m_placed) {
        m_placed = true;
        // Prefers the screen under the cursor and falls back to the primary screen; with neither,
        // the window stays where the system put it.
        QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        if (screen) {
            QRect frame(QPoint(), size());
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
    }
    QWidget::showEvent(event);
}
