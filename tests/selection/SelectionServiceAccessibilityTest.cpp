#include "tests/QtPrinters.h"
#include "tests/selection/SelectionServiceFixture.h"

using Kind = VelmoraError::Kind;

// A session where synthetic keys reach no other application (Wayland without
// a virtual keyboard): the selection is read and edited through
// accessibility, and the clipboard is never touched.
class AccessibilityRouteTest : public SelectionServiceTest {
protected:
    AccessibilityRouteTest() { fake.keyboard.reachesApplications = false; }

    void expectClipboardUntouched()
    {
        EXPECT_TRUE(fake.clipboard.writes.empty());
        EXPECT_TRUE(clipboardIsTheUsers());
        EXPECT_FALSE(fake.journal.contains(QStringLiteral("post copy")));
        EXPECT_FALSE(fake.journal.contains(QStringLiteral("post paste")));
    }
};

TEST_F(AccessibilityRouteTest, ReadsTheSelectionWithoutCopying)
{
    const SelectedText selection = read();

    EXPECT_EQ(selection.text, QStringLiteral("hello"));
    EXPECT_EQ(selection.element, target.field);
    EXPECT_EQ(selection.range, (TextRange{4, 5}));
    EXPECT_EQ(selection.originalValue, QStringLiteral("Say hello to everyone. Bye."));
    EXPECT_EQ(selection.anchor, QRectF(100, 200, 40, 18));
    EXPECT_EQ(selection.context, QStringLiteral("Say hello to everyone."));
    EXPECT_EQ(logged(), QStringList{QStringLiteral("selection_read route=accessibility")});
    EXPECT_EQ(target.copies, 0);
    expectClipboardUntouched();
}

TEST_F(AccessibilityRouteTest, BoundsRelativeToTheirWindowGiveNoAnchor)
{
    fake.accessibility.screenPositions = false;
    const SelectedText selection = read();
    EXPECT_EQ(selection.text, QStringLiteral("hello"));
    EXPECT_FALSE(selection.anchor);
}

TEST_F(AccessibilityRouteTest, RefusalsOfTheRead)
{
    struct Case {
        const char *name;
        std::function<void(SelectionScene &)> arrange;
        Kind expected;
    };
    const Case cases[] = {
        {"no focused element",
         [](auto &t) {
             t.target.root->focused.reset();
             t.fake.accessibility.focused.reset();
         },
         Kind::noSelection},
        {"caret without a selection", [](auto &t) { t.target.field->selection = TextRange{3, 0}; },
         Kind::noSelection},
        {"selection not reported", [](auto &t) { t.target.field->selection.reset(); }, Kind::noSelection},
        {"blank selection", [](auto &t) { t.target.field->show("a", " \n ", "b"); }, Kind::noSelection},
        {"10001 letters", [](auto &t) { t.target.field->show("<", QString(10001, u'a'), ">"); }, Kind::tooLong},
        {"password field", [](auto &t) { t.target.field->secure = true; }, Kind::secureField},
    };
    for (const Case &c : cases) {
        SelectionScene row;
        row.fake.keyboard.reachesApplications = false;
        c.arrange(row);
        EXPECT_EQ(row.readError(), c.expected) << c.name;
        EXPECT_TRUE(row.fake.clipboard.writes.empty()) << c.name;
    }
}

TEST_F(AccessibilityRouteTest, ReplacesTheRangeAndVerifiesTheValue)
{
    const SelectedText selection = read();
    awaitBlocking(service.replace(selection, QStringLiteral("привет \U0001F600"), stop.get_token()));

    EXPECT_EQ(target.field->text, QStringLiteral("Say привет \U0001F600 to everyone. Bye."));
    EXPECT_TRUE(fake.journal.contains(QStringLiteral("edit field 4+5 привет \U0001F600")));
    EXPECT_EQ(logged(), (QStringList{QStringLiteral("selection_read route=accessibility"),
                                             QStringLiteral("paste_started route=accessibility"),
                                             QStringLiteral("paste_finished verified_value=true")}));
    EXPECT_EQ(target.pastes, 0);
    expectClipboardUntouched();
}

TEST_F(AccessibilityRouteTest, RefusalsAndFailuresOfTheReplacement)
{
    const QString original = QStringLiteral("Say hello to everyone. Bye.");
    struct Case {
        const char *name;
        std::function<void(SelectionScene &)> arrange;
        Kind expected;
        // The field's value afterwards.
        QString value;
    };
    const Case cases[] = {
        {"selection moved", [](auto &t) { t.target.field->selection = TextRange{0, 3}; }, Kind::changedSelection,
         original},
        {"text changed around the selection", [](auto &t) { t.target.field->show("Now ", "hello", " there"); },
         Kind::changedSelection, QStringLiteral("Now hello there")},
        {"field without accessible editing", [](auto &t) { t.target.field->editsText = false; }, Kind::notEditable,
         original},
        {"application refuses the edit", [](auto &t) { t.target.field->onReplaceText = [](auto, auto &) { return false; }; },
         Kind::notEditable, original},
        {"edit lands somewhere else",
         [](auto &t) {
             t.target.field->onReplaceText = [field = t.target.field.get()](TextRange, const QString &text) {
                 field->text = *field->text + text;
                 return false;
             };
         },
         Kind::changedSelection, original + QStringLiteral("hi")},
    };
    for (const Case &c : cases) {
        SelectionScene row;
        row.fake.keyboard.reachesApplications = false;
        const SelectedText selection = row.read();
        c.arrange(row);
        EXPECT_EQ(SelectionScene::errorOf(
                      [&] { awaitBlocking(row.service.replace(selection, QStringLiteral("hi"), row.stop.get_token())); }),
                  c.expected)
            << c.name;
        EXPECT_EQ(row.target.field->text, c.value) << c.name;
        EXPECT_TRUE(row.fake.clipboard.writes.empty()) << c.name;
    }
}
