/*
 * Tests the coroutine primitives on the Qt event loop: Completion, a one-shot result many
 * coroutines can await; SharedTask, which runs one task once and hands its result to every waiter;
 * and TaskHandle, which starts a coroutine with a stop token and lets others cancel it or await
 * its end. Waiters are started as QCoro tasks that run until they first suspend. The tests then
 * spin the event loop with waitUntil or awaitBlocking until the events those waiters record
 * appear. Cancellation is checked to raise CancellationError only in the waiter whose token fired.
 */
#include "async/SharedTask.h"
#include "async/TaskHandle.h"
#include "platform/SystemClock.h"
#include "tests/AwaitBlocking.h"
#include "tools/test-desktop/WaitUntil.h"

#include <QCoro/QCoroTask>
#include <QTimer>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

TEST(Completion, EveryWaiterGetsTheValueInOrder)
{
    Completion<int> completion;
    std::vector<std::string> events;
    auto waiter = [&](std::string name) -> QCoro::Task<> {
        const int value = co_await completion.wait();
        events.push_back(name + "=" + std::to_string(value));
    };
    // Each call runs the coroutine up to its co_await on wait(), which registers it as a waiter
    // before resolve().
    waiter("a");
    waiter("b");
    EXPECT_TRUE(events.empty());
    completion.resolve(7);
    EXPECT_TRUE(events.empty()) << "waiters resume from the event loop, not inside resolve()";
    ASSERT_TRUE(waitUntil([&] { return events.size() == 2; })) << "the waiters never resumed";
    // "a" before "b" shows that waiters resume in the order they began waiting.
    EXPECT_EQ(events, (std::vector<std::string>{"a=7", "b=7"}));
    // This second resolve does not replace the stored value, so a later wait() still yields 7.
    completion.resolve(8);
    EXPECT_EQ(awaitBlocking(completion.wait()), 7) << "the first result stays";
}

TEST(Completion, ExceptionReachesEveryWaiter)
{
    Completion<void> completion;
    int failures = 0;
    auto waiter = [&]() -> QCoro::Task<> {
        try {
            co_await completion.wait();
        } catch (const std::runtime_error &error) {
            // Counts only this exact message, so both waiters must receive the error passed to
            // fail().
            if (std::string(error.what()) == "broken")
                ++failures;
        }
    };
    waiter();
    waiter();
    completion.fail(std::make_exception_ptr(std::runtime_error("broken")));
    ASSERT_TRUE(waitUntil([&] { return failures == 2; })) << "the error did not reach both waiters";
    // A wait() that starts after fail() rethrows the stored exception as well.
    EXPECT_THROW(awaitBlocking(completion.wait()), std::runtime_error);
}

TEST(Completion, CancelledWaiterLeavesOthersWaiting)
{
    Completion<int> completion;
    std::stop_source stopA;
    std::vector<std::string> events;
    auto waiter = [&](std::string name, std::stop_token stop) -> QCoro::Task<> {
        try {
            const int value = co_await completion.wait(stop);
            events.push_back(name + "=" + std::to_string(value));
        } catch (const CancellationError &) {
            events.push_back(name + " cancelled");
        }
    };
    waiter("a", stopA.get_token());
    waiter("b", {});
    // Stopping a's token before any result must throw in a alone; b stays registered and later
    // receives 3.
    stopA.request_stop();
    ASSERT_TRUE(waitUntil([&] { return events.size() == 1; })) << "the cancelled waiter never left";
    completion.resolve(3);
    ASSERT_TRUE(waitUntil([&] { return events.size() == 2; })) << "the remaining waiter never resumed";
    EXPECT_EQ(events, (std::vector<std::string>{"a cancelled", "b=3"}));
}

TEST(Completion, StopRequestedBeforeWaitingThrowsAtOnce)
{
    Completion<int> completion;
    std::stop_source stop;
    stop.request_stop();
    // The token is already stopped and the completion is never resolved, so only an immediate
    // throw keeps awaitBlocking from hanging.
    EXPECT_THROW(awaitBlocking(completion.wait(stop.get_token())), CancellationError);
}

