/*
 * A wrapped label that keeps the whole text apart from what it shows: setWholeText stores the text
 * and, once limitLines has set a limit, shows the shortened copy that cutToLines makes. limitLines
 * applies the stored text again, so it can be called before or after the text is set. Copying maps
 * a selection in the shown text back into the whole text.
 */
#include "ui/TextBlock.h"

#include <QFontMetricsF>
#include <QTextLayout>

TextBlock::TextBlock(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
    : WrappingLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setTextStyle(font, color);
    setWholeText(text);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    // Wrapped text is as tall as its width makes it.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void TextBlock::setWholeText(const QString &text)
{
    m_wholeText = text;
    setText(m_lineLimit ? cutToLines(text, font(), m_lineLimit->width, m_lineLimit->lines) : text);
}

void TextBlock::setTextStyle(const QFont &font, const QColor &color)
{
    setFont(font);
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    setPalette(palette);
}

void TextBlock::setSelectable(bool selectable)
{
    setTextInteractionFlags(selectable ? Qt::TextSelectableByMouse : Qt::NoTextInteraction);
    setCursor(selectable ? Qt::IBeamCursor : Qt::ArrowCursor);
}

void TextBlock::setSingleLine()
{
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void TextBlock::limitLines(int lines, double width)
{
    m_lineLimit = LineLimit{lines, width};
    setWholeText(m_wholeText);
}

void TextBlock::hideEvent(QHideEvent *event)
{
    // setSelection(0, 0) clears the selection.
    if (hasSelectedText())
        setSelection(0, 0);
    WrappingLabel::hideEvent(event);
}

QString TextBlock::selectionToCopy() const
{
    // Uncut text copies as the base label does.
    if (text() == m_wholeText)
        return WrappingLabel::selectionToCopy();
    // The shown text is the whole one up to the ellipsis, its line breaks
    // turned into spaces.
    const int start = selectionStart();
    if (start < 0)
        return QString();
    const qsizetype length = selectedText().size();
    // Before the ellipsis the shown text matches the whole text position for position, since only
    // newlines became spaces; a selection that reaches the end, where the ellipsis is, takes the
    // rest of the whole text.
    if (start + length < text().size())
        return m_wholeText.mid(start, length);
    return m_wholeText.mid(start);
}

QString TextBlock::cutToLines(const QString &text, const QFont &font, double width, int lines)
{
    QString flat = text;
    // Each newline becomes one space, so positions in the cut text still match those in the
    // original.
    flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
    QTextLayout layout(flat, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int lastStart = -1;
    int count = 0;
    // Lays out at most lines + 1 lines: one past the limit is enough to know that the text goes
    // on. lastStart records where the last allowed line begins.
    for (QTextLine line = layout.createLine(); line.isValid() && count < lines + 1; line = layout.createLine()) {
        line.setLineWidth(width);
        if (count == lines - 1)
            lastStart = line.textStart();
        ++count;
    }
    layout.endLayout();
    // When the text fits, the original is returned unchanged, newlines included.
    if (count <= lines)
        return text;
    // The last line shown ends in an ellipsis where the text goes on.
    return flat.left(lastStart) + QFontMetricsF(font).elidedText(flat.mid(lastStart), Qt::ElideRight, width);
}
