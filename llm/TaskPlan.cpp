#include "llm/TaskPlan.h"

#include <cmath>

namespace llm {

ProductPlan::ProductPlan(std::span<const int> productTiles, int threads)
{
    for (int tiles : productTiles) {
        first_[products_ + 1] = first_[products_] + tiles;
        ++products_;
    }
    total_ = first_[products_];
    // Each task takes 1/(2 * threads) of what is left: the first round of
    // tasks covers about two fifths of the work, the rest comes in ever
    // smaller tasks down to minimumTiles.
    const double share = 1.0 / (2 * std::max(1, threads));
    keep_ = 1 - share;
    if (total_ * share > minimumTiles)
        geometricTasks_ = int(std::log(minimumTiles / (total_ * share)) / std::log(keep_)) + 1;
    geometricEnd_ = begin(geometricTasks_);
    tasks_ = geometricTasks_ + (total_ - geometricEnd_ + minimumTiles - 1) / minimumTiles;
}

int ProductPlan::begin(int index) const
{
    if (index <= geometricTasks_)
        return total_ - int(std::lround(total_ * std::pow(keep_, index)));
    return std::min(total_, geometricEnd_ + (index - geometricTasks_) * minimumTiles);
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
    splits_ = std::clamp(2 * threads_ / runs_, 1, std::min(maxSplits, segments(position + 1)));
    if (splits_ > 1)
        for (int run = 0; run < runs_; ++run)
            splitsDone_[run].store(0, std::memory_order_relaxed);
}

AttentionPlan::Task AttentionPlan::task(int index) const
{
    Task task;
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
    task.segmentBegin = tokenSegments * task.split / splits_;
    task.segmentEnd = tokenSegments * (task.split + 1) / splits_;
    return task;
}

bool AttentionPlan::lastSplitDone(const Task &task)
{
    return task.splits > 1 && splitsDone_[task.run].fetch_add(1, std::memory_order_acq_rel) == task.splits - 1;
}

} // namespace llm
