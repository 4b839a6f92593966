#include <epoxy/gl.h>

#include "gui/render/gl_programs.h"

#include <string>

#include "gui/render/nv12_rgb.h"

namespace {
// A quad from gl_VertexID 0..3 (triangle strip): corner (0,0) is the top left.
// The per-draw values arrive as constant vertex attributes (arrays disabled),
// not uniforms: attribute values belong to each context, while uniforms live in
// the program that the whole share group uses, and a driver may skip a
// glUniform whose value another context already stored.
const char* QUAD_VERTEX_SHADER = R"(#version 330 core
layout(location = 0) in vec4 rect;
layout(location = 1) in vec2 uv_scale;
layout(location = 2) in vec4 color;
out vec2 tex_coord;
flat out vec4 quad_color;
void main() {
    vec2 corner = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));
    gl_Position = vec4(mix(rect.x, rect.z, corner.x), mix(rect.y, rect.w, corner.y), 0.0, 1.0);
    tex_coord = corner * uv_scale;
    quad_color = color;
}
)";

const char* COLOR_FRAGMENT_SHADER = R"(#version 330 core
flat in vec4 quad_color;
out vec4 frag_color;
void main() { frag_color = quad_color; }
)";

GLuint compile(GLenum kind, const char* source) {
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == GL_TRUE) return shader;
    glDeleteShader(shader);
    return 0;
}

GLuint link(const char* vertexSource, const char* fragmentSource) {
    GLuint vs = compile(GL_VERTEX_SHADER, vertexSource);
    GLuint fs = vs ? compile(GL_FRAGMENT_SHADER, fragmentSource) : 0;
    GLuint program = 0;
    if (vs && fs) {
        program = glCreateProgram();
        glAttachShader(program, vs);
        glAttachShader(program, fs);
        glLinkProgram(program);
        GLint ok = GL_FALSE;
        glGetProgramiv(program, GL_LINK_STATUS, &ok);
        if (ok != GL_TRUE) {
            glDeleteProgram(program);
            program = 0;
        }
    }
    if (vs) glDeleteShader(vs);
    if (fs) glDeleteShader(fs);
    return program;
}
}  // namespace

bool buildVideoProgram(VideoProgram& out) {
    std::string fragment = videoFragmentShaderSource();
    GLuint id = link(QUAD_VERTEX_SHADER, fragment.c_str());
    if (!id) return false;
    out.id = id;
    out.luma = glGetUniformLocation(id, "luma_plane");
    out.chroma = glGetUniformLocation(id, "chroma_plane");
    glUseProgram(id);
    glUniform1i(out.luma, 0);
    glUniform1i(out.chroma, 1);
    glUseProgram(0);
    return true;
}

bool buildRectProgram(RectProgram& out) {
    GLuint id = link(QUAD_VERTEX_SHADER, COLOR_FRAGMENT_SHADER);
    if (!id) return false;
    out.id = id;
    return true;
}
