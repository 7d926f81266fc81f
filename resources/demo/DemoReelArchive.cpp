#include "DemoReelArchive.h"

// The archive is tens of megabytes: the assembler takes its bytes as they are,
// where a generated array would cost the compiler minutes. The build passes
// its path; this file is compiled without the compiler cache, which cannot see
// the archive behind the directive.
#ifndef TAMBERLO_DEMO_REEL_ZIP
#error "The build names the demo archive in TAMBERLO_DEMO_REEL_ZIP"
#endif

__asm__(".pushsection .rodata\n"
        ".balign 16\n"
        ".hidden tamberloDemoReelBegin\n"
        ".globl tamberloDemoReelBegin\n"
        "tamberloDemoReelBegin:\n"
        ".incbin \"" TAMBERLO_DEMO_REEL_ZIP "\"\n"
        ".hidden tamberloDemoReelEnd\n"
        ".globl tamberloDemoReelEnd\n"
        "tamberloDemoReelEnd:\n"
        ".popsection\n");

extern "C" const unsigned char tamberloDemoReelBegin[];
extern "C" const unsigned char tamberloDemoReelEnd[];

const unsigned char* DemoReelArchive::getData() noexcept
{
    return tamberloDemoReelBegin;
}

size_t DemoReelArchive::getSize() noexcept
{
    return (size_t) (tamberloDemoReelEnd - tamberloDemoReelBegin);
}
