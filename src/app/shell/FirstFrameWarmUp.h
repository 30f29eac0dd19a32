#pragma once

#include <latch>
#include <thread>

namespace quorva {

// Reads, on a thread of its own, what the main window's first frame would otherwise stop for.
// Started before the application object: the font configuration, and ICU's week rule and date
// patterns for the user's locale, while the application object connects to the display; then, once
// it exists, the window font's fallbacks, the icon theme's index and the SVG icon engine, while the
// views load. Waited for before the window is made, so that nothing of it runs beside the views.
class FirstFrameWarmUp {
public:
    FirstFrameWarmUp();
    ~FirstFrameWarmUp();
    FirstFrameWarmUp(const FirstFrameWarmUp&) = delete;
    FirstFrameWarmUp& operator=(const FirstFrameWarmUp&) = delete;

    // The application object exists: what needs it may be read too.
    void applicationMade();
    // Waits until everything is read (or, without an application object, what needs none).
    void finish();

private:
    void run();
    void release(bool withApplication);

    // Written by the main thread before it counts the latch down, read by the thread after it.
    bool m_released = false;
    bool m_withApplication = false;
    std::latch m_application{1};
    std::thread m_thread;
};

} // namespace quorva
