#include "platform/linux/QtClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace {

// Targets that describe the selection rather than carry its data, and Qt's
// own image conversion, which it recreates from the real image formats.
bool isDataFormat(const QString &format)
{
    static const QStringList skipped{"TARGETS", "TIMESTAMP", "MULTIPLE", "SAVE_TARGETS", "application/x-qt-image"};
    return !skipped.contains(format);
}

const QString utf8PlainText = QStringLiteral("text/plain;charset=utf-8");

} // namespace

QtClipboard::QtClipboard()
{
    // Qt reports owner changes of other clients (XFixes) and, synchronously,
    // every write of its own.
    connect(QGuiApplication::clipboard(), &QClipboard::changed, this, [this](QClipboard::Mode mode) {
        if (mode == QClipboard::Clipboard)
            ++m_changeCount;
    });
}

std::vector<ClipboardItem> QtClipboard::items() const
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    if (!data)
        return {};
    ClipboardItem item;
    for (const QString &format : data->formats()) {
        if (isDataFormat(format))
            item.emplace(format, data->data(format));
    }
    if (item.empty())
        return {};
    return {std::move(item)};
}

std::optional<QString> QtClipboard::plainText() const
{
    return plainText(QClipboard::Clipboard);
}

std::optional<QString> QtClipboard::plainText(QClipboard::Mode mode)
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData(mode);
    if (!data)
        return std::nullopt;
    // Qt recreates the Latin-1 STRING target for "text/plain"; the UTF-8
    // forms keep every character.
    if (data->hasFormat(utf8PlainText))
        return QString::fromUtf8(data->data(utf8PlainText));
    if (!data->hasText())
        return std::nullopt;
    return data->text();
}

void QtClipboard::write(const std::vector<ClipboardItem> &items)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (items.empty()) {
        clipboard->clear(QClipboard::Clipboard);
        return;
    }
    auto *data = new QMimeData;
    for (const ClipboardItem &item : items) {
        for (const auto &[format, bytes] : item)
            data->setData(format, bytes);
    }
    clipboard->setMimeData(data, QClipboard::Clipboard);
}
