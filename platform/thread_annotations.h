#pragma once
// Lock annotations for clang's -Wthread-safety: a field marked GUARDED_BY(m)
// may only be touched with m held, a function marked REQUIRES(m) only be
// called with it held. The clang build checks them; other compilers see
// nothing.

#if defined(__clang__)
#define HV_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define HV_THREAD_ANNOTATION(x)
#endif

#define CAPABILITY(x) HV_THREAD_ANNOTATION(capability(x))
#define SCOPED_CAPABILITY HV_THREAD_ANNOTATION(scoped_lockable)
#define GUARDED_BY(x) HV_THREAD_ANNOTATION(guarded_by(x))
#define PT_GUARDED_BY(x) HV_THREAD_ANNOTATION(pt_guarded_by(x))
#define ACQUIRED_BEFORE(...) HV_THREAD_ANNOTATION(acquired_before(__VA_ARGS__))
#define ACQUIRED_AFTER(...) HV_THREAD_ANNOTATION(acquired_after(__VA_ARGS__))
#define REQUIRES(...) HV_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define ACQUIRE(...) HV_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define RELEASE(...) HV_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define TRY_ACQUIRE(...) HV_THREAD_ANNOTATION(try_acquire_capability(__VA_ARGS__))
#define EXCLUDES(...) HV_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
#define ASSERT_CAPABILITY(x) HV_THREAD_ANNOTATION(assert_capability(x))
#define RETURN_CAPABILITY(x) HV_THREAD_ANNOTATION(lock_returned(x))
#define NO_THREAD_SAFETY_ANALYSIS HV_THREAD_ANNOTATION(no_thread_safety_analysis)
