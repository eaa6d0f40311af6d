/*
 * Asks glibc, through malloc_trim with zero padding, to release freed pages.
 */
#include "platform/memory_release.h"

#include <malloc.h>

void returnFreedMemory() { malloc_trim(0); }
