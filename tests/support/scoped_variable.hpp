// An environment variable set for one test, and put back as it was afterwards.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

// Copies the old value before setting the new one, and restores it on destruction; a variable that
// was unset is removed again.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : name(name) {
        if (const char* old = std::getenv(name)) before = old;
        set(value);
    }
    ~ScopedVariable() { set(before ? before->c_str() : nullptr); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    void set(const char* value) {
#ifdef _WIN32
        // An empty value removes the variable here.
        _putenv_s(name, value ? value : "");
#else
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
#endif
    }
    // Not copied: the text must outlive this object.
    const char* name;
    std::optional<std::string> before;
};
