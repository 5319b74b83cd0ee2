#pragma once
// Random bits from the system's generator, for names that others must not guess in advance.
#include <cstdint>
#include <optional>

// 32 bits from the system's preferred generator; none when it cannot be reached.
std::optional<std::uint32_t> system_random_bits();
