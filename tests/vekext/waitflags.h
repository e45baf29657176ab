/* Flags that one thread of a sample extension sets and another waits for
 * (a condition, never a time). */
#ifndef VEKEXT_WAITFLAGS_H
#define VEKEXT_WAITFLAGS_H

#include <pthread.h>

static pthread_mutex_t flaglock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t flagchanged = PTHREAD_COND_INITIALIZER;

static void setflag(int* flag, int value) {
    pthread_mutex_lock(&flaglock);
    *flag = value;
    pthread_cond_broadcast(&flagchanged);
    pthread_mutex_unlock(&flaglock);
}

static void waitflag(const int* flag) {
    pthread_mutex_lock(&flaglock);
    while (!*flag) pthread_cond_wait(&flagchanged, &flaglock);
    pthread_mutex_unlock(&flaglock);
}

#endif
