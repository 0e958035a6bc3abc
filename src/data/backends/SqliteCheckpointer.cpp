#include "data/backends/SqliteCheckpointer.h"

#include <sqlite3.h>

#include <utility>

namespace data {

SqliteCheckpointer::SqliteCheckpointer(QByteArray file)
    : m_file(std::move(file)),
      m_thread([this] { run(); })
{}

SqliteCheckpointer::~SqliteCheckpointer()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_thread.join();
    sqlite3_close_v2(m_db);
}

void SqliteCheckpointer::request()
{
    {
        std::lock_guard lock(m_mutex);
        m_requested = true;
    }
    m_changed.notify_all();
}

bool SqliteCheckpointer::active()
{
    std::lock_guard lock(m_mutex);
    return m_requested || m_busy;
}

bool SqliteCheckpointer::commitMayWait()
{
    std::lock_guard lock(m_mutex);
    return m_requested || m_busy || std::exchange(m_copiedSinceCommit, false);
}

void SqliteCheckpointer::waitUntilIdle()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_requested && !m_busy; });
}

int SqliteCheckpointer::onCommit(void* context, sqlite3* db, const char* schema, int pagesInLog)
{
    auto& checkpointer = *static_cast<SqliteCheckpointer*>(context);
    // A log that started again from its beginning holds only this change.
    const int pagesOfChange =
        pagesInLog >= checkpointer.m_pagesAfterLastCommit ? pagesInLog - checkpointer.m_pagesAfterLastCommit : pagesInLog;
    checkpointer.m_pagesAfterLastCommit = pagesInLog;
    if (pagesInLog < PagesBeforeCheckpoint)
        return SQLITE_OK;
    if (pagesOfChange >= PagesForThread) {
        checkpointer.request();
        return SQLITE_OK;
    }
    // After a small change the pages not yet copied are few: copied at once,
    // as SQLite would, in a millisecond or two, after which the next change
    // starts the log again from its beginning. While the thread has a large
    // change to copy, it takes these pages too.
    if (!checkpointer.active())
        sqlite3_wal_checkpoint_v2(db, schema, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    return SQLITE_OK;
}

void SqliteCheckpointer::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_requested || m_stopping; });
        if (m_stopping)
            return;
        m_requested = false;
        m_busy = true;
        lock.unlock();
        checkpoint();
        lock.lock();
        m_busy = false;
        m_copiedSinceCommit = true;
        m_changed.notify_all();
    }
}

void SqliteCheckpointer::checkpoint()
{
    // A failure here (the file went read-only, the disk is full) changes
    // nothing: the pages stay in the log, where readers find them, and the
    // next commit asks again.
    // A new connection learns that the file keeps a log from its first read.
    if (!m_db && (sqlite3_open_v2(m_file.constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
                  sqlite3_exec(m_db, "PRAGMA schema_version", nullptr, nullptr, nullptr) != SQLITE_OK)) {
        sqlite3_close_v2(std::exchange(m_db, nullptr));
        return;
    }
    sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
}

} // namespace data
