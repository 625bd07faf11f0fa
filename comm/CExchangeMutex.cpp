#include "CExchangeMutex.h"

CExchangeMutex::CExchangeMutex() {
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_ERRORCHECK);
    pthread_mutex_init(&mutex_, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

CExchangeMutex::~CExchangeMutex() {
    pthread_mutex_destroy(&mutex_);
}

bool CExchangeMutex::Lock() {
    return pthread_mutex_lock(&mutex_) == 0;
}

void CExchangeMutex::Unlock() {
    pthread_mutex_unlock(&mutex_);
}
