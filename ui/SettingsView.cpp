/*
 * Builds the settings panel once, in the constructor, and keeps pointers to the widgets that
 * change. Each render method copies one part of Preferences into those widgets; the constructor
 * connects each Preferences change signal to the method that shows it and runs every render once
 * at the end, so all widget pointers must be set before then. User edits flow back only through
 * Preferences setters or the Callbacks, each checked for being set before it is called. The
 * launch-at-login switch writes the preference, and launchAtLoginChanged carries it on to
 * LoginService, keeping any failure text for renderLogin.
 */
#include "SettingsView.h"

#include "model/LocalModelStatus.h"
#include "platform/LoginService.h"
#include "state/AppLanguage.h"
#include "state/Preferences.h"
#include "state/ShortcutStyle.h"
#include "ui/Branding.h"
#include "ui/FilledPanel.h"
#include "ui/ModelStatusBlock.h"
#include "ui/Stacks.h"
#include "ui/SymbolLabel.h"
#include "ui/TextLabel.h"
#include "ui/Tone.h"
#include "ui/UiFont.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

// Shown under the login switch when LoginService::setEnabled throws; it stays until a later change
// succeeds.
const QString SettingsView::loginFailure = QStringLiteral("Не удалось изменить автозапуск. Попробуй ещё раз.");
// %1 takes the file name of the preference defaults; renderWarnings shows this only while
// defaultsSaved() is false.
const QString SettingsView::unsavedSettings =
    QStringLiteral("Настройки не сохраняются: файл %1 закрыт для записи. Выбор действует до выхода из Velmora.");

namespace {

// Fixed text for one row of the feature card, kept as UTF-8 C strings and converted with
// QString::fromUtf8 where used.
struct ShortcutDescription {
    const char *symbol;
    const char *title;
    const char *subtitle;
};

// Row order matches shortcutLabel's row numbers and featureCard's index: read, write,
// proofreading.
const ShortcutDescription shortcutRows[] = {
    {"text.magnifyingglass", "Понять выделенное", "Маленькое окно перевода и три примера"},
    {"arrow.triangle.2.circlepath", "Перевести и заменить", "Перевод прямо в поле, где ты пишешь"},
    {"text.badge.checkmark", "Проверить английский", "Исправления с пояснением и применением"},
};

QString shortcutLabel(ShortcutStyle style, int row)
{
    // Any row past 1 gets the proofreading label.
    switch (row) {
    case 0: return style.readLabel();
    case 1: return style.writeLabel();
    default: return style.proofreadingLabel();
    }
}

// Least width of the shared title column; preferenceRows widens it only for a title that needs
// more.
constexpr int preferenceTitleWidth = 102;

// The title in a column of its own, then the content filling the rest.
QLabel *preferenceRow(const QString &title, QWidget *content, QVBoxLayout *rows)
{
    // The label becomes the content's buddy and the title also becomes the content's accessible
    // name; the label is returned so the caller can give all titles one width.
    auto *layout = horizontalStack(nullptr, 14);
    QLabel *label = textLabel(title, uiFont(12), Tone::secondary);
    label->setBuddy(content);
    layout->addWidget(label);
    layout->addWidget(content, 1);
    content->setAccessibleName(title);
    rows->addLayout(layout);
    return label;
}

} // namespace

