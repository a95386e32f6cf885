#pragma once
// Tells the service manager that the launcher is alive: READY=1 once its frame loop has turned
// for the first time, then WATCHDOG=1 after every frame. A frame loop that stops turning (a
// blocked read, an endless loop) stops the notices, and the watchdog restarts the service. Without
// a service manager (NOTIFY_SOCKET unset) every call does nothing.

namespace host {

class ServiceNotifier {
public:
    // After each frame of the frame loop.
    void FrameTurned();
    // When the frame loop ends on purpose, so the manager does not take the silence for a hang.
    void Stopping();

private:
    void Send(const char* state);

    bool m_ready = false;
    bool m_failureLogged = false;
};

}  // namespace host
