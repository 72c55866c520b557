/*
 * Builds a scrolling detail pane for one dictionary entry once, then refills its labels on each
 * render call. The constructor lays out a header with copy and remove buttons, the source and
 * translation, the optional context and meaning sections, an explain button, an examples list and
 * the save date. render hides sections whose text is empty and rebuilds the example blocks. It
 * keeps m_entry as the entry that the buttons and signals act on.
 */
#include "VocabularyCard.h"

#include "ui/IconButton.h"
#include "ui/LocaleFormat.h"
#include "ui/ProminentButton.h"
#include "ui/Stacks.h"
#include "ui/SymbolLabel.h"
#include "ui/Tone.h"
#include "ui/UiFont.h"
#include "ui/WrappingLabel.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>

namespace {

QLabel *selectable(const QFont &font, Tone tone, QWidget *parent)
{
    auto *label = new WrappingLabel(parent);
    label->setFont(font);
    label->setWordWrap(true);
    // Plain text, so any markup in an entry is shown literally, and it can be selected and copied
    // with the mouse.
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setCursor(Qt::IBeamCursor);
    setTone(label, tone);
    return label;
}

// Unlike the popup's, the card's header buttons are reached with Tab, and
// they are larger targets beside the card's larger type.
IconButton *headerButton(const QString &symbol, const QString &label, QWidget *parent)
{
    auto *button = new IconButton(symbol, label, parent);
    button->setFocusPolicy(Qt::TabFocus);
    button->setFixedSize(26, 26);
    return button;
}

} // namespace

VocabularyCard::VocabularyCard(QWidget *parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, and there is no horizontal scroll bar, so long
    // text wraps instead of scrolling sideways.
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    auto *content = new QWidget(this);
    content->setAutoFillBackground(false);
    auto *layout = verticalStack(content, 20, {28, 28, 28, 28});

    auto *header = horizontalStack(nullptr, 4);
    auto *savedSymbol = toned(new SymbolLabel(QStringLiteral("bookmark.fill"), 10, content), Tone::accent);
    header->addWidget(savedSymbol);
    auto *saved = new QLabel(QStringLiteral("СОХРАНЕНО"), content);
    QFont savedFont = uiFont(10, QFont::DemiBold);
    saved->setFont(savedFont);
    setTone(saved, Tone::accent);
    header->addWidget(saved);
    header->addStretch(1);
    IconButton *copy = headerButton(QStringLiteral("doc.on.doc"), QStringLiteral("Скопировать перевод"), content);
    connect(copy, &IconButton::clicked, this, &VocabularyCard::copyTranslation);
    header->addWidget(copy);
    IconButton *remove = headerButton(QStringLiteral("trash"), QStringLiteral("Удалить из словаря"), content);
    // The lambda reads m_entry only when clicked, so the signal carries the most recently rendered
    // entry.
    connect(remove, &IconButton::clicked, this, [this] { emit removeRequested(m_entry); });
    header->addWidget(remove);
    layout->addLayout(header);

    auto *titles = verticalStack(nullptr, 11);
    m_source = selectable(uiFont(25, QFont::Medium, FontDesign::rounded), Tone::primary, content);
    titles->addWidget(m_source);
    m_translation = selectable(uiFont(18), Tone::secondary, content);
    titles->addWidget(m_translation);
    layout->addLayout(titles);

    m_context = selectable(uiFont(13), Tone::secondary, content);
    m_contextSection = section(QStringLiteral("ИЗ ФРАЗЫ"), m_context);
    layout->addWidget(m_contextSection);

    m_meaning = selectable(uiFont(14), Tone::primary, content);
    m_meaningSection = section(QStringLiteral("СМЫСЛ"), m_meaning);
    layout->addWidget(m_meaningSection);

    auto *explain = new ProminentButton(QStringLiteral("Пояснить смысл"), content);
    explain->setSymbol(QStringLiteral("text.bubble"));
    explain->setFont(uiFont(13, QFont::Medium));
    // As with removal, the current entry is sent and the receiver decides what explaining means.
    connect(explain, &QPushButton::clicked, this, [this] { emit openRequested(m_entry); });
    layout->addWidget(explain, 0, Qt::AlignLeft);

    auto *examples = new QWidget(content);
    // The examples get their own layout, so render can empty and refill it without touching the
    // rest of the card.
    m_examples = verticalStack(examples, 0);
    m_examplesSection = section(QStringLiteral("ПРИМЕРЫ"), examples);
    layout->addWidget(m_examplesSection);

    m_date = new QLabel(content);
    m_date->setFont(uiFont(11));
    setTone(m_date, Tone::tertiary);
    layout->addWidget(m_date);
    layout->addStretch(1);

    setWidget(content);
}

QWidget *VocabularyCard::section(const QString &title, QWidget *content)
{
    // widget() is null until the constructor reaches setWidget, so boxes made there start without
    // a parent and are adopted by the layout they are added to.
    auto *box = new QWidget(widget());
    auto *layout = verticalStack(box, 9);
    auto *heading = new QLabel(title, box);
    QFont font = uiFont(9, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    heading->setFont(font);
    setTone(heading, Tone::tertiary);
    layout->addWidget(heading);
    layout->addWidget(content);
    return box;
}

void VocabularyCard::render(const VocabularyEntry &entry)
{
    // Compared before m_entry is overwritten. Only a different entry scrolls back to the top;
    // rendering the same one again keeps the reader's place.
    const bool other = entry.id != m_entry.id;
    m_entry = entry;
    setAccessibleName(entry.source);
    m_source->setText(entry.source);
    m_translation->setText(entry.translation);

    // A missing context or meaning hides its section just as an empty one does.
    const QString context = entry.context.value_or(QString());
    m_context->setText(context);
    m_contextSection->setVisible(!context.isEmpty());
    const QString meaning = entry.meaning.value_or(QString());
    m_meaning->setText(meaning);
    m_meaningSection->setVisible(!meaning.isEmpty());

    // takeAt(0) repeats until the layout is empty. Deleting the widget removes the old block with
    // its labels, and the item is deleted separately because the layout gives it up.
    while (QLayoutItem *item = m_examples->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // Each example becomes a block with the sentence above its translation. The blocks are
    // unparented until the examples layout adopts them.
    for (const UsageExample &example : entry.examples) {
        auto *block = new QWidget;
        auto *layout = verticalStack(block, 5, {0, 0, 0, 8});
        QLabel *sentence = selectable(uiFont(13, QFont::Medium), Tone::primary, block);
        sentence->setText(example.sentence);
        layout->addWidget(sentence);
        QLabel *translation = selectable(uiFont(12), Tone::secondary, block);
        translation->setText(example.translation);
        layout->addWidget(translation);
        m_examples->addWidget(block);
    }
    m_examplesSection->setVisible(!entry.examples.isEmpty());

    m_date->setText(LocaleFormat::longDate(entry.createdAt));
    if (other)
        verticalScrollBar()->setValue(0);
}

void VocabularyCard::copyTranslation()
{
    // A fresh QMimeData is made each time, since the clipboard takes ownership of it.
    auto *data = new QMimeData;
    data->setText(m_entry.translation);
    QGuiApplication::clipboard()->setMimeData(data);
}
