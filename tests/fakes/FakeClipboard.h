#pragma once

#include "platform/Clipboard.h"
#include "tests/fakes/FakeJournal.h"

// A clipboard in memory. write() is Velmora's own write; take() is another
// application becoming the owner. Both move the change count.
class FakeClipboard final : public Clipboard {
public:
    std::vector<ClipboardItem> contents;
    quint64 count = 1;
    std::vector<std::vector<ClipboardItem>> writes;
    FakeJournal *journal = nullptr;
    // Set, it counts the pastes that took the text, as an X server tells.
    std::optional<quint64> deliveryCount;
    // What was handed to the clipboard manager, in order.
    std::vector<std::vector<ClipboardItem>> handedToManager;
    // Set, the manager is still fetching.
    bool handingOver = false;

    quint64 changeCount() const override { return count; }
    std::vector<ClipboardItem> items() const override { return contents; }
    std::optional<QString> plainText() const override
    {
        for (const ClipboardItem &item : contents) {
            const auto found = item.find(ClipboardFormat::plainText);
            if (found != item.end())
                return QString::fromUtf8(found->second);
        }
        return std::nullopt;
    }
    std::optional<quint64> deliveries() const override { return deliveryCount; }
    void write(const std::vector<ClipboardItem> &items) override
    {
        contents = items;
        writes.push_back(items);
        ++count;
        if (journal)
            journal->record(QStringLiteral("clipboard %1").arg(describe(items)));
    }

    void handToManager() override { handedToManager.push_back(contents); }
    bool isHandingOver() const override { return handingOver; }

    void take(std::vector<ClipboardItem> items)
    {
        contents = std::move(items);
        ++count;
        if (journal)
            journal->record(QStringLiteral("other writer %1").arg(describe(contents)));
    }
    void takeText(const QString &text) { take({ClipboardItem{{ClipboardFormat::plainText, text.toUtf8()}}}); }

    // "marker", "text:<text>", "empty" or the formats of the first item.
    static QString describe(const std::vector<ClipboardItem> &items)
    {
        if (items.empty())
            return QStringLiteral("empty");
        const ClipboardItem &first = items.front();
        if (first.contains(ClipboardFormat::marker))
            return QStringLiteral("marker");
        if (const auto text = first.find(ClipboardFormat::plainText); text != first.end())
            return QStringLiteral("text:") + QString::fromUtf8(text->second);
        QStringList formats;
        for (const auto &[format, data] : first)
            formats.append(format);
        return formats.join(u',');
    }
};
