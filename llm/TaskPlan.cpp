/*
 * Numbers thread-pool tasks for ProductPlan and AttentionPlan. ProductPlan keeps prefix sums of
 * tile counts, and AttentionPlan breaks a task index into split, run, token, key/value head and
 * head range, with a counter per run that plan resets each step.
 */
#include "llm/TaskPlan.h"

namespace llm {

ProductPlan::ProductPlan(std::span<const int> productTiles)
{
    for (int tiles : productTiles) {
        // Prefix sums: tiles {3, 5} give first_ {0, 3, 8}, so there are 8 tasks and product 1 owns
        // tasks 3 to 7.
        first_[products_ + 1] = first_[products_] + tiles;
        ++products_;
    }
}

AttentionPlan::AttentionPlan(int queryHeads, int keyValueHeads, int threads)
    : queryHeads_(queryHeads), keyValueHeads_(keyValueHeads), threads_(threads),
      headsPerKeyValue_(queryHeads / keyValueHeads),
      runsPerKeyValue_((headsPerKeyValue_ + maxSharedHeads - 1) / maxSharedHeads),
      splitsDone_(std::make_unique<std::atomic<int>[]>(size_t(2 * threads)))
{
}

void AttentionPlan::plan(int position, int tokens)
{
    // Splits only while tokens * runs * splits stays within twice the threads
    // (so the segment states and counters have room), and never finer than
    // the first token's segments.
    position_ = position;
    runs_ = tokens * keyValueHeads_ * runsPerKeyValue_;
    // E.g. 16 threads, one token and 4 runs: 32 / 4 = 8 splits, capped by maxSplits and by
    // segments(position + 1); after 1000 cached positions the token spans 2 segments, so splits is
    // 2.
    splits_ = std::clamp(2 * threads_ / runs_, 1, std::min(maxSplits, segments(position + 1)));
    if (splits_ > 1)
        for (int run = 0; run < runs_; ++run)
            splitsDone_[run].store(0, std::memory_order_relaxed);
}

AttentionPlan::Task AttentionPlan::task(int index) const
{
    Task task;
    // Split varies fastest, then run, and a run counts token, then key/value head, then group of
    // at most maxSharedHeads heads.
    task.split = index % splits_;
    task.splits = splits_;
    task.run = index / splits_;
    const int runsPerToken = keyValueHeads_ * runsPerKeyValue_;
    const int tokenRun = task.run % runsPerToken;
    task.token = task.run / runsPerToken;
    task.keyValueHead = tokenRun / runsPerKeyValue_;
    const int offset = tokenRun % runsPerKeyValue_ * maxSharedHeads;
    task.firstHead = task.keyValueHead * headsPerKeyValue_ + offset;
    task.heads = std::min(maxSharedHeads, headsPerKeyValue_ - offset);
    task.positions = position_ + task.token + 1;
    const int tokenSegments = segments(task.positions);
    // Integer division spreads segments evenly: 5 segments over 2 splits give [0, 2) and [2, 5).
    task.segmentBegin = tokenSegments * task.split / splits_;
    task.segmentEnd = tokenSegments * (task.split + 1) / splits_;
    return task;
}

bool AttentionPlan::lastSplitDone(const Task &task)
{
    // fetch_add returns the earlier count, so only the task that brings it to splits sees splits -
    // 1. acq_rel lets that task see the other splits' results before it folds them.
    return task.splits > 1 && splitsDone_[task.run].fetch_add(1, std::memory_order_acq_rel) == task.splits - 1;
}

} // namespace llm
