/*
 * Tests for llm::SafeTensors built on hand-written files. writeFile produces the bytes: a raw
 * 8-byte header length, the header text, then counting data bytes. The tests open files directly
 * or through a directory, check require's dtype and shape rules, and check read's range and
 * truncation handling. Malformed headers and bad index files must each fail with an llm::Error
 * whose message holds an expected phrase.
 */
#include "ReferenceModel.h"

#include "llm/Error.h"
#include "llm/SafeTensors.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

namespace {

using testing::HasSubstr;

// Writes a safetensors file: the length field, the header text as given and
// `dataBytes` bytes counting up from 0.
void writeFile(const std::filesystem::path &file, const std::string &header, size_t dataBytes,
               std::optional<uint64_t> lengthField = std::nullopt)
{
    // The length is written in host byte order. lengthField lets a case claim a header length that
    // differs from the text actually written.
    std::ofstream out(file, std::ios::binary);
    const uint64_t length = lengthField.value_or(header.size());
    out.write(reinterpret_cast<const char *>(&length), 8);
    out << header;
    // Data byte k holds k mod 256, so a tensor's bytes reveal its offset: b.bytes[0] is 24 because
    // b's data_offsets start at 24.
    for (size_t i = 0; i < dataBytes; ++i)
        out.put(char(i));
}

// A file that opens without error yields "no error", which then fails any HasSubstr check on an
// expected message.
std::string errorOf(const std::filesystem::path &file)
{
    try {
        llm::SafeTensors::openFile(file);
    } catch (const llm::Error &error) {
        return error.what();
    }
    return "no error";
}

TEST(SafeTensorsTest, ReadsTensorsAndChecksWhatIsRequired)
{
    TemporaryDirectory directory;
    const auto file = directory.path() / "model.safetensors";
    writeFile(file,
              R"({"__metadata__":{"format":"mlx"},)"
              R"("a":{"dtype":"U32","shape":[2,3],"data_offsets":[0,24]},)"
              R"("b":{"dtype":"BF16","shape":[4],"data_offsets":[24,32]}})",
              32);
    const auto tensors = llm::SafeTensors::openDirectory(directory.path());
    // require must match one of the listed dtypes and the exact shape; a, at offsets [0,24], gives
    // 24 bytes, and byte 5 is 5.
    const llm::TensorView &a = tensors.require("a", {llm::DType::u32}, {2, 3});
    EXPECT_EQ(a.bytes.size(), 24u);
    EXPECT_EQ(std::to_integer<int>(a.bytes[5]), 5);
    // b is BF16 and passes because bf16 is among the accepted dtypes.
    const llm::TensorView &b = tensors.require("b", {llm::DType::f16, llm::DType::bf16}, {4});
    EXPECT_EQ(std::to_integer<int>(b.bytes[0]), 24);

    // The shape checks are exact: [3, 2] and [6] are refused even though they hold the same six
    // elements as [2, 3].
    const struct {
        const char *name;
        llm::DType dtype;
        std::initializer_list<int64_t> shape;
        const char *message;
    } mismatches[] = {
        {"missing", llm::DType::u32, {2, 3}, "missing tensor \"missing\""},
        {"a", llm::DType::f32, {2, 3}, "has dtype U32, expected F32"},
        {"a", llm::DType::u32, {3, 2}, "has shape [2, 3], expected [3, 2]"},
        {"a", llm::DType::u32, {6}, "has shape [2, 3], expected [6]"},
    };
    for (const auto &mismatch : mismatches) {
        SCOPED_TRACE(mismatch.message);
        try {
            tensors.require(mismatch.name, {mismatch.dtype}, mismatch.shape);
            ADD_FAILURE() << "no error";
        } catch (const llm::Error &error) {
            EXPECT_THAT(error.what(), HasSubstr(mismatch.message));
        }
    }
}

TEST(SafeTensorsTest, CopiesTensorBytesFromTheFileAndReportsAFileCutShortSinceOpening)
{
    TemporaryDirectory directory;
    const auto file = directory.path() / "model.safetensors";
    const std::string header = R"({"a":{"dtype":"U8","shape":[16],"data_offsets":[0,16]},)"
                               R"("b":{"dtype":"U8","shape":[16],"data_offsets":[16,32]}})";
    writeFile(file, header, 32);
    const auto tensors = llm::SafeTensors::openFile(file);
    const llm::TensorView &b = tensors.require("b", {llm::DType::u8}, {16});

    std::byte copied[4];
    // read copies sizeof(copied) = 4 bytes starting at element 3 of b, i.e. data offsets 19 to 22,
    // so it expects the values 19, 20, 21 and 22.
    tensors.read(b, 3, copied);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(std::to_integer<int>(copied[i]), 16 + 3 + i);
    // 13 + 4 = 17 runs past b's 16 bytes, so read throws std::out_of_range instead of llm::Error.
    EXPECT_THROW(tensors.read(b, 13, copied), std::out_of_range);

    // Only 18 data bytes remain, the first 2 of b. This shows that read checks the file as it is
    // now and not its size when opened.
    std::filesystem::resize_file(file, 8 + header.size() + 18);
    try {
        tensors.read(b, 0, copied);
        ADD_FAILURE() << "no error";
    } catch (const llm::Error &error) {
        EXPECT_THAT(error.what(), HasSubstr("cannot read tensor \"b\": the file became shorter"));
    }
}

TEST(SafeTensorsTest, DamagedFilesGiveErrors)
{
    // Each case pairs a header and data size with a phrase the error must contain. The 2^62 length
    // must be compared with the file size without overflowing. Three dimensions of 2^32 make 2^96
    // elements. The reversed offsets [4,0] fall "outside". U32 [2] needs 8 bytes but only 6 exist.
    // U32 [3] needs 12 but is given 8. a's range [0,8] overlaps b's range [4,12].
    const struct {
        const char *name;
        std::string header;
        size_t dataBytes;
        std::optional<uint64_t> lengthField;
        const char *message;
    } cases[] = {
        {"header length past the end", "{}", 0, 1000, "exceeds the file"},
        {"huge header length", "{}", 0, uint64_t(1) << 62, "exceeds the file"},
        {"header not JSON", "{\"a\": [", 0, {}, "not a JSON object"},
        {"header a JSON array", "[1, 2]", 0, {}, "not a JSON object"},
        {"entry not an object", R"({"a": 5})", 0, {}, "\"a\" is not a JSON object"},
        {"no dtype", R"({"a":{"shape":[1],"data_offsets":[0,4]}})", 4, {}, "has no dtype"},
        {"unknown dtype", R"({"a":{"dtype":"F8","shape":[1],"data_offsets":[0,1]}})", 1, {}, "unknown dtype \"F8\""},
        {"negative dimension", R"({"a":{"dtype":"U8","shape":[-1],"data_offsets":[0,1]}})", 1, {},
         "not a non-negative integer"},
        {"fractional dimension", R"({"a":{"dtype":"U8","shape":[1.5],"data_offsets":[0,1]}})", 1, {},
         "not a non-negative integer"},
        {"overflowing shape",
         R"({"a":{"dtype":"F32","shape":[4294967296,4294967296,4294967296],"data_offsets":[0,4]}})", 4, {},
         "impossibly large"},
        {"no offsets", R"({"a":{"dtype":"U8","shape":[1]}})", 1, {}, "no valid data_offsets"},
        {"one offset", R"({"a":{"dtype":"U8","shape":[1],"data_offsets":[0]}})", 1, {}, "no valid data_offsets"},
        {"offsets reversed", R"({"a":{"dtype":"U8","shape":[0],"data_offsets":[4,0]}})", 4, {}, "outside"},
        {"data past the end", R"({"a":{"dtype":"U32","shape":[2],"data_offsets":[0,8]}})", 6, {},
         "outside the 6 data bytes"},
        {"size disagrees with shape", R"({"a":{"dtype":"U32","shape":[3],"data_offsets":[0,8]}})", 8, {},
         "need 12"},
        {"overlapping tensors",
         R"({"a":{"dtype":"U32","shape":[2],"data_offsets":[0,8]},"b":{"dtype":"U32","shape":[2],"data_offsets":[4,12]}})",
         12, {}, "overlap"},
    };
    TemporaryDirectory directory;
    // Every case rewrites the same damaged.safetensors, so each one sees only its own header.
    for (const auto &test : cases) {
        SCOPED_TRACE(test.name);
        const auto file = directory.path() / "damaged.safetensors";
        writeFile(file, test.header, test.dataBytes, test.lengthField);
        EXPECT_THAT(errorOf(file), HasSubstr(test.message));
    }

    const auto shortFile = directory.path() / "short.safetensors";
    // Three bytes cannot even hold the 8-byte length field.
    std::ofstream(shortFile) << "abc";
    EXPECT_THAT(errorOf(shortFile), HasSubstr("too short"));
    EXPECT_THAT(errorOf(directory.path() / "absent.safetensors"), HasSubstr("cannot open"));
}

TEST(SafeTensorsTest, IndexMayOnlyNameFilesOfTheDirectoryThatHoldTheTensor)
{
    // part.safetensors is the only tensor file. Each case below swaps in a different
    // model.safetensors.index.json beside it.
    TemporaryDirectory directory;
    writeFile(directory.path() / "part.safetensors", R"({"a":{"dtype":"U8","shape":[2],"data_offsets":[0,2]}})", 2);
    const struct {
        const char *name;
        const char *index;
        const char *message;
    } cases[] = {
        {"escaping path", R"({"weight_map":{"a":"../part.safetensors"}})", "not a file in the directory"},
        {"tensor not in file", R"({"weight_map":{"a":"part.safetensors","b":"part.safetensors"}})",
         "\"b\" is not in part.safetensors"},
        {"no weight map", R"({"metadata":{}})", "weight_map"},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.name);
        // When the index file is present, openDirectory resolves tensors through its weight_map. A
        // path leaving the directory, a mapped tensor the file lacks, and a missing weight_map
        // must each fail.
        std::ofstream(directory.path() / "model.safetensors.index.json") << test.index;
        try {
            llm::SafeTensors::openDirectory(directory.path());
            ADD_FAILURE() << "no error";
        } catch (const llm::Error &error) {
            EXPECT_THAT(error.what(), HasSubstr(test.message));
        }
    }
    // A well-formed index naming a tensor that part.safetensors really holds loads normally.
    std::ofstream(directory.path() / "model.safetensors.index.json") << R"({"weight_map":{"a":"part.safetensors"}})";
    EXPECT_EQ(llm::SafeTensors::openDirectory(directory.path()).require("a", {llm::DType::u8}, {2}).bytes.size(), 2u);
}

} // namespace
