#ifndef HV_BOUNDARY_LIMITS_H
#define HV_BOUNDARY_LIMITS_H

/* Limits of the records shared by the core and the GUI. */
#define MAX_CAMERAS 128
#define MAX_FOLDERS 32
#define MAX_LAYOUTS 64
#define MAX_LAYOUT_CELLS 128
#define MAX_FRAMES_IN_FLIGHT 4

#ifdef __cplusplus
#define HV_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
#else
#define HV_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif

#endif
