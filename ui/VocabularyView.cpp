/*
 * Builds the dictionary view: a top bar, a banner for the store's load error, a splitter holding
 * the searchable list and a stack that shows either the selected entry's card or a placeholder,
 * and a bottom bar for undo and errors. Everything passes through refresh, which filters the
 * store's entries by the search text, keeps the selection on a visible entry, then renders the
 * list, the detail and the bars; it runs on the store's signals, on each search edit, on show and
 * after each removal or undo. The view's own state is m_selectedID, m_visibleIDs,
 * m_recentlyRemoved and m_error; entries are read from the store each time. Removal and undo are
 * coroutines started from controls through startChange, and they touch members only after
 * succeeded reports that the view still exists.
 */
#include "VocabularyView.h"

#include "ui/FilledPanel.h"
#include "ui/VocabularyCard.h"
#include "ui/VocabularyListModel.h"
#include "ui/VocabularyPlaceholder.h"
#include "ui/VocabularyRowDelegate.h"
#include "ui/Appearance.h"
#include "ui/SearchField.h"
#include "ui/Symbol.h"
#include "ui/Stacks.h"
#include "ui/TextLabel.h"
#include "ui/Tone.h"
#include "ui/UiFont.h"
#include "async/TaskHandle.h"
#include "vocabulary/VocabularyStore.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Used as the search box's margin on all four sides, and twice in the width sum that sets the
// splitter's first left-pane size.
constexpr int searchInset = 12;
// Rows laid out between two turns of the event loop.
constexpr int layoutBatch = 200;

// Auto-raised, accent-toned button whose accessible name defaults to its text; callers override
// the name or tone where needed, as the dismiss and back buttons do.
QToolButton *borderless(const QString &text, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setText(text);
    button->setAccessibleName(text);
    button->setAutoRaise(true);
    button->setFont(uiFont(12));
    button->setCursor(Qt::PointingHandCursor);
    setTone(button, Tone::accent);
    return button;
}

} // namespace

// Order matters: leftPane must run before searchWidth is computed because it creates m_search, and
// banner and bottomBar must exist before refresh, since renderBars uses their widgets.
VocabularyView::VocabularyView(VocabularyStore &store, Callbacks callbacks, QWidget *parent)
    : QWidget(parent), m_store(store), m_callbacks(std::move(callbacks))
{
    setMinimumSize(640, 430);
    auto *layout = verticalStack(this, 0);
    layout->addWidget(topBar());
    layout->addWidget(divider(this));
    layout->addWidget(banner());

    m_splitter = new QSplitter(Qt::Horizontal, this);
    // Non-collapsible children keep either pane from being dragged down to zero width.
    m_splitter->setChildrenCollapsible(false);
    m_splitter->setHandleWidth(1);
    m_splitter->addWidget(leftPane());
    m_detail = new QStackedWidget(m_splitter);
    m_detail->setMinimumWidth(rightPaneMinimum);
    m_detail->setAutoFillBackground(true);
    m_detail->setBackgroundRole(QPalette::Base);
    m_card = new VocabularyCard(m_detail);
    m_placeholder = new VocabularyPlaceholder(m_detail);
    m_detail->addWidget(m_card);
    m_detail->addWidget(m_placeholder);
    m_splitter->addWidget(m_detail);
    // With stretch 0 on the list side, resizing the window widens only the detail stack; the left
    // pane stays within leftPaneMinimum..leftPaneMaximum, set in leftPane.
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    // Wider than designed only where the font would cut the search field's
    // placeholder short.
    const int searchWidth = m_search->sizeHint().width() + 2 * searchInset;
    // Example: a 200 px search hint gives 224, which clamps up to 235; a 300 px hint gives 324,
    // which clamps down to 310.
    m_splitter->setSizes({std::clamp(searchWidth, leftPaneIdeal, leftPaneMaximum), 1000});
    layout->addWidget(m_splitter, 1);
    layout->addWidget(bottomBar());

    connect(m_card, &VocabularyCard::openRequested, this, [this](const VocabularyEntry &entry) {
        if (m_callbacks.onOpen)
            m_callbacks.onOpen(entry);
    });
    connect(m_card, &VocabularyCard::removeRequested, this,
            [this](const VocabularyEntry &entry) { startChange([this, entry] { return remove(entry); }); });

    // WidgetWithChildrenShortcut fires only while focus is inside this view, so Escape elsewhere
    // in the application does not close the dictionary.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, [this] {
        if (m_callbacks.onClose)
            m_callbacks.onClose();
    });

    // Both store signals run the full refresh, so the list, detail and banner follow every reload
    // or change of the store.
    connect(&m_store, &VocabularyStore::entriesChanged, this, &VocabularyView::refresh);
    connect(&m_store, &VocabularyStore::loadErrorChanged, this, &VocabularyView::refresh);
    // Tints the list's highlight once here; changeEvent repeats it on each palette change.
    applyAccent();
    refresh();
}

