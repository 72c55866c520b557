/*
 * Checks the popup card widget against PopupState: which buttons each state shows, what each
 * button fires, which texts are visible, the accessible names, the scroll heights and when the
 * height is reported. Card wraps a PopupView built over its own state and fake trust, with every
 * callback recording its name. Tests change the state, and Card's helpers call sync before reading
 * widgets, so they always see the latest build. Hidden widgets left over from earlier builds are
 * filtered out by walking up the parent chain.
 */
#include "state/PopupState.h"
#include "tests/fakes/FakeAccessibilityTrust.h"
#include "ui/IconButton.h"
#include "ui/OverlayScrollArea.h"
#include "ui/PlainButton.h"
#include "ui/PopupHeights.h"
#include "ui/PopupView.h"
#include "ui/ProminentButton.h"
#include "ui/TextBlock.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// One visible button as the tests compare it. The defaulted equality lets EXPECT_EQ compare whole
// vectors, and operator<< prints each button readably when a comparison fails.
struct Control {
    std::string label;
    bool enabled = true;
    // Which callback a click fires; empty for none.
    std::string fires;
    friend bool operator==(const Control &, const Control &) = default;
    friend std::ostream &operator<<(std::ostream &out, const Control &c)
    {
        return out << '{' << c.label << (c.enabled ? "" : " disabled") << " -> " << c.fires << '}';
    }
};

// A card over a state, with every callback counted by name.
class Card {
public:
    // Each name-counting callback only records its name and never changes the state, so clicking
    // one button cannot change the next. The callbacks follow the order of PopupView's constructor
    // parameters, and the last one collects reported heights instead of names.
    explicit Card(bool trusted = true)
    {
        trust.trusted = trusted;
        const auto count = [this](const char *name) { return [this, name] { fired.push_back(name); }; };
        view = std::make_unique<PopupView>(state, trust, count("examples"), count("copy"), count("close"),
                                           count("settings"), count("retry"), count("meaning"), count("save"),
                                           count("apply"), [this](double height) { heights.push_back(height); });
    }

    // Widgets that only an earlier build showed stay in the card, hidden.
    bool shown(QWidget *widget) const
    {
        // The walk stops at the view itself, because the card is never shown as a window and only
        // explicit hiding inside it should count. A widget with any hidden ancestor below the view
        // is left out.
        for (QWidget *w = widget; w && w != view.get(); w = w->parentWidget())
            if (w->isHidden())
                return false;
        return true;
    }

    // sync comes first so the buttons match the current state. The expected lists in the tests
    // follow the order in which findChildren returns the buttons.
    std::vector<QAbstractButton *> buttons()
    {
        view->sync();
        std::vector<QAbstractButton *> result;
        for (QAbstractButton *button : view->findChildren<QAbstractButton *>())
            if (shown(button))
                result.push_back(button);
        return result;
    }

    std::vector<Control> controls()
    {
        std::vector<Control> result;
        // fired is cleared before every click, so each control records only what its own click
        // fired. Clicking a disabled button does nothing in Qt, so disabled buttons record an
        // empty name. When a click fires several callbacks, only the first one is kept.
        for (QAbstractButton *button : buttons()) {
            fired.clear();
            button->click();
            result.push_back({button->accessibleName().toStdString(), button->isEnabled(),
                              fired.empty() ? std::string() : fired.front()});
        }
        // Cleared again so the clicks made here do not show up in a later check of fired.
        fired.clear();
        return result;
    }

    QStringList texts()
    {
        view->sync();
        QStringList result;
        // Only visible TextBlocks count, so texts from sections that are now hidden cannot satisfy
        // a test.
        for (TextBlock *text : view->findChildren<TextBlock *>())
            if (shown(text))
                result.append(text->text());
        return result;
    }

    std::vector<int> scrollHeights()
    {
        view->sync();
        std::vector<int> heights;
        // Collects the current height of each visible scroll area, in child order, so that
        // ScrollAreasTakeTheMeasuredHeights can check them.
        for (OverlayScrollArea *area : view->findChildren<OverlayScrollArea *>())
            if (shown(area))
                heights.push_back(area->height());
        return heights;
    }

    PopupState state;
    FakeAccessibilityTrust trust;
    std::unique_ptr<PopupView> view;
    std::vector<std::string> fired;
    std::vector<double> heights;
};

