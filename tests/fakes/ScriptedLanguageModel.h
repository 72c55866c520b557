#pragma once

#include "engine/LanguageModel.h"

#include <atomic>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A language model that answers from a script, for the runtime's logic.
// Replies are used in order; when none is queued, `fallback` answers.
// Thread-safe: the runtime calls it from its worker thread.
class ScriptedLanguageModel : public LanguageModel {
public:
    struct Reply {
        std::vector<std::string> chunks;
        // Generated tokens reported; -1 means one per chunk.
        int generatedTokens = -1;
        // Reports exactly the caller's budget as generated.
        bool usesWholeBudget = false;
        // Thrown instead of answering.
        std::exception_ptr error;
        // Emits a chunk per token until the stop flag is set.
        bool runsUntilStopped = false;

        static Reply chunked(std::vector<std::string> chunks)
        {
            Reply reply;
            reply.chunks = std::move(chunks);
            return reply;
        }
        static Reply text(std::string text) { return chunked({std::move(text)}); }
        static Reply failure(std::exception_ptr error)
        {
            Reply reply;
            reply.error = std::move(error);
            return reply;
        }
    };

    struct Call {
        std::string system;
        std::string user;
        int maxTokens = 0;
        std::thread::id thread;
    };

    void enqueue(Reply reply);
    // Answers when the queue is empty; by default one chunk "ok".
    void setFallback(std::function<Reply(const Call &)> fallback);

    std::vector<Call> calls() const;
    void clearCalls();
    // Counts generations that ended because the stop flag was set.
    int stoppedGenerations() const { return m_stopped; }
    bool isGenerating() const { return m_generating; }

    CompletionRecord generate(const std::string &system, const std::string &user, int maxTokens,
                              const std::function<void(std::string_view)> &onText,
                              const std::atomic<bool> &stop) override;

private:
    mutable std::mutex m_mutex;
    std::deque<Reply> m_replies;
    std::function<Reply(const Call &)> m_fallback;
    std::vector<Call> m_calls;
    std::atomic<int> m_stopped{0};
    std::atomic<bool> m_generating{false};
};
