#pragma once

#include <QByteArray>
#include <QStringList>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace documents {

// Compresses the next files of a batch on worker threads while the caller
// stores the current one, so that a batch of many small files keeps every
// core busy. The caller takes the containers in the batch's order; nothing
// about the order, the transaction or the progress of the batch changes.
//
// A file that is not compressed ahead (a large one, whose compression
// already uses several threads; one whose compression failed; one no worker
// reached yet) comes back empty, and the caller compresses it itself as it
// always did, so that its failure is raised at its place in the batch with
// the usual message.
class ContainerPrefetch {
public:
    using Compress = std::function<void(const QString& path, QByteArray& container)>;

    struct Limits {
        qint64 largestFile = qint64(2) << 20; // larger files are left to the caller
        int ahead = 8;                        // containers held at most, taken or not
        int threads = 0;                      // 0: one per processor core, at most 4
    };

    // `whileWaiting` runs every few milliseconds while take() waits for a
    // worker (pending window events, so that the window stays alive).
    ContainerPrefetch(QStringList paths, Compress compress, std::function<void()> whileWaiting, Limits limits);
    ContainerPrefetch(QStringList paths, Compress compress, std::function<void()> whileWaiting);
    // Lets a file being compressed finish, then stops; containers not taken
    // are dropped.
    ~ContainerPrefetch();
    ContainerPrefetch(const ContainerPrefetch&) = delete;
    ContainerPrefetch& operator=(const ContainerPrefetch&) = delete;

    // The container of paths[index], or nothing when the caller must
    // compress the file itself. Indexes are taken in increasing order.
    std::optional<QByteArray> take(int index);

private:
    enum class State { Waiting, Working, Ready, LeftToCaller };
    struct Slot {
        State state = State::Waiting;
        QByteArray container;
    };

    void work();

    const QStringList m_paths;
    const Compress m_compress;
    const std::function<void()> m_whileWaiting;
    const Limits m_limits;

    std::mutex m_mutex;
    std::condition_variable m_claimable; // workers wait here
    std::condition_variable m_finished;  // take() waits here
    std::vector<Slot> m_slots;
    int m_next = 0;  // the first file no one has claimed
    int m_taken = 0; // files the caller has taken
    bool m_stop = false;
    std::vector<std::thread> m_workers;
};

} // namespace documents
