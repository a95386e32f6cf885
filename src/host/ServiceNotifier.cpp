#include "host/ServiceNotifier.h"

#include "engine/Log.h"

#include <systemd/sd-daemon.h>

#include <cstring>

namespace host {

void ServiceNotifier::FrameTurned()
{
    Send(m_ready ? "WATCHDOG=1" : "READY=1\nWATCHDOG=1");
    m_ready = true;
}

void ServiceNotifier::Stopping()
{
    Send("STOPPING=1");
}

void ServiceNotifier::Send(const char* state)
{
    const int result = sd_notify(0, state);
    // Said once: a notify socket that went away would otherwise fill the log at 60 lines a second.
    if (result < 0 && !m_failureLogged) {
        m_failureLogged = true;
        engine::Log::Error("The service manager could not be notified: {}", std::strerror(-result));
    }
}

}  // namespace host
