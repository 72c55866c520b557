#pragma once

#include "platform/AccessibilityElement.h"
#include "tests/fakes/FakeJournal.h"

#include <functional>
#include <optional>

// A scripted accessibility element: every attribute is a public field; an
// absent field is an attribute the application does not report.
class FakeElement final : public AccessibilityElement {
public:
    explicit FakeElement(qint64 processId, QString name = {}) : pid(processId), name(std::move(name)) {}

    std::optional<qint64> pid;
    QString name;
    std::optional<AccessibilityRole> roleValue = AccessibilityRole::textField;
    bool secure = false;
    std::optional<QString> text;
    // When set, what the application reports as its value instead of `text`
    // (for applications that publish changes late).
    std::function<std::optional<QString>()> reportValue;
    bool settable = true;
    bool editsText = true;
    bool acceptsDeletion = true;
    // When set, the application's handling of each insertion: it may change
    // where and what is inserted (or the whole text), or refuse (false).
    std::function<bool(qint64 &location, QString &insertion)> filterInsertion;
    std::optional<TextRange> selection;
    // When unset, the text at `selection`.
    std::optional<QString> selectionTextOverride;
    // Whether accessibility reports the selected text; a copy gives it
    // either way.
    bool reportsSelectedText = true;
    std::optional<QRectF> rectangle;
    std::optional<QString> binding;
    std::optional<bool> enabled = true;
    std::function<bool()> onPress;
    // Runs whenever the key binding is read (for example to let time pass).
    std::function<void()> onBindingRead;
    FakeJournal *journal = nullptr;

    // Puts `selected` into the value and selects it.
    void show(const QString &before, const QString &selected, const QString &after)
    {
        text = before + selected + after;
        selection = TextRange{before.size(), selected.size()};
    }

    std::optional<qint64> processId() const override { return pid; }
    bool isSameElement(const AccessibilityElement &other) const override { return &other == this; }
    std::optional<AccessibilityRole> role() const override { return roleValue; }
    bool isSecureTextField() const override { return secure; }
    std::optional<QString> value() const override { return reportValue ? reportValue() : text; }
    bool isValueSettable() const override { return settable; }
    std::optional<TextRange> selectedRange() const override { return selection; }
    std::optional<QString> selectedText() const override
    {
        if (!reportsSelectedText)
            return std::nullopt;
        return copiedText();
    }
    // What a copy of the selection gives.
    std::optional<QString> copiedText() const
    {
        if (selectionTextOverride)
            return selectionTextOverride;
        if (!text || !selection)
            return std::nullopt;
        return text->mid(selection->location, selection->length);
    }
    bool canEditText() const override { return editsText; }
    bool deleteText(TextRange range) override
    {
        if (range.length == 0)
            return true;
        if (journal)
            journal->record(QStringLiteral("delete %1 %2+%3").arg(name).arg(range.location).arg(range.length));
        if (!acceptsDeletion || !editsText || !text || range.location < 0 || range.end() > text->size())
            return false;
        text->remove(range.location, range.length);
        selection = TextRange{range.location, 0};
        return true;
    }
    bool insertText(qint64 location, const QString &requested) override
    {
        if (requested.isEmpty())
            return true;
        if (journal)
            journal->record(QStringLiteral("insert %1 %2 %3").arg(name).arg(location).arg(requested));
        QString insertion = requested;
        if (filterInsertion && !filterInsertion(location, insertion))
            return false;
        if (!editsText || !text || location < 0 || location > text->size())
            return false;
        text->insert(location, insertion);
        selection = TextRange{location + insertion.size(), 0};
        return true;
    }
    std::optional<QRectF> boundsForRange(TextRange) const override { return rectangle; }
    std::optional<QString> keyBinding() const override
    {
        if (onBindingRead)
            onBindingRead();
        return binding;
    }
    std::optional<bool> isEnabled() const override { return enabled; }
    bool press() override
    {
        if (journal)
            journal->record(QStringLiteral("press %1").arg(name));
        return onPress ? onPress() : false;
    }
};
