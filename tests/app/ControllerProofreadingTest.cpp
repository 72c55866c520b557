/*
 * Tests the proofreading workflow of the controller on the fake desktop set up by ControllerScene.
 * Each test selects "She has a cat.", runs the proofread command and pumps the event loop until
 * the popup leaves its loading phase. The scripted model answers a grammar request by turning "
 * has " into " have ", so the shown correction is "She have a cat.". The tests then apply that
 * correction or retry, and check the popup state, the editor's text, which windows were activated,
 * the clipboard and the journal of pastes.
 */
#include "tests/app/ControllerScene.h"

#include "state/VelmoraError.h"

#include <stdexcept>

namespace {

class Proofreading : public ControllerScene {
public:
    // Proofreads "She has a cat." from the editor and waits for the result.
    void proofreadShown()
    {
        // The selection sits between "Say " and " to you. Bye.", so a write-back that works leaves
        // "Say She have a cat. to you. Bye." in the field.
        select(QStringLiteral("She has a cat."));
        controller->run(Command::proofread);
        // Settled means any phase but loading, so a failure also ends the wait. An ASSERT here
        // returns only from this helper, not from the calling test.
        ASSERT_TRUE(runUntil([&] { return settled(); }));
    }

    // The user clicks the popup: Velmora's own window is in front.
    void clickPopup()
    {
        // With Velmora's own process in front, apply has to bring the editor back before it
        // pastes, which the first test checks through the activated list.
        fake.workspace.frontmost = RunningApplication{fake.workspace.ownPid, {}, QStringLiteral("velmora")};
    }

