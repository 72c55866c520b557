/*
 * Builds, on each call, the matrix-multiply kernels this CPU can run, fastest first: AVX-512 VNNI,
 * then AVX2 with FMA and F16C on x86-64, or the dot-product extension on AArch64, with the scalar
 * kernel always last. bestKernel takes the front of that list, and kernelNamed searches it by
 * name.
 */
#include "llm/MatMulKernel.h"

#include <cstring>

#if defined(__aarch64__)
#include <asm/hwcap.h>
#include <sys/auxv.h>
#endif

namespace llm {

#if defined(__x86_64__)
const MatMulKernel &avx2Kernel();
const MatMulKernel &avx512VnniKernel();
#endif
#if defined(__aarch64__)
const MatMulKernel &neonDotKernel();
#endif

std::vector<const MatMulKernel *> supportedKernels()
{
    std::vector<const MatMulKernel *> kernels;
#if defined(__x86_64__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vnni"))
        kernels.push_back(&avx512VnniKernel());
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") && __builtin_cpu_supports("f16c"))
        kernels.push_back(&avx2Kernel());
#endif
#if defined(__aarch64__)
    // HWCAP_ASIMDDP is the dot-product instruction bit of the AArch64 hardware capabilities word.
    if (getauxval(AT_HWCAP) & HWCAP_ASIMDDP)
        kernels.push_back(&neonDotKernel());
#endif
    kernels.push_back(&scalarKernel());
    return kernels;
}

const MatMulKernel &bestKernel() { return *supportedKernels().front(); }

const MatMulKernel *kernelNamed(const char *name)
{
    for (const MatMulKernel *kernel : supportedKernels())
        if (std::strcmp(kernel->name, name) == 0)
            return kernel;
    return nullptr;
}

} // namespace llm
