#pragma once

#include "platform/AccessibilityElement.h"
#include "platform/RunningApplication.h"
#include "platform/TextRange.h"

#include <QRectF>
#include <QString>

#include <optional>

// A selection captured from another application, kept by the workflows
// between reading it and replacing it.
struct SelectedText {
    // The copied plain text exactly as the clipboard returned it (or the
    // selected text as accessibility reported it, where nothing is copied).
    QString text;
    // The focused element after the copy; null when there was none.
    AccessibilityElementPtr element;
    // The application's focused window; null when unknown.
    AccessibilityElementPtr window;
    RunningApplication application;
    // The selection inside the field value (UTF-16), only when confirmed
    // against the copied text.
    std::optional<TextRange> range;
    // The whole field value; present exactly when `range` is.
    std::optional<QString> originalValue;
    // Screen rectangle of the selection (top-left origin), when the range is
    // confirmed and the application reports bounds.
    std::optional<QRectF> anchor;
    // The sentence around the selection, when it says more than the selection.
    std::optional<QString> context;
};
