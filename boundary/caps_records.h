/*
 * Bit flags and two fixed-size records through which the core reports a camera's PTZ and imaging
 * abilities to the GUI.
 */
#ifndef HV_BOUNDARY_CAPS_RECORDS_H
#define HV_BOUNDARY_CAPS_RECORDS_H

/* PTZ and imaging capabilities reported by the core to the GUI. */

#include <stdint.h>
#include "limits.h"

#ifdef __cplusplus
extern "C" {
#endif

#define PTZ_CAP_CONTINUOUS_PAN_TILT 0x01u
#define PTZ_CAP_CONTINUOUS_ZOOM 0x02u
#define PTZ_CAP_ABSOLUTE_PAN_TILT 0x04u
#define PTZ_CAP_ABSOLUTE_ZOOM 0x08u
#define PTZ_CAP_RELATIVE_PAN_TILT 0x10u
#define PTZ_CAP_RELATIVE_ZOOM 0x20u
#define PTZ_CAP_HOME 0x40u
#define PTZ_CAP_PRESETS 0x80u

#define IMAGING_CAP_FOCUS_MOVE 0x01u
#define IMAGING_CAP_AUTO_FOCUS 0x02u
#define IMAGING_CAP_IRIS 0x04u

/* flags combines PTZ_CAP_* bits, so several abilities can be tested with one mask. */
typedef struct PtzCaps {
    uint32_t flags;
    uint32_t max_presets;
} PtzCaps;

typedef struct ImagingCaps {
    uint32_t flags;
    uint32_t auto_focus;
} ImagingCaps;

/* Both are two uint32_t with no padding; a build with any other layout fails here. */
HV_STATIC_ASSERT(sizeof(PtzCaps) == 8, "PtzCaps layout");
HV_STATIC_ASSERT(sizeof(ImagingCaps) == 8, "ImagingCaps layout");

#ifdef __cplusplus
}
#endif

#endif
