#pragma once

#include "ui/Tone.h"

#include <QFont>
#include <QString>

class QLabel;
class QWidget;

enum class Lines { one, wrapped };

// A plain-text label in a font and tone, on one line or wrapped over as
// many lines as the width needs.
QLabel *textLabel(const QString &text, const QFont &font, Tone tone, Lines lines = Lines::one, QWidget *parent = nullptr);
