#pragma once

#include "platform/linux/atspi/AtspiTree.h"

#include "platform/AccessibilityElement.h"

// An element of another application, reached through libatspi. Text offsets
// are converted between the toolkit's unit and UTF-16 here.
class AtspiElement final : public AccessibilityElement {
public:
    explicit AtspiElement(AccessiblePtr accessible) : m_accessible(std::move(accessible)) {}

    AtspiAccessible *accessible() const { return m_accessible.get(); }

    std::optional<qint64> processId() const override;
    bool isSameElement(const AccessibilityElement &other) const override;
    std::optional<AccessibilityRole> role() const override;
    bool isSecureTextField() const override;
    std::optional<QString> value() const override;
    bool isValueSettable() const override;
    std::optional<TextRange> selectedRange() const override;
    std::optional<QString> selectedText() const override;
    bool canEditText() const override;
    bool deleteText(TextRange range) override;
    bool insertText(qint64 location, const QString &text) override;
    std::optional<QRectF> boundsForRange(TextRange range) const override;
    std::optional<QString> keyBinding() const override;
    std::optional<bool> isEnabled() const override;
    // True when the press was sent; the item acts on it asynchronously.
    bool press() override;

private:
    struct Text;
    // The whole text with the unit its offsets are counted in; empty when the
    // element has no text.
    std::optional<Text> text() const;
    GObjectPtr<AtspiEditableText> editableText() const;

    AccessiblePtr m_accessible;
};
