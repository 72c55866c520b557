/*
 * Maps safetensors weight files read-only and checks every header entry against its file before
 * exposing tensors as views into the mapped bytes. openFile and openDirectory start from an empty
 * object and call addFile once per file. addFile reads the 8-byte header length and the JSON
 * header, then checks each entry's dtype, shape and data offsets, and rejects overlapping ranges
 * and names seen before in any file. Only after that does it keep the mapping in files_. find and
 * require look tensors up by name, and read copies a tensor's bytes with pread on the descriptor
 * each mapping keeps open.
 */
#include "llm/SafeTensors.h"

#include "llm/Error.h"
#include "llm/RegularFile.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace llm {

namespace {

// One row of dtypeTable: the header's dtype string, the enum value and the bytes per element.
struct DTypeInfo {
    std::string_view name;
    DType dtype;
    size_t size;
};

// The only link between header dtype strings, DType and element sizes; dtypeName, dtypeSize and
// addFile all search it linearly. A DType missing here gets "?" and size 0, and a header naming an
// unlisted string is rejected as an unknown dtype.
constexpr DTypeInfo dtypeTable[] = {
    {"F32", DType::f32, 4}, {"F16", DType::f16, 2},  {"BF16", DType::bf16, 2}, {"F64", DType::f64, 8},
    {"I64", DType::i64, 8}, {"U64", DType::u64, 8},  {"I32", DType::i32, 4},   {"U32", DType::u32, 4},
    {"I16", DType::i16, 2}, {"U16", DType::u16, 2},  {"I8", DType::i8, 1},     {"U8", DType::u8, 1},
    {"BOOL", DType::boolean, 1},
};

// Headers of real models are a few hundred kilobytes; anything far larger is
// a damaged length field.
constexpr uint64_t maximumHeaderBytes = 100u << 20;

// Prefixes the path so every error names the file it came from; being noreturn lets callers check
// and fail without an else branch.
[[noreturn]] void fail(const std::filesystem::path &file, const std::string &what)
{
    throw Error(file.string() + ": " + what);
}

// Formats a shape for error messages, e.g. {4096, 11008} becomes "[4096, 11008]" and a scalar's
// empty shape becomes "[]".
std::string shapeText(const std::vector<int64_t> &shape)
{
    std::string text = "[";
    for (size_t i = 0; i < shape.size(); ++i)
        text += (i ? ", " : "") + std::to_string(shape[i]);
    return text + "]";
}

// Lets require format the braced shape it was given.
std::string shapeText(std::initializer_list<int64_t> shape) { return shapeText(std::vector<int64_t>(shape)); }

} // namespace

std::string_view dtypeName(DType dtype)
{
    for (const auto &info : dtypeTable)
        if (info.dtype == dtype)
            return info.name;
    return "?";
}

size_t dtypeSize(DType dtype)
{
    for (const auto &info : dtypeTable)
        if (info.dtype == dtype)
            return info.size;
    return 0;
}

struct SafeTensors::MappedFile {
    std::filesystem::path path;
    const std::byte *data = nullptr;
    size_t size = 0;
    int fd = -1;

    // Opens the file, takes its size from fstat and maps the whole file privately and read-only.
    // Each failure closes the descriptor itself, because the destructor does not run for a
    // constructor that throws. An empty file is not mapped, so data stays null and addFile rejects
    // it as too short.
    explicit MappedFile(const std::filesystem::path &file) : path(file)
    {
        fd = openRegularFile(file);
        struct stat status {};
        if (::fstat(fd, &status) != 0) {
            ::close(fd);
            fail(file, std::string("cannot read: ") + std::strerror(errno));
        }
        size = static_cast<size_t>(status.st_size);
        if (size > 0) {
            void *mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
            if (mapped == MAP_FAILED) {
                ::close(fd);
                fail(file, std::string("cannot map: ") + std::strerror(errno));
            }
            data = static_cast<const std::byte *>(mapped);
        }
    }
    // Unmaps only when something was mapped; the descriptor stays open until here because read
    // uses it with pread.
    ~MappedFile()
    {
        if (data)
            ::munmap(const_cast<std::byte *>(data), size);
        ::close(fd);
    }
    // Copies are deleted so that a mapping is never unmapped or closed twice.
    MappedFile(const MappedFile &) = delete;
    MappedFile &operator=(const MappedFile &) = delete;
};