TEST(SharedTask, OneRunManyWaitersAndWaiterCancellationDoesNotStopIt)
{
    int runs = 0;
    Completion<void> release;
    // The lambda is invoked at once: the task counts its run and suspends on release before any
    // waiter exists.
    SharedTask<int> shared([&]() -> QCoro::Task<int> {
        ++runs;
        co_await release.wait();
        co_return 42;
    }());
    std::stop_source impatient;
    std::vector<std::string> events;
    auto waiter = [&](std::string name, std::stop_token stop) -> QCoro::Task<> {
        try {
            events.push_back(name + "=" + std::to_string(co_await shared.wait(stop)));
        } catch (const CancellationError &) {
            events.push_back(name + " cancelled");
        }
    };
    waiter("a", impatient.get_token());
    waiter("b", {});
    // Cancelling a's wait must leave the shared task running; it only finishes once release
    // resolves.
    impatient.request_stop();
    ASSERT_TRUE(waitUntil([&] { return !events.empty(); })) << "the impatient waiter never left";
    EXPECT_FALSE(shared.isFinished());
    release.resolve();
    ASSERT_TRUE(waitUntil([&] { return events.size() == 2; })) << "the remaining waiter never resumed";
    EXPECT_EQ(events, (std::vector<std::string>{"a cancelled", "b=42"}));
    // Both b and the late waiter got 42 from the single run.
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(shared.isFinished());
    EXPECT_EQ(awaitBlocking(shared.wait()), 42) << "a late waiter gets the value at once";
}

TEST(SharedTask, FailureReachesLateWaiters)
{
    SharedTask<void> shared([]() -> QCoro::Task<> {
        // The sleep lets the task fail only after it has suspended. The first wait() therefore
        // meets a pending task, and the second meets a task that has already failed.
        co_await SystemClock().sleep(VelmoraClock::Offset::milliseconds(1), {});
        throw std::logic_error("nope");
    }());
    EXPECT_THROW(awaitBlocking(shared.wait()), std::logic_error);
    EXPECT_THROW(awaitBlocking(shared.wait()), std::logic_error);
}

TEST(TaskHandle, CancelStopsAtNextCheckSilently)
{
    SystemClock clock;
    std::vector<std::string> events;
    TaskHandle handle = TaskHandle::start([&](std::stop_token stop) -> QCoro::Task<> {
        events.push_back("started");
        // A sleep on a stopped token returns false rather than throwing. The body records "sleep
        // failed", then checkCancellation ends it, and finished() completes without an error
        // reaching the test.
        const bool slept = co_await clock.sleep(VelmoraClock::Offset::milliseconds(10000), stop);
        events.push_back(slept ? "slept" : "sleep failed");
        checkCancellation(stop);
        events.push_back("unreachable");
    });
    EXPECT_EQ(events, std::vector<std::string>{"started"}) << "start() runs the body to its first suspension";
    EXPECT_TRUE(handle.isRunning());
    handle.cancel();
    awaitBlocking(handle.finished());
    EXPECT_EQ(events, (std::vector<std::string>{"started", "sleep failed"}));
    EXPECT_FALSE(handle.isRunning());
}

TEST(TaskHandle, CancelBeforeFirstSuspensionAndUnstartedHandles)
{
    std::stop_token seen;
    TaskHandle handle = TaskHandle::start([&](std::stop_token stop) -> QCoro::Task<> {
        seen = stop;
        co_await SystemClock().sleep(VelmoraClock::Offset::milliseconds(1), stop);
        checkCancellation(stop);
        throw std::runtime_error("must not run");
    });
    // Cancels while the body is suspended in its first sleep; the token the body captured must
    // already report the stop.
    handle.cancel();
    EXPECT_TRUE(seen.stop_requested());
    awaitBlocking(handle.finished());

    // A default-constructed handle has no task, yet cancel() and finished() still work on it.
    TaskHandle never;
    EXPECT_FALSE(never.isRunning());
    never.cancel();
    awaitBlocking(never.finished());
}

TEST(TaskHandle, AnotherTaskCanAwaitTheEndWithABound)
{
    Completion<void> gate;
    TaskHandle worker = TaskHandle::start([&](std::stop_token) -> QCoro::Task<> { co_await gate.wait(); });
    bool waitedOut = false;
    awaitBlocking([&]() -> QCoro::Task<> {
        std::stop_source bound;
        // After 20 ms the bound's token stops, so finished(bound) throws CancellationError while
        // the worker, held by gate, keeps running.
        QTimer::singleShot(20, [&] { bound.request_stop(); });
        try {
            co_await worker.finished(bound.get_token());
        } catch (const CancellationError &) {
            waitedOut = true;
        }
    }());
    EXPECT_TRUE(waitedOut);
    EXPECT_TRUE(worker.isRunning());
    // Only now can the worker end, and the unbounded finished() waits for that.
    gate.resolve();
    awaitBlocking(worker.finished());
    EXPECT_FALSE(worker.isRunning());
}
