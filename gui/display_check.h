#pragma once
// Whether the X display the program would use can be opened. GTK started
// without one ends in toolkit assertion lines; this check lets the program say
// what is wrong in one line instead.
#include <string>

// Empty when the display opens, else the line to print ("cannot open display ...").
std::string displayProblem();
