// A session of 4,000 events and 4,000 monitors loaded into a fresh debugger
// (the file is read once, whatever the number of entries: well under a
// second wanted where a reading per entry took seconds).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

#include "vek/command/control/control.h"
#include "vek/command/control/sessionfile.h"
#include "vek/core/support/output.h"

namespace {

void LoadSession(benchmark::State& state) {
    const int entries = int(state.range(0));
    const std::string path = "/tmp/veksession_bench_" + std::to_string(getpid()) + ".ssn";
    {
        std::ofstream f(path);
        f << "[Windows]\nVek=YES,0,0,9,9\n[Events]\n";
        for (int n = 1; n <= entries; ++n) f << n << "=break @0x" << std::hex << 0x1000 + 4 * n << std::dec << "\n";
        f << "[Monitors]\n";
        for (int n = 1; n <= entries; ++n) f << n << "=monit " << n << "\n\n";
    }
    size_t made = 0;
    for (auto _ : state) {
        vek::resetoutput();
        auto session = vek::freshsession();
        vek::Debugger d(*session);
        d.quiet = true;
        vek::loadsession(d, path, 1, vek::SessionWindows{});
        made = d.events.size() + d.monitors.size();
    }
    std::remove(path.c_str());
    if (made != size_t(2 * entries)) state.SkipWithError("the session did not load whole");
}
BENCHMARK(LoadSession)->Arg(4000)->Unit(benchmark::kMillisecond);

}  // namespace
