#pragma once
// Sends a query to the sensor board the way the platform reaches it: on the device through both
// plugin UART lines at once (either may carry the board; the other line's device ignores it), on
// the desktop through the link manager's sensor port.

#include <string>

class SensorBoardQuery {
public:
    static void Send(const std::string& query);
};
