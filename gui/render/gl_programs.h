#pragma once
// The two GL programs of the presenter (GLSL 330 core): the video pass (NV12
// planes to RGB on a quad) and the area-zoom rectangle (a flat colour quad).
// Include <epoxy/gl.h> before this header.

// Constant vertex attributes of both programs (set with glVertexAttrib*).
constexpr GLuint ATTRIB_RECT = 0;      // vec4 x0, y0, x1, y1 in device coordinates
constexpr GLuint ATTRIB_UV_SCALE = 1;  // vec2 visible part of the planes
constexpr GLuint ATTRIB_COLOR = 2;     // vec4 straight alpha (rectangle program)

struct VideoProgram {
    GLuint id = 0;
    GLint luma = -1;    // sampler uniform, unit 0 (set once when built)
    GLint chroma = -1;  // sampler uniform, unit 1
};

struct RectProgram {
    GLuint id = 0;
};

// Build the programs in the current context; false on any compile or link
// failure (nothing is left behind).
bool buildVideoProgram(VideoProgram& out);
bool buildRectProgram(RectProgram& out);