// m_launchAtLogin starts at the stored preference, so launchAtLoginChanged calls LoginService only
// once the preference moves away from that value.
SettingsView::SettingsView(Preferences &preferences, LocalModelStatus &modelStatus, Callbacks callbacks, QWidget *parent)
    : QWidget(parent), m_preferences(preferences), m_callbacks(std::move(callbacks)),
      m_launchAtLogin(preferences.launchAtLogin())
{
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    setFixedWidth(width);
    // Fixed in both directions, so the height follows the layout's size hint as rows are shown and
    // hidden.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    auto *layout = verticalStack(this, 22, {26, 26, 26, 26});

    layout->addWidget(header());
    layout->addWidget(featureCard());
    layout->addWidget(preferenceRows());
    // The three warning labels start empty; renderWarnings fills each and shows or hides it.
    m_shortcutWarning = textLabel({}, uiFont(11), Tone::warning, Lines::wrapped);
    layout->addWidget(m_shortcutWarning);
    m_proofreadingWarning = textLabel({}, uiFont(11), Tone::warning, Lines::wrapped);
    layout->addWidget(m_proofreadingWarning);
    m_unsavedWarning = textLabel({}, uiFont(11), Tone::warning, Lines::wrapped);
    layout->addWidget(m_unsavedWarning);
    layout->addWidget(accessBlock());

    auto *vocabulary = new QToolButton;
    vocabulary->setText(QStringLiteral("Мой словарь"));
    vocabulary->setAccessibleName(vocabulary->text());
    vocabulary->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    vocabulary->setAutoRaise(true);
    vocabulary->setFont(uiFont(12));
    vocabulary->setCursor(Qt::PointingHandCursor);
    setTone(vocabulary, Tone::accent, QStringLiteral("bookmark"));
    // onVocabulary may be unset; the click then does nothing.
    connect(vocabulary, &QToolButton::clicked, this, [this] {
        if (m_callbacks.onVocabulary)
            m_callbacks.onVocabulary();
    });
    layout->addWidget(vocabulary, 0, Qt::AlignLeft);

    // onPrepare is passed on as it is, whether set or not.
    layout->addWidget(new ModelStatusBlock(modelStatus, m_callbacks.onPrepare));
    layout->addWidget(loginSwitch());
    // Hidden until launchAtLoginChanged records a failure and renderLogin shows it.
    m_loginErrorLabel = textLabel({}, uiFont(11), Tone::secondary, Lines::wrapped);
    m_loginErrorLabel->hide();
    layout->addWidget(m_loginErrorLabel);
    layout->addWidget(
        textLabel(QStringLiteral("Velmora живёт в области уведомлений. Esc закрывает перевод."), uiFont(10), Tone::tertiary, Lines::wrapped));

    // Each preference signal reruns only the render method for the widgets it affects; the login
    // signal goes through launchAtLoginChanged, which may call the system before rendering.
    connect(&m_preferences, &Preferences::shortcutStyleChanged, this, &SettingsView::renderShortcuts);
    connect(&m_preferences, &Preferences::sessionOffersShortcutsChanged, this, &SettingsView::renderShortcuts);
    connect(&m_preferences, &Preferences::readingLanguageChanged, this, &SettingsView::renderLanguages);
    connect(&m_preferences, &Preferences::writingLanguageChanged, this, &SettingsView::renderLanguages);
    connect(&m_preferences, &Preferences::shortcutWarningChanged, this, &SettingsView::renderWarnings);
    connect(&m_preferences, &Preferences::proofreadingShortcutWarningChanged, this, &SettingsView::renderWarnings);
    connect(&m_preferences, &Preferences::defaultsSavedChanged, this, &SettingsView::renderWarnings);
    connect(&m_preferences, &Preferences::accessibilityGrantedChanged, this, &SettingsView::renderAccess);
    connect(&m_preferences, &Preferences::launchAtLoginChanged, this, &SettingsView::launchAtLoginChanged);

    // Initial fill, reading the member pointers set by the sections built above.
    renderShortcuts();
    renderLanguages();
    renderWarnings();
    renderAccess();
    renderLogin();
}

QWidget *SettingsView::header()
{
    auto *row = new QWidget;
    auto *layout = horizontalStack(row, 12);

    auto *icon = new QLabel;
    icon->setFixedSize(62, 62);
    icon->setPixmap(Branding::icon().pixmap(QSize(62, 62), devicePixelRatioF()));
    icon->setAccessibleName(QStringLiteral("Персонаж Velmora"));
    layout->addWidget(icon);

    auto *titles = verticalStack(nullptr, 3);
    titles->addWidget(textLabel(QStringLiteral("Velmora"), uiFont(25, QFont::DemiBold, FontDesign::rounded), Tone::primary));
    titles->addWidget(textLabel(QStringLiteral("Понять. Написать. Продолжить."), uiFont(12), Tone::secondary));
    layout->addLayout(titles);
    layout->addStretch(1);
    return row;
}

QWidget *SettingsView::featureCard()
{
    auto *card = new FilledPanel(Tone::quaternary, 0.55, 13);
    auto *layout = verticalStack(card, 14, {16, 16, 16, 16});
    for (int index = 0; index < 3; ++index) {
        // Dividers go only between rows: three rows, two dividers.
        if (index > 0)
            layout->addWidget(divider());
        const ShortcutDescription &description = shortcutRows[index];
        auto *row = horizontalStack(nullptr, 11);
        auto *symbol = toned(new SymbolLabel(QString::fromUtf8(description.symbol), 17, card), Tone::lightAccent);
        symbol->setFixedWidth(24);
        row->addWidget(symbol);
        auto *titles = verticalStack(nullptr, 4);
        titles->addWidget(textLabel(QString::fromUtf8(description.title), uiFont(12, QFont::DemiBold), Tone::primary));
        // A desktop font wider than the design's takes a second line
        // rather than running into the shortcut.
        titles->addWidget(textLabel(QString::fromUtf8(description.subtitle), uiFont(10), Tone::secondary, Lines::wrapped));
        row->addLayout(titles, 1);
        // Empty until renderShortcuts; m_shortcutLabels is filled in row order, so a label's index
        // is its row number.
        QLabel *shortcut = textLabel({}, uiFont(12, QFont::Medium, FontDesign::monospaced), Tone::secondary);
        m_shortcutLabels.append(shortcut);
        row->addWidget(shortcut);
        layout->addLayout(row);
    }
    return card;
}

