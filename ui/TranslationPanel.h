#pragma once

#include <QWidget>

class PopupView;
class WindowSystem;

// The popup's window: floats above other windows on every workspace, has no
// title bar or task-bar entry, and shows without taking the focus from the
// application the user works in, while its buttons still take clicks. With a
// compositing manager it is translucent around the rounded card; without
// one it is cut to the card's shape, so no corners show.
class TranslationPanel : public QWidget {
    Q_OBJECT

public:
    TranslationPanel(WindowSystem &windowSystem, QWidget *parent = nullptr);

    // The card it shows; taken over, laid over the whole window.
    void setCard(PopupView *card);
    PopupView *card() const { return m_card; }
    bool isTranslucent() const { return m_translucent; }

    // Shows (or raises) the window without activating it.
    void present();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void shapeToCard();

    WindowSystem &m_windowSystem;
    PopupView *m_card = nullptr;
    bool m_translucent;
};
