/*
 * Defines StartQV3Client with C linkage; it starts nothing and returns 0.
 */
#include "QV3Starter.h"

extern "C" int StartQV3Client(void) { return 0; }
