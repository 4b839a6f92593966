#pragma once
// Whether the X display the program would use can be opened. GTK started
// without one ends in toolkit assertion lines; this check lets the program say
// what is wrong in one line instead.
#include <string>

// Empty when the display opens, else the line to print ("cannot open display ...").
// The connection that proved it stays open until releaseDisplayCheck(): an X
// server whose last client leaves resets itself (Xvfb does by default), and a
// toolkit connecting during that reset fails to start.
std::string displayProblem();
// Closes the check's connection; call once the toolkit is done with the display.
void releaseDisplayCheck();