// Defined here rather than in the header because MappedFile is complete only in this file, and the
// unique_ptrs in files_ need it to be destroyed. Moving the object moves only the pointers, so the
// spans in every TensorView stay valid.
SafeTensors::SafeTensors() = default;
SafeTensors::SafeTensors(SafeTensors &&) noexcept = default;
SafeTensors &SafeTensors::operator=(SafeTensors &&) noexcept = default;
SafeTensors::~SafeTensors() = default;

SafeTensors SafeTensors::openFile(const std::filesystem::path &file)
{
    SafeTensors result;
    result.addFile(file);
    return result;
}

// Without an index the directory holds a single model.safetensors. With one, each file it names is
// loaded once, and then every indexed tensor must be found in exactly the file the index names;
// tensors present in a file but absent from the index are still kept.
SafeTensors SafeTensors::openDirectory(const std::filesystem::path &directory)
{
    SafeTensors result;
    const auto index = directory / "model.safetensors.index.json";
    if (!std::filesystem::exists(index)) {
        result.addFile(directory / "model.safetensors");
        return result;
    }
    // Parsing without exceptions yields a discarded value on malformed JSON, which the next check
    // turns into an error naming the index.
    nlohmann::json json = nlohmann::json::parse(readRegularFile(index), nullptr, false);
    if (json.is_discarded() || !json.is_object() || !json.contains("weight_map") || !json["weight_map"].is_object())
        fail(index, "not valid JSON with a \"weight_map\" object");
    // The set loads each shard once even though many tensors name it; loading a shard twice would
    // fail with "appears twice".
    std::set<std::string> files;
    std::map<std::string, std::string> fileOfTensor;
    for (const auto &[tensor, file] : json["weight_map"].items()) {
        if (!file.is_string())
            fail(index, "weight_map entry \"" + tensor + "\" is not a file name");
        const std::string name = file.get<std::string>();
        // Only plain file names in the model directory: the index must not
        // point anywhere else.
        if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
            fail(index, "weight_map entry \"" + tensor + "\" names \"" + name + "\", not a file in the directory");
        files.insert(name);
        fileOfTensor[tensor] = name;
    }
    for (const auto &name : files)
        result.addFile(directory / name);
    // Runs only after all shards are loaded, since a tensor can be looked up only once its file
    // has been added.
    for (const auto &[tensor, name] : fileOfTensor) {
        const TensorView *view = result.find(tensor);
        if (!view)
            fail(index, "tensor \"" + tensor + "\" is not in " + name);
        // Comparing file names is enough because every shard was loaded from the same directory.
        if (view->file.filename() != name)
            fail(index, "tensor \"" + tensor + "\" is in " + view->file.filename().string() + ", not in " + name);
    }
    return result;
}

