/*
 * Tests the learning side of the popup through the ControllerScene fixture: the examples and
 * meaning sections, saving a translation to the vocabulary file, and the dictionary window. Most
 * tests launch, translate the selection, then drive learning or savedWords commands while checking
 * popup state, the model's recorded calls and the saved JSON entries. Asynchronous effects are
 * awaited with runUntil on a condition, and awaitBlocking runs vocabulary store coroutines to
 * completion from the test.
 */
#include "tests/app/ControllerScene.h"

#include "state/VelmoraError.h"
#include "tests/AwaitBlocking.h"

namespace {

class Learning : public ControllerScene {
public:
    void translateShown()
    {
        controller->run(Command::read);
        ASSERT_TRUE(runUntil([&] { return isReady(); }));
        // Clearing the recorded calls after the translation leaves later counts with only the
        // learning requests.
        model->clearCalls();
    }
    // Shown means three examples and loading over, the count these tests expect from the model's
    // default answer.
    bool examplesShown() { return state().examples().size() == 3 && !state().examplesLoading(); }
};

// An English expression saved with its translation and the sentence it was
// read in.
VocabularyEntry savedEntry(const QString &source, const QString &translation, AppLanguage target,
                           const QString &context)
{
    // Each call gets a new UUID, and its created and updated times are the same instant.
    VocabularyEntry entry;
    entry.id = QUuid::createUuid();
    entry.source = source;
    entry.translation = translation;
    entry.sourceLanguage = QStringLiteral("en");
    entry.targetLanguage = target;
    entry.context = context;
    entry.createdAt = entry.updatedAt = QDateTime::currentDateTimeUtc();
    return entry;
}

TEST_F(Learning, ExamplesAndMeaningOpenOneAtATimeAndLoadOnce)
{
    launch();
    translateShown();
    controller->learning().toggleExamples();
    EXPECT_TRUE(state().examplesLoading());
    ASSERT_TRUE(runUntil([&] { return examplesShown(); }));
    EXPECT_EQ(state().examples().front().sentence, QStringLiteral("First one."));

    controller->learning().toggleMeaning();
    // expanded reports the examples section, which opening the meaning closes.
    EXPECT_FALSE(state().expanded()) << "opening the meaning closes the examples";
    ASSERT_TRUE(runUntil([&] { return state().meaning().has_value(); }));
    EXPECT_FALSE(state().meaningLoading());

    // Counting before the further toggles lets the test prove that reopening either section sends
    // no request.
    const size_t calls = model->calls().size();
    controller->learning().toggleExamples();
    EXPECT_TRUE(state().expanded());
    EXPECT_FALSE(state().meaningExpanded());
    controller->learning().toggleMeaning();
    controller->learning().toggleExamples();
    runFor(20);
    EXPECT_EQ(model->calls().size(), calls) << "shown again without new requests";
    // Across all toggles, each section's prompt was generated only once.
    EXPECT_EQ(generations(QStringLiteral("You write usage examples")), 1u);
    EXPECT_EQ(generations(QStringLiteral("Explain")), 1u);
}

TEST_F(Learning, TheMeaningButtonRetriesWhileItsSectionShowsAnError)
{
    launch();
    translateShown();
    // The queued failure is an invalidResponse, yet the section shows the meaning section's own
    // message.
    model->enqueue(Reply::failure(std::make_exception_ptr(VelmoraError::invalidResponse())));
    controller->learning().toggleMeaning();
    ASSERT_TRUE(runUntil([&] { return !state().meaningLoading(); }));
    EXPECT_EQ(state().meaningError(), VelmoraError::meaningUnavailable().description());

    // While the section shows an error, toggling retries instead of closing it.
    controller->learning().toggleMeaning();
    EXPECT_TRUE(state().meaningExpanded()) << "the section stays open";
    ASSERT_TRUE(runUntil([&] { return state().meaning().has_value(); }));
    EXPECT_FALSE(state().meaningError());
}

TEST_F(Learning, ExamplesFailuresShowTheirOwnMessage)
{
    launch();
    translateShown();
    // Only the examples prompt gets an unparsable answer; every other call is answered as usual.
    model->setFallback([](const Call &call) {
        if (QString::fromStdString(call.system).startsWith(QStringLiteral("You write usage examples")))
            return Reply::text("no list here");
        return answer(call);
    });
    controller->learning().toggleExamples();
    ASSERT_TRUE(runUntil([&] { return !state().examplesLoading(); }));
    EXPECT_EQ(state().examplesError(), VelmoraError::examplesUnavailable().description());
    EXPECT_EQ(state().phase(), Phase::makeReady()) << "a side request never changes the phase";
}

TEST_F(Learning, SavingWritesTheEntryAndLaterExamplesEnrichIt)
{
    launch();
    translateShown();
    controller->savedWords().toggle();
    // savedEntryID is set only after the entry reaches the vocabulary file.
    ASSERT_TRUE(runUntil([&] { return state().savedEntryID().has_value(); })) << "marked once the file holds it";
    QJsonArray saved = savedEntries();
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved[0][QStringLiteral("source")].toString(), QStringLiteral("hello to everyone"));
    EXPECT_EQ(saved[0][QStringLiteral("translation")].toString(), QStringLiteral("[Russian] hello to everyone"));
    EXPECT_EQ(saved[0][QStringLiteral("targetLanguage")].toString(), QStringLiteral("ru"));
    // The entry is saved before any examples exist, with an empty examples list.
    EXPECT_TRUE(saved[0][QStringLiteral("examples")].toArray().isEmpty());

