#pragma once

#include "state/UsageExample.h"

#include <QFont>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// The heights of the popup's three scroll areas, computed from text
// measurement before layout, so the card's height is known in one pass and
// stays within fixed bounds.
namespace PopupHeights {

// Height of `text` laid out in a box `width` wide (and 1000 high) with
// `font`, lines counted with their leading.
using TextMeasurer = std::function<double(const QString &text, const QFont &font, double width)>;
double measureText(const QString &text, const QFont &font, double width);

// Fonts and widths the measurements use; the view lays its texts out with the same.
QFont resultFont();
QFont meaningFont();
QFont exampleSentenceFont();
QFont exampleTranslationFont();
inline constexpr double resultWidth = 290;
inline constexpr double exampleTextWidth = 263;

double result(const TextMeasurer &measure, const QString &translation);
double meaning(const TextMeasurer &measure, const std::optional<QString> &meaning, bool hasContext);
double examples(const TextMeasurer &measure, const QList<UsageExample> &examples);

} // namespace PopupHeights