QWidget *SettingsView::preferenceRows()
{
    auto *rows = new QWidget;
    auto *layout = verticalStack(rows, 12);

    // Items are added in allCases() order, so a combo index maps straight back through
    // allCases().at(index). activated fires only on a user's choice, not on setCurrentIndex, so
    // when renderLanguages sets the index nothing is written back.
    const auto languagePicker = [](const std::function<void(AppLanguage)> &choose) {
        auto *picker = new QComboBox;
        picker->setFont(uiFont(12));
        for (AppLanguage language : AppLanguage::allCases())
            picker->addItem(language.name());
        QObject::connect(picker, &QComboBox::activated, picker,
                         [choose](int index) { choose(AppLanguage::allCases().at(index)); });
        return picker;
    };
    m_readingLanguage = languagePicker([this](AppLanguage language) { m_preferences.setReadingLanguage(language); });
    m_writingLanguage = languagePicker([this](AppLanguage language) { m_preferences.setWritingLanguage(language); });
    QList<QLabel *> titles;
    titles.append(preferenceRow(QStringLiteral("Читать на"), m_readingLanguage, layout));
    titles.append(preferenceRow(QStringLiteral("Писать на"), m_writingLanguage, layout));

    m_shortcutStyle = new QComboBox;
    m_shortcutStyle->setFont(uiFont(12));
    // Same order as allCases(), which the activated handler and renderShortcuts both rely on to
    // turn an index into a style and back.
    for (ShortcutStyle style : ShortcutStyle::allCases())
        m_shortcutStyle->addItem(style.label());
    // Only the user's choice re-registers: a style the controller sets (its
    // fallback when Alt+T is taken) must keep the warning it wrote.
    connect(m_shortcutStyle, &QComboBox::activated, this, [this](int index) {
        const ShortcutStyle chosen = ShortcutStyle::allCases().at(index);
        // Picking the style already set returns early, so onShortcuts runs only on a real change.
        if (chosen == m_preferences.shortcutStyle())
            return;
        m_preferences.setShortcutStyle(chosen);
        if (m_callbacks.onShortcuts)
            m_callbacks.onShortcuts();
    });
    m_shortcutStyleTitle = preferenceRow(QStringLiteral("Горячие клавиши"), m_shortcutStyle, layout);
    titles.append(m_shortcutStyleTitle);

    // One column for all titles; wider than designed only where a font
    // would otherwise cut a title off.
    int column = preferenceTitleWidth;
    for (const QLabel *title : titles)
        column = std::max(column, title->sizeHint().width());
    for (QLabel *title : titles)
        title->setFixedWidth(column);
    return rows;
}

QWidget *SettingsView::accessBlock()
{
    auto *block = new QWidget;
    auto *layout = verticalStack(block, 9);

    auto *status = horizontalStack(nullptr, 7);
    // Both symbols are made; renderAccess shows exactly one of them.
    m_grantedSymbol = toned(new SymbolLabel(QStringLiteral("checkmark.circle.fill"), 15, block), Tone::success);
    m_missingSymbol = toned(new SymbolLabel(QStringLiteral("hand.raised.circle"), 15, block), Tone::secondary);
    status->addWidget(m_grantedSymbol);
    status->addWidget(m_missingSymbol);
    m_accessTitle = textLabel({}, uiFont(12, QFont::Medium), Tone::primary);
    status->addWidget(m_accessTitle, 1);
    m_allow = new QPushButton(QStringLiteral("Разрешить"));
    m_allow->setFont(uiFont(11));
    m_allow->setAccessibleName(m_allow->text());
    connect(m_allow, &QPushButton::clicked, this, [this] {
        if (m_callbacks.onPermission)
            m_callbacks.onPermission();
    });
    status->addWidget(m_allow);
    layout->addLayout(status);

    m_accessHint = textLabel(QStringLiteral("Один раз включи специальные возможности в настройках системы. "
                                          "После этого можно переводить текст прямо в других приложениях."),
                           uiFont(11), Tone::secondary, Lines::wrapped);
    layout->addWidget(m_accessHint);
    return block;
}

