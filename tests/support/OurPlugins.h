#pragma once

// Our test plug-ins carry a framework of their own, built without
// instrumentation: ThreadSanitizer, in a test or in a scanner it starts, sees
// their threads but not their locks and reports races that are not there. The
// tree of ASan and UBSan runs what loads them.
#if defined(__SANITIZE_THREAD__)
constexpr bool pluginThreadsAreInvisible = true;
#else
constexpr bool pluginThreadsAreInvisible = false;
#endif
