#ifndef HV_BOUNDARY_CODED_VALUES_H
#define HV_BOUNDARY_CODED_VALUES_H

/* Coded numbers that cross the boundary. The records keep them as int32_t
   fields (their layout does not change); these are the only values they take. */

#ifdef __cplusplus
extern "C" {
#endif

/* CameraRecord.ptz_protocol: which back end drives the camera's PTZ. */
typedef enum PtzProtocol {
    PTZ_PROTOCOL_AUTO = 0, /* from the camera model, else ONVIF */
    PTZ_PROTOCOL_ONVIF = 1,
    PTZ_PROTOCOL_DAHUA = 2 /* Dahua RPC2 */
} PtzProtocol;

/* StateSnapshot.record_format and on_record_start's record_format. */
typedef enum RecordFormat {
    RECORD_FORMAT_FRAGMENTED_MP4 = 0,
    RECORD_FORMAT_MP4 = 1,
    RECORD_FORMAT_MATROSKA = 2
} RecordFormat;

/* The state gui_set_recording reports. Only RECORDING_STARTED means a file is
   being written. */
typedef enum RecordingState {
    RECORDING_EMPTY = -2, /* stopped, nothing was recorded */
    RECORDING_FAILED = -1,
    RECORDING_SAVED = 0,
    RECORDING_STARTED = 1
} RecordingState;

/* StateSnapshot.cell_aspect: the shape of the grid's cells. */
typedef enum CellAspect {
    CELL_ASPECT_FILL = 0,
    CELL_ASPECT_16_9 = 1,
    CELL_ASPECT_4_3 = 2
} CellAspect;

#ifdef __cplusplus
}
#endif

#endif
