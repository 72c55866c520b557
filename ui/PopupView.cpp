#include "ui/PopupView.h"

#include "platform/AccessibilityTrust.h"
#include "state/PopupState.h"
#include "ui/Appearance.h"
#include "ui/Branding.h"
#include "ui/IconButton.h"
#include "ui/OverlayScrollArea.h"
#include "ui/PlainButton.h"
#include "ui/ProminentButton.h"
#include "ui/BusyIndicator.h"
#include "ui/Symbol.h"
#include "ui/TextBlock.h"
#include "ui/UiFont.h"
#include "ui/VelmoraAccent.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaMethod>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QTimer>
#include <QVBoxLayout>

using Appearance::Emphasis;

namespace {

constexpr int inset = 16;
// The width inside the card's insets, and the width texts are laid out in
// inside a scroll area (2 kept free beside the scroll indicator).
constexpr int innerWidth = PopupView::cardWidth - 2 * inset;
constexpr int scrolledTextWidth = int(PopupHeights::resultWidth);

QHBoxLayout *rowLayout(int spacing)
{
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    return row;
}

TextBlock *singleLine(const QString &text, const QFont &font, const QColor &color)
{
    auto *label = new TextBlock(text, font, color);
    label->setSingleLine();
    return label;
}

QWidget *divider(const QPalette &palette, float opacity)
{
    auto *line = new QWidget;
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QColor color = Appearance::label(palette, Emphasis::quaternary);
    color.setAlphaF(color.alphaF() * opacity);
    QPalette linePalette = line->palette();
    linePalette.setColor(QPalette::Window, color);
    line->setPalette(linePalette);
    return line;
}

QLabel *symbolLabel(const QString &name, double points, const QColor &color)
{
    auto *label = new QLabel;
    const int side = Symbol::sizeFor(points);
    label->setPixmap(Symbol::pixmap(name, QSize(side, side), color, label->devicePixelRatioF()));
    label->setFixedSize(side, side);
    return label;
}

QFont spacedFont(int size, QFont::Weight weight, double letterSpacing)
{
    QFont font = uiFont(size, weight, FontDesign::rounded);
    font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return font;
}

// A scroll area of a fixed height whose content is laid out `textWidth` wide.
OverlayScrollArea *scrollArea(QLayout *contentLayout, double height)
{
    auto *content = new QWidget;
    contentLayout->setContentsMargins(0, 0, innerWidth - scrolledTextWidth, 0);
    contentLayout->setAlignment(Qt::AlignTop);
    content->setLayout(contentLayout);
    auto *area = new OverlayScrollArea(content);
    area->setFixedHeight(int(height));
    return area;
}

PlainButton *accentButton(const QString &text, const std::function<void()> &action)
{
    auto *button = new PlainButton(text, uiFont(13));
    QObject::connect(button, &QAbstractButton::clicked, button, [action] { action(); });
    return button;
}

} // namespace

PopupView::PopupView(PopupState &state, AccessibilityTrust &trust, std::function<void()> onExamples,
                     std::function<void()> onCopy, std::function<void()> onClose, std::function<void()> onSettings,
                     std::function<void()> onRetry, std::function<void()> onMeaning, std::function<void()> onSave,
                     std::function<void()> onApply, std::function<void(double)> onHeight, QWidget *parent)
    : QWidget(parent), m_state(state), m_trust(trust), m_onExamples(std::move(onExamples)),
      m_onCopy(std::move(onCopy)), m_onClose(std::move(onClose)), m_onSettings(std::move(onSettings)),
      m_onRetry(std::move(onRetry)), m_onMeaning(std::move(onMeaning)), m_onSave(std::move(onSave)),
      m_onApply(std::move(onApply)), m_onHeight(std::move(onHeight)), m_cardLayout(new QVBoxLayout(this))
{
    setFixedWidth(cardWidth);
    m_cardLayout->setContentsMargins(inset, inset, inset, inset);
    m_cardLayout->setSpacing(0);
    // The window sets the card's height from the reports; the layout must
    // not impose the tall minimum of its wrapped texts.
    m_cardLayout->setSizeConstraint(QLayout::SetNoConstraint);
    // Every field of the state notifies; one build serves all of a burst.
    for (int i = 0; i < state.metaObject()->methodCount(); ++i) {
        const QMetaMethod method = state.metaObject()->method(i);
        if (method.methodType() == QMetaMethod::Signal && method.enclosingMetaObject() == state.metaObject())
            connect(&state, method, this, metaObject()->method(metaObject()->indexOfSlot("scheduleBuild()")));
    }
    build();
}

