#pragma once
// The application object: start-up (splash, theme, render device, main
// window, presenters, on_ready) and exit.
#include <wx/app.h>

class App : public wxApp {
public:
    App();
    ~App() override;
    bool OnInit() override;
    int OnExit() override;
};

// GUI thread: takes the start-up splash down if it is still shown (the main
// window closing before its time is up must not leave it holding the program).
void dismissSplash();
