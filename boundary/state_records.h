/*
 * Every record here has a fixed length and holds no pointers, so it can be copied whole with a
 * single assignment; its size is pinned by the asserts at the end. Each count beside an array
 * bounds that array and is not clamped by the record itself; core_folder_count, for one, brings
 * folder_count back into 0..MAX_FOLDERS before use.
 */
#ifndef HV_BOUNDARY_STATE_RECORDS_H
#define HV_BOUNDARY_STATE_RECORDS_H

/* The fixed-size, pointer-free records copied whole between core and GUI.
   Strings are UTF-8, NUL-terminated, cut to the buffer size minus one.
   Booleans are 32-bit 0 or 1. Every record is zero-filled before it is written. */

#include <stdint.h>
#include "limits.h"

#ifdef __cplusplus
extern "C" {
#endif

/* 756 bytes with no padding: 64+128+256 = 448, then the two ports (4), username and password
   (192), five int32 flags (20), four floats (16), ptz_protocol and web_port (8), folder (64) and
   deleted (4). */
typedef struct CameraRecord {
    char id[64];
    char name[128];
    char host[256];
    uint16_t onvif_port;
    uint16_t rtsp_port;
    char username[64];
    char password[128];
    int32_t connect;
    int32_t grid_profile;
    int32_t focus_profile;
    int32_t invert_pan;
    int32_t invert_tilt;
    float az_pan_span;
    float az_tilt_span;
    float az_zoom_min;
    float az_zoom_max;
    int32_t ptz_protocol;
    int32_t web_port;
    char folder[64];
    int32_t deleted;
} CameraRecord;

typedef struct FolderRecord {
    char id[64];
    char name[128];
} FolderRecord;

/* Only the first camera_count cameras and the first folder_count folders hold data. */
typedef struct StateSnapshot {
    CameraRecord cameras[MAX_CAMERAS];
    int32_t camera_count;
    int32_t layout_columns;
    int32_t video_stretch;
    int32_t cell_aspect;
    int32_t show_captions;
    char config_path[1024];
    char telemetry_url[256];
    int32_t telemetry_enabled;
    int32_t window_x;
    int32_t window_y;
    int32_t window_w;
    int32_t window_h;
    int32_t window_maximized;
    int32_t window_screen;
    int32_t start_fullscreen;
    char snapshots_dir[1024];
    char recordings_dir[1024];
    int32_t record_limit_min;
    int32_t record_format;
    char startup_layout[40];
    char open_tabs[2560];
    char active_tab[40];
    FolderRecord folders[MAX_FOLDERS];
    int32_t folder_count;
    char device_order[4864];
} StateSnapshot;

/* 64 bytes: four int32 (16), camera (40), camera_index and stream (8). */
typedef struct LayoutCell {
    int32_t x;
    int32_t y;
    int32_t w;
    int32_t h;
    char camera[40];
    int32_t camera_index;
    int32_t stream;
} LayoutCell;

/* 40 + 112 + four int32 (16) = 168, plus 128 cells of 64 bytes = 8360. */
typedef struct LayoutRecord {
    char id[40];
    char name[112];
    int32_t rows;
    int32_t cols;
    int32_t edit;
    int32_t cell_count;
    LayoutCell cells[MAX_LAYOUT_CELLS];
} LayoutRecord;

/* Any added, removed or resized field breaks one of these asserts, so both sides stay on the same
   byte layout. */
HV_STATIC_ASSERT(sizeof(CameraRecord) == 756, "CameraRecord layout");
HV_STATIC_ASSERT(sizeof(FolderRecord) == 192, "FolderRecord layout");
HV_STATIC_ASSERT(sizeof(StateSnapshot) == 113808, "StateSnapshot layout");
HV_STATIC_ASSERT(sizeof(LayoutCell) == 64, "LayoutCell layout");
HV_STATIC_ASSERT(sizeof(LayoutRecord) == 8360, "LayoutRecord layout");

#ifdef __cplusplus
}
#endif

#endif
