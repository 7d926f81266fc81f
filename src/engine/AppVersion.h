#pragma once

/** The running version, as the application reports it and the update check
    compares it. */
namespace AppVersion
{
inline constexpr const char* text = "3.0";
} // namespace AppVersion
