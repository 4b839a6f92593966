#include "gui/video_input/keyboard_ptz.h"

#include <algorithm>

PtzKeyAxis KeyboardPtz::direction() const {
    bool right = false, left = false, up = false, down = false;
    for (const auto& [key, h] : held) {
        right |= h.axis.pan > 0;
        left |= h.axis.pan < 0;
        up |= h.axis.tilt > 0;
        down |= h.axis.tilt < 0;
    }
    return {int(right) - int(left), int(up) - int(down)};
}

float KeyboardPtz::rampedSpeed(float speed, int64_t heldMs) {
    const float ramp = std::min(1.0f, static_cast<float>(std::max<int64_t>(heldMs, 0)) / static_cast<float>(RAMP_MS));
    return speed * (0.75f + 0.25f * ramp);
}

int KeyboardPtz::firstMoveTimeoutS(int repeatDelayMs) {
    if (repeatDelayMs < 0) return MOVE_TIMEOUT_S;
    const int64_t ms = int64_t{repeatDelayMs} + FIRST_MOVE_MARGIN_MS;
    return static_cast<int>(std::clamp<int64_t>((ms + 999) / 1000, 1, MOVE_TIMEOUT_S));
}

void KeyboardPtz::ignoreHeld(int64_t now) {
    for (const auto& [key, h] : held) ignored[key] = now;
    held.clear();
}

KeyPtzStep KeyboardPtz::keyDown(int key, PtzKeyAxis axis, int64_t now, float speed, int repeatDelayMs) {
    KeyPtzStep step;
    step.startWatch = true;
    // A key of a dropped hold: its repeats start nothing; a key-down long
    // after its last one is a new press whose key-up went elsewhere.
    if (auto it = ignored.find(key); it != ignored.end()) {
        if (now - it->second <= PRUNE_MS) {
            it->second = now;
            return step;
        }
        ignored.erase(it);
    }
    std::erase_if(held, [now](const auto& entry) { return now - entry.second.time > PRUNE_MS; });
    const bool fresh = held.find(key) == held.end();
    held[key] = {now, axis};
    if (!fresh) {
        if (now - lastMoveTime >= REPEAT_MS) step = move(now, speed);
    } else {
        // The press starts the move at once; its timeout outlasts the wait
        // for the first auto-repeat, so the camera never halts inside the hold.
        step = move(now, speed, moveStart == 0 ? firstMoveTimeoutS(repeatDelayMs) : MOVE_TIMEOUT_S);
    }
    step.startWatch = true;
    step.cancelStop = true;
    stopTimerRunning = false;
    return step;
}

KeyPtzStep KeyboardPtz::move(int64_t now, float speed, int seconds) {
    KeyPtzStep step;
    const PtzKeyAxis d = direction();
    if (d.pan == 0 && d.tilt == 0) return step;
    lastMoveTime = now;
    if (moveStart == 0) moveStart = now;
    const float f = rampedSpeed(speed, now - moveStart);
    step.send = KeyPtzStep::Send::move;
    step.pan = static_cast<float>(d.pan) * f;
    step.tilt = static_cast<float>(d.tilt) * f;
    step.seconds = seconds;
    return step;
}

KeyPtzStep KeyboardPtz::stop(int64_t now) {
    KeyPtzStep step;
    const int64_t heldFor = moveStart != 0 ? now - moveStart : 0;
    if (moveStart != 0 && heldFor >= MIN_MOVE_MS) {
        moveStart = 0;
        step.send = KeyPtzStep::Send::stop;
        return step;
    }
    // A short tap (a nudge) is never cut off by a stop arriving before it.
    step.stopAfterMs = static_cast<int>(MIN_MOVE_MS - heldFor);
    stopTimerRunning = true;
    return step;
}

KeyPtzStep KeyboardPtz::keyUp(int key, int64_t now, float speed) {
    if (ignored.erase(key) != 0) return {};
    if (held.erase(key) == 0) return {};
    if (!held.empty()) {
        const KeyPtzStep step = move(now, speed);
        if (step.send != KeyPtzStep::Send::none) return step;
        // The keys left cancel each other: nothing moves any more.
        return moveStart != 0 ? stop(now) : KeyPtzStep{};
    }
    return stop(now);
}

KeyPtzStep KeyboardPtz::stopTimerFired() {
    moveStart = 0;
    held.clear();
    stopTimerRunning = false;
    KeyPtzStep step;
    step.send = KeyPtzStep::Send::stop;
    step.endWatch = true;
    return step;
}

KeyPtzStep KeyboardPtz::watchTick(int64_t now, float speed, const std::function<bool(int key)>& stillDown,
                                  const std::function<bool(int key)>& physicallyDown) {
    std::erase_if(ignored, [&physicallyDown](const auto& entry) { return !physicallyDown(entry.first); });
    if (!held.empty()) {
        int lost = 0;
        bool anyLost = false;
        bool seenDown = false;
        for (auto it = held.begin(); it != held.end();) {
            if (now - it->second.time <= WATCH_SILENCE_MS) {
                ++it;
            } else if (stillDown(it->first)) {
                it->second.time = now;  // seen down: not a lost key-up, and not to be pruned
                seenDown = true;
                ++it;
            } else {
                // Keep the last lost key so that its release below settles the direction.
                if (anyLost) held.erase(lost);
                lost = it->first;
                anyLost = true;
                ++it;
            }
        }
        if (anyLost) return keyUp(lost, now, speed);
        // A key held through the gap before X's first auto-repeat: the move
        // starts now, so the nudge's short pulse runs into it without a halt.
        if (seenDown && now - lastMoveTime >= REPEAT_MS) return move(now, speed);
        return {};
    }
    KeyPtzStep step;
    if (moveStart == 0 && !stopTimerRunning && ignored.empty()) step.endWatch = true;
    return step;
}

KeyPtzStep KeyboardPtz::focusLost(int64_t now) {
    if (held.empty() && moveStart == 0) return {};
    ignoreHeld(now);
    if (stopTimerRunning) return {};  // the stop is on its way
    return stop(now);
}

KeyPtzStep KeyboardPtz::drop(int64_t now) {
    const bool busy = moveStart != 0 || stopTimerRunning;
    ignoreHeld(now);
    moveStart = 0;
    stopTimerRunning = false;
    KeyPtzStep step;
    step.cancelStop = true;
    step.startWatch = !ignored.empty();  // it finds them let go
    if (busy) step.send = KeyPtzStep::Send::stop;
    return step;
}