QWidget *VocabularyView::topBar()
{
    auto *bar = new QWidget(this);
    auto *layout = horizontalStack(bar, 6, {18, 12, 18, 12});

    QToolButton *back = borderless(QStringLiteral("Назад"), bar);
    back->setObjectName(QStringLiteral("dictionary-back"));
    // This second setTone passes a symbol name as well, and the text-beside-icon style shows it
    // next to the label.
    setTone(back, Tone::accent, QStringLiteral("chevron.backward"));
    back->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    connect(back, &QToolButton::clicked, this, [this] {
        if (m_callbacks.onBack)
            m_callbacks.onBack();
    });
    layout->addWidget(back);
    layout->addStretch(1);

    QToolButton *close = borderless(QStringLiteral("Закрыть"), bar);
    close->setObjectName(QStringLiteral("dictionary-close"));
    close->setToolTip(QStringLiteral("Закрыть (Esc)"));
    connect(close, &QToolButton::clicked, this, [this] {
        if (m_callbacks.onClose)
            m_callbacks.onClose();
    });
    layout->addWidget(close);
    return bar;
}

QWidget *VocabularyView::banner()
{
    // renderBars shows this panel only while the store reports a load error; retry only asks the
    // store to reload, and its result reaches the view through the store signals connected in the
    // constructor.
    m_banner = new FilledPanel(Tone::quaternary, 1.0, 0, this);
    auto *layout = horizontalStack(m_banner, 6, {14, 14, 14, 14});
    m_bannerText = textLabel({}, uiFont(12), Tone::primary, Lines::wrapped, m_banner);
    layout->addWidget(m_bannerText, 1);
    auto *retry = new QPushButton(QStringLiteral("Попробовать снова"), m_banner);
    retry->setAccessibleName(retry->text());
    retry->setFont(uiFont(13));
    connect(retry, &QPushButton::clicked, this, [this] { m_store.reload(); });
    layout->addWidget(retry);
    return m_banner;
}

