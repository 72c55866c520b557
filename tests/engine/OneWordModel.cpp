/*
 * Builds the one-word test model or reuses a cached copy. The cache folder name carries the first
 * 16 hex digits of the generator script's SHA-256, so an edited script gets a fresh folder. A
 * folder counts as ready once its config.json exists. Otherwise python3 runs the script into a
 * temporary sibling folder, which is then renamed into place.
 */
#include "OneWordModel.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <stdexcept>

QString oneWordModelDirectory()
{
    const QString testData = qEnvironmentVariable("VELMORA_TEST_DATA");
    if (testData.isEmpty())
        throw std::runtime_error("VELMORA_TEST_DATA is not set; run the tests through scripts/test");
    QFile script(QStringLiteral(VELMORA_ONE_WORD_MODEL_SCRIPT));
    if (!script.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + script.fileName().toStdString());
    const QString version = QString::fromLatin1(QCryptographicHash::hash(script.readAll(), QCryptographicHash::Sha256).toHex().left(16));
    const QString directory = testData + QStringLiteral("/one-word-model-") + version;
    if (QFileInfo::exists(directory + QStringLiteral("/config.json")))
        return directory;

    // Written beside its final place and renamed, so test processes running
    // in parallel never see a half-written model.
    QTemporaryDir partial(testData + QStringLiteral("/one-word-model-partial-XXXXXX"));
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("/usr/bin/python3"),
                  {script.fileName(), partial.path(), testData + QStringLiteral("/tokenizer-qwen3/package/models")});
    // Waits up to two minutes. A timeout, a crash or a non-zero exit throws with the merged stdout
    // and stderr output.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw std::runtime_error("make_one_word_model.py failed: " + process.readAll().toStdString());
    // If another process has already renamed its copy into place, this rename fails, the temporary
    // copy is deleted on return, and the check below finds the other process's model.
    if (QDir().rename(partial.path(), directory))
        partial.setAutoRemove(false);
    if (!QFileInfo::exists(directory + QStringLiteral("/config.json")))
        throw std::runtime_error("cannot move the one-word model to " + directory.toStdString());
    return directory;
}