void PopupView::setTextMeasurer(PopupHeights::TextMeasurer measure)
{
    m_measure = std::move(measure);
    build();
}

void PopupView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Colours are resolved against the palette when the card is built.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        scheduleBuild();
}

void PopupView::scheduleBuild()
{
    if (m_buildPending)
        return;
    m_buildPending = true;
    QTimer::singleShot(0, this, &PopupView::sync);
}

void PopupView::sync()
{
    if (m_buildPending)
        build();
}

void PopupView::build()
{
    m_buildPending = false;
    if (m_content) {
        // The old rows may be inside the handler of one of their buttons.
        m_content->hide();
        m_cardLayout->removeWidget(m_content);
        m_content->deleteLater();
    }
    m_content = new QWidget(this);
    auto *rows = new QVBoxLayout(m_content);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    addHeader(*rows);
    if (!m_state.source().isEmpty())
        addSource(*rows);
    switch (m_state.phase().value()) {
    case PopupState::Phase::loading: addLoading(*rows); break;
    case PopupState::Phase::failure: addFailure(*rows, m_state.phase().message()); break;
    case PopupState::Phase::ready: addReady(*rows); break;
    }
    m_cardLayout->addWidget(m_content);
    m_content->show();
    reportHeight();
}

void PopupView::reportHeight()
{
    m_cardLayout->activate();
    const double height = m_cardLayout->hasHeightForWidth() ? m_cardLayout->totalHeightForWidth(cardWidth)
                                                             : m_cardLayout->totalSizeHint().height();
    if (height == m_reportedHeight)
        return;
    m_reportedHeight = height;
    if (m_onHeight)
        m_onHeight(height);
}

void PopupView::addHeader(QVBoxLayout &rows)
{
    QHBoxLayout *header = rowLayout(6);
    auto *icon = new QLabel;
    icon->setPixmap(Branding::icon().pixmap(QSize(19, 19), devicePixelRatioF()));
    icon->setFixedSize(19, 19);
    icon->setAccessibleName(QStringLiteral("Velmora"));
    header->addWidget(icon);
    const QString title = m_state.isDemo() ? QStringLiteral("VELMORA · ПРИМЕР") : QStringLiteral("VELMORA");
    header->addWidget(singleLine(title, spacedFont(9, QFont::Bold, 1.4), Appearance::label(palette(), Emphasis::secondary)));
    header->addStretch(1);
    const auto addButton = [&](const QString &symbol, const QString &label, const std::function<void()> &action) {
        auto *button = new IconButton(symbol, label);
        connect(button, &QAbstractButton::clicked, button, [action] { action(); });
        header->addWidget(button);
    };
    if (m_state.phase().value() == PopupState::Phase::ready) {
        if (m_state.mode() != PopupState::Mode::proofreading) {
            if (m_state.savedEntryID())
                addButton(QStringLiteral("bookmark.fill"), QStringLiteral("Убрать из словаря"), m_onSave);
            else
                addButton(QStringLiteral("bookmark"), QStringLiteral("Сохранить в словарь"), m_onSave);
        }
        if (m_state.copied())
            addButton(QStringLiteral("checkmark"), QStringLiteral("Скопировано"), m_onCopy);
        else
            addButton(QStringLiteral("doc.on.doc"), QStringLiteral("Скопировать результат"), m_onCopy);
    }
    addButton(QStringLiteral("xmark"), QStringLiteral("Закрыть"), m_onClose);
    rows.addLayout(header);
    rows.addSpacing(13);
}

