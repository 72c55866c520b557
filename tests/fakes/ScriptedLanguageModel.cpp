/*
 * Language-model fake driven by a queue of replies. generate() records each call with its thread,
 * then takes the next queued reply, or else the fallback's answer, or else a single "ok" chunk. It
 * then throws the reply's error, streams its chunks, or streams "x" tokens until stopped or out of
 * budget. The mutex guards the queue, the fallback and the call log; the stop counter and
 * generating flag are atomics that other threads read.
 */
#include "ScriptedLanguageModel.h"

#include <chrono>

void ScriptedLanguageModel::enqueue(Reply reply)
{
    std::lock_guard lock(m_mutex);
    m_replies.push_back(std::move(reply));
}

void ScriptedLanguageModel::setFallback(std::function<Reply(const Call &)> fallback)
{
    std::lock_guard lock(m_mutex);
    m_fallback = std::move(fallback);
}

std::vector<ScriptedLanguageModel::Call> ScriptedLanguageModel::calls() const
{
    std::lock_guard lock(m_mutex);
    return m_calls;
}

void ScriptedLanguageModel::clearCalls()
{
    std::lock_guard lock(m_mutex);
    m_calls.clear();
}

LanguageModel::CompletionRecord ScriptedLanguageModel::generate(const std::string &system, const std::string &user,
                                                                int maxTokens,
                                                                const std::function<void(std::string_view)> &onText,
                                                                const std::atomic<bool> &stop)
{
    const Call call{system, user, maxTokens, std::this_thread::get_id()};
    Reply reply;
    {
        std::lock_guard lock(m_mutex);
        m_calls.push_back(call);
        if (!m_replies.empty()) {
            reply = std::move(m_replies.front());
            m_replies.pop_front();
        } else if (m_fallback) {
            // The fallback runs while the mutex is held. It must not call enqueue, setFallback,
            // calls or clearCalls on this object, because the non-recursive mutex would be locked
            // twice.
            reply = m_fallback(call);
        } else {
            reply = Reply::text("ok");
        }
    }
    if (reply.error)
        std::rethrow_exception(reply.error);

    CompletionRecord record;
    // Prompt tokens are counted as bytes of both texts: system "ab" and user "cde" report 5.
    record.promptTokens = int(system.size() + user.size());
    if (reply.runsUntilStopped) {
        m_generating = true;
        while (!stop && record.generatedTokens < maxTokens) {
            onText("x");
            ++record.generatedTokens;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        m_generating = false;
        if (stop) {
            record.stopReason = StopReason::cancelled;
            ++m_stopped;
        }
        return record;
    }

    for (const std::string &chunk : reply.chunks) {
        if (stop) {
            record.stopReason = StopReason::cancelled;
            ++m_stopped;
            return record;
        }
        onText(chunk);
    }
    // Example: with maxTokens 3, chunks {"a","b"} and no override, the record reports 2 tokens and
    // endOfSequence; with usesWholeBudget it reports 3 and maxTokens.
    record.generatedTokens = reply.usesWholeBudget ? maxTokens
                             : reply.generatedTokens >= 0 ? reply.generatedTokens
                                                          : int(reply.chunks.size());
    record.stopReason = record.generatedTokens >= maxTokens ? StopReason::maxTokens : StopReason::endOfSequence;
    return record;
}
