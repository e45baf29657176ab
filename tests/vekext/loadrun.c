/* An extension whose thread starts a run (StartTargetCode) as soon as the
 * first program load begins, loaded at start-up: the run is to start on the
 * whole program, at its entry point. A run that starts on a program not
 * wholly loaded ends vek at once (status 4) with a line that says so,
 * rather than run what half a load left in memory (whose "illegal
 * instruction" box would wait for a person).
 * It prints "loadrun <what> <result>" lines. Every wait is on a condition
 * that vek's callbacks or this thread's own calls set. */
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include "vek/command/ext/vekext.h"
#include "waitflags.h"

VEK_EXTENSION_ABI()

static pthread_t thread;
static int started;
static int armed = 1;     /* the first load has not begun */
static int loading;       /* it has: the thread may start its run */
static int queued;        /* StartTargetCode has returned */
static int began;         /* the run has begun (status callback) */
static int ended;         /* and has ended */
static uint32_t startpc;

static void say(const char* what, const char* text) {
    printf("loadrun %s %s\n", what, text);
    fflush(stdout);
}

static void sayhex(const char* what, uint32_t value) {
    char text[16];
    snprintf(text, sizeof text, "0x%x", (unsigned)value);
    say(what, text);
}

/* Before the first load reads its file: the thread starts its run, and the
 * load goes on once the run is asked for. */
static void onload(const char* path, int32_t loaded) {
    (void)path;
    if (loaded || !armed) return;
    armed = 0;
    setflag(&loading, 1);
    waitflag(&queued);
}

/* (on vek's thread) The run begins: is the program whole? */
static void onstatus(int32_t running) {
    uint32_t main = 0;
    if (!running) {
        if (began) setflag(&ended, 1);
        return;
    }
    if (began) return;
    startpc = ReadPC();
    if (!GetFunctionStartAddress("main", NULL, &main) || !rensym("__stext") || ReadLong(startpc) == 0) {
        sayhex("started on a program not wholly loaded, at", startpc);
        _exit(4);
    }
    setflag(&began, 1);
}

static void* run(void* arg) {
    char buffer[64];
    VekProgramSymbol* entry;
    (void)arg;
    waitflag(&loading);
    StartTargetCode();
    setflag(&queued, 1);
    waitflag(&began);
    sayhex("started at", startpc);
    entry = rensym("__stext");
    if (entry) sayhex("entry", entry->value);
    StopExecution();
    waitflag(&ended);
    say("stopped", "yes");
    ExecVekCommand("quit", buffer, sizeof buffer);
    say("quit", "returned");
    return NULL;
}

VEK_EXPORT int InitExtension(void* mainwindow, void* program, void* library) {
    (void)mainwindow;
    (void)program;
    (void)library;
    RegisterLoadFunction(onload);
    RegisterStatusFunction(onstatus);
    started = pthread_create(&thread, NULL, run, NULL) == 0;
    return 1;
}

VEK_EXPORT int CheckExtension(const char* processor, int exectype) {
    return processor && processor[0] == 'P' && exectype == 1;
}
VEK_EXPORT const char* GetExtensionDescription(void) { return "Load and run"; }
VEK_EXPORT int GetExtensionLoadType(void) { return 4; }
VEK_EXPORT const char* GetExtensionHelp(void) { return "Starts a run from a thread of its own as a load begins"; }

VEK_EXPORT void CloseExtension(void) {
    if (started) pthread_join(thread, NULL);
    say("closed", "joined");
}
