// The functions vek exports to its extensions (declared for them in
// vek/command/ext/vekext.h). Only one thread at a time touches vek's state.
// A call from another thread is queued for the debugger's thread and waited
// for, while that thread runs vek's own code; while it is inside extension
// code (which may wait for that very thread) the state lock is free, and the
// call runs on its own thread under the lock, which the debugger's thread
// takes back when the extension returns. Such a call leaves the windows to
// the debugger's thread: what it does to them is done there once that thread
// is back (see Aside).
#include "vek/command/ext/exports.h"
#include "vek/command/ext/exportutil.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/dll.h"
#include "platform/profile.h"
#include "platform/window.h"
#include "vek/command/control/srcpath.h"
#include "vek/command/expr/expr.h"
#include "vek/command/ext/ext.h"
#include "vek/core/decode/decode.h"
#include "vek/core/support/callbacks.h"
#include "vek/core/target/registers.h"
#include "vek/core/support/output.h"
#include "vek/resources/menus.h"
#include "vek/command/ext/vekext.h"

namespace vek {

namespace {

ExportState* xstate = nullptr;

// Why a call of another thread was not carried out.
constexpr const char* kClosing = "an extension closes";
constexpr const char* kEnding = "vek ends";

// The calls of other threads, waiting for the debugger's thread. Its lock
// also keeps the run flags for other threads until the program's end.
struct Queue {
    std::thread::id owner = std::this_thread::get_id();
    std::mutex m;
    std::condition_variable done;
    struct Job {
        std::function<void()> fn;
        bool finished = false;
        const char* dropped = nullptr;  // not run, and why (see kClosing)
        bool taken = false;       // out of the queue, being run
        bool wait = true;
    };
    std::deque<std::shared_ptr<Job>> jobs;
    std::atomic<size_t> pending{0};   // jobs.size(), for a look without the lock
    int shut = 0;                     // shutexports nesting
    bool ended = false;               // endexports: for good
    bool quitting = false;            // vek's end was asked for (quit)
    int rebuilding = 0;               // a load builds the state anew (StateRebuild)
    int outside = 0;                  // the debugger's thread is in extension code
    bool busy = false;                // meanwhile a thread holds vek's state
    void (*wake)() = nullptr;
    // Queues a job (the lock held) and wakes the debugger's thread, each
    // time: the job before may be a run that serves the queue only where it
    // lets the windows work.
    void push(const std::shared_ptr<Job>& job) {
        jobs.push_back(job);
        ++pending;
        if (wake) wake();
    }
    // Why calls of other threads are turned away now, or null.
    const char* refusal() const { return shut ? kClosing : ended || quitting ? kEnding : nullptr; }
};
// (never destroyed: a thread may still wait on it while the program ends)
Queue& queue() {
    static Queue* q = new Queue;
    return *q;
}

// How deep this thread holds the state (Queue::busy) while the debugger's
// thread is in extension code.
thread_local int holding = 0;
// Why this thread's last call was not carried out (rundebugger false).
thread_local const char* refused = nullptr;

Debugger& dbg() { return extdebugger(); }
ExportHost& host() { return exportstate().host; }

void queueonly(const std::function<void()>& fn) {
    Queue& q = queue();
    auto job = std::make_shared<Queue::Job>();
    job->fn = fn;
    job->wait = false;
    std::lock_guard<std::mutex> lock(q.m);
    if (q.ended) return;
    q.push(job);
}

// ---- the windows of a call that another thread carries out itself
//
// Only the debugger's thread works on the windows. While another thread
// holds vek's state (vek's thread is in extension code, which may wait for
// that thread), the window program's screen is set aside: the window host
// and the windows' hooks give way to stand-ins that collect what the call
// would do to the screen, and that is handed to vek's thread as one job of
// the queue, done once it is back out of the extension. Without a screen
// (vek -c) nothing is set aside: output goes where it always goes.

// What the thread away from the screen would have done to it, in order.
thread_local std::vector<std::function<void()>>* screenwork = nullptr;
thread_local bool refreshdue = false;

void later(std::function<void()> fn) {
    if (screenwork) screenwork->push_back(std::move(fn));
}

// The window host while the screen is set aside: it asks the real one
// what it knows and leaves every change to vek's thread.
class AsideHost : public platform::WindowHost {
public:
    platform::WindowHost* real = nullptr;
    platform::BoxAnswer messagebox(const platform::BoxRequest& box) override {
        // shown once vek's thread is back; the call goes on with the safe answer
        later([box] { platform::windowhost().messagebox(box); });
        switch (box.buttons) {
        case platform::BoxButtons::Ok: return platform::BoxAnswer::Ok;
        case platform::BoxButtons::YesNo: return platform::BoxAnswer::No;
        case platform::BoxButtons::OkMore: return platform::BoxAnswer::Closed;
        }
        return platform::BoxAnswer::Closed;
    }
    bool cmdopen() override { return real->cmdopen(); }
    void opencmd() override {
        later([] { platform::windowhost().opencmd(); });
    }
    void cmdappend(std::string_view text) override {
        later([t = std::string(text)] { platform::windowhost().cmdappend(t); });
    }
    void setstatus(int part, std::string_view text) override {
        if (part >= 0 && part < 4) status[size_t(part)] = text;
        later([part, t = std::string(text)] { platform::windowhost().setstatus(part, t); });
    }
    void setcursor(platform::Cursor c) override {
        cursor = c;
        later([c] { platform::windowhost().setcursor(c); });
    }
    void beep() override {
        later([] { platform::windowhost().beep(); });
    }
    void closemain() override {
        ++closerequests;
        later([] { platform::windowhost().closemain(); });
    }
    void setrunstate(bool running) override {
        later([running] { platform::windowhost().setrunstate(running); });
    }
    void setsourcemenus(bool lines) override {
        later([lines] { platform::windowhost().setsourcemenus(lines); });
    }
    bool pumpmsgs() override { return false; }
    void setstoppable(bool on) override {
        later([on] { platform::windowhost().setstoppable(on); });
    }
};

// The screen set aside by the thread that holds vek's state away from
// vek's thread (one at a time: the state's lock is held meanwhile).
struct Aside {
    AsideHost host;
    std::function<void()> viewrefresh, monitorview, dropaggregates, srcchanged, showlocation, refreshregs;
    std::function<void(const std::string&, const std::string&)> windowcmd;
    std::function<void(const std::string&, int, bool)> sessionio;
    std::function<bool(const ExprValue&, char)> aggregatewindow;
    LoadReport* progress = nullptr;
    std::vector<std::function<void()>> work;
};
thread_local bool away = false;

Aside& aside() {
    static Aside* a = new Aside;
    return *a;
}

// Whether a screen is there to set aside.
bool screenbound() { return host().mainwindow != nullptr; }

void setaside() {
    if (away || !screenbound() || !extensions().d) return;
    away = true;
    Aside& a = aside();
    Debugger& d = dbg();
    ExprHooks& h = exprenv().hooks;
    a.host.real = &platform::windowhost();
    a.host.status = a.host.real->status;
    a.host.cursor = a.host.real->cursor;
    a.host.closerequests = a.host.real->closerequests;
    platform::setwindowhost(&a.host);
    a.work.clear();
    screenwork = &a.work;
    refreshdue = false;
    // what shows the state anew is done once, at the end
    auto refresh = [] { refreshdue = true; };
    a.viewrefresh = std::exchange(d.viewrefresh, refresh);
    a.monitorview = std::exchange(d.monitorview, refresh);
    a.showlocation = std::exchange(h.showlocation, refresh);
    a.refreshregs = std::exchange(h.refreshregs, refresh);
    // the rest in its order, by whoever does it then
    a.dropaggregates = std::exchange(d.dropaggregates, [] {
        later([] {
            if (dbg().dropaggregates) dbg().dropaggregates();
        });
    });
    a.srcchanged = std::exchange(d.srcpath.changed, [] {
        later([] {
            if (dbg().srcpath.changed) dbg().srcpath.changed();
        });
    });
    a.windowcmd = std::exchange(d.windowcmd, [](const std::string& word, const std::string& letters) {
        later([word, letters] {
            if (dbg().windowcmd) dbg().windowcmd(word, letters);
        });
    });
    a.sessionio = std::exchange(d.sessionio, [](const std::string& name, int kind, bool load) {
        later([name, kind, load] {
            if (dbg().sessionio) dbg().sessionio(name, kind, load);
        });
    });
    // an aggregate is printed where the command prints; a load shows no progress
    a.aggregatewindow = std::exchange(h.aggregatewindow, nullptr);
    a.progress = std::exchange(d.s.loadreport.progress, nullptr);
}

// The screen back in place; what was collected goes to vek's thread.
void putback() {
    if (!away) return;
    away = false;
    Aside& a = aside();
    Debugger& d = dbg();
    ExprHooks& h = exprenv().hooks;
    platform::WindowHost* real = a.host.real;
    real->status = a.host.status;
    real->cursor = a.host.cursor;
    real->closerequests = a.host.closerequests;
    platform::setwindowhost(real);
    d.viewrefresh = std::move(a.viewrefresh);
    d.monitorview = std::move(a.monitorview);
    h.showlocation = std::move(a.showlocation);
    h.refreshregs = std::move(a.refreshregs);
    d.dropaggregates = std::move(a.dropaggregates);
    d.srcpath.changed = std::move(a.srcchanged);
    d.windowcmd = std::move(a.windowcmd);
    d.sessionio = std::move(a.sessionio);
    h.aggregatewindow = std::move(a.aggregatewindow);
    d.s.loadreport.progress = a.progress;
    screenwork = nullptr;
    if (a.work.empty() && !refreshdue) return;
    queueonly([work = std::move(a.work), refresh = refreshdue] {
        for (const auto& w : work) w();
        if (!refresh) return;
        Debugger& d = dbg();
        if (d.viewrefresh && d.mode.level == 0 && !d.flags.running.load()) d.viewrefresh();
        if (d.monitorview) d.monitorview();
    });
    a.work.clear();
    refreshdue = false;
}

// Runs fn holding the state; lock (of q.m) is held on entry and on return,
// and nobody else holds the state. Another thread than vek's sets the
// screen aside meanwhile.
void runholding(Queue& q, std::unique_lock<std::mutex>& lock, const std::function<void()>& fn) {
    q.busy = true;
    lock.unlock();
    struct Release {
        Queue& q;
        std::unique_lock<std::mutex>& lock;
        ~Release() {
            putback();
            --holding;
            lock.lock();
            q.busy = false;
            q.done.notify_all();
        }
    } release{q, lock};
    ++holding;
    if (std::this_thread::get_id() != q.owner) setaside();
    fn();
}

// The hooks around a call into extension code (CallOut). A thread that holds
// the state lets it go meanwhile (the screen back in place); the debugger's
// thread marks itself outside, which lets a waiting caller run its call
// itself, and on return waits until the one that runs is done.
int leaveforextension() {
    Queue& q = queue();
    if (holding > 0) {
        putback();
        const int held = holding;
        holding = 0;
        {
            std::lock_guard<std::mutex> lock(q.m);
            q.busy = false;
        }
        q.done.notify_all();
        return held;
    }
    if (std::this_thread::get_id() != q.owner) return -1;
    {
        std::lock_guard<std::mutex> lock(q.m);
        ++q.outside;
    }
    q.done.notify_all();
    return 0;
}

void backfromextension(int token) {
    Queue& q = queue();
    if (token < 0) return;
    std::unique_lock<std::mutex> lock(q.m);
    q.done.wait(lock, [&] { return !q.busy; });
    if (token > 0) {
        q.busy = true;
        holding = token;
        lock.unlock();
        if (std::this_thread::get_id() != q.owner) setaside();
    } else {
        --q.outside;
    }
}

// A load builds vek's state anew: the queue waits for its end.
void rebuildhold(bool on) {
    Queue& q = queue();
    std::lock_guard<std::mutex> lock(q.m);
    q.rebuilding += on ? 1 : -1;
    // (the wakes that came meanwhile were spent on a queue that waited)
    if (q.rebuilding == 0 && !q.jobs.empty() && q.wake) q.wake();
}

// Lets every waiting caller go, its call not run (the runs that
// StartTargetCode queued, and the windows' work, wait for no one and stay).
void dropwaiting(Queue& q, const char* why) {
    std::erase_if(q.jobs, [why](const std::shared_ptr<Queue::Job>& job) {
        if (job->wait) job->dropped = why;
        return job->wait;
    });
    q.pending = q.jobs.size();
    q.done.notify_all();
}

FunctionRecord* findfunction(const char* name, const char* file) {
    if (!name) return nullptr;
    for (const auto& f : dbg().di().files) {
        if (file && f->name != file) continue;
        for (const auto& fn : f->funcs)
            if (fn->name == name) return fn.get();
    }
    return nullptr;
}

int execvek(const char* line, char* buffer, int size);

void runcommand(const std::string& line) {
    if (dbg().flags.running) return;
    dbg().docmd(line.c_str(), 1);
}

}  // namespace

Debugger& extdebugger() { return *extensions().d; }

char* makelist(const std::vector<std::string>& names) {
    if (names.empty()) return nullptr;
    size_t size = 1;
    for (const auto& n : names) size += n.size() + 1;
    char* block = static_cast<char*>(std::malloc(size));
    if (!block) return nullptr;
    char* p = block;
    for (const auto& n : names) {
        std::memcpy(p, n.c_str(), n.size() + 1);
        p += n.size() + 1;
    }
    *p = '\0';
    return block;
}

char* copyout(const std::string& text) {
    char* p = static_cast<char*>(std::malloc(text.size() + 1));
    if (p) std::memcpy(p, text.c_str(), text.size() + 1);
    return p;
}

void copytext(char* buffer, int size, const char* text) {
    if (!buffer || size <= 0) return;
    const size_t n = std::min(std::strlen(text), size_t(size - 1));
    std::memcpy(buffer, text, n);
    buffer[n] = '\0';
}

ExportState& exportstate() {
    if (!xstate) xstate = new ExportState;
    return *xstate;
}

void resetexports() {
    delete xstate;
    xstate = new ExportState;
    xstate->inifile = platform::configpath("VEKSPPC.INI");
    Queue& q = queue();
    std::lock_guard<std::mutex> lock(q.m);
    q.owner = std::this_thread::get_id();
    for (const auto& job : q.jobs) job->dropped = kClosing;
    q.jobs.clear();
    q.pending = 0;
    q.shut = 0;
    q.ended = false;
    q.quitting = false;
    q.rebuilding = 0;
    q.outside = 0;
    q.busy = false;
    q.done.notify_all();
    setcallouthooks(leaveforextension, backfromextension);
    setrebuildhook(rebuildhold);
}

bool ondebuggerthread() { return std::this_thread::get_id() == queue().owner; }

bool ownsstate() { return holding > 0 || (ondebuggerthread() && queue().outside == 0); }

bool awayfromscreen() { return away; }

void screenlater(std::function<void()> work) { later(std::move(work)); }

const char* notcarriedout() { return refused; }

bool rundebugger(const std::function<void()>& fn) {
    Queue& q = queue();
    refused = nullptr;
    if (ownsstate()) {
        fn();
        return true;
    }
    std::unique_lock<std::mutex> lock(q.m);
    if (ondebuggerthread()) {   // extension code of this thread calls
        q.done.wait(lock, [&] { return !q.busy; });
        runholding(q, lock, fn);
        return true;
    }
    if ((refused = q.refusal())) return false;
    auto job = std::make_shared<Queue::Job>();
    job->fn = fn;
    bool queued = false;
    // Whether this thread may run the call itself.
    auto mayrun = [&] { return q.outside > 0 && !q.busy && !job->taken; };
    for (;;) {
        if (mayrun()) {
            if (queued) {
                std::erase(q.jobs, job);
                q.pending = q.jobs.size();
            }
            // (vek's thread is in extension code: its state may be read)
            if (extensions().d && dbg().quitting) q.quitting = true;
            if ((refused = q.refusal())) return false;
            runholding(q, lock, fn);
            return true;
        }
        if (!queued) {
            q.push(job);
            queued = true;
        }
        // (a job taken by the debugger's thread is waited for)
        q.done.wait(lock, [&] { return job->finished || job->dropped || mayrun(); });
        if (job->finished) return true;
        if ((refused = job->dropped)) return false;
    }
}

int pumpexports() {
    Queue& q = queue();
    // Only vek's thread serves the queue, and not while a load builds the
    // state anew.
    if (std::this_thread::get_id() != q.owner) return 0;
    int ran = 0;
    while (q.pending.load() != 0) {
        std::shared_ptr<Queue::Job> job;
        {
            std::lock_guard<std::mutex> lock(q.m);
            if (q.jobs.empty() || q.rebuilding > 0) break;
            // from quit on no call of another thread is carried out
            if (extensions().d && dbg().quitting && !q.quitting) {
                q.quitting = true;
                dropwaiting(q, kEnding);
                continue;
            }
            job = q.jobs.front();
            q.jobs.pop_front();
            --q.pending;
            job->taken = true;
        }
        job->fn();
        ++ran;
        {
            std::lock_guard<std::mutex> lock(q.m);
            job->finished = true;
            if (extensions().d && dbg().quitting && !q.quitting) {
                q.quitting = true;
                dropwaiting(q, kEnding);
            }
        }
        q.done.notify_all();
    }
    return ran;
}

void setexportwaker(void (*wake)()) {
    Queue& q = queue();
    std::lock_guard<std::mutex> lock(q.m);
    q.wake = wake;
}

void shutexports(bool shut) {
    Queue& q = queue();
    std::lock_guard<std::mutex> lock(q.m);
    q.shut += shut ? 1 : -1;
    if (q.shut > 0) dropwaiting(q, kClosing);
}

void endexports() {
    Queue& q = queue();
    std::lock_guard<std::mutex> lock(q.m);
    q.ended = true;
    dropwaiting(q, kEnding);
    q.jobs.clear();
    q.pending = 0;
}

bool onanythread(const std::function<void()>& fn) {
    Queue& q = queue();
    std::lock_guard<std::mutex> lock(q.m);
    if ((q.ended || q.quitting) && std::this_thread::get_id() != q.owner) return false;
    fn();
    return true;
}

}  // namespace vek

