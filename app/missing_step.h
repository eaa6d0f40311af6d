#pragma once
#include <stdexcept>
#include <string>

// A step that this build does not have yet: the run must not claim success.
struct MissingStep : std::runtime_error {
    explicit MissingStep(const std::string& step) : std::runtime_error("etape non disponible : " + step) {}
};
