/*
 * Drives SelectionService, set up by SelectionServiceFixture, on the route used when synthetic
 * keys reach no other application. A read takes the text, range, value, anchor and context from
 * the focused field's accessibility. A replacement deletes the range, inserts the new text at its
 * location and checks the field's value; after a failed insertion it inserts the user's text
 * again. The tests also check that nothing was written to the clipboard. The table tests build a
 * fresh SelectionScene per case, so one case's arrangement never carries into the next.
 */
#include "tests/QtPrinters.h"
#include "tests/selection/SelectionServiceFixture.h"

#include <utility>

using Kind = VelmoraError::Kind;

// A session where synthetic keys reach no other application (Wayland without
// a virtual keyboard): the selection is read and edited through
// accessibility, and the clipboard is never touched.
class AccessibilityRouteTest : public SelectionServiceTest {
protected:
    AccessibilityRouteTest()
    {
        // With no keys reaching the target and the field reporting its selected text, the read can
        // only go through accessibility.
        fake.keyboard.reachesApplications = false;
        target.field->reportsSelectedText = true;
    }

    // The journal records what the fake platform was asked to do, so these checks show that no
    // copy or paste was even posted, beyond the clipboard still holding the user's data.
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
    // The fixture's field shows "Say hello to everyone. Bye." with "hello" selected at 4+5; the
    // context ends at the first full stop after it.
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
    // The fake platform's accessibility stops giving screen positions: the text is still read, but
    // no anchor is set.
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
    // A caret (length 0), an unreported selection and a selection of only white space all count as
    // no selection. 10001 letters are too long, and a secure field is refused as such.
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
        // Each row repeats the fixture's two settings on its own scene, since each arrange changes
        // the target permanently.
        SelectionScene row;
        row.fake.keyboard.reachesApplications = false;
        row.target.field->reportsSelectedText = true;
        c.arrange(row);
        EXPECT_EQ(row.readError(), c.expected) << c.name;
        // Even a refused read must leave the clipboard unwritten.
        EXPECT_TRUE(row.fake.clipboard.writes.empty()) << c.name;
    }
}

TEST_F(AccessibilityRouteTest, ReplacesTheRangeAndVerifiesTheValue)
{
    const SelectedText selection = read();
    awaitBlocking(service.replace(selection, QStringLiteral("привет \U0001F600"), stop.get_token()));

    EXPECT_EQ(target.field->text, QStringLiteral("Say привет \U0001F600 to everyone. Bye."));
    // The edit is exactly two accessibility steps, a deletion of 4+5 and an insertion at 4, with
    // no paste.
    EXPECT_EQ(fake.journal.entries, (QStringList{QStringLiteral("delete field 4+5"),
                                                   QStringLiteral("insert field 4 привет \U0001F600")}));
    EXPECT_EQ(logged(), (QStringList{QStringLiteral("selection_read route=accessibility"),
                                             QStringLiteral("paste_started route=accessibility"),
                                             QStringLiteral("paste_finished verified_value=true")}));
    EXPECT_EQ(target.pastes, 0);
    expectClipboardUntouched();
}

namespace {

// An application that handles its first insertion its own way and every
// later one as asked.
std::function<bool(qint64 &, QString &)> firstInsertion(std::function<bool(qint64 &, QString &)> handling)
{
    // `first` starts true. std::exchange returns it and sets it false, so only the first call
    // reaches `handling`. Every later call returns true and leaves location and text as they are.
    return [handling, first = true](qint64 &location, QString &text) mutable {
        return !std::exchange(first, false) || handling(location, text);
    };
}

} // namespace

