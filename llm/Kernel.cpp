/*
 * Lists the kernels the running CPU can use, probing features at run time: compiler CPU queries on
 * x86-64, and the auxiliary vector's hardware capabilities on AArch64. The list is rebuilt on each
 * call, fastest first. The scalar kernel is appended unconditionally, so front() in bestKernel
 * always has an element.
 */
#include "llm/Kernel.h"

#include <cstring>

#if defined(__aarch64__)
#include <asm/hwcap.h>
#include <sys/auxv.h>
#endif

namespace llm {

#if defined(__x86_64__)
const Kernel &avx2Kernel();
const Kernel &avx512VnniKernel();
#endif
#if defined(__aarch64__)
const Kernel &neonDotKernel();
#endif

std::vector<const Kernel *> supportedKernels()
{
    std::vector<const Kernel *> kernels;
#if defined(__x86_64__)
    // Readies the CPU feature data that the queries below read.
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vnni"))
        kernels.push_back(&avx512VnniKernel());
    // Pushed after the VNNI kernel, so a CPU with both lists both and front() picks VNNI.
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") && __builtin_cpu_supports("f16c"))
        kernels.push_back(&avx2Kernel());
#endif
#if defined(__aarch64__)
    if (getauxval(AT_HWCAP) & HWCAP_ASIMDDP)
        kernels.push_back(&neonDotKernel());
#endif
    kernels.push_back(&scalarKernel());
    return kernels;
}

const Kernel &bestKernel() { return *supportedKernels().front(); }

// Matches names exactly; a kernel this CPU lacks is absent from the list, so the call returns
// null.
const Kernel *kernelNamed(const char *name)
{
    for (const Kernel *kernel : supportedKernels())
        if (std::strcmp(kernel->name, name) == 0)
            return kernel;
    return nullptr;
}

} // namespace llm
