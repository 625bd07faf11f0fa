#pragma once

#include <pthread.h>

// Serialises the exchanges of one connection. Unlike std::mutex it reports a failed wait
// (a thread that waits for the lock it already holds gets false instead of a dead lock).
class CExchangeMutex {
  public:
    CExchangeMutex();
    ~CExchangeMutex();
    CExchangeMutex(const CExchangeMutex&) = delete;
    CExchangeMutex& operator=(const CExchangeMutex&) = delete;

    bool Lock();
    void Unlock();

  private:
    pthread_mutex_t mutex_;
};

// Holds the mutex for one scope when Lock succeeded.
class CExchangeLock {
  public:
    explicit CExchangeLock(CExchangeMutex& mutex) : mutex_(mutex), owns_(mutex.Lock()) {}
    ~CExchangeLock() {
        if (owns_)
            mutex_.Unlock();
    }
    CExchangeLock(const CExchangeLock&) = delete;
    CExchangeLock& operator=(const CExchangeLock&) = delete;
    bool OwnsLock() const { return owns_; }

  private:
    CExchangeMutex& mutex_;
    bool owns_;
};
