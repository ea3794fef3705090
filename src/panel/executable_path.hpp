// The running executable's own path; empty when the system does not tell. One body per
// platform (linux/, windows/).
#pragma once

#include <filesystem>

std::filesystem::path executablePath();
