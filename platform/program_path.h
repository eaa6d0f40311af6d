#pragma once
#include <string>

// Full path of the running program, resolved (symbolic links followed); empty when unknown.
std::string runningProgramPath();

// The text up to and including its last separator ('/' or '\\'); empty when it holds none.
std::string folderOfPath(const std::string& path);
