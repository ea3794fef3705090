// Creates a file only where nothing is: a recording never takes the place of another file.
// One body per platform (linux/, windows/).
#pragma once

#include <filesystem>
#include <string>

enum class NewFileOutcome { created, taken, failed };

// taken: something is at the path already. failed: problem says why.
NewFileOutcome createNewFile(const std::filesystem::path& file, std::string& problem);
