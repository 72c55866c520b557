#pragma once

#include "ui/Appearance.h"
#include "ui/PopupHeights.h"
#include "ui/ReusedWidgets.h"

#include <QWidget>

#include <functional>

class AccessibilityTrust;
class BusyIndicator;
class OverlayScrollArea;
class PlainButton;
class PopupState;
class QLabel;
class QLayout;
class QVBoxLayout;
class TextBlock;

// The popup's card: renders the shared PopupState for the three workflows in
// every phase, with the meaning and the examples below a translation. It
// keeps no state of its own: it is rebuilt from the state after every change
// (once per turn of the event loop) and only calls its callbacks; a build
// lays the rows out anew but updates the widgets of the last one in place.
// After each build it reports the card's full height when that changed.
class PopupView : public QWidget {
    Q_OBJECT

public:
    static constexpr int cardWidth = 324;
    static constexpr double cornerRadius = 15;

    PopupView(PopupState &state, AccessibilityTrust &trust, std::function<void()> onExamples,
              std::function<void()> onCopy, std::function<void()> onClose, std::function<void()> onSettings,
              std::function<void()> onRetry, std::function<void()> onMeaning, std::function<void()> onSave,
              std::function<void()> onApply, std::function<void(double)> onHeight, QWidget *parent = nullptr);

    // Builds at once when the state changed since the last build, so the
    // caller can show the card laid out; otherwise nothing.
    void sync();

    // Only for tests: how the three scroll heights measure text.
    void setTextMeasurer(PopupHeights::TextMeasurer measure);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private slots:
    void scheduleBuild();

private:
    void build();
    void reportHeight();

    void addHeader(QVBoxLayout &rows);
    void addSource(QVBoxLayout &rows);
    void addLoading(QVBoxLayout &rows);
    void addFailure(QVBoxLayout &rows, const QString &message);
    void addReady(QVBoxLayout &rows);
    void addLanguageRow(QVBoxLayout &rows);
    void addProofreading(QVBoxLayout &rows);
    void addMeaningSection(QVBoxLayout &rows);
    void addExamplesToggle(QVBoxLayout &rows);
    void addExamplesSection(QVBoxLayout &rows);
    // A small wheel with a status line, `margin` above and below.
    void addProgress(QVBoxLayout &rows, const QString &section, const QString &status, int margin);
    // An error line and a button that asks again.
    void addRetry(QVBoxLayout &rows, const QString &section, const QString &error, int spacing,
                  const std::function<void()> &action);

    // The widgets of a build, each kept under its name; `setUp` runs once,
    // when the widget is made.
    TextBlock *textBlock(const QString &name, const QString &text, const QFont &font, const QColor &color,
                         const std::function<void(TextBlock &)> &setUp = {});
    TextBlock *singleLine(const QString &name, const QString &text, const QFont &font, const QColor &color);
    TextBlock *selectableText(const QString &name, const QString &text, const QFont &font, const QColor &color);
    QLabel *symbolLabel(const QString &name, const QString &symbol, double points, const QColor &color,
                        const QString &accessibleName = {});
    QWidget *divider(const QString &name, float opacity);
    BusyIndicator *spinner(const QString &name);
    PlainButton *accentButton(const QString &name, const QString &text, const std::function<void()> &action);
    // A button that opens and closes a section: a symbol before its text, both
    // `size` high; its name is also its object name (the toggle's identifier).
    PlainButton *toggle(const QString &name, const QString &text, int size, const QString &symbol, int spacing,
                        const std::function<void()> &action);
    // A scroll area of a fixed height whose content is laid out by `contentLayout`.
    OverlayScrollArea *scrollArea(const QString &name, QLayout *contentLayout, double height);
    QColor labelColor(Appearance::Emphasis emphasis) const;

    PopupState &m_state;
    AccessibilityTrust &m_trust;
    std::function<void()> m_onExamples;
    std::function<void()> m_onCopy;
    std::function<void()> m_onClose;
    std::function<void()> m_onSettings;
    std::function<void()> m_onRetry;
    std::function<void()> m_onMeaning;
    std::function<void()> m_onSave;
    std::function<void()> m_onApply;
    std::function<void(double)> m_onHeight;
    PopupHeights::TextMeasurer m_measure = PopupHeights::measureText;

    QVBoxLayout *m_cardLayout;
    QWidget *m_content;
    ReusedWidgets m_widgets;
    bool m_buildPending = false;
    // The window starts at this height; only changes are reported.
    double m_reportedHeight = 180;
};
