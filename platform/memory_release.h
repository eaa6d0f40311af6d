#pragma once

// Hands the memory that the process has freed back to the system. Freed memory otherwise
// stays with the process wherever it lies between blocks still in use, and a later step's
// memory comes on top of it.
void returnFreedMemory();