using namespace vek;

extern "C" {

// ---- program information

char* GetFileList(void) {
    return ondebugger([] {
        std::vector<std::string> names;
        for (const auto& f : dbg().di().files) names.push_back(f->name);
        return makelist(names);
    });
}

char* GetFunctionList(const char* file) {
    return ondebugger([&] {
        std::vector<std::string> names;
        for (const auto& f : dbg().di().files) {
            if (file && f->name != file) continue;
            for (const auto& fn : f->funcs)
                if (!fn->name.empty() && fn->name != ".") names.push_back(fn->name);
        }
        return makelist(names);
    });
}

char* GetFunctionArgs(const char* file, const char* function) {
    return ondebugger([&]() -> char* {
        FunctionRecord* f = findfunction(function, file);
        return f ? copyout(f->argtext) : nullptr;
    });
}

char* GetFunctionDescription(const char* file, const char* function) {
    return ondebugger([&]() -> char* {
        FunctionRecord* f = findfunction(function, file);
        return f && !f->rettext.empty() ? copyout(f->rettext) : nullptr;
    });
}

int GetFileLineRange(const char* file, uint32_t* first, uint32_t* last) {
    return ondebugger([&] {
        if (!file) return 0;
        for (const auto& f : dbg().di().files)
            if (f->name == file) {
                if (first) *first = f->firstline;
                if (last) *last = f->lastline;
                return 1;
            }
        return 0;
    });
}

int GetFunctionStartAddress(const char* function, const char* file, uint32_t* address) {
    return ondebugger([&] {
        FunctionRecord* f = findfunction(function, file);
        if (!f || !f->start) return 0;
        if (address) *address = f->start->address;
        return 1;
    });
}

int GetFunctionLineRange(const char* function, const char* file, uint32_t* first, uint32_t* last) {
    return ondebugger([&] {
        FunctionRecord* f = findfunction(function, file);
        if (!f) return 0;
        if (first) *first = f->firstline;
        if (last) *last = f->lastline;
        return 1;
    });
}

int GetLineAddress(const char* file, uint32_t line, uint32_t* address) {
    return ondebugger([&] {
        if (!file) return 0;
        const FileRecord* fr = nullptr;
        for (const auto& f : dbg().di().files)
            if (f->name == file) fr = f.get();
        if (!fr) return 0;
        auto found = [&](uint32_t a) {
            if (address) *address = a;
            return 1;
        };
        const auto& lines = dbg().di().lines;
        if (!fr->funcs.empty() && !fr->funcs.front()->name.empty()) {
            for (const auto& fn : fr->funcs) {
                if (fn->name.empty() || !fn->start) continue;
                auto it = std::find(lines.begin(), lines.end(), fn->start);
                for (; it != lines.end() && (*it)->owner == fn.get(); ++it)
                    if (((*it)->kind & 0x38) && (*it)->line == line) return found((*it)->address);
            }
            return 0;
        }
        for (const LineRecord* r : lines)
            if (r->line == line && r->owner && r->owner->file == fr) return found(r->address);
        return 0;
    });
}

int GetSectionCount(void) {
    return ondebugger([] { return int(dbg().s.prog.segments.size()); });
}

int GetSectionInfo(VekSectionEntry* entries, int count) {
    return ondebugger([&] {
        if (!entries || count <= 0) return 0;
        const auto& segs = dbg().s.prog.segments;
        int n = 0;
        for (; n < count && size_t(n) < segs.size(); ++n) {
            const LoadSegment& s = segs[size_t(n)];
            VekSectionEntry& e = entries[n];
            e.flags = ((s.flags & 0x80) ? 1u : 0u) | (s.second != s.address ? 2u : 0u);
            e.start = s.address;
            e.last = s.address + s.size - 1;
            std::memset(e.name, 0, sizeof e.name);
            std::memcpy(e.name, s.name.data(), std::min(s.name.size(), sizeof e.name - 1));
        }
        return n;
    });
}

// ---- target memory and registers

uint8_t ReadByte(uint32_t address) {
    return ondebugger([&] { return dbg().s.target.mem.getbyte(address); });
}
uint32_t WriteByte(uint32_t address, uint8_t value) {
    return ondebugger([&] { return dbg().s.target.mem.putbyte(address, value); });
}
uint16_t ReadWord(uint32_t address) {
    return ondebugger([&] { return dbg().s.target.mem.getword(address); });
}
void WriteWord(uint32_t address, uint16_t value) {
    ondebugger([&] { dbg().s.target.mem.putword(address, value); });
}
uint32_t ReadLong(uint32_t address) {
    return ondebugger([&] { return dbg().s.target.mem.getlong(address); });
}
void WriteLong(uint32_t address, uint32_t value) {
    ondebugger([&] { dbg().s.target.mem.putlong(address, value); });
}
void ReadMemory(void* buffer, uint32_t address, uint32_t count) {
    if (!buffer) return;
    ondebugger([&] { dbg().s.target.mem.getmem(buffer, address, count); });
}
void WriteMemory(const void* buffer, uint32_t address, uint32_t count) {
    if (!buffer) return;
    ondebugger([&] { dbg().s.target.mem.putmem(address, buffer, count); });
}
uint32_t ReadPC(void) {
    return ondebugger([] { return dbg().pc(); });
}
void WritePC(uint32_t value) {
    ondebugger([&] { dbg().s.target.regs.setpc(value); });
}
int GetRegistersBlockSize(void) { return 148; }

// ---- target description

const char* GetTargetProcessor(void) { return "PPC"; }
int GetExecutionType(void) { return 1; }
int GetTargetAddressSize(void) { return 8; }
int GetTargetIntSize(void) { return 4; }

int Disassemble(uint32_t address, char* buffer) {
    return ondebugger([&] {
        char text[1024] = {};
        Decoded dec;
        const int length = decodeinsn(dbg().s.decode, address, DecodeText, text, dec) == 4 ? 4 : 2;
        copytext(buffer, VEK_TEXT_MAX, text);
        return length;
    });
}

// ---- commands

const char* docmd(const char* line, int user) {
    if (!line) return nullptr;
    return ondebugger([&] { return dbg().docmd(line, user); });
}

int ExecVekCommand(const char* line, char* buffer, int size) {
    if (!line) return 0;
    // A command not carried out (vek ends, an extension closes): 0 and why.
    auto notrun = [&](const char* why) {
        copytext(buffer, size, (std::string(line) + ": not run, " + why + "\n").c_str());
        return 0;
    };
    int result = 0;
    if (!rundebugger([&] {
            result = dbg().quitting ? notrun(kEnding) : execvek(line, buffer, size);
        }))
        return notrun(notcarriedout() ? notcarriedout() : kEnding);
    return result;
}

}  // extern "C"

