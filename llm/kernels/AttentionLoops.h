#pragma once

// Attention's inner loops, written once and compiled for each instruction set
// by including this after the ISA's target pragma; `Isa` is a type local to
// that file, so each file keeps its own copy. Plain loops that the compiler
// vectorises: 16 partial sums give it whole vectors, and as the kernels are
// built with -ffp-contract=off a multiply and an add stay two roundings on
// every ISA.

namespace llm {

template <class Isa>
float attentionDot(const float *a, const float *b, int size)
{
    float partial[16] = {};
    int i = 0;
    for (; i + 16 <= size; i += 16)
        for (int k = 0; k < 16; ++k)
            partial[k] += a[i + k] * b[i + k];
    float sum = 0;
    for (int k = 0; k < 16; ++k)
        sum += partial[k];
    for (; i < size; ++i)
        sum += a[i] * b[i];
    return sum;
}

template <class Isa>
void attentionAddScaled(float *to, float weight, const float *from, int size)
{
    for (int i = 0; i < size; ++i)
        to[i] += weight * from[i];
}

} // namespace llm
