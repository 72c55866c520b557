// Every fast kernel this CPU runs gives the scalar kernel's bits, in its matrix
// product and in attention's loops.
#include "llm/Kernel.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

// Turns a float into the 16 scale bits a matrix stores. For bf16 it keeps the top 16 bits,
// truncating. For f16 it rebiases the exponent from 127 to 15 and truncates the mantissa to 10
// bits: for example 1.0f (0x3f800000) gives exponent 15 and mantissa 0, which is 0x3c00.
uint16_t halfBits(float value, llm::ScaleFormat format)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    if (format == llm::ScaleFormat::bf16)
        return uint16_t(bits >> 16);
    // Normal halves only: |value| in [2^-14, 2).
    const uint32_t sign = (bits >> 16) & 0x8000;
    const int exponent = int((bits >> 23) & 0xff) - 127 + 15;
    // Clamping to 1..15 keeps the exponent field normal and below 2, so no pattern becomes zero,
    // subnormal, infinity or NaN.
    return uint16_t(sign | uint32_t(std::clamp(exponent, 1, 15)) << 10 | ((bits >> 13) & 0x3ff));
}

// Builds a quantized matrix in its own buffer, with random weight bytes in every group of every
// tile followed by 2 * tileRows scale values per group.
struct RandomMatrix {
    std::vector<uint8_t> data;
    llm::MatrixView view;

    RandomMatrix(int rows, int cols, int bits, int groupSize, llm::ScaleFormat format, std::mt19937_64 &random)
    {
        // Rows round up to whole tiles: 37 rows with 16-row tiles would give 3 tiles and 48 output
        // rows.
        view.tiles = (rows + llm::tileRows - 1) / llm::tileRows;
        view.cols = cols;
        view.bits = bits;
        view.groupSize = groupSize;
        view.scaleFormat = format;
        data.resize(view.tileBytes() * view.tiles);
        view.data = data.data();
        std::uniform_real_distribution<float> spread(-1.5f, 1.5f);
        for (int tile = 0; tile < view.tiles; ++tile)
            for (int g = 0; g < view.groups(); ++g) {
                // The view's group address is turned into an offset so the group can be written
                // through the vector's writable pointer.
                uint8_t *weights = data.data() + (view.group(tile, g) - view.data);
                // Weights are written 8 bytes at a time, which stays inside the group only while
                // weightBytes is a multiple of 8.
                for (size_t i = 0; i < view.weightBytes(); i += 8) {
                    const uint64_t word = random();
                    std::memcpy(weights + i, &word, 8);
                }
                auto *scales = reinterpret_cast<uint16_t *>(weights + view.weightBytes());
                for (int r = 0; r < llm::tileRows; ++r) {
                    // The first tileRows values are drawn at one eighth of the second set's
                    // spread, so the two sets differ in magnitude.
                    scales[r] = halfBits(spread(random) / 8, format);
                    scales[llm::tileRows + r] = halfBits(spread(random), format);
                }
            }
    }
};

// Random int8 activations with one scale and one sum per group per token. The sums are drawn
// independently of the values, so the test only demands agreement with the scalar kernel, not a
// meaningful product.
struct RandomActivations {
    std::vector<int8_t> values;
    std::vector<float> scales, sums;
    llm::ActivationView view;

    RandomActivations(int tokens, int cols, int groupSize, std::mt19937_64 &random)
    {
        std::uniform_int_distribution<int> value(-127, 127);
        std::uniform_real_distribution<float> scale(0.001f, 0.1f);
        const int groups = cols / groupSize;
        for (int i = 0; i < tokens * cols; ++i)
            values.push_back(int8_t(value(random)));
        for (int i = 0; i < tokens * groups; ++i) {
            scales.push_back(scale(random));
            sums.push_back(scale(random) * float(value(random)) * 16);
        }
        view = {values.data(), scales.data(), sums.data(), tokens, size_t(cols), size_t(groups)};
    }
};

std::vector<float> multiply(const llm::Kernel &kernel, const RandomMatrix &matrix,
                            const RandomActivations &activations, int tileBegin, int tileEnd)
{
    // The stride covers every padded row of every tile, so each token's outputs start tiles *
    // tileRows floats apart.
    const size_t stride = size_t(matrix.view.tiles) * llm::tileRows;
    // Filled with -1 so entries a kernel never writes can be told apart from results.
    std::vector<float> out(stride * activations.view.tokens, -1.0f);
    kernel.multiply(matrix.view, tileBegin, tileEnd, activations.view, out.data(), stride);
    return out;
}

