/*
 * Builds the popup card from PopupState and repaints it as a translucent rounded panel. Signals
 * declared on the state's own class schedule one rebuild for the next event-loop turn. A build
 * lays out the header, the source and the section for the current phase anew, getting each widget
 * from m_widgets by name and updating its text, colour and label in place. Scroll area heights
 * come from PopupHeights, so after each build the card's total height is taken from the layout and
 * passed to onHeight only when it changed. Buttons call the callbacks given to the constructor.
 */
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
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

using Appearance::Emphasis;

namespace {

constexpr int inset = 16;
// The width inside the card's insets, and the width texts are laid out in
// inside a scroll area (2 kept free beside the scroll indicator).
constexpr int innerWidth = PopupView::cardWidth - 2 * inset;
// Tied to PopupHeights::resultWidth, so texts inside scroll areas wrap at the same 290 width their
// heights were measured at.
constexpr int scrolledTextWidth = int(PopupHeights::resultWidth);

QHBoxLayout *rowLayout(int spacing)
{
    // Zero margins and only the given spacing; the caller adds the row to a parent layout, which
    // then owns it.
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    return row;
}

QFont spacedFont(int size, QFont::Weight weight, double letterSpacing)
{
    // Absolute spacing adds this many pixels between characters, for the spaced capital headings.
    QFont font = uiFont(size, weight, FontDesign::rounded);
    font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return font;
}

template <typename Button>
Button *connected(Button *button, const std::function<void()> &action)
{
    // The action is copied into the handler, and with the button as context object the connection
    // ends when the button is destroyed.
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
      m_onApply(std::move(onApply)), m_onHeight(std::move(onHeight)), m_cardLayout(new QVBoxLayout(this)),
      m_content(new QWidget(this))
{
    // Only the height varies; the fixed width keeps every wrap width equal to what PopupHeights
    // measured.
    setFixedWidth(cardWidth);
    m_cardLayout->setContentsMargins(inset, inset, inset, inset);
    m_cardLayout->setSpacing(0);
    // The window sets the card's height from the reports; the layout must
    // not impose the tall minimum of its wrapped texts.
    m_cardLayout->setSizeConstraint(QLayout::SetNoConstraint);
    m_cardLayout->addWidget(m_content);
    // Every field of the state notifies; one build serves all of a burst.
    for (int i = 0; i < state.metaObject()->methodCount(); ++i) {
        const QMetaMethod method = state.metaObject()->method(i);
        // Only signals declared by PopupState itself are taken, not inherited ones such as
        // destroyed; the slot is found by its signature, so scheduleBuild has to stay an
        // argument-less slot for the connection to form.
        if (method.methodType() == QMetaMethod::Signal && method.enclosingMetaObject() == state.metaObject())
            connect(&state, method, this, metaObject()->method(metaObject()->indexOfSlot("scheduleBuild()")));
    }
    // The first build runs at once, so the card has content and reports a height before any signal
    // arrives.
    build();
}

void PopupView::setTextMeasurer(PopupHeights::TextMeasurer measure)
{
    m_measure = std::move(measure);
    // Rebuilds at once so the scroll areas take their heights from the new measurer.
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
    // Any number of calls before the queued sync produce a single build.
    if (m_buildPending)
        return;
    m_buildPending = true;
    // A zero timeout runs sync on the next event-loop turn, after the rest of the current burst of
    // signals has fired.
    QTimer::singleShot(0, this, &PopupView::sync);
}

void PopupView::sync()
{
    // A direct build in between clears the flag, so the queued call then does nothing.
    if (m_buildPending)
        build();
}

void PopupView::build()
{
    m_buildPending = false;
    // The rows are laid out anew; their widgets stay and change in place.
    delete m_content->layout();
    auto *rows = new QVBoxLayout(m_content);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    // Between startBuild and finishBuild each helper gets its widget from m_widgets by name,
    // handing over a factory that makes it.
    m_widgets.startBuild();
    addHeader(*rows);
    if (!m_state.source().isEmpty())
        addSource(*rows);
    // Exactly one phase section follows the header and the optional source.
    switch (m_state.phase().value()) {
    case PopupState::Phase::loading: addLoading(*rows); break;
    case PopupState::Phase::failure: addFailure(*rows, m_state.phase().message()); break;
    case PopupState::Phase::ready: addReady(*rows); break;
    }
    m_widgets.finishBuild();
    // Scroll contents are sized by what shows of them, and shown from their start.
    for (OverlayScrollArea *area : m_content->findChildren<OverlayScrollArea *>(Qt::FindDirectChildrenOnly)) {
        if (area->isHidden())
            continue;
        area->fitContent();
        area->verticalScrollBar()->setValue(0);
    }
    // The card's layout learns of the new rows only from this.
    m_content->updateGeometry();
    // Reported only after the rows exist and the card's layout has been told, so the height covers
    // this build's content.
    reportHeight();
}

void PopupView::reportHeight()
{
    // Activating first applies the pending layout changes; without it the totals would still
    // describe the previous rows.
    m_cardLayout->activate();
    // Wrapped text makes the layout height-for-width, and then the height is asked for at the
    // fixed card width.
    const double height = m_cardLayout->hasHeightForWidth() ? m_cardLayout->totalHeightForWidth(cardWidth)
                                                             : m_cardLayout->totalSizeHint().height();
    // Exact comparison: a rebuild that leaves the height unchanged sends no report.
    if (height == m_reportedHeight)
        return;
    m_reportedHeight = height;
    if (m_onHeight)
        m_onHeight(height);
}

QColor PopupView::labelColor(Emphasis emphasis) const
{
    return Appearance::label(palette(), emphasis);
}

TextBlock *PopupView::textBlock(const QString &name, const QString &text, const QFont &font, const QColor &color,
                                const std::function<void(TextBlock &)> &setUp)
{
    // setUp runs only when the block is first made, so selectability, object names and line limits
    // are set once, while the style and text below are reapplied on every build.
    auto *block = m_widgets.take(name, [&] {
        auto *made = new TextBlock(text, font, color);
        if (setUp)
            setUp(*made);
        return made;
    });
    block->setTextStyle(font, color);
    block->setWholeText(text);
    return block;
}

TextBlock *PopupView::singleLine(const QString &name, const QString &text, const QFont &font, const QColor &color)
{
    return textBlock(name, text, font, color, [](TextBlock &block) { block.setSingleLine(); });
}

TextBlock *PopupView::selectableText(const QString &name, const QString &text, const QFont &font,
                                     const QColor &color)
{
    return textBlock(name, text, font, color, [](TextBlock &block) { block.setSelectable(true); });
}

QLabel *PopupView::symbolLabel(const QString &name, const QString &symbol, double points, const QColor &color,
                               const QString &accessibleName)
{
    const int side = Symbol::sizeFor(points);
    auto *label = m_widgets.take(name, [&] {
        auto *made = new QLabel;
        made->setFixedSize(side, side);
        made->setAccessibleName(accessibleName);
        return made;
    });
    // The pixmap is redrawn every build at the label's device pixel ratio, so colour and scale
    // follow palette and screen changes; size and accessible name are set only when the label is
    // made.
    label->setPixmap(Symbol::pixmap(symbol, QSize(side, side), color, label->devicePixelRatioF()));
    return label;
}

QWidget *PopupView::divider(const QString &name, float opacity)
{
    auto *line = m_widgets.take(name, [] {
        auto *made = new QWidget;
        made->setFixedHeight(1);
        made->setAutoFillBackground(true);
        return made;
    });
    // Rebuilt each time from the quaternary label colour with its alpha multiplied: an opacity of
    // 0.6 keeps 60 percent of that alpha.
    QColor color = labelColor(Emphasis::quaternary);
    color.setAlphaF(color.alphaF() * opacity);
    QPalette linePalette = line->palette();
    linePalette.setColor(QPalette::Window, color);
    line->setPalette(linePalette);
    return line;
}

BusyIndicator *PopupView::spinner(const QString &name)
{
    // One spinner per name, so the loading row and each section's progress row get their own.
    return m_widgets.take(name, [] { return new BusyIndicator(16); });
}

PlainButton *PopupView::accentButton(const QString &name, const QString &text, const std::function<void()> &action)
{
    // Text, font and action are fixed when the button is made; later builds under the same name
    // reuse it unchanged.
    return m_widgets.take(name, [&] { return connected(new PlainButton(text, uiFont(13)), action); });
}

PlainButton *PopupView::toggle(const QString &name, const QString &text, int size, const QString &symbol, int spacing,
                               const std::function<void()> &action)
{
    auto *button = m_widgets.take(name, [&] {
        auto *made = new PlainButton(text, uiFont(size, QFont::Medium));
        made->setLeadingSymbol(symbol, size);
        made->setSpacing(spacing);
        made->setObjectName(name);
        return connected(made, action);
    });
    // Unlike the action, the label is refreshed on every build, which is how a toggle switches its
    // text.
    button->setLabel(text);
    return button;
}

OverlayScrollArea *PopupView::scrollArea(const QString &name, QLayout *contentLayout, double height)
{
    // The area and its content widget persist across builds; only the content's layout is
    // replaced.
    auto *area = m_widgets.take(name, [] { return new OverlayScrollArea(new QWidget); });
    QWidget *content = area->widget();
    delete content->layout();
    // The right margin takes the difference between the inner width and 290, so texts wrap at the
    // measured width.
    contentLayout->setContentsMargins(0, 0, innerWidth - scrolledTextWidth, 0);
    // Held at the top by a stretch, not by the layout's alignment: an
    // aligned layout takes its size hint's height, which for wrapped text is
    // for another width than the area's and may cut the last lines off.
    if (auto *box = qobject_cast<QBoxLayout *>(contentLayout))
        box->addStretch(1);
    content->setLayout(contentLayout);
    // The height is fixed from PopupHeights and truncated to whole pixels; taller content scrolls.
    area->setFixedHeight(int(height));
    return area;
}

void PopupView::addHeader(QVBoxLayout &rows)
{
    QHBoxLayout *header = rowLayout(6);
    auto *icon = m_widgets.take(QStringLiteral("icon"), [] {
        auto *made = new QLabel;
        made->setFixedSize(19, 19);
        made->setAccessibleName(QStringLiteral("Velmora"));
        return made;
    });
    // Redrawn each build at the card's device pixel ratio.
    icon->setPixmap(Branding::icon().pixmap(QSize(19, 19), devicePixelRatioF()));
    header->addWidget(icon);
    const QString title = m_state.isDemo() ? QStringLiteral("VELMORA · ПРИМЕР") : QStringLiteral("VELMORA");
    header->addWidget(singleLine(QStringLiteral("title"), title, spacedFont(9, QFont::Bold, 1.4), labelColor(Emphasis::secondary)));
    header->addStretch(1);
    const auto addButton = [&](const QString &name, const QString &symbol, const QString &label,
                               const std::function<void()> &action) {
        // One button per place: the copy button turns into its check mark.
        auto *button = m_widgets.take(name, [&] {
            return connected(new IconButton(symbol, label), action);
        });
        button->setSymbol(symbol);
        button->setLabel(label);
        header->addWidget(button);
    };
    // Save and copy appear only for a ready result, save not at all when proofreading; close
    // always comes last.
    if (m_state.phase().value() == PopupState::Phase::ready) {
        if (m_state.mode() != PopupState::Mode::proofreading) {
            // A saved entry ID switches the same save button to its filled symbol and its removal
            // label.
            if (m_state.savedEntryID())
                addButton(QStringLiteral("save"), QStringLiteral("bookmark.fill"), QStringLiteral("Убрать из словаря"), m_onSave);
            else
                addButton(QStringLiteral("save"), QStringLiteral("bookmark"), QStringLiteral("Сохранить в словарь"), m_onSave);
        }
        if (m_state.copied())
            addButton(QStringLiteral("copy"), QStringLiteral("checkmark"), QStringLiteral("Скопировано"), m_onCopy);
        else
            addButton(QStringLiteral("copy"), QStringLiteral("doc.on.doc"), QStringLiteral("Скопировать результат"), m_onCopy);
    }
    addButton(QStringLiteral("close"), QStringLiteral("xmark"), QStringLiteral("Закрыть"), m_onClose);
    rows.addLayout(header);
    rows.addSpacing(13);
}

void PopupView::addSource(QVBoxLayout &rows)
{
    const QFont font = uiFont(12);
    rows.addWidget(textBlock(QStringLiteral("source"), m_state.source(), font, labelColor(Emphasis::secondary),
                             [](TextBlock &source) {
                                 // The source is limited to two lines at the full inner width,
                                 // since it sits outside any scroll area.
                                 source.limitLines(2, innerWidth);
                                 source.setSelectable(true);
                                 source.setObjectName(QStringLiteral("source"));
                             }));
    rows.addSpacing(8);
}

void PopupView::addLoading(QVBoxLayout &rows)
{
    // Translation keeps the default status; proofreading and replacement each replace it.
    QString status = QStringLiteral("Перевожу…");
    if (m_state.mode() == PopupState::Mode::proofreading)
        status = QStringLiteral("Проверяю английский…");
    else if (m_state.mode() == PopupState::Mode::replacement)
        status = QStringLiteral("Перевожу и заменяю…");
    QHBoxLayout *row = rowLayout(9);
    row->addWidget(spinner(QStringLiteral("loading-spinner")));
    row->addWidget(textBlock(QStringLiteral("loading-status"), status, uiFont(14), labelColor(Emphasis::secondary)), 1);
    rows.addSpacing(9);
    rows.addLayout(row);
    rows.addSpacing(9);
}

void PopupView::addFailure(QVBoxLayout &rows, const QString &message)
{
    rows.addWidget(selectableText(QStringLiteral("failure"), message, uiFont(13), labelColor(Emphasis::primary)));
    rows.addSpacing(11);
    QHBoxLayout *buttons = rowLayout(14);
    buttons->addWidget(accentButton(QStringLiteral("retry"), QStringLiteral("Повторить"), m_onRetry));
    // The settings button shows only while accessibility access is not trusted.
    if (!m_trust.isTrusted())
        buttons->addWidget(accentButton(QStringLiteral("settings"), QStringLiteral("Разрешить доступ"), m_onSettings));
    buttons->addStretch(1);
    rows.addLayout(buttons);
}

void PopupView::addReady(QVBoxLayout &rows)
{
    const bool proofreading = m_state.mode() == PopupState::Mode::proofreading;
    if (proofreading) {
        rows.addWidget(textBlock(QStringLiteral("corrected-heading"), QStringLiteral("ИСПРАВЛЕННЫЙ ВАРИАНТ"),
                                 spacedFont(9, QFont::DemiBold, 0.7), labelColor(Emphasis::tertiary)));
        rows.addSpacing(7);
    }
    auto *resultLayout = new QVBoxLayout;
    resultLayout->setSpacing(0);
    resultLayout->addWidget(textBlock(QStringLiteral("result"), m_state.translation(), PopupHeights::resultFont(),
                                      labelColor(Emphasis::primary), [](TextBlock &result) {
                                          result.setSelectable(true);
                                          result.setObjectName(QStringLiteral("result"));
                                      }));
    // The height comes from the translation measured at the result font and width, the same the
    // block uses inside the area.
    rows.addWidget(scrollArea(QStringLiteral("result-area"), resultLayout,
                              PopupHeights::result(m_measure, m_state.translation())));

    addLanguageRow(rows);
    // The notice row appears only when the state holds one.
    if (const std::optional<QString> notice = m_state.notice()) {
        rows.addSpacing(9);
        rows.addWidget(textBlock(QStringLiteral("notice"), *notice, uiFont(11), labelColor(Emphasis::secondary)));
    }
    // Proofreading ends here, without the meaning section and examples.
    if (proofreading) {
        addProofreading(rows);
        return;
    }
    if (m_state.meaningExpanded()) {
        rows.addSpacing(13);
        addMeaningSection(rows);
    }
    rows.addSpacing(12);
    rows.addWidget(divider(QStringLiteral("examples-divider"), 0.6f));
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
    const QColor tertiary = labelColor(Emphasis::tertiary);
    const QColor accent = velmoraAccent(palette());
    QHBoxLayout *row = rowLayout(5);
    // Proofreading shows a fixed label; translation and replacement show the source language
    // upper-cased, an arrow, and the target language as given.
    switch (m_state.mode()) {
    case PopupState::Mode::proofreading:
        row->addWidget(singleLine(QStringLiteral("proofreading-languages"), QStringLiteral("ПРОВЕРКА АНГЛИЙСКОГО"),
                                  font, tertiary));
        break;
    case PopupState::Mode::translation:
    case PopupState::Mode::replacement: {
        row->addWidget(singleLine(QStringLiteral("source-language"), m_state.sourceLanguage().toUpper(), font, tertiary));
        // Screen readers say "EN → RU" rather than an unnamed picture between the two.
        row->addWidget(symbolLabel(QStringLiteral("language-arrow"), QStringLiteral("arrow.right"), 8, tertiary,
                                   QStringLiteral("→")));
        row->addWidget(singleLine(QStringLiteral("target-language"), m_state.targetLanguage(), font, tertiary));
        break;
    }
    }
    row->addStretch(1);
    // The right side of the row holds the done mark for replacement, the meaning toggle for
    // translation, and nothing for proofreading.
    if (m_state.mode() == PopupState::Mode::replacement) {
        QHBoxLayout *done = rowLayout(3);
        done->addWidget(symbolLabel(QStringLiteral("done-mark"), QStringLiteral("checkmark"), 9, accent));
        done->addWidget(singleLine(QStringLiteral("done"), QStringLiteral("Готово"), font, accent));
        row->addLayout(done);
    } else if (m_state.mode() == PopupState::Mode::translation) {
        row->addWidget(toggle(QStringLiteral("meaning-toggle"),
                              m_state.meaningExpanded() ? QStringLiteral("Скрыть") : QStringLiteral("Что это значит?"),
                              11, QStringLiteral("text.bubble"), 4, m_onMeaning));
    }
    rows.addSpacing(10);
    rows.addLayout(row);
}

void PopupView::addProofreading(QVBoxLayout &rows)
{
    rows.addSpacing(12);
    rows.addWidget(selectableText(QStringLiteral("explanation"), m_state.proofreadingExplanation(), uiFont(12),
                                  labelColor(Emphasis::secondary)));
    // When the corrected text equals the trimmed source there is nothing to replace, so no apply
    // button is added.
    if (m_state.translation() == m_state.source().trimmed())
        return;
    QString text = QStringLiteral("Заменить в тексте");
    // An applied correction takes precedence over one still being applied when choosing the label.
    if (m_state.correctionApplied())
        text = QStringLiteral("Исправлено");
    else if (m_state.applyingCorrection())
        text = QStringLiteral("Заменяю…");
    auto *apply = m_widgets.take(QStringLiteral("apply-correction"), [&] {
        auto *made = new ProminentButton(text);
        made->setFont(uiFont(13, QFont::Medium));
        // NoFocus keeps the button from taking keyboard focus.
        made->setFocusPolicy(Qt::NoFocus);
        made->setObjectName(QStringLiteral("apply-correction"));
        return connected(made, m_onApply);
    });
    // The wheel stands before the text, so the text comes first.
    apply->setLabel(text);
    apply->setBusy(m_state.applyingCorrection());
    // Enabled only while a correction can be applied and none is running or done.
    apply->setEnabled(m_state.canApplyCorrection() && !m_state.applyingCorrection() && !m_state.correctionApplied());
    rows.addSpacing(14);
    rows.addWidget(apply);
}

void PopupView::addMeaningSection(QVBoxLayout &rows)
{
    // Loading wins over an error and an error over the text; with none of the three the section
    // adds nothing.
    if (m_state.meaningLoading()) {
        addProgress(rows, QStringLiteral("meaning"), QStringLiteral("Разбираю смысл…"), 7);
        return;
    }
    if (const std::optional<QString> error = m_state.meaningError()) {
        // Retrying here calls onMeaning again.
        addRetry(rows, QStringLiteral("meaning"), *error, 7, m_onMeaning);
        return;
    }
    const std::optional<QString> meaning = m_state.meaning();
    if (!meaning)
        return;
    auto *column = new QVBoxLayout;
    column->setSpacing(9);
    column->addWidget(textBlock(QStringLiteral("meaning"), *meaning, PopupHeights::meaningFont(), labelColor(Emphasis::primary),
                                [](TextBlock &text) {
                                    text.setSelectable(true);
                                    text.setObjectName(QStringLiteral("meaning"));
                                }));
    const std::optional<QString> context = m_state.context();
    // Context is limited to three lines; without it, a source of at most three words gets a hint
    // instead, e.g. "  run  away " splits into two words.
    if (context) {
        column->addWidget(textBlock(QStringLiteral("context"), *context, uiFont(11), labelColor(Emphasis::secondary),
                                    [](TextBlock &text) {
                                        text.limitLines(3, scrolledTextWidth);
                                        text.setSelectable(true);
                                        text.setObjectName(QStringLiteral("context"));
                                    }));
    } else if (m_state.source().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts).size() <= 3) {
        column->addWidget(textBlock(QStringLiteral("meaning-hint"), QStringLiteral("Выдели фразу целиком — объясню точнее."),
                                    uiFont(11), labelColor(Emphasis::tertiary)));
    }
    // Context picks the larger padding; the hint, shown only without context, falls under the
    // smaller one.
    rows.addWidget(scrollArea(QStringLiteral("meaning-area"), column,
                              PopupHeights::meaning(m_measure, meaning, context.has_value())));
}

void PopupView::addProgress(QVBoxLayout &rows, const QString &section, const QString &status, int margin)
{
    QHBoxLayout *row = rowLayout(8);
    // Names are built from the section, so the meaning and examples progress rows keep separate
    // spinners and labels.
    row->addWidget(spinner(section + QStringLiteral("-spinner")));
    row->addWidget(textBlock(section + QStringLiteral("-status"), status, uiFont(12), labelColor(Emphasis::secondary)), 1);
    rows.addSpacing(margin);
    rows.addLayout(row);
    rows.addSpacing(margin);
}

void PopupView::addRetry(QVBoxLayout &rows, const QString &section, const QString &error, int spacing,
                         const std::function<void()> &action)
{
    auto *column = new QVBoxLayout;
    column->setSpacing(spacing);
    column->addWidget(textBlock(section + QStringLiteral("-error"), error, uiFont(12), labelColor(Emphasis::secondary)));
    // Left-aligned so the button keeps its own width instead of spanning the column.
    column->addWidget(accentButton(section + QStringLiteral("-retry"), QStringLiteral("Попробовать ещё раз"), action), 0,
                      Qt::AlignLeft);
    rows.addLayout(column);
}

void PopupView::addExamplesToggle(QVBoxLayout &rows)
{
    const bool expanded = m_state.expanded();
    PlainButton *examples = toggle(QStringLiteral("examples-toggle"),
                                   expanded ? QStringLiteral("Скрыть примеры") : QStringLiteral("Посмотреть как применяется"),
                                   12, QStringLiteral("sparkle"), 7, m_onExamples);
    // The chevron points up when expanded and down when collapsed.
    examples->setTrailingSymbol(expanded ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"), 9);
    rows.addWidget(examples);
}

void PopupView::addExamplesSection(QVBoxLayout &rows)
{
    if (m_state.examplesLoading()) {
        addProgress(rows, QStringLiteral("examples"), QStringLiteral("Подбираю три примера…"), 10);
        return;
    }
    if (const std::optional<QString> error = m_state.examplesError()) {
        // Unlike the meaning section, this retry calls onRetry.
        addRetry(rows, QStringLiteral("examples"), *error, 8, m_onRetry);
        return;
    }
    const QColor secondary = labelColor(Emphasis::secondary);
    QColor numberColor = velmoraAccent(palette());
    // The alpha is set to 0.65 outright, not scaled from the accent's own.
    numberColor.setAlphaF(0.65f);
    QFont numberFont = uiFont(9, QFont::DemiBold, FontDesign::monospaced);
    auto *list = new QVBoxLayout;
    list->setSpacing(13);
    const QList<UsageExample> examples = m_state.examples();
    for (qsizetype i = 0; i < examples.size(); ++i) {
        // Names carry the index, so the example at each position reuses the widgets of the one
        // that stood there before.
        const QString entryName = QStringLiteral("example-%1").arg(i);
        QHBoxLayout *entry = rowLayout(9);
        entry->addWidget(textBlock(entryName + QStringLiteral("-number"), QString::number(i + 1), numberFont, numberColor,
                                   [](TextBlock &number) {
                                       number.setSingleLine();
                                       number.setContentsMargins(0, 3, 0, 0);
                                       // 290 − 263 − 9 = 18: the number column, the 9 spacing and
                                       // the 263-wide texts together fill the scrolled width.
                                       number.setFixedWidth(scrolledTextWidth - int(PopupHeights::exampleTextWidth) - 9);
                                   }),
                         0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(4);
        const auto exampleText = [](TextBlock &text) {
            text.setSelectable(true);
            // Fixed at the width the example heights were measured at.
            text.setFixedWidth(int(PopupHeights::exampleTextWidth));
        };
        texts->addWidget(textBlock(entryName + QStringLiteral("-sentence"), examples[i].sentence,
                                   PopupHeights::exampleSentenceFont(), labelColor(Emphasis::primary), exampleText));
        texts->addWidget(textBlock(entryName + QStringLiteral("-translation"), examples[i].translation,
                                   PopupHeights::exampleTranslationFont(), secondary, exampleText));
        entry->addLayout(texts);
        list->addLayout(entry);
        if (i != 2)
            list->addWidget(divider(entryName + QStringLiteral("-divider"), 0.5f));
    }
    rows.addWidget(scrollArea(QStringLiteral("examples-area"), list, PopupHeights::examples(m_measure, examples)));
}

void PopupView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    // Only the rounded path is filled, at 96 percent opacity of the window colour; the corners
    // outside it stay unpainted.
    card.addRoundedRect(QRectF(rect()), PopupView::cornerRadius, PopupView::cornerRadius);
    QColor background = palette().color(QPalette::Window);
    background.setAlphaF(0.96f);
    painter.fillPath(card, background);
    QColor border = Appearance::label(palette(), Emphasis::primary);
    border.setAlphaF(0.09f);
    painter.setPen(QPen(border, 1));
    painter.setBrush(Qt::NoBrush);
    // The border is inset by half a pixel with its radius reduced to match, so the 1-pixel stroke
    // lies wholly inside the widget and follows the fill's curve.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), PopupView::cornerRadius - 0.5, PopupView::cornerRadius - 0.5);
}
