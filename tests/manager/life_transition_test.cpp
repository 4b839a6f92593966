// The life-cycle states of a camera and the events that move it between them.
#include <gtest/gtest.h>

#include "core/camera_lifecycle.h"

namespace {

using L = CameraLife;
using E = LifeEvent;

// Each row names a starting life, an event and the life nextLife must return for that pair, and
// the loop checks every row. Some pairs are not rows, such as connecting with restarted, paused
// with paused or quit, and deleted with attempt_failed or deleted, so they go unchecked here.
// Streaming is a worked case: attempt_begun and attempt_failed both leave it streaming, while
// restarted sends it back to connecting.
TEST(LifeTransitions, Table) {
    struct Case {
        L from;
        E event;
        L to;
    } cases[] = {
        {L::idle, E::attempt_begun, L::connecting},
        {L::idle, E::restarted, L::connecting},
        {L::idle, E::stream_started, L::idle},
        {L::idle, E::attempt_failed, L::idle},
        {L::idle, E::disconnected, L::idle},
        {L::idle, E::paused, L::paused},
        {L::idle, E::deleted, L::deleted},
        {L::idle, E::quit, L::idle},
        {L::connecting, E::attempt_begun, L::connecting},
        {L::connecting, E::stream_started, L::streaming},
        {L::connecting, E::attempt_failed, L::idle},
        {L::connecting, E::disconnected, L::idle},
        {L::connecting, E::paused, L::paused},
        {L::connecting, E::deleted, L::deleted},
        {L::connecting, E::quit, L::idle},
        // A quiet reconnect keeps the stream; its failure leaves it playing.
        {L::streaming, E::attempt_begun, L::streaming},
        {L::streaming, E::attempt_failed, L::streaming},
        {L::streaming, E::stream_started, L::streaming},
        {L::streaming, E::restarted, L::connecting},
        {L::streaming, E::disconnected, L::idle},
        {L::streaming, E::paused, L::paused},
        {L::streaming, E::deleted, L::deleted},
        {L::streaming, E::quit, L::idle},
        {L::paused, E::attempt_begun, L::connecting},
        {L::paused, E::restarted, L::connecting},
        {L::paused, E::stream_started, L::paused},
        {L::paused, E::attempt_failed, L::paused},
        {L::paused, E::disconnected, L::idle},
        {L::paused, E::deleted, L::deleted},
        // Deleted is for good.
        {L::deleted, E::attempt_begun, L::deleted},
        {L::deleted, E::restarted, L::deleted},
        {L::deleted, E::stream_started, L::deleted},
        {L::deleted, E::disconnected, L::deleted},
        {L::deleted, E::paused, L::deleted},
        {L::deleted, E::quit, L::deleted},
    };
    // Each row is checked with EXPECT, not ASSERT, so one wrong transition does not hide the rows
    // after it.
    for (const Case& c : cases) {
        // The message prints the event as its integer value, since only the life has a name
        // function, and calls nextLife again to show the life it actually returned.
        EXPECT_EQ(nextLife(c.from, c.event), c.to)
            << cameraLifeName(c.from) << " + event " << static_cast<int>(c.event) << " -> "
            << cameraLifeName(nextLife(c.from, c.event)) << ", expected " << cameraLifeName(c.to);
    }
}

}  // namespace
