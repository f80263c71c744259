#include "host/host_memory.h"

#include "platform/platform.h"

namespace veltrane {
namespace {

template <typename Value, typename Store>
void guardedWrite(std::uint32_t address, Value value, Store store)
{
    std::uint32_t oldProtection = 0;
    const bool lifted = platform::liftProtection(address, sizeof(Value), oldProtection);
    // A failed lift on a page that is writable anyway still gets its store;
    // on any other page the store would fault and take the game down with it.
    if (lifted || platform::isWritable(address, sizeof(Value)))
        store(address, value);
    if (lifted)
        platform::restoreProtection(address, sizeof(Value), oldProtection);
}

} // namespace

void writeHostMemory(std::uint32_t address, std::uint8_t value)
{
    guardedWrite(address, value, platform::storeByte);
}

void writeHostMemory(std::uint32_t address, double value)
{
    guardedWrite(address, value, platform::storeDouble);
}

} // namespace veltrane
