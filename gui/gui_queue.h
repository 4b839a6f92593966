#pragma once
// Queues a closure to the GUI thread through the application object. Returns
// false (and drops the closure) when there is no application object.

#include <functional>

bool queueToGui(std::function<void()> closure);

// Called by the application object when it starts and when it goes away.
void publishApp(class App* app);
