// Fuzz targets are plain functions registered by name, so that the same
// entry points serve the libFuzzer binaries (one per target) and the
// regression test that replays every saved input with the normal build.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace kestrel::fuzz {

using TargetFn = int (*)(const uint8_t* data, std::size_t size);

struct Target {
  std::string_view name;
  TargetFn fn;
};

std::vector<Target>& Targets();
TargetFn FindTarget(std::string_view name);

struct Registrar {
  Registrar(std::string_view name, TargetFn fn) { Targets().push_back({name, fn}); }
};

}  // namespace kestrel::fuzz

// KESTREL_FUZZ_TARGET(parse) { ... use data, size ...; return 0; }
#define KESTREL_FUZZ_TARGET(name)                                                   \
  static int KestrelFuzz_##name(const uint8_t* data, std::size_t size);             \
  static const ::kestrel::fuzz::Registrar KestrelFuzzReg_##name(#name, KestrelFuzz_##name); \
  static int KestrelFuzz_##name(const uint8_t* data, std::size_t size)
