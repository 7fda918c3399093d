#pragma once
// DUVRA_ADDRESS_SANITIZER is defined in builds with the address sanitizer, whose own allocator
// must see every allocation and free. GCC says so by __SANITIZE_ADDRESS__, Clang only through
// __has_feature.

#if defined(__SANITIZE_ADDRESS__)
#define DUVRA_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DUVRA_ADDRESS_SANITIZER 1
#endif
#endif