namespace vek {
namespace {

// ExecVekCommand where vek's state is the caller's.
int execvek(const char* line, char* buffer, int size) {
    Debugger& d = dbg();
    if (!buffer || size <= 0) {
        d.docmd(line, 1);
        return 1;
    }
    ErrorKeeping& k = errorkeeping();
    const bool wascapturing = k.capturing;
    k.capturing = true;
    k.kept = false;
    OutputState& out = outstate();
    const bool wason = out.ext.on;
    const size_t mark = out.ext.pos;
    // (all of the output, also where it passes the end of the capture
    // buffer: the caller's buffer size alone bounds what it is given)
    std::string captured;
    std::string* const waswhole = std::exchange(out.ext.whole, &captured);
    vek::WinitFakeIo();
    d.docmd(line, 1);
    // Back to where the capture found the buffer.
    out.ext.whole = waswhole;
    out.ext.pos = mark;
    out.ext.text[mark] = '\0';
    out.ext.on = wason;
    k.capturing = wascapturing;
    buffer[0] = '\0';
    if (k.kept) {
        k.kept = false;
        copytext(buffer, size, k.text.c_str());
        k.text.clear();
        return 0;
    }
    copytext(buffer, size, captured.c_str());
    return 1;
}

}  // namespace
}  // namespace vek

