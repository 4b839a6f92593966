#pragma once
// A descriptor watched by the GUI loop: onRead runs on the GUI thread each
// time the loop finds it readable. GUI thread only.
#include <functional>
#include <memory>

class wxEventLoopSource;
class wxEventLoopSourceHandler;

class FdWatch {
public:
    // Null when the loop cannot watch the descriptor.
    static std::unique_ptr<FdWatch> watch(int fd, std::function<void()> onRead);
    ~FdWatch();
    FdWatch(const FdWatch&) = delete;
    FdWatch& operator=(const FdWatch&) = delete;

    // No more calls of onRead; safe from within onRead (the handler lives on
    // until the watch is destroyed, which must not happen from within onRead).
    void stop();

private:
    FdWatch() = default;
    std::unique_ptr<wxEventLoopSourceHandler> handler_;
    std::unique_ptr<wxEventLoopSource> source_;
};
