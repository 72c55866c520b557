#pragma once

#include <QString>

// One example sentence in the source language with its translation into the
// user's own language. Identified by the sentence.
struct UsageExample {
    QString sentence;
    QString translation;

    const QString &id() const { return sentence; }

    friend bool operator==(const UsageExample &, const UsageExample &) = default;
};
