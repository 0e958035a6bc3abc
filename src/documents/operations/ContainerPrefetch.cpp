/*
 * Runs a small pool of threads that compress files of the batch ahead of the caller. All shared
 * state (slot states, m_next, m_taken, m_stop) is guarded by one mutex. Workers claim the lowest
 * unclaimed index, compress it with the lock released and publish the result into its slot, while
 * take() either claims an index itself or waits for the slot a worker holds. m_next only grows, so
 * each index is claimed once, by a worker or by the caller.
 */
#include "documents/operations/ContainerPrefetch.h"

#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <chrono>

namespace documents {

ContainerPrefetch::ContainerPrefetch(QStringList paths, Compress compress, std::function<void()> whileWaiting)
    : ContainerPrefetch(std::move(paths), std::move(compress), std::move(whileWaiting), Limits())
{}

ContainerPrefetch::ContainerPrefetch(QStringList paths, Compress compress, std::function<void()> whileWaiting,
                                     Limits limits)
    : m_paths(std::move(paths)),
      m_compress(std::move(compress)),
      m_whileWaiting(std::move(whileWaiting)),
      m_limits(limits),
      m_slots(size_t(m_paths.size()))
{
    // One file alone gains nothing from a worker.
    if (m_paths.size() < 2)
        return;
    // With no thread count given, QThread::idealThreadCount() is held between 1 and 4, so an
    // eight-core machine still gets four workers; the slots vector is already sized, so workers
    // may index it at once.
    const int threads = m_limits.threads > 0 ? m_limits.threads : std::clamp(QThread::idealThreadCount(), 1, 4);
    for (int i = 0; i < threads; ++i)
        m_workers.emplace_back([this] { work(); });
}

ContainerPrefetch::~ContainerPrefetch()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_claimable.notify_all();
    for (std::thread& worker : m_workers)
        worker.join();
}

void ContainerPrefetch::work()
{
    const int count = int(m_paths.size());
    std::unique_lock lock(m_mutex);
    for (;;) {
        // A worker may claim only while fewer than ahead files lie between what the caller took
        // and the next claim: with ahead 8 and nothing taken, indexes 0 to 7 are claimed, and
        // index 8 waits until take(0) raises m_taken to 1.
        m_claimable.wait(lock, [&] { return m_stop || m_next >= count || m_next < m_taken + m_limits.ahead; });
        if (m_stop || m_next >= count)
            return;
        const int index = m_next++;
        m_slots[size_t(index)].state = State::Working;
        lock.unlock();

        QByteArray container;
        bool compressed = false;
        try {
            const QFileInfo file(m_paths[index]);
            if (file.isFile() && file.size() <= m_limits.largestFile) {
                m_compress(m_paths[index], container);
                compressed = true;
            }
        } catch (...) {
            // The caller compresses it again and reports the failure in turn.
        }

        lock.lock();
        Slot& slot = m_slots[size_t(index)];
        slot.state = compressed ? State::Ready : State::LeftToCaller;
        if (compressed)
            slot.container = std::move(container);
        m_finished.notify_all();
    }
}

std::optional<QByteArray> ContainerPrefetch::take(int index)
{
    if (index < 0 || index >= m_paths.size())
        return std::nullopt;
    std::optional<QByteArray> result;
    {
        std::unique_lock lock(m_mutex);
        if (index >= m_next) {
            // No worker has reached it: it is the caller's, and no worker
            // will touch it or any file before it.
            m_next = index + 1;
        } else {
            Slot& slot = m_slots[size_t(index)];
            while (slot.state == State::Working) {
                m_finished.wait_for(lock, std::chrono::milliseconds(10));
                if (m_whileWaiting && slot.state == State::Working) {
                    lock.unlock();
                    m_whileWaiting();
                    lock.lock();
                }
            }
            if (slot.state == State::Ready)
                result = std::move(slot.container);
            slot.container = QByteArray();
        }
        m_taken = std::max(m_taken, index + 1);
    }
    m_claimable.notify_all();
    return result;
}

} // namespace documents