void PopupView::addSource(QVBoxLayout &rows)
{
    const QFont font = uiFont(12);
    auto *source = new TextBlock(m_state.source(), font, Appearance::label(palette(), Emphasis::secondary));
    source->limitLines(2, innerWidth);
    source->setSelectable(true);
    source->setObjectName(QStringLiteral("source"));
    rows.addWidget(source);
    rows.addSpacing(8);
}

void PopupView::addLoading(QVBoxLayout &rows)
{
    QString status = QStringLiteral("Перевожу…");
    if (m_state.mode() == PopupState::Mode::proofreading)
        status = QStringLiteral("Проверяю английский…");
    else if (m_state.mode() == PopupState::Mode::replacement)
        status = QStringLiteral("Перевожу и заменяю…");
    QHBoxLayout *row = rowLayout(9);
    row->addWidget(new BusyIndicator(16));
    row->addWidget(new TextBlock(status, uiFont(14), Appearance::label(palette(), Emphasis::secondary)), 1);
    rows.addSpacing(9);
    rows.addLayout(row);
    rows.addSpacing(9);
}

void PopupView::addFailure(QVBoxLayout &rows, const QString &message)
{
    auto *text = new TextBlock(message, uiFont(13), Appearance::label(palette(), Emphasis::primary));
    text->setSelectable(true);
    rows.addWidget(text);
    rows.addSpacing(11);
    QHBoxLayout *buttons = rowLayout(14);
    buttons->addWidget(accentButton(QStringLiteral("Повторить"), m_onRetry));
    if (!m_trust.isTrusted())
        buttons->addWidget(accentButton(QStringLiteral("Разрешить доступ"), m_onSettings));
    buttons->addStretch(1);
    rows.addLayout(buttons);
}

void PopupView::addReady(QVBoxLayout &rows)
{
    const bool proofreading = m_state.mode() == PopupState::Mode::proofreading;
    if (proofreading) {
        rows.addWidget(new TextBlock(QStringLiteral("ИСПРАВЛЕННЫЙ ВАРИАНТ"), spacedFont(9, QFont::DemiBold, 0.7),
                                     Appearance::label(palette(), Emphasis::tertiary)));
        rows.addSpacing(7);
    }
    auto *result = new TextBlock(m_state.translation(), PopupHeights::resultFont(),
                                 Appearance::label(palette(), Emphasis::primary));
    result->setSelectable(true);
    result->setObjectName(QStringLiteral("result"));
    auto *resultLayout = new QVBoxLayout;
    resultLayout->setSpacing(0);
    resultLayout->addWidget(result);
    rows.addWidget(scrollArea(resultLayout, PopupHeights::result(m_measure, m_state.translation())));

    addLanguageRow(rows);
    if (const std::optional<QString> notice = m_state.notice()) {
        rows.addSpacing(9);
        rows.addWidget(new TextBlock(*notice, uiFont(11), Appearance::label(palette(), Emphasis::secondary)));
    }
    if (proofreading) {
        addProofreading(rows);
        return;
    }
    if (m_state.meaningExpanded()) {
        rows.addSpacing(13);
        addMeaningSection(rows);
    }
    rows.addSpacing(12);
    rows.addWidget(divider(palette(), 0.6f));
    rows.addSpacing(12);
    addExamplesToggle(rows);
    if (m_state.expanded()) {
        rows.addSpacing(14);
        addExamplesSection(rows);
    }
}

