#pragma once
// An NV12 picture lent to a cell by the stream that decoded it. The picture is
// read where it lies (no copy) and goes back to its stream exactly once, from
// whichever thread holds it last: the GUI thread when it is refused or
// replaced before it was drawn, a render thread once it has uploaded it. Its
// maker's give-back must be safe on any thread.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <utility>

class LentPicture {
public:
    // Hands the buffer back to its maker; any thread.
    using GiveBack = void (*)(int camera, void* owner, void* buffer);

    struct Source {
        const uint8_t* nv12 = nullptr;  // width x height luma, then interleaved chroma; rows width bytes
        int width = 0;
        int height = 0;
        std::chrono::steady_clock::time_point posted{};  // when the core posted it (empty: age not counted)
        GiveBack giveBack = nullptr;
        int camera = -1;
        void* owner = nullptr;   // the stream that made it
        void* buffer = nullptr;  // the maker's handle of the buffer
    };

    LentPicture() = default;
    explicit LentPicture(const Source& source) : s_(source) {}
    LentPicture(LentPicture&& other) noexcept : s_(std::exchange(other.s_, Source{})) {}
    LentPicture& operator=(LentPicture&& other) noexcept {
        if (this != &other) {
            giveBack();
            s_ = std::exchange(other.s_, Source{});
        }
        return *this;
    }
    LentPicture(const LentPicture&) = delete;
    LentPicture& operator=(const LentPicture&) = delete;
    ~LentPicture() { giveBack(); }

    explicit operator bool() const { return s_.nv12 != nullptr; }
    const uint8_t* nv12() const { return s_.nv12; }
    int width() const { return s_.width; }
    int height() const { return s_.height; }
    std::chrono::steady_clock::time_point posted() const { return s_.posted; }
    // Luma and chroma bytes of the picture.
    std::size_t bytes() const { return static_cast<std::size_t>(s_.width) * static_cast<std::size_t>(s_.height) * 3 / 2; }

    // Returns the buffer now (once; later calls do nothing).
    void giveBack() {
        const Source s = std::exchange(s_, Source{});
        if (s.giveBack) s.giveBack(s.camera, s.owner, s.buffer);
    }

private:
    Source s_;
};
