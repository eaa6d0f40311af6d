#pragma once
#include <cstdint>

// The signature zone in 1/300 inch, origin at the page's bottom left; all -1 until found.
struct SignatureZone {
    int32_t page = -1;
    int32_t width = -1;
    int32_t height = -1;
    int32_t left = -1;
    int32_t bottom = -1;
};
