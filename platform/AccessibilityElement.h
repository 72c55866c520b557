#pragma once

#include "platform/AccessibilityRole.h"
#include "platform/TextRange.h"

#include <QRectF>
#include <QString>

#include <memory>
#include <optional>

// One element of another application's accessibility tree: a text field, a
// window or a menu item. Every read is bounded by a short time-out (0.15 s);
// a failed or timed-out read is an absent value, never an error. Ranges are
// UTF-16 code units.
class AccessibilityElement {
public:
    virtual ~AccessibilityElement() = default;

    // The process that owns the element.
    virtual std::optional<qint64> processId() const = 0;
    // Whether both handles denote the same element of the same application.
    virtual bool isSameElement(const AccessibilityElement &other) const = 0;

    virtual std::optional<AccessibilityRole> role() const = 0;
    // A password field (its text must never be read or replaced).
    virtual bool isSecureTextField() const = 0;

    // The field's whole text.
    virtual std::optional<QString> value() const = 0;
    // Whether the value can be changed (an editable field).
    virtual bool isValueSettable() const = 0;
    virtual std::optional<TextRange> selectedRange() const = 0;
    virtual std::optional<QString> selectedText() const = 0;
    // Whether the field takes edits through accessibility itself (an editable
    // field that offers them), without the clipboard or synthetic keys.
    virtual bool canEditText() const = 0;
    // Edits through accessibility; true when the application accepted the
    // call, which says nothing of what it did: callers verify the value. An
    // empty range or text is accepted without asking the application.
    virtual bool deleteText(TextRange range) = 0;
    virtual bool insertText(qint64 location, const QString &text) = 0;
    // Screen rectangle of the range, top-left origin, in the coordinates Qt
    // uses for screens (where Accessibility::knowsScreenPositions()).
    virtual std::optional<QRectF> boundsForRange(TextRange range) const = 0;

    // Menu items: the key binding as the toolkit spells it (GTK
    // "c;<Alt>e:c;<Primary>c", Qt "Ctrl+C"), whether the item is enabled, and
    // its default action. press() is true when the action was performed.
    virtual std::optional<QString> keyBinding() const = 0;
    virtual std::optional<bool> isEnabled() const = 0;
    virtual bool press() = 0;
};

using AccessibilityElementPtr = std::shared_ptr<AccessibilityElement>;
