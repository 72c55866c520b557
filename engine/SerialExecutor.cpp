/*
 * Runs posted jobs in order on a single worker thread. post appends to a mutex-guarded queue and
 * wakes the worker. run takes one job at a time and runs it outside the lock, until closing is
 * requested and the queue is empty.
 */
#include "SerialExecutor.h"

// m_thread is declared after the mutex, condition variable and queue, so they exist before run()
// starts.
SerialExecutor::SerialExecutor() : m_thread([this] { run(); }) {}

SerialExecutor::~SerialExecutor()
{
    {
        std::lock_guard lock(m_mutex);
        m_closing = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void SerialExecutor::post(std::function<void()> job)
{
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
}

void SerialExecutor::run()
{
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_closing || !m_jobs.empty(); });
            // Returns only when the queue is empty, so closing still drains the pending jobs.
            if (m_jobs.empty())
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        // Runs without the lock, so jobs and other threads can post meanwhile.
        job();
    }
}