extern "C" {

int AddEventByCommand(const char* line) {
    return ondebugger([&] {
        if (line) dbg().docmd(line, 1);
        return int(dbg().lastevent);
    });
}
int GetLastBkptNum(void) {
    return ondebugger([] { return int(dbg().lastevent); });
}
void NotifyBkptChanged(void) {}

// ---- execution

void ExecTargetCode(void) {
    ondebugger([] { runcommand("go"); });
}

void StartTargetCode(void) {
    Debugger* d = anythread([]() -> Debugger* {
        Debugger& d = dbg();
        int idle = 0;
        if (!d.flags.running.compare_exchange_strong(idle, 1)) return nullptr;
        d.flags.stop = 0;
        return &d;
    });
    if (!d) return;
    // The run belongs to the debugger's thread; the caller goes on at once.
    // A stop requested before the run began ends it before it starts.
    queueonly([d] {
        if (d->flags.stop) {
            d->flags.stop = 0;
            d->setrunstate(0);
            return;
        }
        d->docmd("go", 1);
        if (d->mode.level == 0 && d->flags.running) d->setrunstate(0);
    });
}

void StepCode(int count) {
    ondebugger([&] { runcommand("step " + std::to_string(count)); });
}
void StepTargetCode(int count) {
    ondebugger([&] { runcommand("istep " + std::to_string(count)); });
}
// The run flags are read and written on the calling thread: a run on the
// debugger's thread looks at them itself.
void StopExecution(void) {
    anythread([] { dbg().flags.stop = 1; });
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}
int SetStopFlag(int value) {
    anythread([&] { dbg().flags.stop = value; });
    return value;
}
int GetStopFlag(void) {
    return anythread([] { return int(dbg().flags.stop); });
}
int IsTargetRunning(void) {
    return anythread([] { return int(dbg().flags.running); });
}
uint32_t GetCycleCount(void) {
    return ondebugger([] { return dbg().now(); });
}

// ---- menus, windows, paths and settings

int AllocateMenuIDs(int count) {
    return ondebugger([&] {
        ExportState& x = exportstate();
        // Ids past 65535 would be read as built-in commands by their low
        // 16 bits: such a range is refused.
        if (count < 0 || uint64_t(x.nextmenuid) + uint64_t(count) > 65536) return 0;
        const int first = int(x.nextmenuid);
        x.nextmenuid += uint32_t(count);
        return first;
    });
}
int AllocateMessageIDs(int count) {
    return ondebugger([&] {
        ExportState& x = exportstate();
        if (count < 0 || uint64_t(x.nextmessage) + uint64_t(count) > 0xBFFF) return 0;
        const int first = int(x.nextmessage);
        x.nextmessage += uint32_t(count);
        return first;
    });
}
int GetFileMenuPosition(void) { return resources::FileMenu; }
int GetEventsMenuPosition(void) { return resources::EventsMenu; }
int GetBrowseMenuPosition(void) { return resources::BrowseMenu; }
int GetDebugMenuPosition(void) { return resources::DebugMenu; }
int GetSetupMenuPosition(void) { return resources::SetupMenu; }
int GetTargetMenuPosition(void) { return resources::TargetMenu; }
int GetShowMenuPosition(void) { return resources::ShowMenu; }
int GetWindowsMenuPosition(void) { return resources::WindowsMenu; }
int GetExtensionsMenuPosition(void) { return resources::ExtensionsMenu; }
int GetHelpMenuPosition(void) { return resources::HelpMenu; }

int GetMenuPosition(const char* text) {
    if (!text) return -1;
    int position = 0;
    for (const resources::MenuRow& row : resources::mainmenu()) {
        if (row.depth != 0) continue;
        if (std::strcmp(row.text, text) == 0) return position;
        ++position;
    }
    return -1;
}
int GetMenuInsertPos(void) {
    return ondebugger([] { return exportstate().nextinsertpos++; });
}
void RegisterMenuCommandFunction(VekMenuCommandFn fn) {
    ondebugger([&] { exportstate().menucommand = fn; });
}
void VekMenuCommand(int id, intptr_t) {
    ondebugger([&] {
        if (!exportstate().menucommand) return;
        CallOut out;
        exportstate().menucommand(id);
    });
}
void* GetVekMainWindow(void) {
    return ondebugger([] { return host().mainwindow; });
}
void* GetVekMDIWindow(void) {
    return ondebugger([] { return host().mdiwindow; });
}
void* GetVekBtnBarWindow(void) {
    return ondebugger([] { return host().toolbar; });
}
void* GetVekFontObject(void) {
    return ondebugger([] { return host().font; });
}
int GetVekTabWidth(void) { return 4; }
uint32_t GetVekColor(int index) {
    int i = index & 0xFF;
    if (i > 18) i = 1;
    return ondebugger([&] { return host().color ? host().color(i) : 0; });
}
// Opens or closes a window of the Show menu when its state differs; 1 when
// it is open afterwards.
static int display(int id, int show) {
    return ondebugger([&] {
        ExportHost& h = exportstate().host;
        if (!h.viewshown || !h.showview) return 0;
        return onscreen(
            [id, show] {
                ExportHost& h = exportstate().host;
                if (!h.viewshown || !h.showview) return 0;
                if (h.viewshown(id) != (show != 0)) h.showview(id, show != 0);
                return h.viewshown(id) ? 1 : 0;
            },
            show != 0 ? 1 : 0);
    });
}
int RegistersDisplay(int show) { return display(310, show); }
int AssemblerDisplay(int show) { return display(320, show); }
int CommandDisplay(int show) { return display(300, show); }
int StackDisplay(int show) { return display(330, show); }

const char* GetINIFileName(void) {
    return ondebugger([] { return exportstate().inifile.c_str(); });
}
const char* GetVekDir(void) {
    static const std::string dir = platform::programdir();
    return dir.c_str();
}
const char* GetVekInstallDir(void) {
    static thread_local std::string dir;
    dir = platform::programdir();
    if (dir.size() > 1) dir.pop_back();
    return dir.c_str();
}
const char* GetExecName(void) {
    return ondebugger([] { return dbg().s.prog.path.c_str(); });
}
const char* GetTargetFileName(void) { return GetExecName(); }

char* GetVekPath(void) {
    return ondebugger([]() -> char* {
        const std::string& p = dbg().srcpath.text;
        return p.empty() ? nullptr : copyout(p);
    });
}
void SetVekPath(const char* text) {
    if (!text) return;
    ondebugger([&] { dbg().srcpath.set(text); });
}
// The path with the directory after it, unless it is one of its entries
// already (the source windows learn of it at their next search).
static std::string withdirectory(const std::string& p, const char* directory) {
    const auto entries = pathdirs(p);
    if (std::find(entries.begin(), entries.end(), directory) != entries.end()) return p;
    return p.empty() ? std::string(directory) : p + "|" + directory;
}
void AddPath(const char* directory) {
    if (!directory) return;
    ondebugger([&] {
        SourcePath& p = dbg().srcpath;
        p.user = withdirectory(p.user, directory);
        p.text = withdirectory(p.text, directory);
    });
}
void AppendToPath(const char* directory) {
    if (!directory) return;
    ondebugger([&] { dbg().srcpath.change([&](const std::string& p) { return withdirectory(p, directory); }); });
}
void PrependToPath(const char* directory) {
    if (!directory) return;
    ondebugger([&] {
        dbg().srcpath.change(
            [&](const std::string& p) { return p.empty() ? std::string(directory) : std::string(directory) + "|" + p; });
    });
}

// ---- output capture

char* WinitFakeIo(void) {
    return ondebugger([] { return vek::WinitFakeIo(); });
}
void WinSetFakeIo(void) {
    ondebugger([] { vek::WinSetFakeIo(); });
}
void WinStopFakeIo(void) {
    ondebugger([] { vek::WinStopFakeIo(); });
}

}  // extern "C"

