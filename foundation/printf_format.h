#pragma once
// Marks a printf-style function so the compiler checks its format against the
// arguments: HV_PRINTF(index of the format, index of the first argument).

#if defined(__GNUC__)
#define HV_PRINTF(fmt_idx, arg_idx) __attribute__((format(printf, fmt_idx, arg_idx)))
#else
#define HV_PRINTF(fmt_idx, arg_idx)
#endif