    controller->learning().toggleExamples();
    ASSERT_TRUE(runUntil([&] { return examplesShown(); }));
    // The examples arriving later are written into the same entry, whose id still matches the
    // popup's mark.
    ASSERT_TRUE(runUntil([&] { return savedEntries()[0][QStringLiteral("examples")].toArray().size() == 3; }));
    saved = savedEntries();
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved[0][QStringLiteral("examples")].toArray().size(), 3);
    EXPECT_EQ(QUuid(saved[0][QStringLiteral("id")].toString()), *state().savedEntryID());

    // A later translation of the same text finds the mark again.
    controller->run(Command::read);
    // Translating the same text again finds the saved entry and restores its id.
    ASSERT_TRUE(runUntil([&] { return isReady(); }));
    EXPECT_EQ(QUuid(saved[0][QStringLiteral("id")].toString()), *state().savedEntryID());

    controller->savedWords().toggle();
    // A second toggle removes the entry and clears the mark.
    ASSERT_TRUE(runUntil([&] { return !state().savedEntryID(); }));
    EXPECT_TRUE(savedEntries().isEmpty());
}

TEST_F(Learning, AnEntrySavedInAnEarlierRunIsMarkedOnceTheDictionaryIsRead)
{
    const VocabularyEntry earlier = savedEntry(QStringLiteral("hello to everyone"),
                                               QStringLiteral("[Russian] hello to everyone"), AppLanguage::russian,
                                               QStringLiteral("Say hello to everyone to you."));
    // A separate store on the default location plays an earlier run that saved the entry before
    // launch.
    VocabularyStore earlierRun(VocabularyStore::defaultURL());
    awaitBlocking(earlierRun.save(earlier));

    launch();
    EXPECT_EQ(controller->vocabulary().entries().size(), 1);
    translateShown();
    EXPECT_EQ(state().savedEntryID(), earlier.id);
}

TEST_F(Learning, AnEntryDeletedInTheDictionaryIsNotRecreatedByLaterExamples)
{
    launch();
    translateShown();
    controller->savedWords().toggle();
    ASSERT_TRUE(runUntil([&] { return state().savedEntryID().has_value(); }));
    // Removing the entry directly from the vocabulary stands in for deleting it in the dictionary.
    ASSERT_TRUE(awaitBlocking(controller->vocabulary().remove(*state().savedEntryID())));
    controller->learning().toggleExamples();
    ASSERT_TRUE(runUntil([&] { return examplesShown(); }));
    // The examples that arrive afterwards do not bring the removed entry back.
    EXPECT_TRUE(savedEntries().isEmpty());
}

