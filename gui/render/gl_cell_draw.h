#pragma once
// Drawing one cell's picture and area-zoom band into the current context, the
// same whichever thread presents. Include <epoxy/gl.h> first.

#include <cstdint>

#include "gui/pixel_rect.h"
#include "gui/render/gl_programs.h"

struct CellDrawing {
    int width = 0;  // device pixels of the client area
    int height = 0;
    double scale = 1.0;  // device pixels per client pixel
    GLuint vao = 0;
    GLuint luma = 0;
    GLuint chroma = 0;
    int frameWidth = 0;
    int frameHeight = 0;
    bool drawFrame = false;
    bool stretch = false;
    bool bandShown = false;
    PixelRect band;  // client pixels
    bool dimmed = false;  // the picture is old (its stream was lost): drawn darker
};

// Clears the viewport to black and draws the picture, darkened when dimmed,
// and the band (no swap).
void drawCell(const VideoProgram& video, const RectProgram& rect, const CellDrawing& d);

// A linear GL_R8 or GL_RG8 plane texture of the given size.
GLuint makePlaneTexture(GLint format, int width, int height);
// Uploads an NV12 picture (rows width bytes) into the two plane textures.
void uploadNv12(GLuint luma, GLuint chroma, const uint8_t* nv12, int width, int height);
// GL_NO_ERROR, or the reset status of the current context after a loss.
GLenum resetStatus();
