#pragma once
// Whether the X display the program would use can be opened. GTK started
// without one ends in toolkit assertion lines; this check lets the program say
// what is wrong in one line instead.
#include <string>

struct _XDisplay;

// The connection that proved the display stays open for the holder's life: an
// X server whose last client leaves resets itself (Xvfb does by default), and
// a toolkit connecting during that reset fails to start. Keep it until the
// toolkit is done with the display. Main thread only.
class DisplayCheck {
public:
    DisplayCheck();
    ~DisplayCheck();
    DisplayCheck(const DisplayCheck&) = delete;
    DisplayCheck& operator=(const DisplayCheck&) = delete;

    // Empty when the display opened, else the line to print ("cannot open display ...").
    const std::string& problem() const { return problem_; }

private:
    _XDisplay* connection_ = nullptr;
    std::string problem_;
};
