/*
 * Estimates the fixed heights of the result, meaning and examples scroll areas before layout.
 * Texts are measured at the view's own fonts and widths, then fixed padding is added and each
 * height is clamped to a range. The measurer is passed in as a function, and measureText is the
 * QTextLayout-based one.
 */
#include "ui/PopupHeights.h"

#include "ui/UiFont.h"

#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace PopupHeights {

namespace {

constexpr double boxHeight = 1000;

} // namespace

double measureText(const QString &text, const QFont &font, double width)
{
    if (text.isEmpty())
        return 0;
    double height = 0;
    // Paragraph by paragraph, as a label lays the text out.
    for (const QString &paragraph : text.split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.setCacheEnabled(true);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLeadingIncluded(true);
            line.setLineWidth(width);
            // Each wrapped line gets the full width and counts its leading, so line heights of
            // every paragraph add up; the sum stops at the 1000 box height.
            height += line.height();
        }
        layout.endLayout();
    }
    return std::min(height, boxHeight);
}

QFont resultFont()
{
    return uiFont(17, QFont::Medium);
}

QFont meaningFont()
{
    return uiFont(13);
}

QFont exampleSentenceFont()
{
    return uiFont(13, QFont::Medium);
}

QFont exampleTranslationFont()
{
    return uiFont(12);
}

double result(const TextMeasurer &measure, const QString &translation)
{
    const double text = measure(translation, resultFont(), resultWidth);
    // Example: a measured 40.3 becomes 41 + 3 = 44; one short line still gets at least 23, and
    // anything beyond 160 scrolls inside the area.
    return std::min(std::max(std::ceil(text) + 3, 23.0), 160.0);
}

double meaning(const TextMeasurer &measure, const std::optional<QString> &meaning, bool hasContext)
{
    // A missing meaning measures as empty text, 0, giving 35, raised to the 48 minimum, or 55 with
    // context.
    const double text = measure(meaning.value_or(QString()), meaningFont(), resultWidth);
    const double extra = hasContext ? 55 : 35;
    return std::min(std::max(std::ceil(text) + extra, 48.0), 170.0);
}

double examples(const TextMeasurer &measure, const QList<UsageExample> &examples)
{
    double total = 56;
    for (const UsageExample &example : examples) {
        // Each example adds its two rounded-up text heights plus 5; three examples of 18 and 16
        // give 56 + 3 × 39 = 173, inside 105..296.
        total += std::ceil(measure(example.sentence, exampleSentenceFont(), exampleTextWidth)) +
                 std::ceil(measure(example.translation, exampleTranslationFont(), exampleTextWidth)) + 5;
    }
    return std::min(std::max(total, 105.0), 296.0);
}

} // namespace PopupHeights
