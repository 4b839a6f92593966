#pragma once
// Developer and test knobs from the environment (HV_*), one reading style for
// all of them. Callers read a knob once and keep the answer.

// Unset or empty: fallback; else the leading decimal integer (0 when there is
// none), clamped to [min, max].
int envInt(const char* name, int fallback, int min, int max);

// Unset or empty: fallback; "0": off; any other value: on.
bool envFlag(const char* name, bool fallback);

// HV_STATS_INTERVAL_S: seconds between the statistics log lines of the
// streams and the presenter; 0 (off) when unset or not in (0, 86400).
double statsIntervalSeconds();