// ---- variables, registers, callbacks and the rest

namespace {

// The file-scope variables of a file: those of the record without a start
// that ends its function chain.
const std::vector<VarRecord>* filescope(const FileRecord& f) {
    if (f.funcs.empty() || f.funcs.back()->start) return nullptr;
    return &f.funcs.back()->vars;
}

// The first file-scope variable of that name whose storage class is in
// classes (in file order, one file when named).
const VarRecord* findglobal(const char* name, const char* file, std::initializer_list<int> classes) {
    if (!name) return nullptr;
    for (const auto& f : dbg().di().files) {
        if (file && f->name != file) continue;
        if (const auto* vars = filescope(*f))
            for (const VarRecord& v : *vars)
                if (v.name == name && std::find(classes.begin(), classes.end(), int(v.sclass)) != classes.end())
                    return &v;
    }
    return nullptr;
}

char* varlist(const char* file, int64_t size) {
    std::vector<std::string> names;
    for (const auto& f : dbg().di().files) {
        if (file && f->name != file) continue;
        if (const auto* vars = filescope(*f))
            for (const VarRecord& v : *vars)
                if ((v.sclass == 8 || v.sclass == 6) && (size < 0 || typesize(v) == uint64_t(size)))
                    names.push_back(v.name);
    }
    return makelist(names);
}

}  // namespace

