// vekrun: loads program files into a fresh simulated target and runs them
// until an undecodable instruction or an instruction count, then prints why
// it stopped, the counters and the registers. A developer's tool for trying
// programs without the debugger's windows.
#pragma once

namespace vekrun {

// vekrun [-n count] [-p name[:n]]... [-s symbol] [-t] file...: 0 after a
// run that ends at the stop symbol (or, in a program without one, at an
// undecodable instruction), 3 when it ends elsewhere (the count, the memory
// bound), 1 when VEK_MEMORY is bad, a file fails to load or is no object,
// S-record or hex file (-raw: every file is a raw image), no entry point is
// found, a name is unknown or the first instruction is already illegal.
int run(int argc, char** argv);

}  // namespace vekrun
