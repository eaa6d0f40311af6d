/*
 * Calls glibc's malloc_trim, keeping no spare padding at the heap top.
 */
#include "platform/freed_memory.h"

#include <malloc.h>

void returnFreedMemory() { malloc_trim(0); }
