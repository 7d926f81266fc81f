#pragma once

#include <cstddef>

/** The demo reel's zip archive, made at build time by tools/demo_maker and
    carried in the program's image. The core does not link this library (the
    generator itself links the core); the application and the tests hand the
    bytes to DemoReelInstall::setArchive(). */
namespace DemoReelArchive
{
/** The archive's first byte; it lives as long as the program. Any thread. */
const unsigned char* getData() noexcept;

/** Its size in bytes. Any thread. */
size_t getSize() noexcept;
} // namespace DemoReelArchive
