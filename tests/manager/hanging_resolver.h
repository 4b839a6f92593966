#pragma once
// Linked into a test program, this getaddrinfo stands in for the C library's
// (FFmpeg's name lookups included): a lookup of HANGING_HOST blocks until
// releaseHangingResolver() (or 60 s), as with a name server that never
// answers; every other name goes to the real resolver.

constexpr const char* HANGING_HOST = "hang.camera.test";

// Lookups of HANGING_HOST now blocked in the resolver.
int hangingLookups();
// Ends the blocked lookups (they fail) and lets later ones fail at once.
void releaseHangingResolver();
