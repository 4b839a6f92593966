// The Dahua RPC2 back end of the command worker.
#include "boundary/coded_values.h"
#include "core/control/dahua_dispatch.h"
#include "core/control/ptz_backend.h"

namespace {
// Adapts the worker's PtzBackend interface to the Dahua dispatch functions. Each instance serves
// one camera and owns the DahuaState passed to every call, so the session, recorded moves and
// deadlines persist between commands.
class DahuaPtzBackend final : public PtzBackend {
public:
    explicit DahuaPtzBackend(int32_t camera) : camera_(camera) {}
    uint8_t protocol() const override { return PTZ_PROTOCOL_DAHUA; }
    Status run(CameraObject*, const PtzSession& s, const PtzCommand& cmd) override {
        return runDahuaCommand(camera_, s, cmd, state_);
    }
    bool hasRecordedMove() const override { return state_.anyActiveMove(); }
    Status stopRecordedMoves(const char*) override {
        // With no recorded move nothing is sent; otherwise dahuaStopMoves may log in again first.
        if (!state_.anyActiveMove()) return {};
        return dahuaStopMoves(camera_, state_);
    }
    std::optional<int64_t> nextDeadline() const override { return dahuaNextDeadline(state_); }
    void idleWork(bool accepting) override { dahuaIdleWork(camera_, state_, accepting); }
    // false: the shutdown writes no session-closed log line here.
    void shutdown() override { dahuaShutdown(camera_, state_, false); }

private:
    int32_t camera_;
    DahuaState state_;
};
}  // namespace

std::unique_ptr<PtzBackend> makeDahuaPtzBackend(int32_t camera) { return std::make_unique<DahuaPtzBackend>(camera); }
