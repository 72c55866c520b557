#pragma once

#include "async/Cancellation.h"
#include "engine/LocalRuntime.h"
#include "state/VelmoraError.h"
#include "tests/AwaitBlocking.h"
#include "tests/fakes/ScriptedLanguageModel.h"

#include <gtest/gtest.h>

#include <memory>

// A runtime whose loaded model answers from a script.
struct ScriptedRuntime {
    std::shared_ptr<ScriptedLanguageModel> model = std::make_shared<ScriptedLanguageModel>();
    LocalRuntime runtime{
        [model = model](const std::filesystem::path &, std::stop_token) -> std::shared_ptr<LanguageModel> {
            return model;
        }};

    // Loads (the warm-up is answered by the fallback) and forgets that call.
    void load()
    {
        awaitBlocking(runtime.load(QStringLiteral("/models/scripted")));
        model->clearCalls();
    }

    void reply(const std::string &text) { model->enqueue(ScriptedLanguageModel::Reply::text(text)); }
};

template <class Awaitable>
VelmoraError::Kind errorKindOf(Awaitable &&awaitable)
{
    try {
        awaitBlocking(std::forward<Awaitable>(awaitable));
    } catch (const VelmoraError &error) {
        return error.kind();
    }
    ADD_FAILURE() << "no VelmoraError was thrown";
    return VelmoraError::Kind::engine;
}

// The VelmoraError the awaitable ends with; a failure when it ends otherwise.
template <class Awaitable>
VelmoraError velmoraErrorOf(Awaitable &&awaitable)
{
    try {
        awaitBlocking(std::forward<Awaitable>(awaitable));
    } catch (const VelmoraError &error) {
        return error;
    }
    ADD_FAILURE() << "no VelmoraError was thrown";
    return VelmoraError::engine(QStringLiteral("<none>"));
}

inline std::string utf8(const char *text) { return std::string(text); }
inline std::string utf8(const QString &text) { return text.toStdString(); }
