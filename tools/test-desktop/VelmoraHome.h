#pragma once

#include <QJsonArray>
#include <QProcessEnvironment>
#include <QString>

#include <optional>

// A home folder of the velmora program on the test desktops: the known-answer
// model with the real tokenizer, and a returning user's settings, so the home
// window stays closed at launch.
namespace VelmoraHome {

// Why the real tokenizer is not at hand (VELMORA_TEST_DATA, which
// scripts/test sets, names no folder); none when it is.
std::optional<QString> missingTestData();
// Installs the model and the settings into `home`; why that failed, or none.
std::optional<QString> install(const QString &home);

QString dataHome(const QString &home);
// This process's environment with velmora's folders in `home`.
QProcessEnvironment environment(const QString &home);
// The entries of the vocabulary file in `home`.
QJsonArray savedEntries(const QString &home);

} // namespace VelmoraHome
