#pragma once
// Tells the GUI thread when the machine wakes from sleep: logind's
// PrepareForSleep(false) on the system bus. Without a system bus nothing happens.
#include <functional>

class PowerResumeWatch {
public:
    // onResume runs on the GUI thread (GLib's main loop is wx's on GTK).
    explicit PowerResumeWatch(std::function<void()> onResume);
    ~PowerResumeWatch();
    PowerResumeWatch(const PowerResumeWatch&) = delete;
    PowerResumeWatch& operator=(const PowerResumeWatch&) = delete;

private:
    static void onSignal(void* connection, const char* sender, const char* path, const char* iface, const char* signal,
                         void* parameters, void* self);
    std::function<void()> onResume_;
    void* bus_ = nullptr;
    unsigned subscription_ = 0;
};
