#pragma once

// This process's resident memory as Linux reports it, in MB.

#include <cstdlib>
#include <fstream>
#include <string>

// A field of /proc/self/status counted in kB, such as "VmRSS:" (now) or
// "VmHWM:" (the peak since start or ResetPeak()); 0 when it is missing.
inline double StatusMegabytes(const std::string &field)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(field, 0) == 0)
            return std::strtod(line.c_str() + field.size(), nullptr) / 1024;
    }
    return 0;
}

inline double PeakMegabytes() { return StatusMegabytes("VmHWM:"); }
inline double ResidentMegabytes() { return StatusMegabytes("VmRSS:"); }

// Starts the peak over at what is resident now (Linux 4.0 and later).
inline bool ResetPeak()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return bool(clear);
}
