#pragma once

// Hands the memory that the process has freed back to the system. The C library keeps freed
// blocks for reuse; after a large document is released they would still count in the
// process's resident size while the next step allocates anew.
void returnFreedMemory();
