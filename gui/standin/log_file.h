#pragma once
// Temporary stand-in for the log sink until gui/diag lands: appends one line
// to halvorine-vivuvoz.log in the data folder.
void writeLogLine(const char* line);
