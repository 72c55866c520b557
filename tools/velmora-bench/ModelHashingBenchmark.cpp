/*
 * Measures how fast FileDigest::compute hashes a 2 GiB file with each of two algorithms under
 * Google Benchmark. LargeFile writes the file on the first call to get(), so both benchmarks hash
 * the same copy. hashLargeFile times three full hashes and reports bytes processed from the file
 * size.
 */
#include "model/FileDigest.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// A 2 GiB file of varied bytes, written once per run; the model's weights
// file is 2.26 GB.
class LargeFile {
public:
    static const LargeFile &get()
    {
        // A function-local static, so it is built on first use and removed along with its
        // temporary folder at program exit.
        static const LargeFile file;
        return file;
    }
    QString path() const { return m_folder.path() + QStringLiteral("/large.bin"); }
    qint64 size() const { return m_size; }

private:
    LargeFile()
    {
        QFile file(path());
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write the benchmark file");
        QByteArray block(16 * 1024 * 1024, Qt::Uninitialized);
        quint32 state = 12345;
        for (qsizetype index = 0; index < block.size(); ++index) {
            state = state * 1664525u + 1013904223u;
            // Keeps the top byte of the state, because the low bits of this power-of-two generator
            // repeat after short periods.
            block[index] = char(state >> 24);
        }
        for (qint64 written = 0; written < m_size; written += block.size()) {
            // Stamps each 16 MiB block with its index (written >> 24 runs from 0 to 127), so no
            // two blocks are identical.
            block[0] = char(written >> 24);
            file.write(block);
        }
    }
    QTemporaryDir m_folder;
    qint64 m_size = qint64(2) * 1024 * 1024 * 1024;
};

void hashLargeFile(benchmark::State &state, FileDigest::Algorithm algorithm)
{
    const LargeFile &file = LargeFile::get();
    for (auto _ : state)
        benchmark::DoNotOptimize(FileDigest::compute(file.path(), algorithm));
    // With three iterations this reports 6 GiB, so the rate is per byte of file hashed.
    state.SetBytesProcessed(state.iterations() * file.size());
}

void BM_Sha256Of2GiBFile(benchmark::State &state) { hashLargeFile(state, FileDigest::Algorithm::sha256); }
void BM_GitBlobSha1Of2GiBFile(benchmark::State &state) { hashLargeFile(state, FileDigest::Algorithm::gitBlobSha1); }

} // namespace

BENCHMARK(BM_Sha256Of2GiBFile)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GitBlobSha1Of2GiBFile)->Unit(benchmark::kMillisecond)->Iterations(3);