QWidget *SettingsView::loginSwitch()
{
    m_launchSwitch = new QCheckBox(QStringLiteral("Запускать при входе в систему"));
    m_launchSwitch->setFont(uiFont(12));
    m_launchSwitch->setAccessibleName(m_launchSwitch->text());
    // toggled fires for user clicks and for setChecked alike; renderLogin blocks the signal, so
    // only a user's click reaches the preference.
    connect(m_launchSwitch, &QCheckBox::toggled, this, [this](bool on) { m_preferences.setLaunchAtLogin(on); });
    return m_launchSwitch;
}

void SettingsView::renderShortcuts()
{
    const ShortcutStyle style = m_preferences.shortcutStyle();
    // Where the session has no shortcuts, no combination would work, so none
    // is shown and there is no style to choose.
    const bool offered = m_preferences.sessionOffersShortcuts();
    // Hidden labels take no room, so the card's rows close up when the session offers no
    // shortcuts.
    for (int row = 0; row < m_shortcutLabels.size(); ++row) {
        m_shortcutLabels[row]->setText(shortcutLabel(style, row));
        m_shortcutLabels[row]->setVisible(offered);
    }
    m_shortcutStyleTitle->setVisible(offered);
    m_shortcutStyle->setVisible(offered);
    const auto &styles = ShortcutStyle::allCases();
    // The combo's index is the style's position in allCases(), the order its items were added in.
    m_shortcutStyle->setCurrentIndex(int(std::find(styles.begin(), styles.end(), style) - styles.begin()));
}

void SettingsView::renderLanguages()
{
    const auto &languages = AppLanguage::allCases();
    // Same mapping for both pickers: a language's position in allCases() is its combo index.
    const auto indexOf = [&](AppLanguage language) {
        return int(std::find(languages.begin(), languages.end(), language) - languages.begin());
    };
    m_readingLanguage->setCurrentIndex(indexOf(m_preferences.readingLanguage()));
    m_writingLanguage->setCurrentIndex(indexOf(m_preferences.writingLanguage()));
}

void SettingsView::renderWarnings()
{
    // A missing warning empties the label and hides it, so it takes no room in the layout.
    const auto show = [](QLabel *label, const std::optional<QString> &warning) {
        label->setText(warning.value_or(QString()));
        label->setVisible(warning.has_value());
    };
    show(m_shortcutWarning, m_preferences.shortcutWarning());
    show(m_proofreadingWarning, m_preferences.proofreadingShortcutWarning());
    // Shown only while the defaults could not be saved, with the defaults file's name filled in.
    show(m_unsavedWarning, m_preferences.defaultsSaved()
                               ? std::nullopt
                               : std::optional(unsavedSettings.arg(m_preferences.defaults().fileName())));
}

void SettingsView::renderAccess()
{
    const bool granted = m_preferences.accessibilityGranted();
    m_grantedSymbol->setVisible(granted);
    m_missingSymbol->setVisible(!granted);
    m_accessTitle->setText(granted ? QStringLiteral("Доступ к выделению включён")
                                   : QStringLiteral("Разреши доступ к выделенному тексту"));
    m_allow->setVisible(!granted);
    m_accessHint->setVisible(!granted);
}

void SettingsView::renderLogin()
{
    // Blocking the switch's signals keeps setChecked from calling setLaunchAtLogin again.
    const QSignalBlocker quiet(m_launchSwitch);
    m_launchSwitch->setChecked(m_preferences.launchAtLogin());
    m_loginErrorLabel->setText(m_loginError.value_or(QString()));
    m_loginErrorLabel->setVisible(m_loginError.has_value());
}

void SettingsView::launchAtLoginChanged()
{
    const bool enabled = m_preferences.launchAtLogin();
    // Only a value different from the last one applied reaches LoginService; it is recorded before
    // the call whether or not the call succeeds. Either way renderLogin then shows the switch and
    // any kept error.
    if (enabled != m_launchAtLogin) {
        m_launchAtLogin = enabled;
        try {
            LoginService::setEnabled(enabled);
            // Success clears an earlier failure message.
            m_loginError.reset();
        } catch (const LoginService::Error &) {
            m_loginError = loginFailure;
        }
    }
    renderLogin();
}

void SettingsView::showEvent(QShowEvent *event)
{
    // Each time the panel is shown the preference is reset to what the system reports, so a change
    // made outside the app appears on the switch.
    m_preferences.setLaunchAtLogin(LoginService::isEnabled());
    QWidget::showEvent(event);
}

void SettingsView::changeEvent(QEvent *event)
{
    // Toned widgets are recoloured by applyTones before the base class handles the palette change.
    if (event->type() == QEvent::PaletteChange)
        applyTones(this);
    QWidget::changeEvent(event);
}
