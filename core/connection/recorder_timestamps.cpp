// The file's time line of each recorded stream. Cameras correct their clocks
// and re-synchronise RTP: time stamps then step back, jump ahead or stand
// still. A muxer refuses a dts that goes back, and one sample per time stamp
// is all a file can hold, so such a packet is placed just after the last one
// instead (one regular step later) and every later packet follows it: what
// the camera sent is kept, in the order it came.
#include "core/connection/recorder.h"

namespace {

// The step after a jump: the packet's own duration, else the stream's last
// regular step, else one millisecond (the coarsest tick of the containers).
int64_t stepAfterJump(const RecordStream& st, const AVPacket* pkt) {
    if (pkt->duration > 0) return pkt->duration;
    if (st.step > 0) return st.step;
    const int64_t ms = av_rescale_q(1, AVRational{1, 1000}, st.time_base);
    return ms > 0 ? ms : 1;
}

}  // namespace

Placement placeTimestamps(RecordStream& st, AVPacket* pkt, int64_t jump_limit) {
    if (st.last_dts == AV_NOPTS_VALUE) {
        if (pkt->dts == INT64_MIN) return Placement::Unplaceable;
        st.offset = -pkt->dts;
    }
    int64_t dts = 0, pts = 0;
    if (__builtin_add_overflow(pkt->dts, st.offset, &dts)) return Placement::Unplaceable;
    Placement placed = Placement::Placed;
    if (st.last_dts != AV_NOPTS_VALUE) {
        int64_t delta = 0;
        const bool huge = __builtin_sub_overflow(dts, st.last_dts, &delta);
        if (huge || delta <= 0 || delta > jump_limit) {
            int64_t target = 0, shift = 0;
            if (__builtin_add_overflow(st.last_dts, stepAfterJump(st, pkt), &target) ||
                __builtin_sub_overflow(target, pkt->dts, &shift))
                return Placement::Unplaceable;
            st.offset = shift;
            dts = target;
            placed = delta == 0 && !huge ? Placement::Repeated : Placement::Moved;
        } else if (delta > 0) {
            st.step = delta;
        }
    }
    if (__builtin_add_overflow(pkt->pts, st.offset, &pts)) return Placement::Unplaceable;
    pkt->dts = dts;
    pkt->pts = pts < dts ? dts : pts;
    st.last_dts = dts;
    return placed;
}
