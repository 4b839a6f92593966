/*
 * Passes each line of the GUI log on to the log file writer.
 */
#include "gui/log_link.h"

#include "gui/standin/log_file.h"

void sinkLogLine(const char* line) { writeLogLine(line); }
