#pragma once

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Points HOME and the XDG data and config folders at a fresh temporary
// folder before the first test, so nothing reaches the real home. Register
// once per test program, before any QSettings or QStandardPaths use:
//   const auto *const home = testing::AddGlobalTestEnvironment(new IsolatedHome);
class IsolatedHome : public testing::Environment {
public:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        qputenv("HOME", m_root.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", m_root.filePath(QStringLiteral(".config")).toUtf8());
        qputenv("XDG_DATA_HOME", m_root.filePath(QStringLiteral(".local/share")).toUtf8());
    }

    static QString configHome() { return qEnvironmentVariable("XDG_CONFIG_HOME"); }
    static QString dataHome() { return qEnvironmentVariable("XDG_DATA_HOME"); }

private:
    QTemporaryDir m_root;
};
