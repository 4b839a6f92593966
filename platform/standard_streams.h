#pragma once
// Standard input, output and error closed at start (a launcher or service
// that runs the program with 2>&-): each is opened on /dev/null before the
// program opens any file, or the first file it opened (its log) would take
// descriptor 2 and get every line twice, once as the log and once as
// standard error.

// Called first thing in main, before any other thread or file.
void openClosedStandardStreams();