void SafeTensors::addFile(const std::filesystem::path &file)
{
    // Held by unique_ptr so that any failure below unmaps and closes the file.
    auto mapped = std::make_unique<MappedFile>(file);
    // The format begins with an 8-byte length of the JSON header that follows it.
    if (mapped->size < 8)
        fail(file, "too short for a safetensors header (" + std::to_string(mapped->size) + " bytes)");
    uint64_t headerBytes = 0;
    std::memcpy(&headerBytes, mapped->data, 8); // little-endian on every supported target
    // The subtraction cannot wrap because the size is at least 8 here; e.g. a 100-byte file whose
    // length field says 120 fails here.
    if (headerBytes > maximumHeaderBytes || headerBytes > mapped->size - 8)
        fail(file, "header length " + std::to_string(headerBytes) + " exceeds the file (" +
                       std::to_string(mapped->size) + " bytes)");
    const char *headerText = reinterpret_cast<const char *>(mapped->data + 8);
    // Parses exactly the header's byte range, since the header is not followed by a terminating
    // zero.
    nlohmann::json header = nlohmann::json::parse(headerText, headerText + headerBytes, nullptr, false);
    if (header.is_discarded() || !header.is_object())
        fail(file, "header is not a JSON object");

    // Data offsets in the header count from the first byte after the header, not from the start of
    // the file.
    const std::byte *dataStart = mapped->data + 8 + headerBytes;
    const uint64_t dataBytes = mapped->size - 8 - headerBytes;
    struct Range {
        uint64_t begin, end;
        std::string name;
    };
    std::vector<Range> ranges;
    // The optional __metadata__ entry holds free-form strings, not a tensor.
    for (const auto &[name, entry] : header.items()) {
        if (name == "__metadata__")
            continue;
        const std::string where = "tensor \"" + name + "\"";
        if (!entry.is_object())
            fail(file, where + " is not a JSON object");
        if (!entry.contains("dtype") || !entry["dtype"].is_string())
            fail(file, where + " has no dtype");
        const std::string dtypeText = entry["dtype"].get<std::string>();
        const DTypeInfo *info = nullptr;
        for (const auto &candidate : dtypeTable)
            if (candidate.name == dtypeText)
                info = &candidate;
        if (!info)
            fail(file, where + " has unknown dtype \"" + dtypeText + "\"");
        if (!entry.contains("shape") || !entry["shape"].is_array())
            fail(file, where + " has no shape");
        std::vector<int64_t> shape;
        uint64_t elements = 1;
        // An empty shape leaves elements at 1, a scalar; a zero dimension makes the tensor empty.
        for (const auto &dimension : entry["shape"]) {
            if (!dimension.is_number_unsigned())
                fail(file, where + " has a shape entry that is not a non-negative integer");
            const uint64_t value = dimension.get<uint64_t>();
            // Each dimension is capped at 2^40 and the element count at 2^50, so the byte count
            // below (at most 8 bytes each) cannot overflow 64 bits. E.g. 2^30 elements so far and
            // a dimension of 2^21: 2^50 / 2^21 = 2^29 < 2^30, so it fails.
            if (value > (uint64_t(1) << 40) || (value != 0 && elements > (uint64_t(1) << 50) / value))
                fail(file, where + " has an impossibly large shape");
            elements *= value;
            shape.push_back(static_cast<int64_t>(value));
        }
        if (!entry.contains("data_offsets") || !entry["data_offsets"].is_array() || entry["data_offsets"].size() != 2 ||
            !entry["data_offsets"][0].is_number_unsigned() || !entry["data_offsets"][1].is_number_unsigned())
            fail(file, where + " has no valid data_offsets");
        const uint64_t begin = entry["data_offsets"][0].get<uint64_t>();
        const uint64_t end = entry["data_offsets"][1].get<uint64_t>();
        // Keeps each span inside the mapping: end may equal dataBytes, but not exceed it.
        if (begin > end || end > dataBytes)
            fail(file, where + " has data_offsets [" + std::to_string(begin) + ", " + std::to_string(end) +
                           "] outside the " + std::to_string(dataBytes) + " data bytes");
        // E.g. BF16 with shape [4096, 4096] needs 4096 * 4096 * 2 = 33554432 bytes, exactly end -
        // begin.
        if (end - begin != elements * info->size)
            fail(file, where + " has " + std::to_string(end - begin) + " data bytes but its dtype and shape " +
                           shapeText(shape) + " need " + std::to_string(elements * info->size));
        // tensors_ spans all files loaded so far, so this also catches a name repeated in another
        // shard.
        if (tensors_.count(name))
            fail(file, where + " appears twice");
        ranges.push_back({begin, end, name});
        tensors_[name] = TensorView{name, info->dtype, std::move(shape),
                                    std::span<const std::byte>(dataStart + begin, end - begin), file};
    }
    // After sorting by start, only neighbours need checking: a range that begins before the
    // previous one ends overlaps it, e.g. [0, 16) and [8, 24).
    std::sort(ranges.begin(), ranges.end(), [](const Range &a, const Range &b) { return a.begin < b.begin; });
    for (size_t i = 1; i < ranges.size(); ++i)
        if (ranges[i].begin < ranges[i - 1].end)
            fail(file, "tensors \"" + ranges[i - 1].name + "\" and \"" + ranges[i].name + "\" overlap");
    // Ownership moves into the object only once every entry has passed.
    files_.push_back(std::move(mapped));
}

