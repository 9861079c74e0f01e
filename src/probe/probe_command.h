#pragma once

// quillon-probe's command line and report: `quillon-probe [-q] LIST`.

namespace quillon {

/// Runs quillon-probe for its command line and ends the process with its exit code.
[[noreturn]] void run_probe(int argc, char** argv);

}  // namespace quillon
