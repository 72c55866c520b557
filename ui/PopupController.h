#pragma once

#include "platform/GlobalInputMonitor.h"
#include "platform/Platform.h"
#include "platform/VelmoraClock.h"
#include "ui/PopupGeometry.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QRectF>

class QWindow;

#include <functional>
#include <memory>
#include <optional>

class PopupState;
class QPropertyAnimation;
class QScreen;
class TranslationPanel;

// Owns the popup window that shows every result. Places it beside the
// selection in another application (or centred), keeps it above everything
// without taking the focus, lets it follow the height its card reports, and
// closes it on Escape or on a click anywhere outside it. Main thread only;
// created once and kept for the run.
class PopupController : public QObject {
    Q_OBJECT

public:
    // The seven callbacks are handed to the card's controls unchanged.
    PopupController(PopupState &state, Platform platform, std::function<void()> onExamples,
                    std::function<void()> onCopy, std::function<void()> onSettings, std::function<void()> onRetry,
                    std::function<void()> onMeaning, std::function<void()> onSave, std::function<void()> onApply,
                    QObject *parent = nullptr);
    ~PopupController() override;

    // Places the window beside `anchor` (the selection's rectangle in desktop
    // coordinates), else at the pointer, or centred on the screen, and shows
    // it without activating the application.
    void show(std::optional<QRectF> anchor, bool centered, bool loading);
    // Hides the window; when `cancel`, then tells onDismiss (the user closed it).
    void dismiss(bool cancel);
    bool isVisible() const;

    // Called when the user closes the popup.
    std::function<void()> onDismiss;

    TranslationPanel &panel() const { return *m_panel; }
    // When the window last came on screen from hidden; infinitely late before.
    VelmoraClock::Instant presentedAt() const { return m_presentedAt; }

protected:
    // The in-application monitor: events for this application's own windows.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void resize(double height);
    void refit();
    void observeScreen(QScreen *screen);
    void handleOutside(const GlobalInputMonitor::Event &event);
    // Whether an event at `time` may close the popup.
    bool closesPopup(VelmoraClock::Instant time) const;
    // A menu opened from the popup's own texts is part of the popup.
    bool isMenuOfThePopup(const QWindow *window) const;
    QRectF workingAreaOfPanel() const;
    QRectF targetFrame() const;
    void setFrame(QRectF frame);

    std::unique_ptr<TranslationPanel> m_panel;
    PopupState &m_state;
    Platform m_platform;
    QList<QMetaObject::Connection> m_screenObserver;
    VelmoraClock::Instant m_presentedAt;
    // The card's last measured height (the window's height channel).
    double m_cardHeight = 180;
    // A popup opened above the selection grows upwards.
    PopupGeometry::Growth m_growth = PopupGeometry::Growth::downward;
    QPropertyAnimation *m_animation;
};
