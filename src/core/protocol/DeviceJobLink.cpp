/*
 * Binds a job link to the worker's DeviceLink, a port name and an optional stop request.
 */
#include "core/protocol/DeviceJobLink.h"

namespace ultrik2 {

DeviceJobLink::DeviceJobLink(DeviceLink& link, QString portName, const std::atomic<bool>* stopRequest)
    : link_(link)
    , port_(std::move(portName))
    , stop_(stopRequest)
{
}

} // namespace ultrik2
