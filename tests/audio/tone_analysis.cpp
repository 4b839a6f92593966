/*
 * Measures captured float samples over frame ranges whose end is clamped to the buffer. Frequency
 * comes from rising zero crossings interpolated between samples, level from RMS, and silence from
 * runs of exact zeros. The gap-aware frequency splits the range at long silent runs and measures
 * each sounding stretch on its own. It then sums their cycle counts and spans, so the frames of a
 * gap never lengthen the span.
 */
#include "tests/audio/tone_analysis.h"

#include <algorithm>
#include <cmath>

namespace {
// Rising zero crossings of [from, to) after the first, and the frames from the first to the last.
struct Crossings {
    int count = 0;
    double span = 0;
};
Crossings crossings(const std::vector<float>& x, std::size_t from, std::size_t to) {
    to = std::min(to, x.size());
    double first = -1, last = -1;
    int count = 0;
    for (std::size_t i = from + 1; i < to; ++i) {
        if (x[i - 1] < 0.0f && x[i] >= 0.0f) {
            // The crossing point is interpolated linearly. With x[4] = -0.25 and x[5] = 0.75, at =
            // 4 + (-0.25) / (-1.0) = 4.25.
            const double at = static_cast<double>(i - 1) + x[i - 1] / (x[i - 1] - x[i]);
            // The first crossing only anchors the span, and each later one adds a whole cycle.
            // Crossings at 2, 12 and 22 give count 2 and span 20.
            if (first < 0)
                first = at;
            else
                ++count;
            last = at;
        }
    }
    return {count, count > 0 ? last - first : 0.0};
}
}  // namespace

double toneFrequency(const std::vector<float>& x, std::size_t from, std::size_t to, int rate) {
    const Crossings c = crossings(x, from, to);
    // Cycles times rate over span in frames: 2 * 48000 / 20 = 4800 Hz. Fewer than two crossings
    // gives 0.
    return c.count > 0 && c.span > 0 ? c.count * rate / c.span : 0.0;
}

double toneFrequencyAcrossGaps(const std::vector<float>& x, std::size_t from, std::size_t to, int rate,
                               std::size_t minGap) {
    to = std::min(to, x.size());
    Crossings all;
    std::size_t stretch = from;
    auto add = [&](std::size_t end) {
        const Crossings c = crossings(x, stretch, end);
        all.count += c.count;
        all.span += c.span;
    };
    for (const SilentRun& run : silentRuns(x, minGap)) {
        // Runs wholly outside [from, to) are skipped. A run that overlaps from still moves the
        // stretch start past its end.
        if (run.start + run.length <= from || run.start >= to) continue;
        // Each stretch is measured apart. A stretch with fewer than two crossings adds nothing to
        // the count or the span.
        if (run.start > stretch) add(run.start);
        stretch = run.start + run.length;
    }
    if (stretch < to) add(to);
    return all.count > 0 && all.span > 0 ? all.count * rate / all.span : 0.0;
}

std::size_t silentFrames(const std::vector<float>& x, std::size_t from, std::size_t to, std::size_t minLength) {
    to = std::min(to, x.size());
    std::size_t frames = 0;
    for (const SilentRun& run : silentRuns(x, minLength)) {
        const std::size_t a = std::max(run.start, from), b = std::min(run.start + run.length, to);
        if (a < b) frames += b - a;
    }
    return frames;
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
        // Runs shorter than minLength are dropped, and i jumps past them either way. A minLength
        // of 0 or 1 keeps every run of zeros.
        if (j - i >= minLength) runs.push_back({i, j - i});
        i = j;
    }
    return runs;
}
