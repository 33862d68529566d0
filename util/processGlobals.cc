/*
 * Defines the process-wide flag that turns "+DEBUG" trace output on.
 */
#include "util/processGlobals.h"

int debug = 0;
