#pragma once
// VARNOK_ASAN is defined in a build under AddressSanitizer, which g++ tells by a macro of its own
// and clang through __has_feature.

#if defined(__SANITIZE_ADDRESS__)
#define VARNOK_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VARNOK_ASAN 1
#endif
#endif