// Builds a ready state for the given mode. Proofreading corrects "He go home." to "He goes home.",
// and the other modes translate the same phrase into Russian, with replacement turned on only in
// replacement mode.
void ready(PopupState &state, PopupState::Mode mode)
{
    if (mode == PopupState::Mode::proofreading) {
        state.resetForProofreading(QStringLiteral("He go home."));
        state.setTranslation(QStringLiteral("He goes home."));
    } else {
        state.reset(QStringLiteral("to cut corners"), AppLanguage::russian, mode == PopupState::Mode::replacement);
        state.setSourceLanguage(QStringLiteral("en"));
        state.setTranslation(QStringLiteral("халтурить"));
    }
    state.setPhase(PopupState::Phase::makeReady());
}

// Expected forms of the buttons that appear in many states: each one is enabled and fires the
// callback of the same name.
const Control close{"Закрыть", true, "close"};
const Control save{"Сохранить в словарь", true, "save"};
const Control copy{"Скопировать результат", true, "copy"};
const Control meaning{"Что это значит?", true, "meaning"};
const Control examples{"Посмотреть как применяется", true, "examples"};

TEST(PopupViewTest, ControlsOfEachStateAndWhatTheyFire)
{
    using Mode = PopupState::Mode;
    struct Case {
        const char *name;
        bool trusted;
        std::function<void(PopupState &)> prepare;
        std::vector<Control> controls;
        QStringList texts;
    };
    // Controls are compared exactly and in order, but texts only need to be present, so an empty
    // text list checks no texts at all. The failure cases never call reset and set the phase on a
    // default state. The only difference between them is trust: without it, a third button opens
    // the settings.
    const Case cases[] = {
        {"translation loading", true, [](PopupState &s) { s.reset("word", AppLanguage::russian, false); },
         {close}, {"Перевожу…"}},
        {"replacement loading", true, [](PopupState &s) { s.reset("word", AppLanguage::english, true); },
         {close}, {"Перевожу и заменяю…"}},
        {"proofreading loading", true, [](PopupState &s) { s.resetForProofreading("He go."); }, {close},
         {"Проверяю английский…"}},
        {"failure with access", true,
         [](PopupState &s) { s.setPhase(PopupState::Phase::makeFailure("Сбой.")); },
         {close, {"Повторить", true, "retry"}}, {"Сбой."}},
        {"failure without access", false,
         [](PopupState &s) { s.setPhase(PopupState::Phase::makeFailure("Сбой.")); },
         {close, {"Повторить", true, "retry"}, {"Разрешить доступ", true, "settings"}}, {"Сбой."}},
        {"translation ready", true, [](PopupState &s) { ready(s, Mode::translation); },
         {save, copy, close, meaning, examples}, {"VELMORA", "to cut corners", "халтурить", "EN", "RU"}},
        {"saved and copied", true,
         [](PopupState &s) {
             ready(s, Mode::translation);
             s.setSavedEntryID(QUuid::createUuid());
             s.setCopied(true);
         },
         {{"Убрать из словаря", true, "save"}, {"Скопировано", true, "copy"}, close, meaning, examples}, {}},
        {"demo with notice", true,
         [](PopupState &s) {
             ready(s, Mode::translation);
             s.setIsDemo(true);
             s.setNotice(QStringLiteral("Это пример."));
         },
         {save, copy, close, meaning, examples}, {"VELMORA · ПРИМЕР", "Это пример."}},
        {"replacement ready", true, [](PopupState &s) { ready(s, Mode::replacement); },
         {save, copy, close, examples}, {"Готово"}},
        {"proofreading ready", true,
         [](PopupState &s) {
             ready(s, Mode::proofreading);
             s.setCanApplyCorrection(true);
         },
         {copy, close, {"Заменить в тексте", true, "apply"}},
         {"ИСПРАВЛЕННЫЙ ВАРИАНТ", "He goes home.", "ПРОВЕРКА АНГЛИЙСКОГО"}},
        {"proofreading without a target", true, [](PopupState &s) { ready(s, Mode::proofreading); },
         {copy, close, {"Заменить в тексте", false, ""}}, {}},
        {"proofreading applying", true,
         [](PopupState &s) {
             ready(s, Mode::proofreading);
             s.setCanApplyCorrection(true);
             s.setApplyingCorrection(true);
         },
         {copy, close, {"Заменяю…", false, ""}}, {}},
        {"proofreading applied", true,
         [](PopupState &s) {
             ready(s, Mode::proofreading);
             s.setCanApplyCorrection(true);
             s.setCorrectionApplied(true);
         },
         {copy, close, {"Исправлено", false, ""}}, {}},
        {"correction differs only by white space at the ends", true,
         [](PopupState &s) {
             ready(s, Mode::proofreading);
             s.setSource(QStringLiteral("  He goes home.\n"));
             s.setCanApplyCorrection(true);
         },
         {copy, close}, {}},
        {"meaning open and loading", true,
         [](PopupState &s) {
             ready(s, Mode::translation);
             s.setMeaningExpanded(true);
             s.setMeaningLoading(true);
         },
         {save, copy, close, {"Скрыть", true, "meaning"}, examples}, {"Разбираю смысл…"}},
        {"meaning failed", true,
         [](PopupState &s) {
             ready(s, Mode::translation);
             s.setMeaningExpanded(true);
             s.setMeaningError(QStringLiteral("Не вышло."));
         },
         {save, copy, close, {"Скрыть", true, "meaning"}, {"Попробовать ещё раз", true, "meaning"}, examples},
         {"Не вышло."}},
        {"examples open and loading", true,
         [](PopupState &s) {
             ready(s, Mode::translation);
             s.setExpanded(true);
             s.setExamplesLoading(true);
         },
         {save, copy, close, meaning, {"Скрыть примеры", true, "examples"}}, {"Подбираю три примера…"}},
        {"examples failed", true,
         [](PopupState &s) {
             ready(s, Mode::translation);
             s.setExpanded(true);
             s.setExamplesError(QStringLiteral("Нет примеров."));
         },
         {save, copy, close, meaning, {"Скрыть примеры", true, "examples"}, {"Попробовать ещё раз", true, "retry"}},
         {"Нет примеров."}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh card for each case, so no widget or fired name carries over from the previous
        // case.
        Card card(c.trusted);
        c.prepare(card.state);
        EXPECT_EQ(card.controls(), c.controls);
        const QStringList texts = card.texts();
        for (const QString &text : c.texts)
            EXPECT_TRUE(texts.contains(text)) << text.toStdString() << " not in " << texts.join(" | ").toStdString();
    }
}

TEST(PopupViewTest, TogglesCarryIdentifiersForAssistiveTechnologies)
{
    Card card;
    ready(card.state, PopupState::Mode::translation);
    std::map<QString, QString> byName;
    // std::map::operator[] inserts an empty string for a missing name, so a missing toggle fails
    // the comparison instead of crashing.
    for (QAbstractButton *button : card.buttons())
        byName[button->objectName()] = button->accessibleName();
    EXPECT_EQ(byName["meaning-toggle"], "Что это значит?");
    EXPECT_EQ(byName["examples-toggle"], "Посмотреть как применяется");
}

// A screen reader reads the header as "Velmora" and the language row as
// "EN → RU", not as unnamed pictures.
TEST(PopupViewTest, PicturesOfATranslationHaveNames)
{
    Card card;
    ready(card.state, PopupState::Mode::translation);
    card.view->sync();
    QStringList names;
    // Only labels that show a pixmap count. Exactly two are expected, in child order: the header
    // picture and the arrow between the languages.
    for (QLabel *label : card.view->findChildren<QLabel *>())
        if (card.shown(label) && !label->pixmap().isNull())
            names.append(label->accessibleName());
    EXPECT_EQ(names, QStringList({"Velmora", "→"}));
}

TEST(PopupViewTest, MeaningHintOnlyForShortSourcesWithoutContext)
{
    const QString hint = QStringLiteral("Выдели фразу целиком — объясню точнее.");
    struct Case {
        QString source;
        std::optional<QString> context;
        bool hint;
    };
    // The second case still gets the hint: "  to  cut\ncorners " holds three words once white
    // space is collapsed. Four words lose the hint, and so does a two-word source that has
    // context.
    const Case cases[] = {
        {"cut corners", std::nullopt, true},
        {"  to  cut\ncorners ", std::nullopt, true},
        {"we cut corners today", std::nullopt, false},
        {"cut corners", QStringLiteral("They cut corners."), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.source.toStdString());
        Card card;
        ready(card.state, PopupState::Mode::translation);
        card.state.setSource(c.source);
        card.state.setContext(c.context);
        card.state.setMeaningExpanded(true);
        card.state.setMeaning(QStringLiteral("Делать кое-как."));
        const QStringList texts = card.texts();
        EXPECT_EQ(texts.contains(hint), c.hint);
        if (c.context) {
            EXPECT_TRUE(texts.contains(*c.context));
        }
    }
}

TEST(PopupViewTest, ExamplesAreNumberedWithDividersAfterTheFirstTwo)
{
    Card card;
    ready(card.state, PopupState::Mode::translation);
    card.state.setExpanded(true);
    card.state.setExamples({{"One.", "Один."}, {"Two.", "Два."}, {"Three.", "Три."}});
    const QStringList texts = card.texts();
    // The first "1" anchors the check. From it, the next nine texts must be number, English and
    // Russian for each of the three examples.
    const qsizetype one = texts.indexOf("1");
    ASSERT_GE(one, 0);
    EXPECT_EQ(texts.mid(one, 9), QStringList({"1", "One.", "Один.", "2", "Two.", "Два.", "3", "Three.", "Три."}));
    // Dividers are one pixel high; the one above the examples toggle counts too.
    int dividers = 0;
    // Dividers are found by their maximum height of one pixel. Three are expected: one between
    // each pair of examples, plus the one above the examples toggle.
    for (QWidget *widget : card.view->findChildren<QWidget *>())
        if (widget->maximumHeight() == 1 && card.shown(widget))
            ++dividers;
    EXPECT_EQ(dividers, 3);
}

TEST(PopupViewTest, ScrollAreasTakeTheMeasuredHeights)
{
    // Every text measures by its length, so the heights are known exactly.
    const auto measure = [](const QString &text, const QFont &, double) { return text.size() / 10.0; };
    Card card;
    card.view->setTextMeasurer(measure);
    ready(card.state, PopupState::Mode::translation);
    card.state.setTranslation(QString(214, QLatin1Char('x'))); // 21.4
    // A measure of 21.4 gives a scroll area of 25, and an empty translation still gives 23.
    EXPECT_EQ(card.scrollHeights(), std::vector<int>{25});
    card.state.setTranslation(QString());
    EXPECT_EQ(card.scrollHeights(), std::vector<int>{23});
    card.state.setTranslation(QString(4000, QLatin1Char('x')));
    // A measure of 400 is capped at 160.
    EXPECT_EQ(card.scrollHeights(), std::vector<int>{160});

    card.state.setMeaningExpanded(true);
    card.state.setMeaning(QString(1000, QLatin1Char('m'))); // 100
    card.state.setContext(QStringLiteral("context"));
    card.state.setExpanded(true);
    // With the meaning and the examples both open, three areas are visible. The first keeps its
    // cap of 160, and the other two take 155 and 105.
    EXPECT_EQ(card.scrollHeights(), (std::vector<int>{160, 155, 105}));
}

// Addresses, identifiers and long compounds have no place to break; they
// break where the line ends instead of running past the card's edge.
TEST(PopupViewTest, WordsLongerThanALineBreakWhereTheLineEnds)
{
    const QString word = QStringLiteral("Rechtsschutzversicherungsgesellschaften");
    Card card;
    ready(card.state, PopupState::Mode::translation);
    // The source is three words with nothing between them and the result is two words joined by
    // one space, so neither text has a break point inside its long words.
    card.state.setSource(word + word + word);
    card.state.setTranslation(word + QLatin1Char(' ') + word);
    card.view->sync();

    auto *result = card.view->findChild<TextBlock *>(QStringLiteral("result"));
    ASSERT_TRUE(result);
    const double measured = PopupHeights::measureText(result->text(), result->font(), PopupHeights::resultWidth);
    // The result's own heightForWidth must agree with the height PopupHeights measures for the
    // same text, font and width, within one pixel.
    EXPECT_NEAR(result->heightForWidth(int(PopupHeights::resultWidth)), measured, 1);

    auto *source = card.view->findChild<TextBlock *>(QStringLiteral("source"));
    ASSERT_TRUE(source);
    // The over-long source is cut short and ends with U+2026 instead of wrapping.
    EXPECT_TRUE(source->text().endsWith(QChar(0x2026))) << source->text().toStdString();
}

TEST(PopupViewTest, HeightIsReportedOncePerChangedBuild)
{
    Card card;
    ready(card.state, PopupState::Mode::translation);
    card.view->sync();
    ASSERT_FALSE(card.heights.empty());
    const double readyHeight = card.heights.back();
    EXPECT_GT(readyHeight, 100);
    const size_t reports = card.heights.size();
    // A burst of assignments is one build; an unchanged height is not reported.
    card.state.setCopied(true);
    card.state.setCopied(false);
    card.view->sync();
    EXPECT_EQ(card.heights.size(), reports);
    // Opening the examples makes the card taller, so this build reports exactly one new height,
    // larger than the ready one.
    card.state.setExpanded(true);
    card.view->sync();
    ASSERT_EQ(card.heights.size(), reports + 1);
    EXPECT_GT(card.heights.back(), readyHeight);
}

} // namespace