void PopupView::addLanguageRow(QVBoxLayout &rows)
{
    const QFont font = spacedFont(9, QFont::DemiBold, 0);
    const QColor tertiary = Appearance::label(palette(), Emphasis::tertiary);
    const QColor accent = velmoraAccent(palette());
    QHBoxLayout *row = rowLayout(5);
    switch (m_state.mode()) {
    case PopupState::Mode::proofreading:
        row->addWidget(singleLine(QStringLiteral("ПРОВЕРКА АНГЛИЙСКОГО"), font, tertiary));
        break;
    case PopupState::Mode::translation:
    case PopupState::Mode::replacement:
        row->addWidget(singleLine(m_state.sourceLanguage().toUpper(), font, tertiary));
        QLabel *arrow = symbolLabel(QStringLiteral("arrow.right"), 8, tertiary);
        // Screen readers say "EN → RU" rather than an unnamed picture between the two.
        arrow->setAccessibleName(QStringLiteral("→"));
        row->addWidget(arrow);
        row->addWidget(singleLine(m_state.targetLanguage(), font, tertiary));
        break;
    }
    row->addStretch(1);
    if (m_state.mode() == PopupState::Mode::replacement) {
        QHBoxLayout *done = rowLayout(3);
        done->addWidget(symbolLabel(QStringLiteral("checkmark"), 9, accent));
        done->addWidget(singleLine(QStringLiteral("Готово"), font, accent));
        row->addLayout(done);
    } else if (m_state.mode() == PopupState::Mode::translation) {
        auto *toggle = new PlainButton(m_state.meaningExpanded() ? QStringLiteral("Скрыть")
                                                                 : QStringLiteral("Что это значит?"),
                                       uiFont(11, QFont::Medium));
        toggle->setLeadingSymbol(QStringLiteral("text.bubble"), 11);
        toggle->setSpacing(4);
        toggle->setObjectName(QStringLiteral("meaning-toggle"));
        connect(toggle, &QAbstractButton::clicked, toggle, [action = m_onMeaning] { action(); });
        row->addWidget(toggle);
    }
    rows.addSpacing(10);
    rows.addLayout(row);
}

void PopupView::addProofreading(QVBoxLayout &rows)
{
    rows.addSpacing(12);
    auto *explanation = new TextBlock(m_state.proofreadingExplanation(), uiFont(12),
                                      Appearance::label(palette(), Emphasis::secondary));
    explanation->setSelectable(true);
    rows.addWidget(explanation);
    if (m_state.translation() == m_state.source().trimmed())
        return;
    QString label = QStringLiteral("Заменить в тексте");
    if (m_state.correctionApplied())
        label = QStringLiteral("Исправлено");
    else if (m_state.applyingCorrection())
        label = QStringLiteral("Заменяю…");
    auto *apply = new ProminentButton(label);
    apply->setFont(uiFont(13, QFont::Medium));
    apply->setFocusPolicy(Qt::NoFocus);
    apply->setObjectName(QStringLiteral("apply-correction"));
    apply->setBusy(m_state.applyingCorrection());
    apply->setEnabled(m_state.canApplyCorrection() && !m_state.applyingCorrection() && !m_state.correctionApplied());
    connect(apply, &QAbstractButton::clicked, apply, [action = m_onApply] { action(); });
    rows.addSpacing(14);
    rows.addWidget(apply);
}

void PopupView::addMeaningSection(QVBoxLayout &rows)
{
    const QColor secondary = Appearance::label(palette(), Emphasis::secondary);
    if (m_state.meaningLoading()) {
        addProgress(rows, QStringLiteral("Разбираю смысл…"), 7);
        return;
    }
    if (const std::optional<QString> error = m_state.meaningError()) {
        addRetry(rows, *error, 7, m_onMeaning);
        return;
    }
    const std::optional<QString> meaning = m_state.meaning();
    if (!meaning)
        return;
    auto *column = new QVBoxLayout;
    column->setSpacing(9);
    auto *text = new TextBlock(*meaning, PopupHeights::meaningFont(), Appearance::label(palette(), Emphasis::primary));
    text->setSelectable(true);
    text->setObjectName(QStringLiteral("meaning"));
    column->addWidget(text);
    const std::optional<QString> context = m_state.context();
    if (context) {
        auto *contextText = new TextBlock(*context, uiFont(11), secondary);
        contextText->limitLines(3, scrolledTextWidth);
        contextText->setSelectable(true);
        contextText->setObjectName(QStringLiteral("context"));
        column->addWidget(contextText);
    } else if (m_state.source().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts).size() <= 3) {
        column->addWidget(new TextBlock(QStringLiteral("Выдели фразу целиком — объясню точнее."), uiFont(11),
                                        Appearance::label(palette(), Emphasis::tertiary)));
    }
    rows.addWidget(scrollArea(column, PopupHeights::meaning(m_measure, meaning, context.has_value())));
}

