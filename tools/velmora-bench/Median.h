#pragma once

#include <algorithm>
#include <vector>

// The middle sample, or the mean of the two middle ones for an even count;
// the benchmarks report it because it ignores the odd run that a busy shared
// machine slows down.
inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}