    // QStringList::filter matches by substring, so this counts each journal entry that holds the
    // pasted corrected text.
    int pastes() const { return int(fake.journal.entries.filter(QStringLiteral("text:She have a cat.")).size()); }
};

TEST_F(Proofreading, ShowsTheCorrectionAndWritesItBackOnApply)
{
    launch();
    proofreadShown();
    EXPECT_EQ(state().phase(), Phase::makeReady());
    EXPECT_EQ(state().mode(), Mode::proofreading);
    EXPECT_EQ(state().source(), QStringLiteral("She has a cat."));
    EXPECT_EQ(state().translation(), QStringLiteral("She have a cat."));
    EXPECT_FALSE(state().proofreadingExplanation().isEmpty());
    EXPECT_TRUE(state().canApplyCorrection());
    EXPECT_TRUE(controller->proofreading().hasPendingCorrection());
    EXPECT_TRUE(loggedEvents(QStringLiteral("workflow_failed")).isEmpty());

    clickPopup();
    // Apply runs asynchronously: applyingCorrection is set at once and cleared when
    // correctionApplied turns true.
    controller->proofreading().applyCorrection();
    EXPECT_TRUE(state().applyingCorrection());
    ASSERT_TRUE(runUntil([&] { return state().correctionApplied(); }));
    EXPECT_FALSE(state().applyingCorrection());
    EXPECT_EQ(*editor.field->text, QStringLiteral("Say She have a cat. to you. Bye."));
    // Exactly one activation, of the editor, and the message explains the order.
    EXPECT_EQ(fake.workspace.activated, std::vector<qint64>{editorPid}) << "the field's application came back first";
    EXPECT_FALSE(ui.popupVisible);
    // The clipboard borrowed for the paste is handed back to the user's two formats.
    EXPECT_EQ(fake.clipboard.contents, usersClipboard);
}

TEST_F(Proofreading, ApplyRunsAtMostOncePerResultAndOnlyForItsOwnRequest)
{
    launch();
    proofreadShown();
    controller->proofreading().applyCorrection();
    // The second call arrives while the first is still in flight.
    controller->proofreading().applyCorrection();
    ASSERT_TRUE(runUntil([&] { return state().correctionApplied(); }));
    // A call after the correction is applied must do nothing; runFor gives a stray paste time to
    // show up in the journal.
    controller->proofreading().applyCorrection();
    runFor(20);
    EXPECT_EQ(pastes(), 1);

    proofreadShown();
    // The sample takes over as the current request. The state is then put back into a ready
    // proofreading shape by hand, yet apply does nothing because its target belonged to the
    // earlier request.
    controller->translation().showSample(false); // another request takes the popup
    controller->state().resetForProofreading(QStringLiteral("She has a cat."));
    controller->state().setPhase(Phase::makeReady());
    controller->proofreading().applyCorrection();
    EXPECT_FALSE(state().applyingCorrection()) << "the other request cleared the target";
}

TEST_F(Proofreading, WhenTheTargetNeverComesToTheFrontTheWriteBackIsStillTried)
{
    launch();
    proofreadShown();
    clickPopup();
    // With the editor no longer running, activation can never succeed and every check fails.
    fake.workspace.running.erase(editorPid); // cannot be activated
    const double start = fake.clock.elapsed();
    controller->proofreading().applyCorrection();
    ASSERT_TRUE(runUntil([&] { return !state().applyingCorrection(); }));
    // This is virtual time: 12 checks × 0.025 s = 0.3 s, so the tolerance can be tiny.
    EXPECT_NEAR(fake.clock.elapsed() - start, 12 * 0.025, 1e-9) << "twelve checks, a pause after each";
    // After giving up, the paste is still tried, and the field's state shows as a
    // changed-selection notice. The popup and the correction stay for another attempt.
    EXPECT_EQ(state().notice(), VelmoraError::changedSelection().description());
    EXPECT_FALSE(state().correctionApplied());
    EXPECT_TRUE(ui.popupVisible);
    EXPECT_EQ(state().translation(), QStringLiteral("She have a cat."));
}

TEST_F(Proofreading, RetryKeepsTheTargetThatWasRead)
{
    launch();
    // The queued failure answers the first model call; the retry then gets the scene's fallback
    // answer.
    model->enqueue(Reply::failure(std::make_exception_ptr(std::runtime_error("disk gone"))));
    proofreadShown();
    EXPECT_EQ(state().phase(), Phase::makeFailure(VelmoraError::proofreadingUnavailable().description()))
        << "a platform error reads as an unsafe correction";
    // The target read before the model failed is kept, so the correction can still be applied
    // later.
    EXPECT_TRUE(state().canApplyCorrection());

    const int copies = editor.copies;
    controller->retry();
    EXPECT_TRUE(state().canApplyCorrection());
    ASSERT_TRUE(runUntil([&] { return isReady(); }));
    EXPECT_EQ(state().translation(), QStringLiteral("She have a cat."));
    EXPECT_EQ(editor.copies, copies) << "the selection is not read again";
    controller->proofreading().applyCorrection();
    ASSERT_TRUE(runUntil([&] { return state().correctionApplied(); }));
}

TEST_F(Proofreading, RetryAfterAFailedReadSendsTheEmptyTextWithoutATarget)
{
    launch();
    // A secure field makes the read fail, so no text and no target are captured.
    editor.field->secure = true;
    proofreadShown();
    EXPECT_EQ(state().phase(), Phase::makeFailure(VelmoraError::secureField().description()));
    EXPECT_TRUE(loggedEvents(QStringLiteral("workflow_failed")).isEmpty()) << "proofreading logs nothing";
    EXPECT_FALSE(ui.homeVisible);

    controller->retry();
    // Nothing was read, so the retry runs with an empty source and has nowhere to write back.
    EXPECT_FALSE(state().canApplyCorrection());
    EXPECT_EQ(state().source(), QString());
    ASSERT_TRUE(runUntil([&] { return settled(); }));
    // An empty text never reaches the model; the retry's failure is always
    // the unsafe-correction message.
    EXPECT_EQ(state().phase(), Phase::makeFailure(VelmoraError::proofreadingUnavailable().description()));
}

} // namespace
