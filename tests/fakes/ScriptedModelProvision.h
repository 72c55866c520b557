#pragma once

#include "async/Completion.h"
#include "engine/ModelProvision.h"

// A model store whose preparation the test settles by hand: every call of
// prepare() waits for `answer` (resolve it with a folder, or fail it).
class ScriptedModelProvision final : public ModelProvision {
public:
    QString revisionText = QStringLiteral("scripted-revision");
    Completion<QString> answer;
    int prepares = 0;
    int invalidations = 0;
    bool intact = true;  // what a check of the files finds
    int fileChecks = 0;
    Progress lastProgress;
    std::stop_token lastStop;

    // A fresh answer for the next preparation.
    void renew() { answer = Completion<QString>(); }

    QString revision() const override { return revisionText; }
    QCoro::Task<QString> prepare(Progress progress, std::stop_token stop) override;
    void invalidateVerification() override { ++invalidations; }
    QCoro::Task<bool> filesIntact(std::stop_token stop) override;
};
