// libtelnet, which the RFC 2217 client's Telnet layer rests on. Its header
// uses size_t without declaring it.
#pragma once

// clang-format off
#include <cstddef>
#include <libtelnet.h>
// clang-format on
