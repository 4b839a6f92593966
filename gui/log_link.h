#pragma once
// The one place that names the log sink of gui/diag.
void sinkLogLine(const char* line);
