/*
 * Subscribes on the system bus to logind's PrepareForSleep signal and runs onResume when it
 * carries false. If the bus cannot be reached the object stays inert and its destructor does
 * nothing. The object itself is the callback's data, so the destructor drops the subscription
 * before releasing the bus.
 */
#include "gui/power_resume.h"

#include <gio/gio.h>

PowerResumeWatch::PowerResumeWatch(std::function<void()> onResume) : onResume_(std::move(onResume)) {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, &error);
    if (!bus) {
        if (error) g_error_free(error);
        return;
    }
    bus_ = bus;
    subscription_ = g_dbus_connection_signal_subscribe(
        bus, "org.freedesktop.login1", "org.freedesktop.login1.Manager", "PrepareForSleep", "/org/freedesktop/login1",
        nullptr, G_DBUS_SIGNAL_FLAGS_NONE, reinterpret_cast<GDBusSignalCallback>(&PowerResumeWatch::onSignal), this,
        nullptr);
}

PowerResumeWatch::~PowerResumeWatch() {
    if (!bus_) return;
    auto* bus = static_cast<GDBusConnection*>(bus_);
    if (subscription_) g_dbus_connection_signal_unsubscribe(bus, subscription_);
    g_object_unref(bus);
}

void PowerResumeWatch::onSignal(void*, const char*, const char*, const char*, const char*, void* parameters, void* self) {
    auto* params = static_cast<GVariant*>(parameters);
    if (!g_variant_is_of_type(params, G_VARIANT_TYPE("(b)"))) return;
    // Starts as TRUE so nothing runs unless the signal holds false.
    gboolean sleeping = TRUE;
    g_variant_get(params, "(b)", &sleeping);
    auto* watch = static_cast<PowerResumeWatch*>(self);
    if (!sleeping && watch->onResume_) watch->onResume_();
}