void PopupView::addProgress(QVBoxLayout &rows, const QString &status, int margin)
{
    QHBoxLayout *row = rowLayout(8);
    row->addWidget(new BusyIndicator(16));
    row->addWidget(new TextBlock(status, uiFont(12), Appearance::label(palette(), Emphasis::secondary)), 1);
    rows.addSpacing(margin);
    rows.addLayout(row);
    rows.addSpacing(margin);
}

void PopupView::addRetry(QVBoxLayout &rows, const QString &error, int spacing, const std::function<void()> &action)
{
    auto *column = new QVBoxLayout;
    column->setSpacing(spacing);
    column->addWidget(new TextBlock(error, uiFont(12), Appearance::label(palette(), Emphasis::secondary)));
    column->addWidget(accentButton(QStringLiteral("Попробовать ещё раз"), action), 0, Qt::AlignLeft);
    rows.addLayout(column);
}

void PopupView::addExamplesToggle(QVBoxLayout &rows)
{
    const bool expanded = m_state.expanded();
    auto *toggle = new PlainButton(expanded ? QStringLiteral("Скрыть примеры")
                                            : QStringLiteral("Посмотреть как применяется"),
                                   uiFont(12, QFont::Medium));
    toggle->setLeadingSymbol(QStringLiteral("sparkle"), 12);
    toggle->setTrailingSymbol(expanded ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"), 9);
    toggle->setSpacing(7);
    toggle->setObjectName(QStringLiteral("examples-toggle"));
    connect(toggle, &QAbstractButton::clicked, toggle, [action = m_onExamples] { action(); });
    rows.addWidget(toggle);
}

void PopupView::addExamplesSection(QVBoxLayout &rows)
{
    const QColor secondary = Appearance::label(palette(), Emphasis::secondary);
    if (m_state.examplesLoading()) {
        addProgress(rows, QStringLiteral("Подбираю три примера…"), 10);
        return;
    }
    if (const std::optional<QString> error = m_state.examplesError()) {
        addRetry(rows, *error, 8, m_onRetry);
        return;
    }
    QColor numberColor = velmoraAccent(palette());
    numberColor.setAlphaF(0.65f);
    QFont numberFont = uiFont(9, QFont::DemiBold, FontDesign::monospaced);
    auto *list = new QVBoxLayout;
    list->setSpacing(13);
    const QList<UsageExample> examples = m_state.examples();
    for (qsizetype i = 0; i < examples.size(); ++i) {
        QHBoxLayout *entry = rowLayout(9);
        auto *number = singleLine(QString::number(i + 1), numberFont, numberColor);
        number->setContentsMargins(0, 3, 0, 0);
        number->setFixedWidth(scrolledTextWidth - int(PopupHeights::exampleTextWidth) - 9);
        entry->addWidget(number, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(4);
        auto *sentence = new TextBlock(examples[i].sentence, PopupHeights::exampleSentenceFont(),
                                       Appearance::label(palette(), Emphasis::primary));
        auto *translation = new TextBlock(examples[i].translation, PopupHeights::exampleTranslationFont(), secondary);
        for (TextBlock *text : {sentence, translation}) {
            text->setSelectable(true);
            text->setFixedWidth(int(PopupHeights::exampleTextWidth));
            texts->addWidget(text);
        }
        entry->addLayout(texts);
        list->addLayout(entry);
        if (i != 2)
            list->addWidget(divider(palette(), 0.5f));
    }
    rows.addWidget(scrollArea(list, PopupHeights::examples(m_measure, examples)));
}

void PopupView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), PopupView::cornerRadius, PopupView::cornerRadius);
    QColor background = palette().color(QPalette::Window);
    background.setAlphaF(0.96f);
    painter.fillPath(card, background);
    QColor border = Appearance::label(palette(), Emphasis::primary);
    border.setAlphaF(0.09f);
    painter.setPen(QPen(border, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), PopupView::cornerRadius - 0.5, PopupView::cornerRadius - 0.5);
}