TEST(KernelTest, FastProductsGiveTheScalarKernelsBits)
{
    const auto kernels = llm::supportedKernels();
    // The scalar kernel is expected last in the list, and it is the reference every kernel is held
    // to.
    ASSERT_EQ(kernels.back(), &llm::scalarKernel());
    if (kernels.size() == 1)
        GTEST_SKIP() << "this CPU runs only the scalar kernel";

    const struct {
        int rows, cols, bits, groupSize;
        llm::ScaleFormat format;
        int tokens;
    } shapes[] = {
        {16, 64, 4, 64, llm::ScaleFormat::bf16, 1},   {37, 256, 4, 32, llm::ScaleFormat::f16, 3},
        {5, 384, 4, 128, llm::ScaleFormat::bf16, 9},  {100, 192, 8, 64, llm::ScaleFormat::bf16, 8},
        {33, 96, 8, 32, llm::ScaleFormat::f16, 17},   {48, 512, 8, 128, llm::ScaleFormat::f16, 2},
        {2560, 9728, 4, 64, llm::ScaleFormat::bf16, 1}, {1, 2560, 4, 64, llm::ScaleFormat::bf16, 13},
    };
    std::mt19937_64 random(7);
    for (const auto &shape : shapes) {
        SCOPED_TRACE(std::to_string(shape.rows) + "x" + std::to_string(shape.cols) + " bits " +
                     std::to_string(shape.bits) + " group " + std::to_string(shape.groupSize) + " tokens " +
                     std::to_string(shape.tokens));
        const RandomMatrix matrix(shape.rows, shape.cols, shape.bits, shape.groupSize, shape.format, random);
        const RandomActivations activations(shape.tokens, shape.cols, shape.groupSize, random);
        const auto expected = multiply(llm::scalarKernel(), matrix, activations, 0, matrix.view.tiles);
        for (const llm::Kernel *kernel : kernels) {
            SCOPED_TRACE(kernel->name);
            // EXPECT_EQ on float vectors demands exact equality entry by entry, not closeness.
            EXPECT_EQ(multiply(*kernel, matrix, activations, 0, matrix.view.tiles), expected);
        }
    }
}

TEST(KernelTest, TileRangesOfTheLargestMatrixMatchTheScalarKernel)
{
    // The output layer of the real model: 151936 x 2560. Far tiles catch
    // offsets that overflow; the scalar kernel only covers a few of them.
    std::mt19937_64 random(11);
    const RandomMatrix matrix(151936, 2560, 4, 64, llm::ScaleFormat::bf16, random);
    const RandomActivations activations(2, 2560, 64, random);
    const int last = matrix.view.tiles;
    // The first two tiles, one in the middle and the last three: the far end reaches byte offsets
    // past 2^31 in a matrix this size.
    for (const auto &[begin, end] : {std::pair{0, 2}, std::pair{last / 2, last / 2 + 1}, std::pair{last - 3, last}}) {
        const auto expected = multiply(llm::scalarKernel(), matrix, activations, begin, end);
        for (const llm::Kernel *kernel : llm::supportedKernels()) {
            SCOPED_TRACE(std::string(kernel->name) + " tiles " + std::to_string(begin));
            const auto out = multiply(*kernel, matrix, activations, begin, end);
            EXPECT_EQ(out, expected);
            if (end < last) { // rows past the range stay untouched
                // Index end * tileRows is the first row after the range, which must keep its -1
                // fill.
                EXPECT_EQ(out[size_t(end) * llm::tileRows], -1.0f);
            }
        }
    }
}

TEST(KernelTest, FastAttentionLoopsGiveTheScalarKernelsBits)
{
    // Sizes below, at and around whole vectors, and head sizes of real models;
    // magnitudes far apart, so that any other order of the sums rounds
    // differently.
    std::mt19937_64 random(13);
    std::uniform_real_distribution<float> mantissa(-1, 1);
    std::uniform_int_distribution<int> exponent(-12, 12);
    auto values = [&](int size) {
        std::vector<float> out(size);
        for (float &value : out)
            value = std::ldexp(mantissa(random), exponent(random));
        return out;
    };
    // Exponents span -12 to 12, so two values can differ by up to 2^24, the whole precision of a
    // float; adding them in another order then rounds to another result.
    for (const int size : {1, 7, 15, 16, 17, 31, 64, 100, 128, 256, 259}) {
        SCOPED_TRACE("size " + std::to_string(size));
        const auto a = values(size), b = values(size), start = values(size);
        const float weight = mantissa(random);
        auto expectedSum = start;
        llm::scalarKernel().addScaled(expectedSum.data(), weight, b.data(), size);
        const float expectedDot = llm::scalarKernel().dot(a.data(), b.data(), size);
        for (const llm::Kernel *kernel : llm::supportedKernels()) {
            SCOPED_TRACE(kernel->name);
            // Comparing the bits, not the floats, also tells -0 from 0 and lets equal NaN patterns
            // match.
            EXPECT_EQ(std::bit_cast<uint32_t>(kernel->dot(a.data(), b.data(), size)),
                      std::bit_cast<uint32_t>(expectedDot));
            auto sum = start;
            kernel->addScaled(sum.data(), weight, b.data(), size);
            EXPECT_EQ(sum, expectedSum);
        }
    }
}

} // namespace
