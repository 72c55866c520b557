#pragma once

#include <QMargins>
#include <QSize>
#include <QWidget>

#include <deque>

class PopupView;
class WindowSystem;

// The popup's window: floats above other windows on every workspace, has no
// title bar or task-bar entry, and shows without taking the focus from the
// application the user works in, while its buttons still take clicks. With a
// compositing manager it is translucent around the rounded card and draws the
// card's shadow in a margin that lets clicks through; without one it is cut
// to the card's shape, so no corners show.
class TranslationPanel : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QRect cardGeometry READ cardGeometry WRITE setCardGeometry)

public:
    TranslationPanel(WindowSystem &windowSystem, QWidget *parent = nullptr);

    // The card it shows; taken over, laid over the whole window.
    void setCard(PopupView *card);
    PopupView *card() const { return m_card; }
    bool isTranslucent() const { return m_translucent; }
    // Where the card is on the desktop; the window is larger by the shadow.
    QRect cardGeometry() const { return geometry().marginsRemoved(m_shadow); }
    void setCardGeometry(QRect card);
    // The card within the window.
    QRect cardRect() const { return rect().marginsRemoved(m_shadow); }

    // Shows (or raises) the window without activating it.
    void present();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void shapeToCard();
    void passClicksOutsideTheCard();
    void keepTheLatestAskedSize();

    WindowSystem &m_windowSystem;
    PopupView *m_card = nullptr;
    bool m_translucent;
    QMargins m_shadow;
    // The latest sizes asked of the window system, oldest first: enough to
    // tell a late answer to an earlier request from a size it chose itself.
    std::deque<QSize> m_askedSizes;
};