// Returns null when absent; the pointer stays valid because std::map does not move its elements on
// insertion.
const TensorView *SafeTensors::find(const std::string &name) const
{
    auto it = tensors_.find(name);
    return it == tensors_.end() ? nullptr : &it->second;
}

// Checks presence, then dtype, then shape, and throws at the first mismatch; the dtype message
// joins the allowed names with " or ".
const TensorView &SafeTensors::require(const std::string &name, std::initializer_list<DType> dtypes,
                                       std::initializer_list<int64_t> shape) const
{
    const TensorView *view = find(name);
    if (!view)
        throw Error("missing tensor \"" + name + "\"");
    if (std::find(dtypes.begin(), dtypes.end(), view->dtype) == dtypes.end()) {
        std::string allowed;
        for (DType dtype : dtypes)
            allowed += (allowed.empty() ? "" : " or ") + std::string(dtypeName(dtype));
        throw Error(view->file.string() + ": tensor \"" + name + "\" has dtype " + std::string(dtypeName(view->dtype)) +
                    ", expected " + allowed);
    }
    // The four-iterator form also compares lengths, so a shape of a different rank never matches.
    if (!std::equal(view->shape.begin(), view->shape.end(), shape.begin(), shape.end()))
        throw Error(view->file.string() + ": tensor \"" + name + "\" has shape " + shapeText(view->shape) +
                    ", expected " + shapeText(shape));
    return *view;
}

// The bounds check is written so that offset + out.size() is never computed and cannot overflow.
void SafeTensors::read(const TensorView &tensor, size_t offset, std::span<std::byte> out) const
{
    if (offset > tensor.bytes.size() || out.size() > tensor.bytes.size() - offset)
        throw std::out_of_range("read past the end of tensor \"" + tensor.name + "\"");
    // An empty read does nothing, even for a tensor from another object.
    if (out.empty())
        return;
    // A TensorView records no mapping, so its file is found by which mapped range contains its
    // first byte.
    const auto file = std::find_if(files_.begin(), files_.end(), [&](const auto &candidate) {
        return tensor.bytes.data() >= candidate->data && tensor.bytes.data() < candidate->data + candidate->size;
    });
    if (file == files_.end())
        throw std::logic_error("tensor \"" + tensor.name + "\" is not from this SafeTensors");
    size_t done = 0;
    // The tensor's position in the file plus the requested offset.
    off_t position = off_t(tensor.bytes.data() - (*file)->data + offset);
    while (done < out.size()) {
        // pread does not move the shared file offset, so concurrent reads do not disturb each
        // other. The loop retries after EINTR and continues after short reads; a return of zero
        // means the file ended early.
        const ssize_t got = ::pread((*file)->fd, out.data() + done, out.size() - done, position + off_t(done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            fail(tensor.file, "cannot read tensor \"" + tensor.name +
                                  "\": " + (got < 0 ? std::strerror(errno) : "the file became shorter"));
        done += size_t(got);
    }
}

} // namespace llm
