#pragma once
// Small measurements of captured audio: the frequency of a tone by its zero
// crossings, its level, and the silent stretches inside it.

#include <cstddef>
#include <vector>

// Frequency in Hz from the rising zero crossings of samples [from, to).
double toneFrequency(const std::vector<float>& x, std::size_t from, std::size_t to, int rate);
// The same over the stretches of [from, to) between silent runs of at least
// minGap zeros, so that gaps a late thread left do not lower it.
double toneFrequencyAcrossGaps(const std::vector<float>& x, std::size_t from, std::size_t to, int rate,
                               std::size_t minGap = 2);
double rms(const std::vector<float>& x, std::size_t from, std::size_t to);
// Largest step between neighbouring samples that are both not exactly zero.
double largestStep(const std::vector<float>& x);

struct SilentRun {
    std::size_t start;
    std::size_t length;
};
// Runs of at least minLength exact zeros.
std::vector<SilentRun> silentRuns(const std::vector<float>& x, std::size_t minLength);
// Frames of [from, to) in such runs.
std::size_t silentFrames(const std::vector<float>& x, std::size_t from, std::size_t to, std::size_t minLength = 2);
