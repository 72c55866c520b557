#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace llm {

enum class DType { f32, f16, bf16, f64, i64, u64, i32, u32, i16, u16, i8, u8, boolean };

std::string_view dtypeName(DType dtype);
size_t dtypeSize(DType dtype);

// One tensor inside a mapped safetensors file; `bytes` stays valid while the
// SafeTensors object that produced it lives.
struct TensorView {
    std::string name;
    DType dtype;
    std::vector<int64_t> shape;
    std::span<const std::byte> bytes;
    std::filesystem::path file;
};

// The weights of a model directory: `model.safetensors`, or the files listed
// by `model.safetensors.index.json`. Files are mapped read-only and every
// header entry is checked against the file before any tensor is handed out.
class SafeTensors {
public:
    static SafeTensors openDirectory(const std::filesystem::path &directory);
    static SafeTensors openFile(const std::filesystem::path &file);

    SafeTensors(SafeTensors &&) noexcept;
    SafeTensors &operator=(SafeTensors &&) noexcept;
    ~SafeTensors();

    const TensorView *find(const std::string &name) const;
    // Throws llm::Error naming the tensor when it is missing, has another
    // dtype or another shape.
    const TensorView &require(const std::string &name, std::initializer_list<DType> dtypes,
                              std::initializer_list<int64_t> shape) const;
    const std::map<std::string, TensorView> &tensors() const { return tensors_; }

    // Copies bytes [offset, offset + out.size()) of the tensor with pread.
    // Copying out of the page cache this way never touches the mapping, so a
    // tensor that is only copied costs no page faults and no resident memory
    // of its own. Safe to call from several threads at once.
    void read(const TensorView &tensor, size_t offset, std::span<std::byte> out) const;

private:
    struct MappedFile;
    SafeTensors();
    void addFile(const std::filesystem::path &file);

    std::vector<std::unique_ptr<MappedFile>> files_;
    std::map<std::string, TensorView> tensors_;
};

} // namespace llm