TEST_F(Learning, SavingDoesNothingUnlessATranslationIsReady)
{
    launch();
    // Three states that are not a ready translation: a failure, a ready proofreading, and a
    // translation still loading.
    const std::function<void(PopupState &)> states[] = {
        [](PopupState &s) { s.setPhase(Phase::makeFailure(QStringLiteral("failed"))); },
        [](PopupState &s) {
            s.resetForProofreading(QStringLiteral("She has a cat."));
            s.setPhase(Phase::makeReady());
        },
        [](PopupState &s) { s.setPhase(Phase::makeLoading()); },
    };
    for (const auto &arrange : states) {
        // Resetting before each arrangement keeps one state from stacking on the previous one.
        state().reset(QStringLiteral("hello"), AppLanguage::russian, false);
        arrange(state());
        controller->savedWords().toggle();
        EXPECT_FALSE(state().savedEntryID());
    }
    // Waiting a little gives any saving started by a toggle time to reach the file.
    runFor(50);
    EXPECT_TRUE(savedEntries().isEmpty());
}

TEST_F(Learning, OpeningASavedEntryAsksForTheMeaningOnlyWhenItHasNone)
{
    launch();
    // The stored entry has a Ukrainian target and no meaning.
    const VocabularyEntry stored = awaitBlocking(controller->vocabulary().save(savedEntry(
        QStringLiteral("bank"), QStringLiteral("берег"), AppLanguage::ukrainian,
        QStringLiteral("They sat on the bank of the river."))));

    controller->learning().showSavedEntry(stored);
    EXPECT_EQ(state().phase(), Phase::makeReady());
    EXPECT_TRUE(state().meaningExpanded());
    // The popup shows the target as "UK", and the learning controller takes Ukrainian as the
    // native language.
    EXPECT_EQ(state().targetLanguage(), QStringLiteral("UK"));
    EXPECT_EQ(controller->learning().nativeLanguage(), AppLanguage::ukrainian);
    EXPECT_EQ(fake.journal.entries.last(), QStringLiteral("popup show anchor=none centered=true loading=false"));
    ASSERT_TRUE(runUntil([&] { return state().meaning().has_value(); }));
    EXPECT_EQ(generations(QStringLiteral("Explain")), 1u);
    // The meaning that arrives is written back into the saved entry.
    ASSERT_TRUE(runUntil([&] { return savedEntries()[0][QStringLiteral("meaning")].isString(); }));
    EXPECT_EQ(savedEntries()[0][QStringLiteral("meaning")].toString(), *state().meaning())
        << "the arrived meaning is stored into the entry";

    model->clearCalls();
    // The entry now carries a meaning, so opening it again sends no request.
    controller->learning().showSavedEntry(controller->vocabulary().entries().front());
    runFor(20);
    EXPECT_TRUE(model->calls().empty());
    EXPECT_TRUE(state().meaning().has_value());
}

TEST_F(Learning, TheDictionaryWindowOpensEntriesAndGoesBack)
{
    launch();
    // The popup is marked visible so the test can check that the dictionary hides it.
    ui.popupVisible = true;
    controller->run(Command::vocabulary);
    EXPECT_FALSE(ui.popupVisible);
    EXPECT_TRUE(ui.dictionaryVisible);
    EXPECT_EQ(fake.journal.entries.last(), QStringLiteral("dictionary show"));
    EXPECT_EQ(controller->navigation().previousApplication()->processId, editorPid);

    // Going back from the dictionary leads to the home window.
    ui.dictionary.onBack();
    EXPECT_TRUE(ui.homeVisible);
    EXPECT_FALSE(ui.dictionaryVisible);

    controller->run(Command::vocabulary);
    VocabularyEntry entry;
    entry.source = QStringLiteral("bank");
    entry.translation = QStringLiteral("банк");
    entry.meaning = QStringLiteral("A place for money.");
    ui.dictionary.onOpen(entry);
    EXPECT_FALSE(ui.dictionaryVisible);
    EXPECT_TRUE(ui.popupVisible);
    EXPECT_EQ(state().source(), QStringLiteral("bank"));
    // Showing the dictionary twice creates its window only once.
    EXPECT_EQ(fake.journal.count(QStringLiteral("dictionary create")), 1) << "created once";
}

} // namespace
