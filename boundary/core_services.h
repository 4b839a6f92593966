#ifndef HV_BOUNDARY_CORE_SERVICES_H
#define HV_BOUNDARY_CORE_SERVICES_H

/* The core's services that the GUI calls directly (not through the command
   table): the devices file, the log exporter and the folder list. Strings are
   UTF-8, borrowed for the duration of the call; results come back in plain
   records, never as exceptions. The state record is the GUI's: it passes its
   copy (under its own lock where the call changes it). */

#include <stdint.h>
#include "state_records.h"

#ifdef __cplusplus
extern "C" {
#endif

#define HV_DEVICES_FILE_DEFAULT_NAME "devices.xml"

/* The outcome of a devices export or import. */
typedef struct DevicesResult {
    int32_t failed;  /* 1: nothing was written (export) or merged (import) */
    int32_t file_error; /* 1: the file could not be read or written; error says why */
    int32_t error;   /* a CoreError code, when file_error */
    int32_t changed; /* cameras written (export), added + updated (import) */
    char status[256]; /* the text for the user */
} DevicesResult;

/* Writes the live cameras of state to path, replacing it whole or not at all. */
void core_devices_export(const StateSnapshot* state, const char* path, DevicesResult* result);

/* An import read from its file and waiting to be merged. */
struct DevicesImport;
/* Reads the cameras of the file at path (no lock need be held). Null when the
   import ends here; result then says why. */
struct DevicesImport* core_devices_import_read(const char* path, DevicesResult* result);
/* Merges the cameras read into state; new cameras and a new folder get fresh ids. */
void core_devices_import_merge(const struct DevicesImport* import, StateSnapshot* state, DevicesResult* result);
void core_devices_import_free(struct DevicesImport* import);

/* Stops the log exporter, then starts it for url when enabled and url is one
   it accepts. 1 when it runs afterwards. Any thread. */
int32_t core_telemetry_restart(int32_t enabled, const char* url);
/* Stops the log exporter, waiting about a second at most. Any thread. */
void core_telemetry_stop(void);
/* Queues a copy of a log line for the exporter when it runs. Any thread. */
void core_telemetry_line(const char* line);

/* folder_count brought into 0..MAX_FOLDERS. */
int32_t core_folder_count(const StateSnapshot* state);
/* Appends a folder with this id and name (cut at a character boundary).
   0 when the list is full or id is empty. */
int32_t core_folder_add(StateSnapshot* state, const char* id, const char* name);

#ifdef __cplusplus
}
#endif

#endif