QWidget *VocabularyView::leftPane()
{
    auto *pane = new QWidget(this);
    pane->setMinimumWidth(leftPaneMinimum);
    pane->setMaximumWidth(leftPaneMaximum);
    pane->setAutoFillBackground(true);
    pane->setBackgroundRole(QPalette::Window);
    auto *layout = verticalStack(pane, 0);

    auto *searchBox = new QWidget(pane);
    auto *searchLayout = verticalStack(searchBox, 6, {searchInset, searchInset, searchInset, searchInset});
    m_search = new SearchField(searchBox);
    m_search->setPlaceholderText(QStringLiteral("Слово, перевод или контекст"));
    m_search->setAccessibleName(QStringLiteral("Поиск по словарю"));
    m_search->setFont(uiFont(12));
    // Each keystroke re-filters every store entry through refresh.
    connect(m_search, &QLineEdit::textChanged, this, &VocabularyView::refresh);
    searchLayout->addWidget(m_search);
    layout->addWidget(searchBox);

    m_list = new QListView(pane);
    m_model = new VocabularyListModel(m_list);
    m_list->setModel(m_model);
    // Batched layout arranges layoutBatch rows per pass of the event loop instead of all rows at
    // once.
    m_list->setLayoutMode(QListView::Batched);
    m_list->setBatchSize(layoutBatch);
    m_list->setAccessibleName(QStringLiteral("Сохранённые слова и фразы"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setResizeMode(QListView::Adjust);
    // Rows differ in height because each text may take one or two lines, so uniform sizes would
    // measure them wrongly.
    m_list->setUniformItemSizes(false);
    m_list->setMouseTracking(true);
    m_list->setItemDelegate(new VocabularyRowDelegate(m_list));
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    // Both the viewport and the list stay unfilled so the pane's Window background shows through
    // behind the rows.
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setAutoFillBackground(false);
    connect(m_list, &QListView::customContextMenuRequested, this, &VocabularyView::showContextMenu);
    // Reached only through user navigation, since renderList blocks these signals; an invalid
    // current index has row -1, so entryAt returns nothing and the selection is cleared.
    connect(m_list->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                const std::optional<VocabularyEntry> entry = entryAt(current.row());
                m_selectedID = entry ? std::optional<QUuid>(entry->id) : std::nullopt;
                renderDetail();
            });
    // WidgetShortcut limits Delete to when the list itself has focus, so pressing Delete while
    // typing in the search field never removes an entry.
    auto *removeKey = new QShortcut(QKeySequence::Delete, m_list, nullptr, nullptr, Qt::WidgetShortcut);
    connect(removeKey, &QShortcut::activated, this, [this] {
        if (const std::optional<VocabularyEntry> entry = entryAt(m_list->currentIndex().row()))
            startChange([this, entry = *entry] { return remove(entry); });
    });
    layout->addWidget(m_list, 1);
    return pane;
}

QWidget *VocabularyView::bottomBar()
{
    m_bottomBar = new QWidget(this);
    auto *outer = verticalStack(m_bottomBar, 0);
    outer->addWidget(divider(m_bottomBar));
    // Created without a parent; addLayout at the end of this method attaches it to outer.
    auto *layout = horizontalStack(nullptr, 6, {17, 10, 17, 10});
    m_bottomText = textLabel({}, uiFont(12), Tone::secondary, Lines::wrapped, m_bottomBar);
    layout->addWidget(m_bottomText, 1);
    m_undo = borderless(QStringLiteral("Вернуть"), m_bottomBar);
    // Undo restores only the most recent removal; earlier ones stay in m_recentlyRemoved for later
    // clicks.
    connect(m_undo, &QToolButton::clicked, this, [this] { startChange([this] { return undoRemoval(); }); });
    layout->addWidget(m_undo);
    m_dismissError = borderless(QStringLiteral("Закрыть"), m_bottomBar);
    m_dismissError->setAccessibleName(QStringLiteral("Закрыть сообщение"));
    connect(m_dismissError, &QToolButton::clicked, this, [this] {
        // Clears only the error; the bar stays visible while there is still a removal to undo.
        m_error.reset();
        renderBars();
    });
    layout->addWidget(m_dismissError);
    outer->addLayout(layout);
    return m_bottomBar;
}

QString VocabularyView::query() const
{
    return m_search->text();
}

QList<VocabularyEntry> VocabularyView::visible() const
{
    // Linear filter in store order; matches accepts everything for an empty or blank query.
    QList<VocabularyEntry> result;
    const QString text = query();
    for (const VocabularyEntry &entry : m_store.entries()) {
        if (entry.matches(text))
            result.append(entry);
    }
    return result;
}

void VocabularyView::refresh()
{
    const QList<VocabularyEntry> entries = visible();
    QList<QUuid> ids;
    ids.reserve(entries.size());
    for (const VocabularyEntry &entry : entries)
        ids.append(entry.id);
    // The selection is re-checked only when the visible ids changed in content or order; the list
    // and detail are still re-rendered every time, because an entry's text can change under the
    // same id.
    if (ids != m_visibleIDs) {
        m_visibleIDs = ids;
        synchronizeSelection();
    }
    renderList(entries);
    renderDetail();
    renderBars();
}

void VocabularyView::synchronizeSelection()
{
    // Keeps the selection while its entry is still visible, otherwise moves it to the first
    // visible entry or to none. Example: with A selected and a search narrowing the list to [B,
    // C], B becomes selected.
    if (m_selectedID && m_visibleIDs.contains(*m_selectedID))
        return;
    m_selectedID = m_visibleIDs.isEmpty() ? std::nullopt : std::optional<QUuid>(m_visibleIDs.first());
}

void VocabularyView::renderList(const QList<VocabularyEntry> &entries)
{
    // Blocking the selection model keeps setCurrentIndex from emitting currentRowChanged and
    // rendering the detail in the middle of a refresh, which renders it afterwards anyway.
    const QSignalBlocker quiet(m_list->selectionModel());
    m_model->setEntries(entries);
    const int selectedRow = m_selectedID ? m_model->rowOf(*m_selectedID) : -1;
    // A negative row means the selected id is not in the model; the list then has no current row.
    m_list->setCurrentIndex(selectedRow < 0 ? QModelIndex() : m_model->index(selectedRow));
}

void VocabularyView::startChange(std::function<QCoro::Task<>()> change)
{
    // The stop token is ignored; the std::function is moved into the callable so it lives as long
    // as the started task.
    TaskHandle::start([change = std::move(change)](std::stop_token) { return change(); });
}

void VocabularyView::renderDetail()
{
    // Looks the entry up in the store instead of the model, and shows it only if its id is also
    // among the visible ones; otherwise the placeholder is told whether the store is entirely
    // empty or merely nothing matches.
    for (const VocabularyEntry &entry : m_store.entries()) {
        if (m_selectedID == entry.id && m_visibleIDs.contains(entry.id)) {
            m_card->render(entry);
            m_detail->setCurrentWidget(m_card);
            return;
        }
    }
    m_placeholder->render(m_store.entries().isEmpty());
    m_detail->setCurrentWidget(m_placeholder);
}

void VocabularyView::renderBars()
{
    m_bannerText->setText(m_store.loadError().value_or(QString()));
    m_banner->setVisible(m_store.loadError().has_value());

    // The bar shows its text and both buttons independently: the error text wins over the removal
    // notice, and undo and dismiss may appear together.
    m_bottomBar->setVisible(!m_recentlyRemoved.isEmpty() || m_error.has_value());
    m_bottomText->setText(m_error.value_or(QStringLiteral("Удалено из словаря")));
    m_undo->setVisible(!m_recentlyRemoved.isEmpty());
    m_dismissError->setVisible(m_error.has_value());
}

std::optional<VocabularyEntry> VocabularyView::entryAt(int row) const
{
    // Bounds check against the model's current rows; returns a copy, so the caller keeps the entry
    // even if the model is replaced later.
    if (row < 0 || row >= m_model->entries().size())
        return std::nullopt;
    return m_model->entries()[row];
}

void VocabularyView::showContextMenu(const QPoint &position)
{
    // A click below the last row gives an invalid index, so no menu opens.
    const std::optional<VocabularyEntry> entry = entryAt(m_list->indexAt(position).row());
    if (!entry)
        return;
    QMenu menu(this);
    menu.addAction(QStringLiteral("Пояснить смысл"), this, [this, entry] {
        if (m_callbacks.onOpen)
            m_callbacks.onOpen(*entry);
    });
    menu.addSeparator();
    menu.addAction(Symbol::icon(QStringLiteral("trash"), menu.palette().color(QPalette::WindowText)),
                   QStringLiteral("Удалить из словаря"), this,
                   [this, entry] { startChange([this, entry = *entry] { return remove(entry); }); });
    // exec blocks until the menu closes; the position arrives in viewport coordinates and is
    // mapped to global ones.
    menu.exec(m_list->viewport()->mapToGlobal(position));
}

QCoro::Task<bool> VocabularyView::succeeded(QCoro::Task<> change)
{
    // The guard is taken before suspending because the view may be destroyed while the change
    // runs; members are touched afterwards only if it still exists.
    const QPointer<VocabularyView> self(this);
    try {
        co_await std::move(change);
    } catch (const VocabularyStore::StoreError &failure) {
        if (self) {
            m_error = failure.description();
            renderBars();
        }
        co_return false;
    }
    co_return !self.isNull();
}

QCoro::Task<> VocabularyView::remove(VocabularyEntry entry)
{
    std::optional<VocabularyEntry> removed;
    // out refers to removed in this coroutine's frame, which stays alive while outcome is awaited;
    // removed stays empty when the store returns nothing, and then nothing is added to undo.
    auto removing = [](VocabularyStore &store, QUuid id, std::optional<VocabularyEntry> &out) -> QCoro::Task<> {
        out = co_await store.remove(id);
    };
    // Named first: GCC 12 mishandles temporaries inside co_await expressions.
    QCoro::Task<bool> outcome = succeeded(removing(m_store, entry.id, removed));
    const bool done = co_await std::move(outcome);
    // False covers both a store failure, already shown, and a destroyed view, in which case no
    // member may be touched.
    if (!done)
        co_return;
    if (removed)
        m_recentlyRemoved.append(*removed);
    m_error.reset();
    synchronizeSelection();
    refresh();
}

QCoro::Task<> VocabularyView::undoRemoval()
{
    // Does nothing when there is nothing to undo.
    if (m_recentlyRemoved.isEmpty())
        co_return;
    // Copied before awaiting because another removal may append to the list meanwhile; removeOne
    // later drops the first equal entry instead of assuming it is still last.
    const VocabularyEntry entry = m_recentlyRemoved.last();
    QCoro::Task<bool> outcome = succeeded(m_store.restore(entry));
    const bool done = co_await std::move(outcome);
    if (!done)
        co_return;
    m_recentlyRemoved.removeOne(entry);
    // The restored entry becomes the selection, and refresh keeps it when it is visible under the
    // current search.
    m_selectedID = entry.id;
    m_error.reset();
    refresh();
}

void VocabularyView::showEvent(QShowEvent *event)
{
    // Re-syncs on every show, so the view matches the store and the selection is valid before it
    // is painted.
    synchronizeSelection();
    refresh();
    m_search->setFocus(Qt::OtherFocusReason);
    QWidget::showEvent(event);
}

void VocabularyView::changeEvent(QEvent *event)
{
    // Palette changes, such as a switch between light and dark appearance, re-tint the list so the
    // highlight follows the new accent.
    if (event->type() == QEvent::PaletteChange)
        applyAccent();
    QWidget::changeEvent(event);
}

void VocabularyView::applyAccent()
{
    applyTones(this);
    QPalette tinted = m_list->palette();
    const QColor accent = toneColor(Tone::accent, palette());
    tinted.setColor(QPalette::Highlight, accent);
    // Selected row text is white on a light appearance and a fixed dark colour on a dark one, so
    // it stays readable on the accent.
    tinted.setColor(QPalette::HighlightedText, Appearance::isDark(palette()) ? QColor(20, 32, 27) : QColor(Qt::white));
    m_list->setPalette(tinted);
}
