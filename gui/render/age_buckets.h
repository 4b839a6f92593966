#pragma once
// Ages of presented frames, in buckets: 5 ms wide up to 500 ms, 50 ms wide up
// to 2 s, 500 ms wide up to 10 s, then one for everything older. The bounds
// stay fixed so a reader of the stats lines (the wall benchmark) can subtract
// two lines and read percentiles of the span between them.
#include <algorithm>
#include <cstddef>

constexpr int AGE_FINE = 100, AGE_MEDIUM = 30, AGE_COARSE = 16, AGE_BUCKETS = AGE_FINE + AGE_MEDIUM + AGE_COARSE + 1;

constexpr int ageBucket(double ms) {
    if (ms < 500) return std::max(0, static_cast<int>(ms / 5));
    if (ms < 2000) return AGE_FINE + static_cast<int>((ms - 500) / 50);
    if (ms < 10000) return AGE_FINE + AGE_MEDIUM + static_cast<int>((ms - 2000) / 500);
    return AGE_BUCKETS - 1;
}

// The upper bound in ms of bucket i (the last bucket has none; the caller
// knows the oldest age seen).
constexpr double ageBucketTop(size_t i) {
    const double n = static_cast<double>(i);
    if (i < AGE_FINE) return 5.0 * (n + 1);
    if (i < AGE_FINE + AGE_MEDIUM) return 500.0 + 50.0 * (n - AGE_FINE + 1);
    return 2000.0 + 500.0 * (n - AGE_FINE - AGE_MEDIUM + 1);
}

static_assert(ageBucket(4.9) == 0 && ageBucketTop(0) == 5.0);
static_assert(ageBucket(499) == AGE_FINE - 1 && ageBucketTop(AGE_FINE - 1) == 500.0);
static_assert(ageBucket(500) == AGE_FINE && ageBucketTop(AGE_FINE) == 550.0);
static_assert(ageBucket(1999) == AGE_FINE + AGE_MEDIUM - 1 && ageBucketTop(AGE_FINE + AGE_MEDIUM - 1) == 2000.0);
static_assert(ageBucket(9999) == AGE_BUCKETS - 2 && ageBucketTop(AGE_BUCKETS - 2) == 10000.0);
static_assert(ageBucket(10000) == AGE_BUCKETS - 1);
