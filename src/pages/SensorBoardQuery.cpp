/*
 * Chooses the route by whether a device plugin is set. UART or link instances that do not exist
 * are skipped, so a query with no route is dropped without a message.
 */
#include "pages/SensorBoardQuery.h"

#include "device/DeviceLinkSetup.h"
#include "device/NativeInternaluart.h"
#include "device/Nativeuart.h"
#include "device/ZRSerialInterface.h"

void SensorBoardQuery::Send(const std::string& query)
{
    if (DeviceLinkSetup::Plugin()) {
        if (Nativeuart* usb = Nativeuart::Instance()) {
            usb->SendData(query);
        }
        if (NativeInternaluart* internal = NativeInternaluart::Instance()) {
            internal->SendData(query);
        }
    } else if (ZRSerialInterface* link = ZRSerialInterface::Instance()) {
        link->SendData(static_cast<int>(ENUM_SERIAL_TYPE::Sensor), query);
    }
}
