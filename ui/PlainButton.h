#pragma once

#include <QAbstractButton>
#include <QFont>
#include <QString>

// A borderless button drawn as its content only, in the accent colour: an
// optional symbol, the text, and optionally a symbol at the far end when the
// button spans the width it is given. The whole rectangle takes clicks.
class PlainButton : public QAbstractButton {
    Q_OBJECT

public:
    PlainButton(const QString &text, const QFont &font, QWidget *parent = nullptr);

    // The text, which is also the accessible name.
    void setLabel(const QString &text);
    void setLeadingSymbol(const QString &name, double points);
    void setTrailingSymbol(const QString &name, double points);
    // Space between the parts.
    void setSpacing(int spacing);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int contentWidth() const;

    struct SymbolPart {
        QString name;
        double points = 0;
    };

    SymbolPart m_leading;
    SymbolPart m_trailing;
    int m_spacing = 5;
};