// In the insertion cases the first insertion is the replacement's and the second is the one
// putting "hello" back. Because only the first is spoiled, the field ends with its original value.
TEST_F(AccessibilityRouteTest, RefusalsAndFailuresOfTheReplacement)
{
    // A failed edit must never leave the field without the user's text: it
    // is put back, and the failure is that the field would not take the edit.
    const QString original = QStringLiteral("Say hello to everyone. Bye.");
    struct Case {
        const char *name;
        std::function<void(SelectionScene &)> arrange;
        Kind expected;
        // The field's value afterwards.
        QString value;
    };
    // Each arrange runs after the read. A moved selection or changed surrounding text is reported
    // as changedSelection with the field left exactly as arranged, so nothing was deleted.
    const Case cases[] = {
        {"selection moved", [](auto &t) { t.target.field->selection = TextRange{0, 3}; }, Kind::changedSelection,
         original},
        {"text changed around the selection", [](auto &t) { t.target.field->show("Now ", "hello", " there"); },
         Kind::changedSelection, QStringLiteral("Now hello there")},
        {"field without accessible editing", [](auto &t) { t.target.field->editsText = false; }, Kind::notEditable,
         original},
        {"deletion refused", [](auto &t) { t.target.field->acceptsDeletion = false; }, Kind::notEditable, original},
        {"insertion refused after the deletion",
         [](auto &t) { t.target.field->filterInsertion = firstInsertion([](auto &, auto &) { return false; }); },
         Kind::notEditable, original},
        {"insertion accepted but dropped",
         [](auto &t) {
             t.target.field->filterInsertion = firstInsertion([](auto &, QString &text) {
                 // Accepting while clearing the text: the field reports success but inserts
                 // nothing.
                 text.clear();
                 return true;
             });
         },
         Kind::notEditable, original},
        {"insertion cut short",
         [](auto &t) {
             t.target.field->filterInsertion = firstInsertion([](auto &, QString &text) {
                 // Only the first letter of "bonjour" goes in.
                 text.truncate(1);
                 return true;
             });
         },
         Kind::notEditable, original},
        {"field cut to its longest value, losing its end",
         [](auto &t) {
             // The filter inserts the text itself and truncates the value to its original length,
             // so the start stays and the end is lost. It then clears the text, so the field adds
             // nothing more.
             t.target.field->filterInsertion =
                 firstInsertion([field = t.target.field.get(), limit = t.target.field->text->size()](qint64 &location, QString &text) {
                     field->text = (field->text->left(location) + text + field->text->mid(location)).left(limit);
                     text.clear();
                     return true;
                 });
         },
         Kind::notEditable, original},
        {"insertion lands somewhere else",
         [](auto &t) {
             t.target.field->filterInsertion =
                 firstInsertion([field = t.target.field.get()](qint64 &location, QString &) {
                     // Moves the insertion to the end of the current value.
                     location = field->text->size();
                     return true;
                 });
         },
         Kind::notEditable, original},
        {"every insertion refused", [](auto &t) { t.target.field->filterInsertion = [](auto &, auto &) { return false; }; },
         Kind::changedSelection, QStringLiteral("Say  to everyone. Bye.")},
        {"value unreadable after the edit",
         [](auto &t) {
             // After the deletion the value lacks "hello", so reportValue gives nothing. As in the
             // case where every insertion is refused, the field keeps only the deletion and the
             // error is changedSelection.
             t.target.field->filterInsertion = firstInsertion([](auto &, auto &) { return false; });
             t.target.field->reportValue = [field = t.target.field.get()]() -> std::optional<QString> {
                 if (field->text->contains(QStringLiteral("hello")))
                     return field->text;
                 return std::nullopt;
             };
         },
         Kind::changedSelection, QStringLiteral("Say  to everyone. Bye.")},
    };
    for (const Case &c : cases) {
        SelectionScene row;
        row.fake.keyboard.reachesApplications = false;
        row.target.field->reportsSelectedText = true;
        // The selection is captured before arrange, so every change falls between the read and the
        // replace.
        const SelectedText selection = row.read();
        c.arrange(row);
        EXPECT_EQ(SelectionScene::errorOf(
                      [&] { awaitBlocking(row.service.replace(selection, QStringLiteral("bonjour"), row.stop.get_token())); }),
                  c.expected)
            << c.name;
        EXPECT_EQ(row.target.field->text, c.value) << c.name;
        EXPECT_TRUE(row.fake.clipboard.writes.empty()) << c.name;
    }
}

TEST_F(AccessibilityRouteTest, RestoresTheFieldEvenWhenTheCallerCancelsMeanwhile)
{
    const SelectedText selection = read();
    // The stop is requested from inside the refused insertion, so it comes after the deletion.
    // replace still throws CancellationError, and the field must still end with the user's text.
    target.field->filterInsertion = firstInsertion([this](auto &, auto &) {
        stop.request_stop();
        return false;
    });
    EXPECT_THROW(awaitBlocking(service.replace(selection, QStringLiteral("salut"), stop.get_token())),
                 CancellationError);
    EXPECT_EQ(target.field->text, QStringLiteral("Say hello to everyone. Bye."));
}
