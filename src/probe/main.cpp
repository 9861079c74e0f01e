/*
 * Hands the command line, unchanged, to run_probe and does nothing else itself.
 */
#include "probe/probe_command.h"

int main(int argc, char** argv) {
  quillon::run_probe(argc, argv);
}
