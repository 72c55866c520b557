#pragma once

#include <algorithm>
#include <limits>
#include <vector>

// The middle sample, or the mean of the two middle ones for an even count;
// the benchmarks report it because it ignores the odd run that a busy shared
// machine slows down. Without samples (a stage no run reached) it is NaN,
// which the reports print as such.
inline double median(std::vector<double> values)
{
    if (values.empty())
        return std::numeric_limits<double>::quiet_NaN();
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}
