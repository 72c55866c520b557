#pragma once

#include <algorithm>
#include <atomic>
#include <memory>
#include <span>

namespace llm {

// How a forward step's work is cut into thread-pool tasks. The model's
// arithmetic asks a plan which task is which and never splits work itself.

// Matrix products that read the same activations, run as one round of tasks
// over all threads: a task is one tile, counted over the products one after
// another, so each thread streams its run of tasks (ThreadPool::runOf) as
// consecutive tiles.
class ProductPlan {
public:
    static constexpr int maxProducts = 4;

    // At most maxProducts products.
    explicit ProductPlan(std::span<const int> productTiles);
    int tasks() const { return first_[products_]; }
    // Calls piece(product, tileBegin, tileEnd) for each product that tasks
    // [taskBegin, taskEnd) cover part of.
    template <typename Piece>
    void forEachPiece(int taskBegin, int taskEnd, Piece &&piece) const
    {
        for (int p = 0; p < products_; ++p) {
            const int from = std::max(taskBegin, first_[p]), to = std::min(taskEnd, first_[p + 1]);
            if (from < to)
                piece(p, from - first_[p], to - first_[p]);
        }
    }

private:
    int products_ = 0;
    int first_[maxProducts + 1] = {}; // of each product, over all
};

// Attention of one step: a task per token, run of query heads that share a
// key/value head and split of the positions. The positions of a token fall
// into segments of a fixed size; a segment's softmax state is the same
// whichever task makes it, and the states are folded in position order, so
// the result does not depend on how the work was split (a token gives the
// same bits in a prefill and in a decode step, on any number of threads).
// A single token's few runs are split so that all threads have work; the
// last split of a run to finish folds the run's segments.
class AttentionPlan {
public:
    static constexpr int positionsPerBlock = 64;   // positions scored at once in the online softmax
    static constexpr int segmentPositions = 512;   // positions of a softmax state that is folded with others
    static constexpr int maxSharedHeads = 8;       // query heads attended in one pass over their keys and values
    static constexpr int maxSplits = 8;            // parts of one head's segments attended on different threads
    struct Task {
        int token, keyValueHead, firstHead, heads;
        int positions;                  // causal: the token itself and every position before it
        int segmentBegin, segmentEnd;   // of this task
        int split, splits;
        int run;                        // index of the token's run of heads among all of the step's
    };

    AttentionPlan(int queryHeads, int keyValueHeads, int threads);
    // Plans a step of `tokens` tokens after `position` cached ones.
    void plan(int position, int tokens);
    int tasks() const { return runs_ * splits_; }
    Task task(int index) const;
    // Called once by every task when its part is done; true for exactly one
    // split of each split run, the last to finish, which then folds the run.
    bool lastSplitDone(const Task &task);
    // Tokens of a step whose segments' states are kept for a split run.
    int maxSplitTokens() const { return std::max(1, threads_ / (keyValueHeads_ * runsPerKeyValue_)); }
    static int segments(int positions) { return (positions + segmentPositions - 1) / segmentPositions; }

private:
    int queryHeads_, keyValueHeads_, threads_;
    int headsPerKeyValue_, runsPerKeyValue_;
    int position_ = 0, runs_ = 0, splits_ = 1;
    std::unique_ptr<std::atomic<int>[]> splitsDone_; // per run
};

} // namespace llm
