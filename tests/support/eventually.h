#pragma once
// Polls pred every 50 ms until it holds or the timeout passes; true when it held.
#include <chrono>
#include <thread>

template <class F>
bool eventually(F&& pred, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        if (pred()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return pred();
}
