#include "tests/audio/tone_analysis.h"

#include <algorithm>
#include <cmath>

double toneFrequency(const std::vector<float>& x, std::size_t from, std::size_t to, int rate) {
    to = std::min(to, x.size());
    double first = -1, last = -1;
    int crossings = 0;
    for (std::size_t i = from + 1; i < to; ++i) {
        if (x[i - 1] < 0.0f && x[i] >= 0.0f) {
            const double at = static_cast<double>(i - 1) + x[i - 1] / (x[i - 1] - x[i]);
            if (first < 0)
                first = at;
            else
                ++crossings;
            last = at;
        }
    }
    if (crossings == 0 || last <= first) return 0.0;
    return crossings * rate / (last - first);
}

double rms(const std::vector<float>& x, std::size_t from, std::size_t to) {
    to = std::min(to, x.size());
    if (to <= from) return 0.0;
    double sum = 0;
    for (std::size_t i = from; i < to; ++i) sum += static_cast<double>(x[i]) * x[i];
    return std::sqrt(sum / static_cast<double>(to - from));
}

double largestStep(const std::vector<float>& x) {
    double most = 0;
    for (std::size_t i = 1; i < x.size(); ++i)
        if (x[i] != 0.0f && x[i - 1] != 0.0f) most = std::max(most, std::fabs(static_cast<double>(x[i]) - x[i - 1]));
    return most;
}

std::vector<SilentRun> silentRuns(const std::vector<float>& x, std::size_t minLength) {
    std::vector<SilentRun> runs;
    std::size_t i = 0;
    while (i < x.size()) {
        if (x[i] != 0.0f) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < x.size() && x[j] == 0.0f) ++j;
        if (j - i >= minLength) runs.push_back({i, j - i});
        i = j;
    }
    return runs;
}
