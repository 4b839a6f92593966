#pragma once
// GL objects of the share group, kept by the device. Include <epoxy/gl.h> first.
#include <vector>

#include "gui/render/gl_programs.h"

struct GlShared {
    VideoProgram video;
    RectProgram rect;
    bool programsFailed = false;
    bool announced = false;  // the GL version line was logged for this group
    // Textures of presenters destroyed while their canvas could not be made
    // current; deleted by the next presenter that renders.
    std::vector<GLuint> orphanTextures;

    // Builds the programs once per group (context current). False on failure.
    bool ensurePrograms();
    void deleteOrphans();
    // The group was lost: its names mean nothing any more.
    void forget() { *this = GlShared{}; }
};
