#pragma once

#include <QByteArray>

#include <condition_variable>
#include <mutex>
#include <thread>

struct sqlite3;

namespace data {

// Copies a large write-ahead log's pages into the vault file on a thread and
// a connection of its own. SQLite would otherwise do it inside the commit
// that grew the log past its threshold: for a large document that is seconds
// of reading and writing a gigabyte while the window waits. A passive
// checkpoint never blocks readers or the next writer; one that finds the log
// in use copies what it can and the next request finishes the job.
class SqliteCheckpointer {
public:
    explicit SqliteCheckpointer(QByteArray file);
    // Finishes a checkpoint under way, then stops.
    ~SqliteCheckpointer();
    SqliteCheckpointer(const SqliteCheckpointer&) = delete;
    SqliteCheckpointer& operator=(const SqliteCheckpointer&) = delete;

    // Asks for a checkpoint; several requests before it starts make one.
    void request();
    // Whether a checkpoint is asked for or under way.
    bool active();
    // Asked once per commit: whether it may wait for the disk. So it may
    // while the thread copies a large change, and right after: the first
    // commit after a complete checkpoint starts the log again from its
    // beginning and flushes it to disk.
    bool commitMayWait();
    // Returns once no checkpoint is asked for or under way.
    void waitUntilIdle();

    // Installed as the connection's write-ahead-log hook in place of SQLite's
    // own automatic checkpoint: once the log holds PagesBeforeCheckpoint
    // pages after a commit, checkpoints there and then, or, after a change
    // of PagesForThread pages (32 MiB of 4 KiB pages) or more, asks the
    // thread to.
    static constexpr int PagesBeforeCheckpoint = 1000;
    static constexpr int PagesForThread = 8192;
    static int onCommit(void* checkpointer, sqlite3* db, const char* schema, int pagesInLog);

private:
    void run();
    void checkpoint();

    const QByteArray m_file;
    int m_pagesAfterLastCommit = 0; // the hook's own
    sqlite3* m_db = nullptr; // opened by the thread at its first checkpoint
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_requested = false;
    bool m_busy = false;
    bool m_copiedSinceCommit = false;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace data
