/*
 * Registers a descriptor with the wx event loop and routes its read readiness to a callback
 * through ReadHandler. The FdWatch owns both the handler and the source.
 */
#include "gui/fd_watch.h"

#include <utility>

#include <wx/evtloop.h>
#include <wx/evtloopsrc.h>

namespace {
// Only readability matters; write and exception notices are ignored.
class ReadHandler : public wxEventLoopSourceHandler {
public:
    explicit ReadHandler(std::function<void()> onRead) : onRead_(std::move(onRead)) {}
    void OnReadWaiting() override { onRead_(); }
    void OnWriteWaiting() override {}
    void OnExceptionWaiting() override {}

private:
    std::function<void()> onRead_;
};
}  // namespace

std::unique_ptr<FdWatch> FdWatch::watch(int fd, std::function<void()> onRead) {
    std::unique_ptr<FdWatch> watch(new FdWatch());
    watch->handler_ = std::make_unique<ReadHandler>(std::move(onRead));
    watch->source_.reset(wxEventLoopBase::AddSourceForFD(fd, watch->handler_.get(), wxEVENT_SOURCE_INPUT));
    // On failure the partly built watch, handler included, is destroyed and null is returned.
    if (!watch->source_) return nullptr;
    return watch;
}

// The source goes before its handler.
FdWatch::~FdWatch() { source_.reset(); }

// Unregisters the descriptor but keeps the handler, so a running onRead is not destroyed under
// itself.
void FdWatch::stop() { source_.reset(); }
