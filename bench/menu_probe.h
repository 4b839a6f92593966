#pragma once
// How long the program's window takes to open its File menu, seen from
// outside: Alt+F goes in through XTEST and the time runs until a new window
// (the menu) is mapped on the screen; Escape closes it again.
#include <string>
#include <vector>

// Opens the File menu of the window titled title on display count times, a
// pause apart; the milliseconds each took (-1: no menu within timeoutMs).
std::vector<double> probeMenuResponse(const std::string& display, const std::string& title, int count,
                                      double pauseSeconds, double timeoutMs = 5000);