extern "C" {

VekVarRecord* GetGlobalVariable(const char* name, const char* file) {
    return ondebugger([&] { return cvar(findglobal(name, file, {8, 6, 1})); });
}
char* GetVarList(const char* file) {
    return ondebugger([&] { return varlist(file, -1); });
}
char* GetSizedVarList(const char* file, int size) {
    return ondebugger([&] { return varlist(file, size); });
}
// Every file-scope variable of the file; the debug information is left as
// it is.
char* GetFileVariables(const char* file) {
    if (!file) return nullptr;
    return ondebugger([&] {
        std::vector<std::string> names;
        for (const auto& f : dbg().di().files)
            if (f->name == file)
                if (const auto* vars = filescope(*f))
                    for (const VarRecord& v : *vars) names.push_back(v.name);
        return makelist(names);
    });
}
int GetVarAddress(const char* name, const char* file, uint32_t* address) {
    return ondebugger([&] {
        const VarRecord* v = file ? findglobal(name, file, {8, 6, 1}) : findglobal(name, nullptr, {8, 6});
        if (!v) return 0;
        if (address) *address = v->value;
        return 1;
    });
}
int GetVarInformation(const char* name, const char* file, VekVarInformation* info) {
    if (!info) return 0;
    return ondebugger([&] {
        const VarRecord* v = file ? findglobal(name, file, {8, 6, 1}) : findglobal(name, nullptr, {8, 6});
        if (!v) return 0;
        info->size = typesize(*v);
        info->type = v->type;
        info->address = v->value;
        return 1;
    });
}
int GetEnumValue(const char* name, const char* file, char* text) {
    if (!name || !text) return 0;
    return ondebugger([&] {
        const VarRecord* v = file ? findglobal(name, file, {8, 6, 1}) : findglobal(name, nullptr, {8, 6});
        if (!v || v->type < 74 || v->type > 78) return 0;
        const std::string expr = file ? std::string(file) + ":" + name : std::string(name);
        int isfloat = 0;
        uint32_t value = 0;
        double real = 0;
        if (vek::Expression(1, expr.c_str(), &isfloat, &value, &real) != 0) return 0;
        if (v->desc.agg)
            for (const VarRecord& m : v->desc.agg->members) {
                if (m.name.empty()) break;
                if (m.value == value) {
                    copytext(text, VEK_TEXT_MAX, m.name.c_str());
                    return 1;
                }
            }
        copytext(text, VEK_TEXT_MAX, "ENUM VALUE OUT OF BOUNDS!!!!");
        return 1;
    });
}

char* GetRegisterList(void) {
    const std::string names = reglist();
    char* p = static_cast<char*>(std::malloc(names.size() + 1));
    if (p) std::memcpy(p, names.data(), names.size() + 1);
    return p;
}
int GetRegisterCode(const char* name) { return name ? int(regnum(name)) : 0; }
int GetRegisterSize(int) { return 4; }
int GetNamedRegisterSize(const char*) { return 4; }
uint32_t ReadRegister(int number) {
    return ondebugger([&] { return dbg().s.target.regs.getreg(unsigned(number)); });
}
uint32_t ReadNamedRegister(const char* name) {
    return ondebugger([&] { return dbg().s.target.regs.getreg(name ? regnum(name) : 0); });
}
void WriteRegister(int number, uint32_t value) {
    ondebugger([&] { dbg().s.target.regs.storereg(unsigned(number), value); });
}
void WriteNamedRegister(const char* name, uint32_t value) {
    if (!name) return;
    ondebugger([&] {
        if (const unsigned n = regnum(name)) dbg().s.target.regs.setreg(n, value);
    });
}
void SaveRegisters(void* buffer) {
    if (buffer) ondebugger([&] { dbg().s.target.regs.getregs(buffer); });
}
void RestoreRegisters(const void* buffer) {
    if (buffer) ondebugger([&] { dbg().s.target.regs.putregs(buffer); });
}
uint32_t ReadSavedRegister(const void* block, int number) { return block ? getsavedreg(block, unsigned(number)) : 0; }
uint32_t ReadSavedNamedRegister(const void* block, const char* name) {
    return block && name ? getsavedreg(block, regnum(name)) : 0;
}
uint32_t ReadSavedPC(const void* block) { return block ? getsavedpc(block) : 0; }

int CheckEvent(void) {
    return ondebugger([] { return dbg().chkevents(nullptr, nullptr, false) ? 1 : 0; });
}

void* RegisterCBFunction(void (*fn)(uint32_t)) {
    return ondebugger([&] { return vek::RegisterCBFunction(fn); });
}
void* RegisterCBParamFunction(void (*fn)(uint32_t, uint32_t), uint32_t param) {
    return ondebugger([&] { return vek::RegisterCBParamFunction(fn, param); });
}
void* RegisterLoadFunction(void (*fn)(const char*, int32_t)) {
    return ondebugger([&] { return vek::RegisterLoadFunction(fn); });
}
void* RegisterEventFunction(void (*fn)(int32_t)) {
    return ondebugger([&] { return vek::RegisterEventFunction(fn); });
}
void* RegisterResetFunction(void (*fn)(int32_t)) {
    return ondebugger([&] { return vek::RegisterResetFunction(fn); });
}
void* RegisterStatusFunction(void (*fn)(int32_t)) {
    return ondebugger([&] { return vek::RegisterStatusFunction(fn); });
}
void* RegisterSessionFunction(void (*fn)(const char*, int32_t)) {
    return ondebugger([&] { return vek::RegisterSessionFunction(fn); });
}
void* RegisterUpdateFunction(void (*fn)(int32_t)) {
    return ondebugger([&] { return vek::RegisterUpdateFunction(fn); });
}
void* RegisterMemHook(uint32_t start, uint32_t length, uint32_t mask, uint32_t userdata,
                      void (*fn)(uint32_t, uint32_t, uint32_t, uint32_t)) {
    return ondebugger([&] { return vek::RegisterMemHook(start, length, mask, userdata, fn); });
}
void UnRegisterCBFunction(void* handle) {
    ondebugger([&] { vek::UnRegisterCBFunction(handle); });
}
void UnRegisterMemHook(void* handle) {
    ondebugger([&] { vek::UnRegisterMemHook(handle); });
}
void UnRegisterLoadFunction(void) {
    ondebugger([] { vek::UnRegisterLoadFunction(); });
}
void UnRegisterEventFunction(void) {
    ondebugger([] { vek::UnRegisterEventFunction(); });
}
void UnRegisterResetFunction(void) {
    ondebugger([] { vek::UnRegisterResetFunction(); });
}
void UnRegisterStatusFunction(void) {
    ondebugger([] { vek::UnRegisterStatusFunction(); });
}
void UnRegisterSessionFunction(void) {
    ondebugger([] { vek::UnRegisterSessionFunction(); });
}
void UnRegisterUpdateFunction(void) {
    ondebugger([] { vek::UnRegisterUpdateFunction(); });
}

// Windows that exist only on a screen: without one there is no such
// window, and an operation on none does nothing.
static int syscommand(void* window, int command) {
    return ondebugger([&] {
        ExportHost& h = host();
        if (!h.syscommand) return 0;
        // (what a set-aside screen answers: a known command to a window)
        const bool known = command == 0xF020 || command == 0xF030 || command == 0xF060 || command == 0xF120;
        return onscreen([window, command] { return host().syscommand ? host().syscommand(window, command) : 0; },
                        known && h.iswindow && h.iswindow(window) ? 1 : 0);
    });
}
int SetVekWindow(int command) { return syscommand(nullptr, command); }
int SetVekSubWindow(void* window, int command) { return window ? syscommand(window, command) : 0; }
// The window of a Show menu item, when shown, gets the system command.
static void viewcommand(int id, int command) {
    ondebugger([&] {
        onscreen([id, command] {
            ExportHost& h = exportstate().host;
            if (!h.viewshown || !h.viewwindow || !h.syscommand || !h.viewshown(id)) return;
            if (void* w = h.viewwindow(id)) h.syscommand(w, command);
        });
    });
}
void SetAssemblerWindow(int command) { viewcommand(320, command); }
void SetRegistersWindow(int command) { viewcommand(310, command); }
void SetStackWindow(int command) { viewcommand(330, command); }

// A window opened by a call with the screen set aside comes once vek's
// thread is back: the call answers null.
static void* openwindow(std::function<void*()> open) {
    return ondebugger([&] { return onscreen(open, static_cast<void*>(nullptr)); });
}
void* CreateSourceBrowser(const char* file) {
    if (!file) return nullptr;
    return openwindow([f = std::string(file)] { return host().opensource ? host().opensource(f.c_str(), 0, true) : nullptr; });
}
void* BrowseFile(const char* file, int line) {
    if (!file) return nullptr;
    return openwindow(
        [f = std::string(file), line] { return host().opensource ? host().opensource(f.c_str(), line, false) : nullptr; });
}
void* BrowseFunction(const char* function, const char* file, int line) {
    if (!function) return nullptr;
    return openwindow([fn = std::string(function), f = std::string(file ? file : ""), named = file != nullptr, line] {
        return host().openfunction ? host().openfunction(fn.c_str(), named ? f.c_str() : nullptr, line) : nullptr;
    });
}
void* CreateFileBrowser(void) {
    return openwindow([] { return host().openlist ? host().openlist(false) : nullptr; });
}
void* CreateFunctionBrowser(void) {
    return openwindow([] { return host().openlist ? host().openlist(true) : nullptr; });
}
void* CreateMemoryCodeBrowser(const char* title, uint32_t start) {
    return openwindow([t = std::string(title ? title : ""), start] {
        return host().openmemory ? host().openmemory(true, t.c_str(), start, 0, 0, 0, 0) : nullptr;
    });
}
void* CreateMemoryDataBrowser(const char* title, uint32_t start, int perline, int size, int format, int ascii) {
    return openwindow([t = std::string(title ? title : ""), start, perline, size, format, ascii] {
        return host().openmemory ? host().openmemory(false, t.c_str(), start, perline, size, format, ascii) : nullptr;
    });
}
static void closewindow(void* window) {
    if (!window) return;
    ondebugger([&] {
        onscreen([window] {
            if (host().closewindow) host().closewindow(window);
        });
    });
}
void DeleteSourceBrowser(void* window) { closewindow(window); }
void DeleteFileBrowser(void* window) { closewindow(window); }
void DeleteFunctionBrowser(void* window) { closewindow(window); }
void DeleteMemoryBrowser(void* window) { closewindow(window); }
// A choice of a person is not asked for with the screen set aside: null.
const char* SelectSourceFile(void) {
    return ondebugger([]() -> const char* {
        if (awayfromscreen()) return nullptr;
        return host().selectname ? host().selectname(false) : nullptr;
    });
}
const char* SelectSourceFunction(void) {
    return ondebugger([]() -> const char* {
        if (awayfromscreen()) return nullptr;
        return host().selectname ? host().selectname(true) : nullptr;
    });
}
int GetSourceSelection(int, const char** expression, const char** text) {
    if (expression) *expression = nullptr;
    if (text) *text = nullptr;
    return ondebugger([&] { return host().selection ? host().selection(expression, text) : 0; });
}
int GetVekWindowsStyle(void) {
    return ondebugger([] { return exportstate().windowsstyle; });
}
void SetVekWindowsStyle(int code) {
    if (code < 1 || code > 4) return;
    ondebugger([&] {
        exportstate().windowsstyle = code;
        onscreen([code] {
            if (exportstate().host.arrange) exportstate().host.arrange(code);
        });
    });
}
int GetExtensionsMenuInsertPos(void) {
    return ondebugger([] {
        auto count = exportstate().host.menucount;
        return count ? count(resources::ExtensionsMenu) : 0;
    });
}
void* GetFunctionPopupMenu(void) {
    return ondebugger([] { return host().popupmenu ? host().popupmenu(false) : nullptr; });
}
void* GetVariablePopupMenu(void) {
    return ondebugger([] { return host().popupmenu ? host().popupmenu(true) : nullptr; });
}
uint32_t GetVekTextColor(void) { return GetVekColor(0); }

void LoadTargetFile(const char* path) {
    if (!path) return;
    ondebugger([&] {
        if (dbg().flags.running) return;
        // A copy: the caller's text may go while the load runs.
        onscreen([copy = std::string(path)] {
            if (dbg().flags.running) return;
            if (host().loadprogram)
                host().loadprogram(copy.c_str());
            else
                dbg().docmd(("load " + copy).c_str(), 1);
        });
    });
}
int SetChronology(int value) {
    ondebugger([&] { dbg().chronology = value != 0; });
    return value;
}

}  // extern "C"

