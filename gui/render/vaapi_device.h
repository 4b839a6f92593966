#pragma once
// The VAAPI device context FFmpeg decodes into, when the machine has one.
struct AVBufferRef;

// A new VAAPI device context (the caller owns the reference), or null with the
// FFmpeg error text in reason (at least 128 bytes).
AVBufferRef* createVaapiDevice(char* reason, int reasonBytes);
