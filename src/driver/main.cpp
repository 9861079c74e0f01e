/*
 * Hands the command line to run_conversion, which ends the process itself.
 */
#include "driver/conversion.h"

int main(int argc, char** argv) {
  quillon::run_conversion(argc, argv);
}