extern "C" int Expression(int mode, const char* text, int* isfloat, uint32_t* integer, double* real) {
    if (!text) return 0;
    return ondebugger([&] { return vek::Expression(mode, text, isfloat, integer, real); });
}

// Settings of the debugger's settings file; the result of a read is the
// length of the text copied (at most size - 1 characters and a NUL).
extern "C" int VekGetProfileString(const char* section, const char* key, const char* fallback, char* buffer,
                                   int size) {
    if (!section || !key || !buffer || size <= 0) return 0;
    return ondebugger([&] {
        const std::string v = platform::Profile(exportstate().inifile).read(section, key, fallback ? fallback : "");
        copytext(buffer, size, v.c_str());
        return int(std::strlen(buffer));
    });
}
extern "C" int VekWriteProfileString(const char* section, const char* key, const char* value) {
    if (!section || !key || !value) return 0;
    return ondebugger([&] { return platform::Profile(exportstate().inifile).write(section, key, value) ? 1 : 0; });
}
// Menus and the tool bar exist only on a screen.
extern "C" int VekInsertMenuItem(void* menu, int position, const char* text, int id) {
    if (!menu || !text) return 0;
    return ondebugger([&] {
        ExportHost& h = exportstate().host;
        if (!h.insertmenuitem) return 0;
        return onscreen(
            [menu, position, t = std::string(text), id] {
                auto insert = exportstate().host.insertmenuitem;
                return insert ? insert(menu, position, t.c_str(), id) : 0;
            },
            h.ismenu && h.ismenu(menu) ? 1 : 0);
    });
}
// The picture is the XPM array that the module exports under that name.
extern "C" int AddButtonToBar(void* module, const char* bitmap) {
    if (!module || !bitmap) return 0;
    return ondebugger([&] {
        if (!exportstate().host.addbutton) return 0;
        const auto xpm = copyxpm(static_cast<const char* const*>(platform::findsymbol(platform::Library{module}, bitmap)));
        if (xpm.empty()) return 0;
        return onscreen(
            [xpm] {
                auto add = exportstate().host.addbutton;
                return add ? add(xpm) : 0;
            },
            1);
    });
}
