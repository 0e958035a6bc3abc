#include "data/Backend.h"

#include <chrono>
#include <future>

namespace data {

void Backend::runWhileWaiting(const std::function<void()>& step)
{
    if (!m_whileWaiting) {
        step();
        return;
    }
    // The future waits for the step also when the hook throws, so the step
    // never outlives this call.
    std::future<void> finished = std::async(std::launch::async, step);
    while (finished.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready)
        m_whileWaiting();
    finished.get();
}

} // namespace data
