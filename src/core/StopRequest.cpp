#include "core/StopRequest.h"

#include <atomic>

namespace {
std::atomic<bool> g_raised{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");
} // namespace

namespace StopRequest {

void Raise()
{
    g_raised.store(true, std::memory_order_relaxed);
}

void Clear()
{
    g_raised.store(false, std::memory_order_relaxed);
}

bool Raised()
{
    return g_raised.load(std::memory_order_relaxed);
}

} // namespace StopRequest
